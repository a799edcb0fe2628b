// The real tray program with a settings file of the test's own: what it
// logs of the file, which fixture windows it hooks as they come to the
// front, the keys the library then rewrites by the file's table, releasing
// a target that loses the front or closes, and the tray icon.
#include <gtest/gtest.h>

#include "app_run.h"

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

    // A caption that matches nothing: left alone with Pravikon off.
    ASSERT_TRUE(own.toFront());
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
