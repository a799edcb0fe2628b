// What the real tray program tells the user beyond its picture: the menu's
// pause, which releases a hooked target at once and hooks it again when the
// pause ends, and the balloon of a settings file that is not there, shown by
// Wine's tray with the text of its log line.
#include <gtest/gtest.h>

#include "app_balloon.h"
#include "app_run.h"

namespace apprun {
namespace {

using harness::utf8ToAnsi;

class AppTray : public ProgramTest {
protected:
    AppTray() : ProgramTest("tray") {}

    void choosePause() { PostMessageA(run.trayWindow(), WM_COMMAND, IDM_PAUSE, 0); }
    // The program's icon in Wine's tray: the one that came after before.
    HWND trayIcon() const {
        for (HWND window : apprun::wineTrayIconWindows())
            if (std::find(before_.begin(), before_.end(), window) == before_.end()) return window;
        return nullptr;
    }
    std::vector<HWND> before_ = apprun::wineTrayIconWindows();
    // A few passes of the watch loop (100 ms each).
    static void letPassesRun() {
        harness::waitUntil([] { return false; }, 800);
    }
};

TEST_F(AppTray, PauseReleasesTheTargetKeysPassUnchangedAndResumeHooksItAgain) {
    ASSERT_TRUE(run.copyProgram());
    ASSERT_TRUE(run.writeSettings(kFixtureSettings));
    ProgramRun::Fixture* fixture = run.startFixture();
    ASSERT_NE(fixture, nullptr);
    OwnWindow own;
    ASSERT_TRUE(own.toFront());
    ASSERT_TRUE(run.startProgram()) << "no tray window";
    EXPECT_TRUE(harness::waitUntil([&] { return apprun::trayIconShown(run.trayWindow()); }, 10000));

    std::size_t mark = run.messageCount();
    ASSERT_TRUE(harness::bringToFront(fixture->window, fixture->threadId, 5000));
    const std::string found = "GST[1] WINDOW -> FOUND (hWnd=" + apprun::hwndText(fixture->window) + "), Hanetoki fixture";
    ASSERT_GE(run.waitFor(found, mark), 0) << "the target was not hooked";
    ASSERT_GE(run.waitFor(kHookSucceeded, mark, apprun::kHookTimeoutMs, true), 0);
    EXPECT_EQ(apprun::keyDowns(apprun::tap(*fixture, kQ)), std::vector<int>{kA}) << "rewritten before the pause";

    // Hooked: the tooltip names the target.
    const std::string build = sizeof(void*) == 8 ? "Hanetoki (64ビット版)" : "Hanetoki (32ビット版)";
    HWND icon = trayIcon();
    ASSERT_NE(icon, nullptr) << "no icon in Wine's tray";
    EXPECT_EQ(apprun::trayIconTooltip(icon), utf8ToAnsi(build + " ゲスト(1): Hanetoki fixture"));
    ASSERT_TRUE(harness::bringToFront(fixture->window, fixture->threadId, 5000));

    // Paused with the target in front: released in the next pass, and its
    // keys reach it as typed.
    mark = run.messageCount();
    choosePause();
    const int release = run.waitFor("TARGET WINDOW -> INACTIVE *PAUSE*", mark);
    ASSERT_GE(release, 0) << "the pause did not release the target";
    EXPECT_GT(run.waitFor("WINDOW WATCH   -> PAUSED", mark), release);
    ASSERT_GE(run.waitFor(kUnhookSucceeded, mark, apprun::kHookTimeoutMs, true), 0);
    EXPECT_EQ(apprun::keyDowns(apprun::tap(*fixture, kQ)), std::vector<int>{kQ}) << "a key passed unchanged";
    letPassesRun();
    EXPECT_EQ(run.find("GST[1] WINDOW -> FOUND", mark, true), -1) << "nothing is hooked while paused";
    EXPECT_EQ(run.find(kHookSucceeded, mark, true), -1);
    EXPECT_EQ(apprun::trayIconTooltip(icon), utf8ToAnsi(build + " 一時停止中"));
    ASSERT_TRUE(harness::bringToFront(fixture->window, fixture->threadId, 5000));

    // Resumed: the target still in front is hooked again.
    mark = run.messageCount();
    choosePause();
    const int resumed = run.waitFor("WINDOW WATCH   -> RESUMED", mark);
    ASSERT_GE(resumed, 0);
    EXPECT_GT(run.waitFor(found, mark), resumed);
    ASSERT_GE(run.waitFor(kHookSucceeded, mark, apprun::kHookTimeoutMs, true), 0);
    EXPECT_EQ(apprun::keyDowns(apprun::tap(*fixture, kQ)), std::vector<int>{kA}) << "rewritten after the pause";

    ASSERT_TRUE(run.exitProgram());
    EXPECT_EQ(run.program().exitCode(), 0u);
}

// No settings file: the user is told once, in a balloon and in the log.
TEST_F(AppTray, AMissingSettingsFileGivesOneBalloonWithTheTextOfItsLogLine) {
    const std::string text =
        "設定ファイル Vorbix.ini が見つからないか空です。設定 → 編集... で見本から作れます。";
    ASSERT_TRUE(run.copyProgram());
    ASSERT_TRUE(run.startProgram()) << "no tray window";
    ASSERT_GE(run.waitFor(utf8ToAnsi("TRAY BALLOON   -> " + text)), 0);
    EXPECT_TRUE(apprun::waitForBalloon(text)) << "Wine's tray showed no such balloon";
    letPassesRun();
    EXPECT_EQ(run.find("TRAY BALLOON   -> ", 0, true), run.find(utf8ToAnsi("TRAY BALLOON   -> " + text)))
        << "one balloon line";
    const auto lines = run.programMessages();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), utf8ToAnsi("TRAY BALLOON   -> " + text)), 1);
    ASSERT_TRUE(run.exitProgram());
    EXPECT_EQ(run.program().exitCode(), 0u);
}

}  // namespace
}  // namespace apprun
