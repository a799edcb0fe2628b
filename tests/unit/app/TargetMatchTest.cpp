#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "TargetMatch.h"

namespace vorbix {
namespace {

struct Targets {
    const char* caption[3];
    std::uint8_t prefix[3];
};

TEST(TargetMatch, ExactPrefixShorterTextAndTheLowerNumberWins) {
    struct Case {
        const char* name;
        Targets targets;
        const char* text;
        int target;
    };
    const Case cases[] = {
        {"exact", {{"Virtual PC", "", ""}, {0, 0, 0}}, "Virtual PC", 1},
        {"exact does not take a longer text", {{"Virtual PC", "", ""}, {0, 0, 0}}, "Virtual PC 2007", 0},
        {"prefix takes an equal text", {{"Virtual PC", "", ""}, {1, 0, 0}}, "Virtual PC", 1},
        {"prefix takes a longer text", {{"Virtual PC", "", ""}, {1, 0, 0}}, "Virtual PC 2007", 1},
        {"a shorter text never matches", {{"Virtual PC", "", ""}, {1, 0, 0}}, "Virtual", 0},
        {"bytes, not letters: case counts", {{"Virtual PC", "", ""}, {1, 0, 0}}, "virtual pc", 0},
        {"no trimming", {{"Virtual PC", "", ""}, {0, 0, 0}}, "Virtual PC ", 0},
        {"an empty caption is skipped", {{"", "", ""}, {1, 1, 1}}, "", 0},
        {"an empty caption does not match an empty text", {{"", "", "x"}, {0, 0, 0}}, "", 0},
        {"the lower number wins", {{"Virtual", "Virtual PC", ""}, {1, 0, 0}}, "Virtual PC", 1},
        {"a later entry when earlier ones miss", {{"XP Mode", "", "Virtual PC"}, {0, 0, 0}}, "Virtual PC", 3},
        {"code page 932 bytes", {{"\x89\xbc\x91\x7a", "", ""}, {1, 0, 0}}, "\x89\xbc\x91\x7a\x83\x7d", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TargetWindowTable t{};
        for (int n = 0; n < 3; ++n) {
            std::snprintf(t.caption[n], kCaptionBytes, "%s", c.targets.caption[n]);
            t.prefixMatch[n] = c.targets.prefix[n];
        }
        EXPECT_EQ(matchTarget(t, c.text), c.target);
    }
}

// A caption buffer without its NUL (nothing the loader writes) is read to
// its 255th byte and no further.
TEST(TargetMatch, ACaptionThatFillsItsBufferStaysInside) {
    TargetWindowTable t{};
    std::memset(t.caption[0], 'v', kCaptionBytes);
    const std::string text(255, 'v');
    EXPECT_EQ(matchTarget(t, text.c_str()), 1);
    t.prefixMatch[0] = 1;
    EXPECT_EQ(matchTarget(t, (text + "w").c_str()), 1);
}

}  // namespace
}  // namespace vorbix
