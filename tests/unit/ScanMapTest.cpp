#include <gtest/gtest.h>

#include <cstdint>

#include "ScanMap.h"

namespace vorbix {
namespace {

TEST(ScanMapEntry, FlagMaskAndValueSelectPressesRepeatsAndReleases) {
    struct Case {
        const char* name;
        std::int32_t defined, mask, value;
        bool press, repeat, release, altPress;
    };
    const std::uint32_t press = 0x001e0001, repeat = 0x401e0001, release = 0xc01e0001, altPress = 0x201e0001;
    const Case cases[] = {
        {"every event", 1, 0, 0, true, true, true, true},
        {"presses and repeats", 1, 8, 0, true, true, false, true},
        {"first press only", 1, 12, 0, true, false, false, true},
        {"releases only", 1, 8, 8, false, false, true, false},
        {"without Alt", 1, 2, 0, true, true, true, false},
        {"value outside mask", 1, 8, 4, false, false, false, false},
        {"defined 2 never applies", 2, 0, 0, false, false, false, false},
        {"undefined", 0, 0, 0, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScanMapEntry e{};
        e.defined = c.defined;
        e.flagMask = c.mask;
        e.flagValue = c.value;
        EXPECT_EQ(e.matches(press), c.press);
        EXPECT_EQ(e.matches(repeat), c.repeat);
        EXPECT_EQ(e.matches(release), c.release);
        EXPECT_EQ(e.matches(altPress), c.altPress);
    }
}

TEST(ScanMap, EntryIsChosenByScanCodeAloneAndLaterModifiersWin) {
    static ScanMap map{};
    map.entries[0x1d].defined = 1;
    EXPECT_EQ(&map.entryFor(0x001d0001), &map.entries[0x1d]);
    EXPECT_EQ(&map.entryFor(0x011d0001), &map.entries[0x1d]);  // right Ctrl: same entry
    EXPECT_EQ(&map.entryFor(0xffff0001), &map.entries[0xff]);

    EXPECT_EQ(ScanMap::selectColumn(0, 0, 0, 0), 1);
    EXPECT_EQ(ScanMap::selectColumn(1, 0, 0, 0), 2);
    EXPECT_EQ(ScanMap::selectColumn(1, 1, 0, 0), 3);
    EXPECT_EQ(ScanMap::selectColumn(1, 1, 1, 0), 4);
    EXPECT_EQ(ScanMap::selectColumn(1, 0, 0, 1), 5);
    EXPECT_EQ(ScanMap::selectColumn(2, 2, 2, 2), 1);  // a flag other than 1 counts as off
}

TEST(ScanMapColumn, AGroupIsPresentWhenAnyValueIsNotMinusOne) {
    ScanMapColumn c;
    for (auto& v : c.guestKeys) v = -1;
    for (auto& v : c.pravikonGuest) v = -1;
    for (auto& v : c.pravikonChars) v = -1;
    EXPECT_FALSE(c.hasGuestKeys());
    EXPECT_FALSE(c.hasPravikonGuest());
    EXPECT_FALSE(c.hasPravikonChars());
    c.guestKeys[2] = 0;  // zeros post nothing but still make the group present
    c.pravikonGuest[0] = 0;
    c.pravikonChars[3] = 0xff78;
    EXPECT_TRUE(c.hasGuestKeys());
    EXPECT_TRUE(c.hasPravikonGuest());
    EXPECT_TRUE(c.hasPravikonChars());
}

// The table is shared with the tray program as 15360 plain integers: check
// each field against its index in that view.
TEST(ScanMap, FieldsSitAtTheirIntegerIndexes) {
    static ScanMap map{};
    auto* words = reinterpret_cast<std::int32_t*>(&map);
    const int entry = 0x70;
    std::int32_t* e = words + 60 * entry;
    for (int i = 0; i < 60; ++i) e[i] = 1000 + i;
    const ScanMapEntry& m = map.entries[entry];
    EXPECT_EQ(m.defined, 1000);
    EXPECT_EQ(m.flagMask, 1001);
    EXPECT_EQ(m.flagValue, 1002);
    for (int c = 1; c <= 5; ++c) {
        SCOPED_TRACE(c);
        const ScanMapColumn& col = m.column(c);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(col.guestKeys[k], 1000 + 10 * c + k);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(col.pravikonGuest[k], 1000 + 10 * c + 3 + k);
        for (int k = 0; k < 4; ++k) EXPECT_EQ(col.pravikonChars[k], 1000 + 10 * c + 6 + k);
        // The character code of imemode m is the integer at 5 + m of the column.
        for (int mode = 1; mode <= 4; ++mode) EXPECT_EQ(col.charsFor(mode), 1000 + 10 * c + 5 + mode);
    }
    EXPECT_EQ(reinterpret_cast<const char*>(&map.entries[0xff]) - reinterpret_cast<const char*>(&map), 255 * 240);
}

TEST(ScanMapColumn, AModeOutsideOneToFourHasNoCharacter) {
    ScanMapColumn c{};
    for (auto& v : c.pravikonChars) v = 0x4141;
    const std::int32_t modes[] = {0, -1, 5, 9, INT32_MIN, INT32_MAX};
    for (std::int32_t mode : modes) {
        SCOPED_TRACE(mode);
        EXPECT_EQ(c.charsFor(mode), kNoCharacter);
    }
}

TEST(ScanMap, KeyAndCharacterCodeEncodings) {
    struct KeyRow {
        const char* name;
        std::int32_t keyCode;
        std::uint32_t lParamBits;
        bool usable;
    };
    const KeyRow keyRows[] = {
        {"left Shift", 0x02a, 0x002a0000, true},
        {"right Ctrl: bit 8 becomes the extended bit 24", 0x11d, 0x011d0000, true},
        {"bits 9 to 11 land in lParam bits 25 to 27", 0xe1e, 0x0e1e0000, true},
        {"0 posts nothing", 0, 0, false},
        {"-1 is no key", -1, 0xffff0000, false},
    };
    for (const KeyRow& row : keyRows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(keyCodeToLParam(row.keyCode), row.lParamBits);
        EXPECT_EQ(isUsableKey(row.keyCode), row.usable);
    }
    struct CharRow {
        const char* name;
        std::int32_t code;
        unsigned char first, second;
    };
    const CharRow charRows[] = {
        {"double-byte: lead byte first", 0xa082, 0x82, 0xa0},  // あ
        {"one single-byte character", 0xffb1, 0xb1, 0xff},     // ｱ
        {"two single-byte characters", 0xdeb6, 0xb6, 0xde},    // ｶﾞ
        {"upper bits are not bytes", 0x7f12a082, 0x82, 0xa0},
        {"none", kNoCharacter, 0xff, 0xff},
    };
    for (const CharRow& row : charRows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(firstByte(row.code), row.first);
        EXPECT_EQ(secondByte(row.code), row.second);
    }
    EXPECT_TRUE(isNoByte(0xff));
    EXPECT_FALSE(isNoByte(0x78));
}

}  // namespace
}  // namespace vorbix
