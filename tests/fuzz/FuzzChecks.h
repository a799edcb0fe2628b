// What every key table entry must look like, whatever text it came from.
// A broken rule ends the fuzzer with a trap, which libFuzzer reports with the
// input that did it.
#pragma once

#include <cstdint>
#include <cstring>

#include "ScanMap.h"

namespace vorbix {
namespace fuzz {

inline void require(bool ok) {
    if (!ok) __builtin_trap();
}

inline bool isKeyCode(std::int32_t v) { return v == -1 || (v >= 0 && v <= 0xFFF); }
// A character code: -1, or two bytes of which the first is never 0xFF.
inline bool isCharacterCode(std::int32_t v) { return v == -1 || (v >= 0 && v <= 0xFFFF && (v & 0xFF) != 0xFF); }

inline void checkEntry(const ScanMapEntry& e, bool expectDefined) {
    static const ScanMapEntry zero{};
    if (!expectDefined) {
        require(std::memcmp(&e, &zero, sizeof e) == 0);
        return;
    }
    require(e.defined == 1);
    require(e.flagMask >= 0 && e.flagMask <= 15 && e.flagValue >= 0 && e.flagValue <= 15);
    for (std::int32_t r : e.reserved) require(r == 0);
    for (const ScanMapColumn& c : e.columns) {
        for (std::int32_t v : c.guestKeys) require(isKeyCode(v));
        for (std::int32_t v : c.pravikonGuest) require(isKeyCode(v));
        for (std::int32_t v : c.pravikonChars) require(isCharacterCode(v));
    }
}

}  // namespace fuzz
}  // namespace vorbix
