// Input modes shared by the hook library and the tray program. Plain enums
// over the integer type of the shared block's fields, so the layout stays.
#pragma once

#include <cstdint>

namespace vorbix {

// `GuestMode`: the input mode of the hooked window. The program remembers it
// per target between hooks; 0 marks an ordinary (other) window.
enum GuestModeValue : std::int32_t { OtherWindow = 0, GuestAlphanumeric = 1, GuestHiragana = 2, GuestKatakana = 3 };

// `imemode`: the Windows input method's mode in an other window, which also
// selects the character code of a key-table column.
enum ImeModeValue : std::int32_t {
    ImeNoConversion = 0,
    ImeFullHiragana = 1,
    ImeHalfHiragana = 2,
    ImeFullKatakana = 3,
    ImeHalfKatakana = 4,
};

// A one-byte flag is on only when it holds 1; any other value means off.
constexpr bool isOn(std::uint8_t flag) { return flag == 1; }

}  // namespace vorbix
