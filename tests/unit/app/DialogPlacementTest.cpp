// Where the settings and about dialogs open on the tray's screen.
#include <gtest/gtest.h>

#include "DialogPlacement.h"

namespace vorbix {
namespace {

// A dialog's top left corner on the work area of the tray's screen: centred,
// or, when it is larger, at the work area's own corner.
TEST(DialogPlacementTest, CentredOnTheWorkAreaAndNeverAboveOrLeftOfIt) {
    struct Row {
        const char* name;
        ScreenRect work;
        int width, height;
        int left, top;
    };
    const Row rows[] = {
        {"1024x768 without a taskbar", {0, 0, 1024, 768}, 400, 300, 312, 234},
        {"the taskbar at the bottom takes 40 pixels", {0, 0, 1024, 728}, 400, 300, 312, 214},
        {"the taskbar at the top", {0, 40, 1024, 768}, 400, 300, 312, 254},
        {"odd sizes round down", {0, 0, 1025, 769}, 400, 300, 312, 234},
        {"a screen left of the primary one", {-1920, 0, 0, 1040}, 520, 340, -1220, 350},
        {"wider and taller than the work area", {0, 40, 640, 480}, 800, 600, 0, 40},
        {"as large as the work area", {10, 20, 410, 320}, 400, 300, 10, 20},
        {"extreme coordinates do not overflow", {2147483000, 0, 2147483600, 100}, 200, 50, 2147483200, 25},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        int left = -1, top = -1;
        CentredIn(row.work, row.width, row.height, left, top);
        EXPECT_EQ(left, row.left);
        EXPECT_EQ(top, row.top);
    }
}

}  // namespace
}  // namespace vorbix
