// The key definition table: one entry of 60 signed 32-bit integers per scan
// code. The tray program builds it and copies it whole into the shared block,
// so its layout is fixed to the byte.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vorbix {

// Key codes: bits 0-7 a scan code, bit 8 the extended flag. -1 is no key;
// 0 posts nothing but still makes its group present.
constexpr std::int32_t kNoKey = -1;

struct ScanMapColumn {
    std::int32_t guestKeys[3];      // posted in the guest window
    std::int32_t pravikonGuest[3];  // [0] mode number, [1], [2] key codes
    std::int32_t pravikonChars[4];  // character codes for imemode 1..4

    bool hasGuestKeys() const;
    bool hasPravikonGuest() const;
    bool hasPravikonChars() const;

    // The character code for an input-method mode: pravikonChars[imemode - 1],
    // the integer at index 5 + imemode. A mode outside 1..4 has none (-1).
    std::int32_t charsFor(std::int32_t imemode) const {
        return imemode >= 1 && imemode <= 4 ? pravikonChars[imemode - 1] : -1;
    }
};

struct ScanMapEntry {
    std::int32_t defined;    // the entry applies only when exactly 1
    std::int32_t flagMask;   // tested against lParam bits 28-31
    std::int32_t flagValue;
    std::int32_t reserved[7];
    ScanMapColumn columns[5];  // no modifier, L_Shift, L_Ctrl, R_Shift, R_Ctrl

    // Inline: it runs for every keystroke of the hooked thread.
    bool matches(std::uint32_t lParam) const {
        return defined == 1 &&
               (static_cast<std::uint32_t>(flagMask) & (lParam >> 28)) == static_cast<std::uint32_t>(flagValue);
    }
    // column 1..5
    const ScanMapColumn& column(int number) const { return columns[number - 1]; }
};

struct ScanMap {
    ScanMapEntry entries[256];

    // 1 none, 2 L_Shift, 3 L_Ctrl, 4 R_Shift, 5 R_Ctrl; a later one wins.
    static int selectColumn(std::uint8_t lShift, std::uint8_t lCtrl, std::uint8_t rShift,
                            std::uint8_t rCtrl);
    const ScanMapEntry& entryFor(std::uint32_t lParam) const { return entries[(lParam >> 16) & 0xFF]; }
};

static_assert(sizeof(ScanMapColumn) == 40, "a column is ten integers");
static_assert(offsetof(ScanMapColumn, pravikonGuest) == 3 * 4 && offsetof(ScanMapColumn, pravikonChars) == 6 * 4,
              "column fields at indexes 0, 3 and 6");
static_assert(offsetof(ScanMapEntry, flagMask) == 1 * 4 && offsetof(ScanMapEntry, flagValue) == 2 * 4 &&
                  offsetof(ScanMapEntry, columns) == 10 * 4,
              "entry header at indexes 0 to 2, reserved 3 to 9, column c at 10 * c");
static_assert(sizeof(ScanMapEntry) == 240, "an entry is 60 integers");
static_assert(sizeof(ScanMap) == 61440, "the table is 256 entries");

// lParam bits 16-27 of a posted key message.
constexpr std::uint32_t keyCodeToLParam(std::int32_t keyCode) {
    return static_cast<std::uint32_t>(keyCode) << 16;
}
// A key code is posted only when it is neither -1 nor 0.
constexpr bool isUsableKey(std::int32_t keyCode) { return keyCode != kNoKey && keyCode != 0; }

// Character codes hold CP932 bytes: the first in bits 0-7, the second in bits
// 8-15 (a lead byte first, its trail byte second; one single-byte character
// with 0xFF as the second). -1 is none.
constexpr std::int32_t kNoCharacter = -1;
constexpr unsigned char firstByte(std::int32_t code) { return static_cast<unsigned char>(code & 0xFF); }
constexpr unsigned char secondByte(std::int32_t code) { return static_cast<unsigned char>((code >> 8) & 0xFF); }
// In the half-width modes each half is used alone and 0xFF is no byte.
constexpr bool isNoByte(unsigned char half) { return half == 0xFF; }

}  // namespace vorbix
