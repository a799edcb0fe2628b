// The real tray program where its log cannot be made: a file named log in
// place of the log directory. The program says so in one box that names that
// cause, reaches its tray icon, hooks a window whose process logs every key,
// and ends cleanly; no further box, from it or from the hooked process.
// When that file is moved away while the program runs, the log is written
// again within a minute, and the program says so in a balloon. And a log
// file that another program holds when the session ends: the end waits for
// no retry and shows no box.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "app_balloon.h"
#include "app_run.h"

namespace apprun {
namespace {

constexpr const char* kBoxTitle = "Logging Error";

// Q is rewritten to A; every key is traced, so the hooked process logs too.
const std::string kSettings =
    "[Settings]\r\n"
    "VirtualPC_WindowCaption1=Hanetoki fixture\r\n"
    "KeybordTrace=on\r\n"
    "[ScanCode]\r\n"
    "0x010=80,01e------:---------\r\n";

// Every "Logging Error" box on the desktop, from any process, as it comes:
// its text and buttons are kept and it is closed with OK (a question, which
// has no OK, with Cancel), so that the program goes on.
class BoxWatch {
public:
    struct Box {
        std::string texts;
        bool hasYes = false;
        DWORD processId = 0;
    };
    BoxWatch() : thread_([this] { run(); }) {}
    ~BoxWatch() { stop(); }
    void stop() {
        done_ = true;
        if (thread_.joinable()) thread_.join();
    }
    std::vector<Box> boxes() {
        std::lock_guard<std::mutex> hold(lock_);
        return boxes_;
    }

private:
    void run() {
        while (!done_) {
            HWND box = FindWindowA("#32770", kBoxTitle);
            if (box != nullptr && IsWindowVisible(box)) {
                Box seen;
                seen.texts = harness::childTexts(box);
                seen.hasYes = GetDlgItem(box, IDYES) != nullptr;
                GetWindowThreadProcessId(box, &seen.processId);
                {
                    std::lock_guard<std::mutex> hold(lock_);
                    boxes_.push_back(seen);
                }
                PostMessageA(box, WM_COMMAND, seen.hasYes ? IDCANCEL : IDOK, 0);
                // The same box is not counted twice: wait until it is gone.
                for (int i = 0; i < 200 && IsWindow(box); ++i) Sleep(25);
            }
            Sleep(25);
        }
    }
    std::atomic<bool> done_{false};
    std::mutex lock_;
    std::vector<Box> boxes_;
    std::thread thread_;
};

class LogProgram : public ProgramTest {
protected:
    LogProgram() : ProgramTest("logfile") {}
};

TEST_F(LogProgram, AFileNamedLogGivesOneBoxAndTheProgramRunsAndEndsCleanly) {
    ASSERT_TRUE(run.copyProgram());
    ASSERT_TRUE(run.writeSettings(kSettings));
    const std::string inTheWay = run.dir() + "\\log";
    ASSERT_TRUE(harness::writeWholeFile(inTheWay, "not a directory"));
    ProgramRun::Fixture* target = run.startFixture();
    ASSERT_NE(target, nullptr);

    BoxWatch watch;
    ASSERT_TRUE(run.startProgram()) << "no tray window: " << watch.boxes().size() << " boxes";
    EXPECT_TRUE(harness::waitUntil([&] { return apprun::trayIconShown(run.trayWindow()); }, 10000))
        << "no tray icon";

    // Hooked: the program logs the hook, the fixture's process every key.
    ASSERT_TRUE(harness::bringToFront(target->window, target->threadId, 5000));
    bool rewritten = false;
    for (int i = 0; i < 20 && !rewritten; ++i) {
        // Wine's late focus events can take the front back just after the hook
        // went in; a key typed then goes elsewhere.
        ASSERT_TRUE(harness::settleInFront(target->window, target->threadId, 300, 5000));
        rewritten = apprun::keyDowns(apprun::tap(*target, kQ)) == std::vector<int>{kA};
    }
    EXPECT_TRUE(rewritten) << "the fixture was not hooked";

    ASSERT_TRUE(run.exitProgram());
    EXPECT_EQ(run.program().exitCode(), 0u);
    watch.stop();

    const auto boxes = watch.boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].processId, run.program().id()) << "the box is the program's";
    EXPECT_FALSE(boxes[0].hasYes) << "a notice, not the question: " << boxes[0].texts;
    EXPECT_NE(boxes[0].texts.find(inTheWay + "\r\n"), std::string::npos) << boxes[0].texts;
    EXPECT_NE(boxes[0].texts.find("(error 183)"), std::string::npos) << boxes[0].texts;
    EXPECT_NE(boxes[0].texts.find(harness::utf8ToAnsi("ログのフォルダーの場所に、同じ名前のファイルがあります。")),
              std::string::npos)
        << "the cause: " << boxes[0].texts;
    EXPECT_NE(boxes[0].texts.find(harness::utf8ToAnsi("そのファイルを移すか名前を変えてください。")), std::string::npos)
        << boxes[0].texts;
    EXPECT_EQ(boxes[0].texts.find("Program Files"), std::string::npos) << "not the advice for another cause";
    EXPECT_NE(boxes[0].texts.find(harness::utf8ToAnsi("なくなれば記録を自動で再開します。")), std::string::npos)
        << "that the log comes back by itself: " << boxes[0].texts;
    EXPECT_EQ(harness::readWholeFile(inTheWay), "not a directory");
}

