#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "KeyLine.h"
#include "TextCodes.h"
#include "WatchCases.h"
#include "WatchRig.h"

namespace vorbix {
namespace {

void show(WatchRig& rig, const cases::WatchWindow& w) {
    rig.windows.foreground = w.handle;
    if (w.handle == 0) return;
    FakeWindows::Window& facts = rig.windows.windows[w.handle];
    facts.text = w.text;
    facts.valid = w.valid != 0;
    facts.enabled = w.enabled != 0;
    facts.bitness = w.bitness;
    facts.vanishesOnRead = w.vanishes != 0;
    rig.library.hookErrors[w.handle] = w.hookError;
}

// One pass with w in front, after a reload request or a pause switch when
// the step asks for one; false once a quit was requested.
bool passWith(WatchRig& rig, const cases::WatchWindow& w, cases::WatchEvent event) {
    show(rig, w);
    if (event == cases::WatchEvent::Reload) rig.state->reloadRequested = 1;
    if (event == cases::WatchEvent::Pause) rig.state->pause.toggle();
    return rig.watch.pass();
}

// The tooltip a pass should leave: the build's heading and the row's state,
// with the text of the window in front for a target.
std::string expectedTooltip(const cases::WatchPass& pass) {
    using cases::TooltipShows;
    WatchState state;
    switch (pass.tooltip) {
    case TooltipShows::Unchecked:
    case TooltipShows::Idle:
        break;
    case TooltipShows::Target1:
    case TooltipShows::Target2:
    case TooltipShows::Target3:
        state.kind = WatchState::Kind::Target;
        state.target = static_cast<int>(pass.tooltip) - static_cast<int>(TooltipShows::Target1) + 1;
        state.caption = pass.foreground.text;
        break;
    case TooltipShows::Other:
        state.kind = WatchState::Kind::Other;
        break;
    case TooltipShows::Paused:
        state.kind = WatchState::Kind::Paused;
        break;
    }
    char text[kTooltipBytes];
    tooltipText(BuildBits::Bits32, state, text);
    return text;
}

TEST(WindowWatch, ForegroundSequences) {
    for (const cases::WatchCase& row : cases::kWatchCases) {
        SCOPED_TRACE(row.name);
        WatchRig rig(row.ini);
        if (row.quitBeforeStart) rig.state->quitRequested = 1;

        bool running = rig.watch.start();
        EXPECT_EQ(running, row.quitBeforeStart == 0);
        for (int p = 0; running && p < cases::kMaxWatchPasses && row.passes[p].icon != 0; ++p) {
            const cases::WatchPass& pass = row.passes[p];
            SCOPED_TRACE("pass " + std::to_string(p + 1));
            show(rig, pass.foreground);
            if (pass.typedMode >= 0) rig.library.guestMode = pass.typedMode;
            if (pass.event == cases::WatchEvent::Reload) {
                if (row.reloadedIni != nullptr) rig.profile.files[kTestIniPath] = row.reloadedIni;
                rig.state->reloadRequested = 1;
            }
            if (pass.event == cases::WatchEvent::Quit) rig.state->quitRequested = 1;
            if (pass.event == cases::WatchEvent::Pause) rig.state->pause.toggle();

            running = rig.watch.pass();
            EXPECT_EQ(running, pass.event != cases::WatchEvent::Quit);
            EXPECT_EQ(rig.takeCalls(), listOf(pass.calls, cases::kMaxWatchCalls));
            EXPECT_EQ(rig.tray.icon, pass.icon);
            if (pass.tooltip != cases::TooltipShows::Unchecked) {
                EXPECT_EQ(rig.tooltip(), expectedTooltip(pass)) << "tooltip";
            }
            EXPECT_EQ(rig.state->reloadRequested.load(), 0);
            // The hooked window is known exactly while a hook is installed.
            EXPECT_EQ(rig.state->targets.hookedWindow != 0, rig.watch.hooked());
            EXPECT_EQ(rig.library.withoutWaitsAt, -1) << "a pass's lines keep the log's retries";
        }
        // Rows without a quit end as if it came in the next pass.
        rig.watch.stop();
        // Before its first call: the end's lines and the unhook's never wait.
        EXPECT_EQ(rig.library.withoutWaitsAt, 0);
        EXPECT_EQ(rig.takeCalls(), listOf(row.stopCalls, cases::kMaxWatchCalls));
        EXPECT_EQ(rig.tray.icon, kIconIdle);
        EXPECT_EQ(rig.state->targets.hookedWindow, 0u);
        for (int n = 0; n < 3; ++n) EXPECT_EQ(rig.state->targets.savedMode[n], row.savedModes[n]) << "target " << n + 1;
    }
}

// The rows above show a reload as "load"; here it is in full, with the new
// settings in effect for the same pass.
TEST(WindowWatch, ReloadRunsTheWholeLoadBetweenReleaseAndTheNextHook) {
    WatchRig rig(cases::kIni);
    show(rig, cases::kTarget1);
    ASSERT_TRUE(rig.watch.pass());
    rig.library.calls.clear();

    rig.profile.files[kTestIniPath] =
        "[Settings]\r\nVirtualPC_WindowCaption3=Virtual PC\r\nForwardCompareMode3=on\r\nKeyDefineList=on\r\n"
        "[ScanCode]\r\n0x070=80,070000000:\r\n";
    rig.state->reloadRequested = 1;
    ASSERT_TRUE(rig.watch.pass());

    const std::vector<std::string> expected = {
        "log TARGET WINDOW -> INACTIVE *RESTART*",
        "unhook -> 2",
        "icon 143",
        "log INI File name = C:\\Program Files\\Hanetoki\\Vorbix.ini",
        "log TARGET GST WINDOW TITLE[1] = [\x8a\xae\x91\x53\x88\xea\x92\x76] ",
        "log TARGET GST WINDOW TITLE[2] = [\x8a\xae\x91\x53\x88\xea\x92\x76] ",
        "log TARGET GST WINDOW TITLE[3] = [\x91\x4f\x95\xfb\x88\xea\x92\x76] Virtual PC",
        "log SCANCODE LIST  = ON",
        "trace off",
        "log KEYBOARD TRACE = OFF",
        "pravikon off",
        "log Pravikon MODE  = OFF",
        std::string("log ") + kListingHeader1,
        std::string("log ") + kListingHeader2,
        "log MapData -> 0x070=80,070000000:fffffffff        ,fffffffff:fffffffff        ,fffffffff:fffffffff        ,"
        "fffffffff:fffffffff        ,fffffffff:fffffffff        ",
        "scanmap",
        "log GST[3] WINDOW -> FOUND (hWnd=0x00000042), Virtual PC - Windows 98",
        "log GST    WINDOW -> ACTIVE, Virtual PC - Windows 98",
        "hook 0x42 2",
        "icon 145",
    };
    EXPECT_EQ(rig.library.calls, expected);

    // Hooked as target 3: the mode it is left in is kept for target 3.
    rig.library.guestMode = 1;
    show(rig, cases::kPlain);
    ASSERT_TRUE(rig.watch.pass());
    EXPECT_EQ(rig.state->targets.savedMode[2], 1);
    EXPECT_EQ(rig.state->targets.savedMode[0], 2);
}

// The reload flag is taken and cleared in one step before the load, whatever
// non-zero value it holds. An OK that lands while the load runs sets it
// again and gets a load of its own in the next pass; a flag that stays clear
// gives none.
class ProfileThatOkInterrupts : public FakeProfile {
public:
    std::atomic<std::uint8_t>* reloadRequested = nullptr;
    int okDuringLoad = 0;  // loads during which the dialog's OK lands

