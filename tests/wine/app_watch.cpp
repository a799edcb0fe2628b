// The real tray program with a settings file of the test's own: what it
// logs of the file, which fixture windows it hooks as they come to the
// front, the keys the library then rewrites by the file's table, releasing
// a target that loses the front or closes, and the tray icon.
#include <gtest/gtest.h>

#include "app_run.h"

#include <psapi.h>

namespace apprun {
namespace {

using harness::utf8ToAnsi;

constexpr int kShiftL = 0x2A;
constexpr int kKana = 0x70;

// Target 1 exactly the fixture's caption, target 2 a Japanese caption's
// beginning; Q is rewritten to A on presses (flags 8,0).
const std::string kSettings =
    "[Settings]\r\n"
    "VirtualPC_WindowCaption1=Hanetoki fixture\r\n"
    "VirtualPC_WindowCaption2=仮想PC\r\n"
    "ForwardCompareMode2=on\r\n"
    "KeyDefineList=on\r\n"
    "[ScanCode]\r\n"
    "0x010=80,01e------:---------\r\n";
const std::string kBlankGroup = "fffffffff:fffffffff        ";
const std::string kQListing = "MapData -> 0x010=80,01effffff:fffffffff        ," + kBlankGroup + "," + kBlankGroup +
                              "," + kBlankGroup + "," + kBlankGroup;

bool isProgramLine(const std::string& message) {
    return message.rfind("[VorbixDll]", 0) != 0 && message.rfind("*", 0) != 0;
}

std::vector<std::string> programLinesFrom(const std::vector<std::string>& messages, int from, std::size_t count) {
    std::vector<std::string> out;
    for (std::size_t i = static_cast<std::size_t>(from); i < messages.size() && out.size() < count; ++i)
        if (isProgramLine(messages[i])) out.push_back(messages[i]);
    return out;
}

class AppWatch : public ProgramTest {
protected:
    AppWatch() : ProgramTest("app") {}
};

TEST_F(AppWatch, HooksTargetsByCaptionRewritesKeysAndReleasesThem) {
    ASSERT_TRUE(run.copyProgram());
    ASSERT_TRUE(run.writeSettings(kSettings));
    ProgramRun::Fixture* exact = run.startFixture();
    ProgramRun::Fixture* prefixed = run.startFixture("仮想PC - ゲスト");
    ASSERT_NE(exact, nullptr);
    ASSERT_NE(prefixed, nullptr);
    OwnWindow own;
    ASSERT_TRUE(own.toFront());
    ASSERT_TRUE(run.startProgram()) << "no tray window";

    // The settings, then the listing, in order.
    const int ini = run.waitFor("INI File name = " + run.settingsPath());
    ASSERT_GE(ini, 0);
    const std::vector<std::string> expected = {
        "INI File name = " + run.settingsPath(),
        utf8ToAnsi("TARGET GST WINDOW TITLE[1] = [完全一致] Hanetoki fixture"),
        utf8ToAnsi("TARGET GST WINDOW TITLE[2] = [前方一致] 仮想PC"),
        utf8ToAnsi("TARGET GST WINDOW TITLE[3] = [完全一致] "),
        "SCANCODE LIST  = ON",
        "KEYBOARD TRACE = OFF",
        "Pravikon MODE  = OFF",
        "                 TP Normal                      L_Shift                     L_Ctrl                      "
        "R_Shift                     R_Ctrl",
        "                 --,---------------------------,---------------------------,---------------------------,"
        "---------------------------,---------------------------",
        kQListing,
    };
    EXPECT_EQ(programLinesFrom(run.programMessages(), ini, expected.size()), expected);
    // The shell of a fresh prefix may take a moment to take icons.
    EXPECT_TRUE(harness::waitUntil([&] { return apprun::trayIconShown(run.trayWindow()); }, 10000));

    // Target 1, matched exactly: hooked, and Q arrives as A.
    std::size_t mark = run.messageCount();
    ASSERT_TRUE(harness::bringToFront(exact->window, exact->threadId, 5000));
    const std::string found1 = "GST[1] WINDOW -> FOUND (hWnd=" + apprun::hwndText(exact->window) + "), Hanetoki fixture";
    const int hook1 = run.waitFor(found1, mark);
    ASSERT_GE(hook1, 0) << "target 1 not hooked";
    EXPECT_EQ(run.waitFor("GST    WINDOW -> ACTIVE, Hanetoki fixture", hook1), hook1 + 1);
    ASSERT_GE(run.waitFor(apprun::kHookSucceeded, hook1, apprun::kHookTimeoutMs, true), 0);
    EXPECT_EQ(apprun::keyDowns(apprun::tap(*exact, kQ)), std::vector<int>{kA});

    // Its release when our window takes the front.
    mark = run.messageCount();
    ASSERT_TRUE(own.toFront());
    const int released1 = run.waitFor("TARGET WINDOW -> INACTIVE", mark);
    EXPECT_GE(released1, 0);
    EXPECT_GE(run.find(apprun::kUnhookSucceeded, mark), 0);

    // Target 2, by the beginning of its Japanese caption.
    mark = run.messageCount();
    ASSERT_TRUE(harness::bringToFront(prefixed->window, prefixed->threadId, 5000));
    const std::string caption2 = utf8ToAnsi("仮想PC - ゲスト");
    const int hook2 =
        run.waitFor("GST[2] WINDOW -> FOUND (hWnd=" + apprun::hwndText(prefixed->window) + "), " + caption2, mark);
    ASSERT_GE(hook2, 0) << "target 2 not hooked";
    EXPECT_EQ(run.waitFor("GST    WINDOW -> ACTIVE, " + caption2, hook2), hook2 + 1);
    ASSERT_GE(run.waitFor(apprun::kHookSucceeded, hook2, apprun::kHookTimeoutMs, true), 0);
    EXPECT_EQ(apprun::keyDowns(apprun::tap(*prefixed, kQ)), std::vector<int>{kA});

    // Closing the hooked target releases it.
    mark = run.messageCount();
    PostMessageA(prefixed->window, WM_CLOSE, 0, 0);
    EXPECT_TRUE(prefixed->process.wait(10000, true));
    EXPECT_GE(run.waitFor("TARGET WINDOW -> INACTIVE", mark), 0);

    // A caption that matches nothing: left alone with Pravikon off. The
    // front that Wine gives another window after the close may come late:
    // ours must keep it.
    ASSERT_TRUE(harness::settleInFront(own.window(), GetCurrentThreadId(), 300, 5000));
    SetWindowTextA(exact->window, "Hanetoki fixture, renamed");
    mark = run.messageCount();
    ASSERT_TRUE(harness::bringToFront(exact->window, exact->threadId, 5000));
    EXPECT_EQ(apprun::keyDowns(apprun::tap(*exact, kQ)), std::vector<int>{kQ});
    harness::waitUntil([] { return false; }, 1000);  // ten passes
    EXPECT_EQ(run.find("OTHER  WINDOW -> FOUND", mark, true), -1);
    EXPECT_EQ(run.find("GST[", mark, true), -1);

    // Exit: the thread's last line, the icon gone, code 0.
    ASSERT_TRUE(run.exitProgram());
    EXPECT_EQ(run.program().exitCode(), 0u);
    EXPECT_GE(run.find(apprun::kWindowWatchStop), 0);
    EXPECT_FALSE(apprun::trayIconShown(run.trayWindow()));
}

TEST_F(AppWatch, PravikonHooksOtherWindowsAndSavesTheModeATargetLeftIn) {
    ASSERT_TRUE(run.copyProgram());
    ASSERT_TRUE(run.writeSettings("[Settings]\r\nVirtualPC_WindowCaption1=Hanetoki fixture\r\nPravikonSupport=on\r\n"));
    ProgramRun::Fixture* target = run.startFixture();
    ProgramRun::Fixture* other = run.startFixture("Not a target");
    ASSERT_NE(target, nullptr);
    ASSERT_NE(other, nullptr);
    ASSERT_TRUE(harness::bringToFront(other->window, other->threadId, 5000));
    ASSERT_TRUE(run.startProgram()) << "no tray window";

    // Any window that matches no target is hooked as an other window.
    const std::string handle = apprun::hwndText(other->window);
    const int found = run.waitFor("OTHER  WINDOW -> FOUND (hWnd=" + handle + ")");
    ASSERT_GE(found, 0) << "the other window was not hooked";
    EXPECT_EQ(run.waitFor("OTHER  WINDOW -> ACTIVE, Not a target", found), found + 1);

    // The target: hooked in hiragana; Shift + the kana key makes it katakana,
    // which is what leaving it saves.
    std::size_t mark = run.messageCount();
    ASSERT_TRUE(harness::bringToFront(target->window, target->threadId, 5000));
    EXPECT_GE(run.waitFor("TARGET WINDOW -> INACTIVE", mark), 0) << "the other window was not released";
    const int hooked = run.waitFor("GST    WINDOW -> ACTIVE, Hanetoki fixture", mark);
    ASSERT_GE(hooked, 0);
    ASSERT_GE(run.waitFor("[VorbixDll]: GST - SET HIRAGANA MODE", hooked), 0);
    harness::sendKey(kShiftL, false);
    apprun::tap(*target, kKana);
    harness::sendKey(kShiftL, true);
    harness::waitUntil([] { return false; }, 200);

    mark = run.messageCount();
    ASSERT_TRUE(harness::bringToFront(other->window, other->threadId, 5000));
    EXPECT_GE(run.waitFor("[VorbixDll]: GST - SAVE KATAKANA MODE", mark), 0);
    EXPECT_GE(run.waitFor("OTHER  WINDOW -> FOUND (hWnd=" + handle + ")", mark), 0);

    ASSERT_TRUE(run.exitProgram());
    EXPECT_EQ(run.program().exitCode(), 0u);
    // With Pravikon on the exit question itself is hooked as an other window
    // while it is open, so whether a hook is left at the quit depends on when
    // the last pass ran: either way every hook installed was removed, and the
    // thread's line is the program's last. The question may also vanish just
    // before its hook: then nothing was installed, nothing is removed, and
    // the watch says so in one line (a closed window's, or a refusal's).
    const auto lines = run.programMessages();
    int hooks = 0, unhooks = 0, refused = 0, refusedLines = 0;
    for (const auto& line : lines) {
        hooks += line.rfind("[VorbixDll]: KEY HOOK SUCCEED ", 0) == 0 ? 1 : 0;
        refused += line.rfind("[VorbixDll]: KEY HOOK ERROR", 0) == 0 ? 1 : 0;
        unhooks += line.rfind("[VorbixDll]: KEY UNHOOK ", 0) == 0 ? 1 : 0;
        refusedLines += line.rfind("HOOK FAILED    -> NOT HOOKED (hWnd=", 0) == 0 ||
                                line.rfind("WINDOW CLOSED  -> NOT HOOKED (hWnd=", 0) == 0
                            ? 1
                            : 0;
    }
    EXPECT_GE(hooks, 3);
    EXPECT_EQ(unhooks, hooks);
    EXPECT_EQ(refusedLines, refused);
    std::vector<std::string> own;
    for (const auto& line : lines)
        if (isProgramLine(line) && !line.empty()) own.push_back(line);
    ASSERT_FALSE(own.empty());
    EXPECT_EQ(own.back(), apprun::kWindowWatchStop);
    const int stop = run.find("TARGET WINDOW -> INACTIVE *STOP*");
    if (stop >= 0) {
        EXPECT_GT(run.find("[VorbixDll]: KEY UNHOOK", stop, true), stop);
    }
}

// The picture of the program's icon in Wine's tray (the one not in before).
int programIcon(ProgramRun& run, const std::vector<HWND>& before) {
    HWND icon = nullptr;
    harness::waitUntil(
        [&] {
            for (HWND window : apprun::wineTrayIconWindows())
                if (std::find(before.begin(), before.end(), window) == before.end()) icon = window;
            return icon != nullptr;
        },
        10000);
    int picture = 0;
    if (icon != nullptr)
        harness::waitUntil([&] { return (picture = apprun::trayIconPicture(icon, run.programPath())) != 0; }, 5000);
    return picture;
}

// The milliseconds of the day of a log line's stamp ("... hh:mm:ss.mmm ...").
long stampMs(const std::string& raw) {
    return ((std::atol(raw.substr(11, 2).c_str()) * 60 + std::atol(raw.substr(14, 2).c_str())) * 60 +
            std::atol(raw.substr(17, 2).c_str())) * 1000 + std::atol(raw.substr(20, 3).c_str());
}

// The first key after a switch: typed 10 ms after the target has the front
// and the focus from an ordinary window, 30 ms from another target (longer
// where 32-bit code is emulated), it arrives rewritten. The watch wakes on the system's events; a pass every
// 100 ms alone would miss most of these keys. Between two targets the log
// tells the switch as it always has (the release, then the find), and the
// find follows the release at once, without a wait for the period.
// The targets hand the focus on to a screen inside them, as an emulator
// does: Wine 8.0 raises no foreground event, and its focus event only when
// the focus moves from one window of a thread to another (win32u's
// set_focus_window wants a previous focus, and a thread that lost the
// front has none), so a window that keeps the focus itself gives the watch
// no event there and is hooked by the period. Windows raises both events
// for both kinds of window.
TEST_F(AppWatch, AKeyTyped10MsAfterATargetTakesTheFrontArrivesRewritten) {
    constexpr int kRounds = 6;
    const DWORD delayMs = 10 * harness::waitScale();
    // Between two targets the hook takes two passes and, between them, the
    // idle icon and its tooltip: two Shell_NotifyIcon calls of about 4 ms
    // each under Wine, 8 to 13 ms in all on a busy host. The key waits
    // three times the delay there, still well inside the period that the
    // watch needed before it woke on events.
    const DWORD betweenTargetsMs = 3 * delayMs;
    const long releaseToFindMs = 50 * static_cast<long>(harness::waitScale());
    ASSERT_TRUE(run.copyProgram());
    ASSERT_TRUE(run.writeSettings(kSettings));
    ProgramRun::Fixture* first = run.startFixture("", "", "screen");
    ProgramRun::Fixture* second = run.startFixture("仮想PC - ゲスト", "", "screen");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    OwnWindow own;
    ASSERT_TRUE(harness::settleInFront(own.window(), GetCurrentThreadId(), 300, 5000));
    const std::vector<HWND> iconsBefore = apprun::wineTrayIconWindows();
    ASSERT_TRUE(run.startProgram()) << "no tray window";
    ASSERT_GE(run.waitFor("INI File name = " + run.settingsPath()), 0);
    const std::string caption2 = utf8ToAnsi("仮想PC - ゲスト");
    auto foundLine = [&](ProgramRun::Fixture* fixture) {
        const std::string handle = "(hWnd=" + apprun::hwndText(fixture->window) + "), ";
        return fixture == first ? "GST[1] WINDOW -> FOUND " + handle + "Hanetoki fixture"
                                : "GST[2] WINDOW -> FOUND " + handle + caption2;
    };
    auto activeLine = [&](ProgramRun::Fixture* fixture) {
        return std::string("GST    WINDOW -> ACTIVE, ") + (fixture == first ? "Hanetoki fixture" : caption2);
    };
    // The key, 10 ms after the front.
    auto typeAfterSwitch = [&](ProgramRun::Fixture* target, DWORD afterMs) {
        Sleep(afterMs);
        EXPECT_EQ(apprun::keyDowns(apprun::tap(*target, kQ)), std::vector<int>{kA})
            << "not hooked " << afterMs << " ms after the switch; " << harness::describeInput(target->threadId);
    };
    // Each fixture hooked once first: the library is then mapped in its
    // process, as it is after a user's first switch.
    for (ProgramRun::Fixture* fixture : {first, second}) {
        const std::size_t mark = run.messageCount();
        ASSERT_TRUE(harness::takeFront(fixture->window, fixture->threadId));
        ASSERT_GE(run.waitFor(apprun::kHookSucceeded, mark, apprun::kHookTimeoutMs, true), 0);
        EXPECT_EQ(apprun::keyDowns(apprun::tap(*fixture, kQ)), std::vector<int>{kA});
    }

    // From an ordinary window: our own, which is not hooked.
    for (int round = 0; round < kRounds; ++round) {
        ProgramRun::Fixture* target = round % 2 == 0 ? first : second;
        SCOPED_TRACE("from an ordinary window, round " + std::to_string(round + 1));
        std::size_t mark = run.messageCount();
        ASSERT_TRUE(harness::settleInFront(own.window(), GetCurrentThreadId(), 150, 5000));
        ASSERT_GE(run.waitFor(apprun::kUnhookSucceeded, mark, apprun::kHookTimeoutMs, true), 0);
        mark = run.messageCount();
        ASSERT_TRUE(harness::takeFront(target->window, target->threadId));
        typeAfterSwitch(target, delayMs);
        EXPECT_GE(run.waitFor(activeLine(target), mark), 0);
    }

    // From another target: the hook moves from one fixture to the other.
    for (int round = 0; round < kRounds; ++round) {
        ProgramRun::Fixture* from = round % 2 == 0 ? first : second;
        ProgramRun::Fixture* target = round % 2 == 0 ? second : first;
        SCOPED_TRACE("from another target, round " + std::to_string(round + 1));
        std::size_t mark = run.messageCount();
        if (round == 0) {
            ASSERT_TRUE(harness::takeFront(from->window, from->threadId));
            ASSERT_TRUE(harness::heldInFront(from->window, 150, 5000));
            ASSERT_GE(run.waitFor(activeLine(from), mark), 0);
        }
        harness::waitUntil([] { return false; }, 150);
        mark = run.messageCount();
        ASSERT_TRUE(harness::takeFront(target->window, target->threadId));
        typeAfterSwitch(target, betweenTargetsMs);
        const int active = run.waitFor(activeLine(target), mark);
        ASSERT_GE(active, 0);
        const std::vector<std::string> switched = {"TARGET WINDOW -> INACTIVE", foundLine(target), activeLine(target)};
        EXPECT_EQ(programLinesFrom(run.programMessages(), static_cast<int>(mark), 3), switched);
        // The stamps of the release and of the find: one pass after the other.
        long released = -1, found = -1;
        for (const harness::LogLine& line : run.log()) {
            if (line.processId != run.program().id()) continue;
            if (line.message == "TARGET WINDOW -> INACTIVE") released = stampMs(line.raw);
            if (line.message == foundLine(target)) found = stampMs(line.raw);
        }
        EXPECT_GE(found, released);
        EXPECT_LE(found - released, releaseToFindMs) << "the find waited for the period";
    }
    // The last target is hooked: the target's picture.
    EXPECT_EQ(programIcon(run, iconsBefore), 145);

    ASSERT_TRUE(run.exitProgram());
    EXPECT_EQ(run.program().exitCode(), 0u);
}

SIZE_T committedBytes(HANDLE process) {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    return GetProcessMemoryInfo(process, &counters, sizeof counters) ? counters.PagefileUsage : 0;
}

// Two targets that take the front from each other as fast as this thread
// can switch them: the watch hooks no more than its bound allows (20
// passes a second beyond the period's 10, and each hook takes a pass), and
// its memory stays as it was. The targets hand the focus to a screen, so
// that Wine 8.0 too raises an event for each change.
TEST_F(AppWatch, ATargetTakingTheFrontHundredsOfTimesASecondGivesBoundedHooksAndFlatMemory) {
    constexpr DWORD kBurstMs = 3000;
    ASSERT_TRUE(run.copyProgram());
    ASSERT_TRUE(run.writeSettings(kSettings));
    ProgramRun::Fixture* first = run.startFixture("", "", "screen");
    ProgramRun::Fixture* second = run.startFixture("仮想PC - ゲスト", "", "screen");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(harness::takeFront(first->window, first->threadId));
    ASSERT_TRUE(run.startProgram()) << "no tray window";
    ASSERT_GE(run.waitFor(apprun::kHookSucceeded, 0, apprun::kHookTimeoutMs, true), 0);
    // The changes of the front that this thread saw.
    auto burst = [&](DWORD ms) {
        long changes = 0;
        HWND last = GetForegroundWindow();
        const ULONGLONG end = GetTickCount64() + ms;
        for (int i = 0; GetTickCount64() < end; ++i) {
            SetForegroundWindow(i % 2 == 0 ? second->window : first->window);
            harness::pumpMessages();
            const HWND now = GetForegroundWindow();
            changes += now != last ? 1 : 0;
            last = now;
        }
        return changes;
    };
    auto hooksFrom = [&](std::size_t mark) {
        int hooks = 0;
        const auto lines = run.programMessages();
        for (std::size_t i = mark; i < lines.size(); ++i)
            hooks += lines[i].rfind(apprun::kHookSucceeded, 0) == 0 ? 1 : 0;
        return hooks;
    };
    burst(1000);  // Wine's own first costs of the switches are not the watch's
    harness::waitUntil([] { return false; }, 500);
    const SIZE_T before = committedBytes(run.program().handle());
    const std::size_t mark = run.messageCount();
    const ULONGLONG start = GetTickCount64();
    const long switches = burst(kBurstMs);
    const ULONGLONG seconds = (GetTickCount64() - start + 999) / 1000;
    harness::waitUntil([] { return false; }, 500);
    const int hooks = hooksFrom(mark);
    const SIZE_T after = committedBytes(run.program().handle());

    std::printf("%ld foreground changes and %d hooks in %llu s; committed memory %lu KB before, %lu KB after\n",
                switches, hooks, static_cast<unsigned long long>(seconds),
                static_cast<unsigned long>(before / 1024), static_cast<unsigned long>(after / 1024));
    // Hundreds of changes a second, or the bound shows nothing.
    EXPECT_GE(switches, static_cast<long>(seconds) * 100);
    // One more pass for the half second after the burst.
    EXPECT_LE(hooks, static_cast<int>(seconds) * 30 + 5);
    EXPECT_GE(hooks, 5) << "the watch followed the switches";
    ASSERT_NE(before, 0u);
    EXPECT_LE(after, before + 512 * 1024) << "the watch's memory grew";

    ASSERT_TRUE(run.exitProgram());
    EXPECT_EQ(run.program().exitCode(), 0u);
}

// The icon at the start shows that nothing is hooked: picture 143, with the
// tooltip "Hanetoki" and the build. Read back from Wine's own tray, where the
// shell draws it.
TEST_F(AppWatch, TheStartIconIs143WithTheTooltipHanetokiAndItsBuild) {
    ASSERT_TRUE(run.copyProgram());
    ASSERT_TRUE(run.writeSettings(kSettings));
    OwnWindow own;
    ASSERT_TRUE(own.toFront());
    const std::vector<HWND> before = apprun::wineTrayIconWindows();
    ASSERT_TRUE(run.startProgram());
    HWND icon = nullptr;
    ASSERT_TRUE(harness::waitUntil(
        [&] {
            for (HWND window : apprun::wineTrayIconWindows())
                if (std::find(before.begin(), before.end(), window) == before.end()) icon = window;
            return icon != nullptr;
        },
        10000))
        << "no icon in Wine's tray";
    int picture = 0;
    harness::waitUntil([&] { return (picture = apprun::trayIconPicture(icon, run.programPath())) != 0; }, 5000);
    EXPECT_EQ(picture, 143);
    EXPECT_EQ(apprun::trayIconTooltip(icon), utf8ToAnsi(sizeof(void*) == 8 ? "Hanetoki (64ビット版)" : "Hanetoki (32ビット版)"));
    ASSERT_TRUE(run.exitProgram());
    EXPECT_EQ(run.program().exitCode(), 0u);
}

// Started from another directory, out of one whose name holds "ソ" (whose
// second byte is that of a backslash): the settings are those beside the
// program, and the program works from there.
TEST_F(AppWatch, SettingsBesideTheProgramWhereverItIsStartedFrom) {
    ASSERT_TRUE(run.useSubdirectory("ソフト"));
    ASSERT_TRUE(run.copyProgram());
    ASSERT_TRUE(run.writeSettings(kSettings));
    run.startIn(run.peer());
    ASSERT_TRUE(run.startProgram()) << "no tray window";
    const int ini = run.waitFor("INI File name = " + run.settingsPath());
    ASSERT_GE(ini, 0) << "the settings were not looked for beside the program";
    EXPECT_EQ(programLinesFrom(run.programMessages(), ini, 2).back(),
              utf8ToAnsi("TARGET GST WINDOW TITLE[1] = [完全一致] Hanetoki fixture"));
    ASSERT_TRUE(run.exitProgram());
    EXPECT_EQ(run.program().exitCode(), 0u);
}

}  // namespace
}  // namespace apprun