// The settings dialog's log file name, as the program shows it now.
std::string shownLogName(ProgramRun& run) {
    PostMessageA(run.trayWindow(), WM_COMMAND, IDM_SETTINGS, 0);
    HWND dialog = nullptr;
    if (!harness::waitUntil([&] { return (dialog = run.findDialog()) != nullptr; }, apprun::kStartTimeoutMs))
        return "(no dialog)";
    constexpr int kLogName = 1014;
    char text[512] = {};
    // Another process's edit: its text comes only by the message.
    SendMessageA(GetDlgItem(dialog, kLogName), WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
    PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    harness::waitUntil([&] { return !IsWindow(dialog); }, apprun::kStartTimeoutMs);
    return text;
}

TEST_F(LogProgram, AFileNamedLogMovedAwayLetsTheLogBeWrittenAgainWithinAMinute) {
    ASSERT_TRUE(run.copyProgram());
    // No window matches: only the menu's pause makes the program log.
    ASSERT_TRUE(run.writeSettings("[Settings]\r\nVirtualPC_WindowCaption1=No such window\r\n[ScanCode]\r\n"
                                  "0x010=80,01e------:---------\r\n"));
    const std::string inTheWay = run.dir() + "\\log";
    ASSERT_TRUE(harness::writeWholeFile(inTheWay, "not a directory"));
    BoxWatch watch;
    // The fault's minute begins after this.
    const ULONGLONG started = GetTickCount64();
    ASSERT_TRUE(run.startProgram());
    ASSERT_TRUE(harness::waitUntil([&] { return apprun::trayIconShown(run.trayWindow()); }, 10000));
    ASSERT_EQ(watch.boxes().size(), 1u) << "the start-up's box of the fault";

    ASSERT_TRUE(MoveFileA(inTheWay.c_str(), (inTheWay + ".moved").c_str()));
    const std::string waiting = shownLogName(run);
    const std::string notNow = harness::utf8ToAnsi("（今は書き込めません）");
    const std::string stem = run.dir() + "\\log\\log#0";
    ASSERT_EQ(waiting.size(), stem.size() + 5 + notNow.size()) << waiting;
    EXPECT_EQ(waiting.substr(0, stem.size()), stem) << waiting;
    EXPECT_EQ(waiting.substr(waiting.size() - 4 - notNow.size()), ".txt" + notNow) << waiting;

    // A line a second, as a user's work makes them: the first one a minute
    // after the fault tries the folder again.
    const auto writtenAgain = [&] {
        const auto lines = run.log();
        // The line that says so, then the line that found the file.
        return lines.size() >= 2 && lines[0].message == "LOG FILE       -> WRITTEN AGAIN";
    };
    const ULONGLONG deadline = harness::deadlineAfter(60000 + 8000);
    bool back = false;
    while (!back && GetTickCount64() < deadline) {
        PostMessageA(run.trayWindow(), WM_COMMAND, IDM_PAUSE, 0);
        back = harness::waitUntil(writtenAgain, 1000);
    }
    const ULONGLONG waited = GetTickCount64() - started;
    ASSERT_TRUE(back) << "not written again in " << waited << " ms";
    // The writer counts whole seconds of its clock.
    EXPECT_GE(waited, 59000u) << "tried again before a minute had gone";
    const auto lines = run.log();
    EXPECT_EQ(lines[0].processId, run.program().id());
    EXPECT_EQ(lines[1].message.rfind("WINDOW WATCH   -> ", 0), 0u) << lines[1].raw;
    EXPECT_TRUE(apprun::waitForBalloon("ログの記録を再開しました。")) << "Wine's tray showed no such balloon";

    const auto files = harness::listFiles(run.dir() + "\\log", "log#0*.txt");
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(shownLogName(run), run.dir() + "\\log\\" + files[0]);
    EXPECT_EQ(waiting, run.dir() + "\\log\\" + files[0] + notNow) << "the file that was to be written";

    // The same fault while the program runs: a balloon, which says as much.
    ASSERT_TRUE(MoveFileA(inTheWay.c_str(), (inTheWay + ".folder").c_str()));
    ASSERT_TRUE(harness::writeWholeFile(inTheWay, "not a directory"));
    PostMessageA(run.trayWindow(), WM_COMMAND, IDM_PAUSE, 0);
    const std::wstring cause = harness::utf8ToWide("ログのフォルダーの場所に、同じ名前のファイルがあります。");
    const std::wstring resumes = harness::utf8ToWide("なくなれば記録を自動で再開します。");
    EXPECT_TRUE(harness::waitUntil(
        [&] {
            for (const std::wstring& text : apprun::shownBalloons())
                if (text.find(cause) != std::wstring::npos && text.find(resumes) != std::wstring::npos) return true;
            return false;
        },
        15000))
        << "no balloon of the fault that says the log comes back";

    ASSERT_TRUE(run.exitProgram());
    EXPECT_EQ(run.program().exitCode(), 0u);
    watch.stop();
    EXPECT_EQ(watch.boxes().size(), 1u) << "the end of the fault is no box";
}

TEST_F(LogProgram, ALogFileHeldByAnotherProgramDoesNotHoldUpTheEndOfTheSession) {
    ASSERT_TRUE(run.copyProgram());
    // No window matches: the watch thread logs nothing until the end.
    ASSERT_TRUE(run.writeSettings("[Settings]\r\nVirtualPC_WindowCaption1=No such window\r\n[ScanCode]\r\n"
                                  "0x010=80,01e------:---------\r\n"));
    BoxWatch watch;
    ASSERT_TRUE(run.startProgram());
    ASSERT_TRUE(harness::waitUntil([&] { return apprun::trayIconShown(run.trayWindow()); }, 10000));
    const auto files = harness::listFiles(run.dir() + "\\log", "log#0*.txt");
    ASSERT_EQ(files.size(), 1u);
    const std::string logFile = run.dir() + "\\log\\" + files[0];

    // Held as an editor that locks what it opens would hold it.
    HANDLE held = CreateFileA(logFile.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    DWORD_PTR answer = 0;
    EXPECT_NE(SendMessageTimeoutA(run.trayWindow(), WM_QUERYENDSESSION, 0, 0, SMTO_NORMAL, 5000, &answer), 0);
    EXPECT_EQ(answer, static_cast<DWORD_PTR>(TRUE));
    PostMessageA(run.trayWindow(), WM_ENDSESSION, TRUE, 0);
    const bool ended = run.program().wait(10000, true);
    CloseHandle(held);
    watch.stop();

    EXPECT_TRUE(ended);
    EXPECT_EQ(run.program().exitCode(), 0u);
    for (const auto& box : watch.boxes()) ADD_FAILURE() << "a box at the end: " << box.texts;
    // The end's lines went to the console, not to the file later.
    EXPECT_EQ(run.find("WM_ENDSESSION -> SHUT DOWN"), -1);
    EXPECT_EQ(run.find("WINDOW WATCH THREAD STOP"), -1);
    EXPECT_GT(run.messageCount(), 0u) << "the start's lines are in the file";
}

}  // namespace
}  // namespace apprun