    std::size_t read(const char* path, const char* section, const char* key, char* out, std::size_t size) override {
        if (okDuringLoad > 0 && reloadRequested != nullptr && reloadRequested->load() == 0) {
            reloadRequested->store(1);
            --okDuringLoad;
        }
        return FakeProfile::read(path, section, key, out, size);
    }
};

TEST(WindowWatch, AReloadRequestedDuringALoadGivesASecondLoad) {
    struct Row {
        const char* name;
        std::uint8_t flag;  // what the dialog left in reloadRequested
        int okDuringLoad;
        int loads[3];       // loads in the first, second and third pass
    };
    const Row rows[] = {
        {"one request, one load", 1, 0, {1, 0, 0}},
        {"any non-zero value is a request", 2, 0, {1, 0, 0}},
        {"an OK during the load gives a second load in the next pass", 1, 1, {1, 1, 0}},
        {"an OK during each of two loads gives a third", 1, 2, {1, 1, 1}},
        {"no request, no load", 0, 0, {0, 0, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto state = std::make_unique<AppState>();
        std::snprintf(state->programDirectory, sizeof state->programDirectory, "%s", kTestDirectory);
        ProfileThatOkInterrupts profile;
        profile.files[kTestIniPath] = cases::kIni;
        profile.recordCalls = false;
        profile.reloadRequested = &state->reloadRequested;
        FakeHookLibrary library;
        FakeTrayView tray{library.calls};
        FakeWindows windows;
        TrayStatus status(BuildBits::Bits32, cases::kOtherBuild);
        WindowWatch watch(*state, windows, library, tray, profile, cases::kOtherBuild, status);

        profile.okDuringLoad = row.okDuringLoad;
        state->reloadRequested = row.flag;
        for (int pass = 0; pass < 3; ++pass) {
            const int tablesBefore = library.tables;
            EXPECT_TRUE(watch.pass());
            EXPECT_EQ(library.tables - tablesBefore, row.loads[pass]) << "pass " << pass + 1;
        }
        EXPECT_EQ(state->reloadRequested.load(), 0);
    }
}

// While nothing changes, a pass asks for the foreground window, tests it and,
// when idle, reads its text: the bitness is asked only of a window that is
// about to be hooked.
TEST(WindowWatch, IdlePassesReadTheTextButAskNoBitness) {
    WatchRig rig(cases::kIni);
    show(rig, cases::kPlain);
    for (int i = 0; i < 5; ++i) rig.watch.pass();
    EXPECT_EQ(rig.windows.textReads, 5);
    EXPECT_EQ(rig.windows.bitnessQueries, 0);

    show(rig, cases::kTarget1);
    for (int i = 0; i < 5; ++i) rig.watch.pass();
    EXPECT_EQ(rig.windows.textReads, 6) << "a hooked window's text is not read again";
    EXPECT_EQ(rig.windows.bitnessQueries, 1);
}

// Many windows of the other bitness in turn: each is named once while it is
// among the last few named, and again after that. The balloon remembers more
// windows than the line: a target named again gets no second balloon.
TEST(WindowWatch, OtherBitnessLineNamesEachOfTheLastFewWindowsOnce) {
    WatchRig rig(cases::kIni);
    auto showOther = [&](WindowHandle handle) {
        show(rig, cases::WatchWindow{handle, "Virtual PC - Windows 98", 1, 1, Bitness::Other});
        rig.watch.pass();
        std::size_t lines = 0;
        for (const std::string& call : rig.takeCalls()) lines += call.rfind("log OTHER BITNESS", 0) == 0 ? 1 : 0;
        return lines;
    };
    for (WindowHandle h = 0x70; h < 0x70 + WindowWatch::kRememberedOthers; ++h) EXPECT_EQ(showOther(h), 1u);
    for (WindowHandle h = 0x70; h < 0x70 + WindowWatch::kRememberedOthers; ++h) EXPECT_EQ(showOther(h), 0u);
    EXPECT_EQ(rig.tray.balloons.size(), static_cast<std::size_t>(WindowWatch::kRememberedOthers));
    EXPECT_EQ(showOther(0x90), 1u);  // pushes out 0x70
    EXPECT_EQ(showOther(0x70), 1u);
    EXPECT_EQ(rig.tray.balloons.size(), static_cast<std::size_t>(WindowWatch::kRememberedOthers) + 1);
    EXPECT_EQ(rig.tray.icon, kIconIdle);
}

// A window of the other bitness while the other build's program runs or not:
// the line names the program that serves it either way; only a target that
// nobody serves gets the balloon that asks to start the other program.
TEST(WindowWatch, OtherBitnessBalloonOnlyWhileTheOtherBuildIsNotRunning) {
    const struct {
        const char* name;
        const char* ini;
        cases::WatchWindow window;
        bool otherRuns;
        std::vector<std::string> calls;
        std::size_t balloons;
    } rows[] = {
        {"a target, the other build not running", cases::kIni, cases::kTarget1OtherBits, false,
         {"log OTHER BITNESS  -> NOT HOOKED (hWnd=0x00000060), Virtual PC - Windows 98: served by Vorbix64.exe",
          "log TRAY BALLOON   -> " + textcodes::cp932("「Virtual PC - Windows 98」は64ビットのプログラムのウィンドウです。"
                                                       "Vorbix64.exe を起動してください。")},
         1},
        {"a target, the other build running", cases::kIni, cases::kTarget1OtherBits, true,
         {"log OTHER BITNESS  -> NOT HOOKED (hWnd=0x00000060), Virtual PC - Windows 98: served by the running "
          "Vorbix64.exe"},
         0},
        {"an other window with Pravikon, the other build not running", cases::kIniPravikon,
         cases::kPlainOtherBits, false,
         {"log OTHER BITNESS  -> NOT HOOKED (hWnd=0x00000061), Untitled - Notepad: served by Vorbix64.exe"}, 0},
        {"an other window with Pravikon, the other build running", cases::kIniPravikon, cases::kPlainOtherBits,
         true,
         {"log OTHER BITNESS  -> NOT HOOKED (hWnd=0x00000061), Untitled - Notepad: served by the running "
          "Vorbix64.exe"},
         0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        WatchRig rig(row.ini);
        rig.windows.otherBuildRunning = row.otherRuns;
        show(rig, row.window);
        rig.watch.pass();
        EXPECT_EQ(rig.takeCalls(), row.calls);
        EXPECT_EQ(rig.tray.balloons.size(), row.balloons);
        EXPECT_EQ(rig.tray.balloonIcons, std::vector<BalloonIcon>(row.balloons, BalloonIcon::Warning));
        EXPECT_EQ(rig.tray.icon, kIconIdle);
    }
}

// Whether a pass left the front to be looked at again at once: it removed a
// hook and installed none. A reload that hooks the same window again in its
// pass is no release.
TEST(WindowWatch, ReleasedInPassOnlyWhenAHookWasRemovedAndNoneInstalled) {
    struct Step {
        cases::WatchWindow front;
        cases::WatchEvent event;
        bool released;
    };
    const Step steps[] = {
        {cases::kTarget1, cases::WatchEvent::None, false},    // hooked
        {cases::kTarget1, cases::WatchEvent::None, false},    // stays hooked
        {cases::kTarget2, cases::WatchEvent::None, true},     // released, target 2 waits for the next pass
        {cases::kTarget2, cases::WatchEvent::None, false},    // hooked
        {cases::kTarget2, cases::WatchEvent::Reload, false},  // released and hooked again in the pass
        {cases::kPlain, cases::WatchEvent::None, true},       // released
        {cases::kPlain, cases::WatchEvent::None, false},      // nothing to do
        {cases::kTarget1, cases::WatchEvent::None, false},    // hooked
        {cases::kTarget1, cases::WatchEvent::Pause, true},    // the pause releases it
    };
    WatchRig rig(cases::kIni);
    int n = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE("pass " + std::to_string(++n));
        ASSERT_TRUE(passWith(rig, step.front, step.event));
        EXPECT_EQ(rig.watch.releasedInPass(), step.released);
    }
}

// The window in front as the last pass read it, for the schedule's focus
// events: none, a target, an ordinary window; a paused pass does not look
// and leaves it; the pass after the pause reads it again.
TEST(WindowWatch, FrontSeenIsTheWindowTheLastPassReadInFront) {
    struct Step {
        cases::WatchWindow front;
        cases::WatchEvent event;
        WindowHandle seen;
    };
    const Step steps[] = {
        {cases::kNoWindow, cases::WatchEvent::None, 0},
        {cases::kTarget1, cases::WatchEvent::None, cases::kTarget1.handle},
        {cases::kPlain, cases::WatchEvent::None, cases::kPlain.handle},
        {cases::kTarget2, cases::WatchEvent::Pause, cases::kPlain.handle},
        {cases::kTarget2, cases::WatchEvent::Pause, cases::kTarget2.handle},
        {cases::kTarget1, cases::WatchEvent::Reload, cases::kTarget1.handle},
    };
    WatchRig rig(cases::kIni);
    int n = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE("pass " + std::to_string(++n));
        ASSERT_TRUE(passWith(rig, step.front, step.event));
        EXPECT_EQ(rig.watch.frontSeen(), step.seen);
    }
}

// The thread's window events could not be registered: one line with the
// system's error, and nothing else.
TEST(WindowWatch, WindowEventsNotReceivedIsOneLineWithTheError) {
    WatchRig rig(cases::kIni);
    rig.watch.windowEventsNotReceived(1400);
    const std::vector<std::string> expected = {"log WINDOW EVENTS  -> NOT RECEIVED (error 1400), POLLING ONLY"};
    EXPECT_EQ(rig.takeCalls(), expected);
}

// A window text that holds format directives reaches the log as text.
TEST(WindowWatch, WindowTextIsLoggedAsText) {
    WatchRig rig("[Settings]\r\nVirtualPC_WindowCaption1=%s %n %d\r\n");
    show(rig, cases::WatchWindow{0x42, "%s %n %d", 1, 1, Bitness::Own});
    rig.watch.pass();
    const std::vector<std::string> expected = {"log GST[1] WINDOW -> FOUND (hWnd=0x00000042), %s %n %d",
                                               "log GST    WINDOW -> ACTIVE, %s %n %d", "hook 0x42 2", "icon 145"};
    EXPECT_EQ(rig.takeCalls(), expected);
}

}  // namespace
}  // namespace vorbix
