// The shape of a keystroke scenario that can run both against the recording
// fake and for real in a hooked window under Wine: plain constexpr data, no
// test framework, no fake. KeyCases.h holds the rows.
#pragma once

#include <cstdint>
#include <cstring>

#include "ScanMap.h"

namespace vorbix {
namespace cases {

// The ten integers of one column; an unset column is all -1, as the settings
// loader writes it.
struct ColumnDef {
    std::int32_t v[10] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
};

// guestKeys only.
constexpr ColumnDef keys(std::int32_t k0, std::int32_t k1, std::int32_t k2) {
    return ColumnDef{{k0, k1, k2, -1, -1, -1, -1, -1, -1, -1}};
}
// pravikonGuest only: mode number and two key codes.
constexpr ColumnDef action(std::int32_t mode, std::int32_t k1, std::int32_t k2) {
    return ColumnDef{{-1, -1, -1, mode, k1, k2, -1, -1, -1, -1}};
}
// guestKeys and pravikonGuest together.
constexpr ColumnDef keysAndAction(std::int32_t k0, std::int32_t k1, std::int32_t k2, std::int32_t mode,
                                  std::int32_t a1, std::int32_t a2) {
    return ColumnDef{{k0, k1, k2, mode, a1, a2, -1, -1, -1, -1}};
}
// pravikonChars only: the character codes for imemode 1 to 4.
constexpr ColumnDef chars(std::int32_t fullHiragana, std::int32_t halfHiragana, std::int32_t fullKatakana,
                          std::int32_t halfKatakana) {
    return ColumnDef{{-1, -1, -1, -1, -1, -1, fullHiragana, halfHiragana, fullKatakana, halfKatakana}};
}

// One entry of the key table. scanCode -1 ends a row's list.
struct KeyDef {
    std::int32_t scanCode = -1;
    std::int32_t defined = 1;
    std::int32_t flagMask = 0;
    std::int32_t flagValue = 0;
    ColumnDef columns[5];  // no modifier, L_Shift, L_Ctrl, R_Shift, R_Ctrl
};

enum class Result : std::uint8_t { Pass, Swallow };

// One keystroke as the hook sees it. lParam 0 ends a script.
struct Keystroke {
    std::uint32_t lParam = 0;
    Result result = Result::Pass;
};

// One message the hook posts to the window. message 0 ends the list.
struct Posted {
    std::uint32_t message = 0;
    std::uint32_t lParam = 0;
};

constexpr std::uint32_t kKeyDown = 0x0100;  // WM_KEYDOWN
constexpr std::uint32_t kKeyUp = 0x0101;    // WM_KEYUP

// Rows replayed one after another in one hooked process are separated by a
// press and a release of this key (F12), which no row defines or types: the
// hook keeps the last keystroke it passed on per process, and a row must not
// start with its own keystroke already remembered.
constexpr std::uint32_t kSeparatorScan = 0x58;

constexpr int kMaxDefs = 4;
constexpr int kMaxKeystrokes = 10;
constexpr int kMaxPosted = 24;

struct KeyCase {
    const char* name;
    std::uint8_t pravikonFlag;
    std::int32_t startMode;  // GuestMode before the first keystroke
    std::int32_t endMode;    // GuestMode after the last
    KeyDef defs[kMaxDefs];
    Keystroke script[kMaxKeystrokes];
    Posted posted[kMaxPosted];
};

// Keystroke lParams of real key events: repeat count 1; a repeat has the
// previous-state bit, a release also the transition bit.
constexpr std::uint32_t down(std::uint32_t scan) { return scan << 16 | 0x00000001u; }
constexpr std::uint32_t repeat(std::uint32_t scan) { return scan << 16 | 0x40000001u; }
constexpr std::uint32_t up(std::uint32_t scan) { return scan << 16 | 0xC0000001u; }
constexpr std::uint32_t downExt(std::uint32_t scan) { return down(scan) | 0x01000000u; }
constexpr std::uint32_t upExt(std::uint32_t scan) { return up(scan) | 0x01000000u; }

constexpr Keystroke swallow(std::uint32_t lParam) { return Keystroke{lParam, Result::Swallow}; }
constexpr Keystroke pass(std::uint32_t lParam) { return Keystroke{lParam, Result::Pass}; }

// Posted messages by key code (bit 8 is the extended flag).
constexpr Posted pressed(std::uint32_t keyCode) { return Posted{kKeyDown, keyCode << 16 | 0x00000001u}; }
constexpr Posted released(std::uint32_t keyCode) { return Posted{kKeyUp, keyCode << 16 | 0xC0000001u}; }

inline int defCount(const KeyCase& row) {
    int n = 0;
    while (n < kMaxDefs && row.defs[n].scanCode >= 0) ++n;
    return n;
}
inline int keystrokeCount(const KeyCase& row) {
    int n = 0;
    while (n < kMaxKeystrokes && row.script[n].lParam != 0) ++n;
    return n;
}
inline int postedCount(const KeyCase& row) {
    int n = 0;
    while (n < kMaxPosted && row.posted[n].message != 0) ++n;
    return n;
}

// Writes one definition into its entry.
inline void fillEntry(const KeyDef& def, ScanMap& map) {
    ScanMapEntry& entry = map.entries[def.scanCode & 0xFF];
    entry.defined = def.defined;
    entry.flagMask = def.flagMask;
    entry.flagValue = def.flagValue;
    for (int c = 0; c < 5; ++c) {
        ScanMapColumn& column = entry.columns[c];
        const std::int32_t* v = def.columns[c].v;
        for (int k = 0; k < 3; ++k) column.guestKeys[k] = v[k];
        for (int k = 0; k < 3; ++k) column.pravikonGuest[k] = v[3 + k];
        for (int k = 0; k < 4; ++k) column.pravikonChars[k] = v[6 + k];
    }
}

// Replaces the whole table by the row's entries; every other entry is
// undefined (all zero).
inline void fillScanMap(const KeyCase& row, ScanMap& map) {
    std::memset(&map, 0, sizeof map);
    for (int i = 0; i < defCount(row); ++i) fillEntry(row.defs[i], map);
}

}  // namespace cases
}  // namespace vorbix
