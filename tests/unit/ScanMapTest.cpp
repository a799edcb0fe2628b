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

}  // namespace
}  // namespace vorbix
