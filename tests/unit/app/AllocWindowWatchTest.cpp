// The watch thread runs for the program's whole life, ten passes a second:
// no pass allocates, neither one that hooks, releases or reloads the
// settings.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "AllocationCount.h"
#include "AppState.h"
#include "QuietAppSeams.h"
#include "WatchCases.h"
#include "WindowWatch.h"

namespace vorbix {
namespace {

const QuietProfile::Value kValues[] = {
    {"Settings", "VirtualPC_WindowCaption1", "Virtual PC - Windows 98"},
    {"Settings", "VirtualPC_WindowCaption2", "Windows XP Mode"},
    {"Settings", "ForwardCompareMode2", "on"},
    {"Settings", "KeyDefineList", "on"},
    {"Settings", "PravikonSupport", "on"},
    {"ScanCode", "0x070", "80,070000000:002000000a x \x82\xa0\xb6\xde,02a070000:003000000"},
    {"ScanCode", "0x03a", "80,03a000000:001000000"},
};

TEST(AllocWindowWatch, NoPassAllocatesWhateverItDoes) {
    auto state = std::make_unique<AppState>();
    std::snprintf(state->programDirectory, kDirectoryBytes, "%s", "C:\\Hanetoki");
    QuietProfile profile;
    profile.values = kValues;
    profile.count = sizeof kValues / sizeof kValues[0];
    QuietWindows windows;
    QuietHookLibrary library;
    QuietTray tray;
    TrayStatus status(BuildBits::Bits32, cases::kOtherBuild);
    WindowWatch watch(*state, windows, library, tray, profile, cases::kOtherBuild, status);

    // Every row's foreground windows in turn, and a reload now and then.
    AllocationCount counter;
    int passes = 0;
    for (const cases::WatchCase& row : cases::kWatchCases) {
        if (state->pause.paused()) state->pause.toggle();  // each row starts unpaused
        for (const cases::WatchPass& pass : row.passes) {
            if (pass.icon == 0) break;
            windows.foreground = pass.foreground.handle;
            windows.text = pass.foreground.text;
            windows.valid = pass.foreground.valid != 0;
            windows.enabled = pass.foreground.enabled != 0;
            windows.bitness = pass.foreground.bitness;
            library.hookError = pass.foreground.hookError;
            if (pass.event == cases::WatchEvent::Reload) state->reloadRequested = 1;
            if (pass.event == cases::WatchEvent::Pause) state->pause.toggle();
            watch.pass();
            ++passes;
        }
    }
    watch.stop();
    EXPECT_EQ(counter.stop(), 0);
    // The passes did hook, release, reload and log.
    EXPECT_GT(passes, 50);
    EXPECT_GE(library.hooks, 10u);
    EXPECT_GE(library.failedHooks, 2u);
    EXPECT_EQ(library.unhooks, library.hooks - library.failedHooks);
    EXPECT_GE(library.tables, 4u);
    EXPECT_GE(tray.changes, 20u);
    EXPECT_GE(tray.tooltips, 10u);
    EXPECT_GE(tray.balloons, 1u);
}

}  // namespace
}  // namespace vorbix
