// Both builds' tray programs in one directory, as a user with emulators of
// both kinds runs them: each hooks the fixture window of its own bitness and
// rewrites its keys, and leaves a target of the other bitness alone, with
// one log line per window that names the program serving it.
//
// The fixtures carry the same target caption; the 64-bit one is this build's,
// the 32-bit one and the 32-bit program come from the 32-bit build.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app_balloon.h"
#include "app_run.h"

namespace apprun {
namespace {

// One of the two tray programs, run from the test's directory, and the
// lines it writes about the fixtures.
class Program {
public:
    Program(const char* exe, const char* otherExe) : exe_(exe), otherExe_(otherExe) {}

    bool start(const std::string& dir) { return running_.start(dir + "\\" + exe_, dir); }
    // Exit from the tray menu, confirmed in the question box.
    bool stop() { return !running_.process().running() || running_.exit(); }
    DWORD id() const { return running_.id(); }
    const std::string& exe() const { return exe_; }

    std::string foundLine(HWND window) const {
        return "GST[1] WINDOW -> FOUND (hWnd=0x" + hex(window) + "), Hanetoki fixture";
    }
    // The balloon's text for a target of the other bitness (UTF-8).
    std::string otherBitnessBalloon() const {
        return std::string("「Hanetoki fixture」は") + (otherExe_ == "Vorbix.exe" ? "32" : "64") +
               "ビットのプログラムのウィンドウです。" + otherExe_ + " を起動してください。";
    }
    // otherRuns: the other build's program runs, and the line says so.
    std::string otherBitnessLine(HWND window, bool otherRuns = false) const {
        return "OTHER BITNESS  -> NOT HOOKED (hWnd=0x" + hex(window) + "), Hanetoki fixture: served by " +
               (otherRuns ? "the running " : "") + otherExe_;
    }

private:
    static std::string hex(HWND window) {
        return apprun::hwndText(window).substr(2);  // without "0x"
    }

    std::string exe_, otherExe_;
    RunningProgram running_;
};

// The run's directory holds both builds' programs and libraries; its log,
// both programs' lines.
class BitnessProgram : public ProgramTest {
protected:
    BitnessProgram() : ProgramTest("bitness") {}
    void SetUp() override {
        ASSERT_TRUE(harness::fileExists(i686_ + "\\Vorbix.exe"))
            << "the 32-bit build is not there (" << i686_ << "): build the windows preset before these tests";
        ASSERT_FALSE(run.dir().empty());
        ASSERT_TRUE(run.copyProgram()) << VORBIX_EXE_FILE;
        for (const char* name : {"Vorbix.exe", "Vorbix.dll"})
            ASSERT_TRUE(CopyFileA((i686_ + "\\" + name).c_str(), (run.dir() + "\\" + name).c_str(), FALSE)) << name;
        ASSERT_TRUE(run.writeSettings(kFixtureSettings));
        wide_ = run.startFixture();
        narrow_ = run.startFixture("", i686_ + "\\fixture_window.exe");
        ASSERT_NE(wide_, nullptr);
        ASSERT_NE(narrow_, nullptr);
    }
    void TearDown() override {
        narrowProgram_.stop();
        wideProgram_.stop();
        ProgramTest::TearDown();
    }

    int count(const Program& program, const std::string& text) const {
        const auto messages = run.messagesOf(program.id());
        return static_cast<int>(std::count(messages.begin(), messages.end(), text));
    }
    int countStarting(const Program& program, const std::string& text) const {
        const auto messages = run.messagesOf(program.id());
        return static_cast<int>(std::count_if(messages.begin(), messages.end(),
                                              [&](const std::string& m) { return m.rfind(text, 0) == 0; }));
    }
    bool waitForCount(const Program& program, const std::string& text, int n) const {
        return harness::waitUntil([&] { return count(program, text) >= n; }, apprun::kHookTimeoutMs);
    }
    // The found line comes before GST_HOOK: a key typed on it alone can pass
    // before the hook is set. The n-th hook line comes after.
    bool waitForHook(const Program& program, HWND window, int n) const {
        return waitForCount(program, program.foundLine(window), n) &&
               harness::waitUntil([&] { return countStarting(program, apprun::kHookSucceeded) >= n; },
                                  apprun::kHookTimeoutMs);
    }
    // A few passes of the watch loop (100 ms each) with the window in front.
    static void letPassesRun() {
        harness::waitUntil([] { return false; }, 800);
    }
    bool toFront(ProgramRun::Fixture* fixture) {
        return harness::bringToFront(fixture->window, fixture->threadId, apprun::kStartTimeoutMs);
    }
    bool awayAndBack(ProgramRun::Fixture* fixture) {
        if (!away_.toFront()) return false;
        letPassesRun();
        return toFront(fixture);
    }

    const std::string i686_ = VORBIX_I686_BIN;
    ProgramRun::Fixture* wide_ = nullptr;    // 64-bit fixture window
    ProgramRun::Fixture* narrow_ = nullptr;  // 32-bit fixture window
    apprun::OwnWindow away_;
    Program narrowProgram_{"Vorbix.exe", "Vorbix64.exe"};
    Program wideProgram_{VORBIX_EXE_FILE, "Vorbix.exe"};
};

TEST_F(BitnessProgram, EachProgramHooksItsOwnBitnessAndNamesTheOtherOnce) {
    static_assert(sizeof(void*) == 8, "the test across bitness is the 64-bit build's");
    ASSERT_TRUE(away_.toFront());

    {
        SCOPED_TRACE("the 32-bit program alone, the 64-bit fixture in front");
        ASSERT_TRUE(narrowProgram_.start(run.dir()));
        ASSERT_TRUE(toFront(wide_));
        ASSERT_TRUE(waitForCount(narrowProgram_, narrowProgram_.otherBitnessLine(wide_->window), 1));
        EXPECT_EQ(apprun::keyDowns(apprun::tap(*wide_, kQ)), std::vector<int>{kQ}) << "a key passed unchanged";
        ASSERT_TRUE(awayAndBack(wide_));
        letPassesRun();
        EXPECT_EQ(count(narrowProgram_, narrowProgram_.otherBitnessLine(wide_->window)), 1) << "once per window";
        EXPECT_EQ(countStarting(narrowProgram_, "GST[1] WINDOW -> FOUND"), 0);
        EXPECT_EQ(countStarting(narrowProgram_, "[VorbixDll]: KEY HOOK"), 0) << "no hook installed";
    }
    {
        SCOPED_TRACE("the 32-bit program, the 32-bit fixture in front");
        ASSERT_TRUE(toFront(narrow_));
        ASSERT_TRUE(waitForHook(narrowProgram_, narrow_->window, 1));
        EXPECT_EQ(apprun::keyDowns(apprun::tap(*narrow_, kQ)), std::vector<int>{kA}) << "rewritten by the table";
    }
    {
        SCOPED_TRACE("both programs, the 64-bit fixture in front");
        ASSERT_TRUE(wideProgram_.start(run.dir())) << "the second build refused to start beside the first";
        ASSERT_TRUE(toFront(wide_));
        ASSERT_TRUE(waitForHook(wideProgram_, wide_->window, 1));
        EXPECT_EQ(apprun::keyDowns(apprun::tap(*wide_, kQ)), std::vector<int>{kA}) << "rewritten by the table";
        letPassesRun();
        EXPECT_EQ(count(narrowProgram_, narrowProgram_.otherBitnessLine(wide_->window)), 1)
            << "a window named once is not named again";
    }
    {
        SCOPED_TRACE("both programs, the 32-bit fixture in front");
        ASSERT_TRUE(toFront(narrow_));
        ASSERT_TRUE(waitForCount(wideProgram_, wideProgram_.otherBitnessLine(narrow_->window, true), 1));
        ASSERT_TRUE(waitForHook(narrowProgram_, narrow_->window, 2));
        EXPECT_EQ(apprun::keyDowns(apprun::tap(*narrow_, kQ)), std::vector<int>{kA}) << "rewritten by the table";
    }
    {
        SCOPED_TRACE("the 64-bit program alone, the 32-bit fixture in front");
        ASSERT_TRUE(narrowProgram_.stop());
        ASSERT_TRUE(awayAndBack(narrow_));
        letPassesRun();
        EXPECT_EQ(apprun::keyDowns(apprun::tap(*narrow_, kQ)), std::vector<int>{kQ}) << "a key passed unchanged";
        EXPECT_EQ(count(wideProgram_, wideProgram_.otherBitnessLine(narrow_->window, true)), 1) << "once per window";
        EXPECT_EQ(countStarting(wideProgram_, "GST[1] WINDOW -> FOUND"), 1) << "the 64-bit fixture only";
        EXPECT_EQ(count(wideProgram_, wideProgram_.foundLine(wide_->window)), 1);
    }
}

// Each program tells of a target of the other bitness in a balloon, once per
// window, with the text of its log line; Wine's tray shows it.
TEST_F(BitnessProgram, ATargetOfTheOtherBitnessGivesOneBalloonPerWindow) {
    ASSERT_TRUE(away_.toFront());
    const struct {
        const char* name;
        Program& program;
        ProgramRun::Fixture* fixture;
    } rows[] = {
        {"the 32-bit program, the 64-bit fixture in front", narrowProgram_, wide_},
        {"the 64-bit program, the 32-bit fixture in front", wideProgram_, narrow_},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(row.program.start(run.dir()));
        const std::string line = harness::utf8ToAnsi("TRAY BALLOON   -> " + row.program.otherBitnessBalloon());
        ASSERT_TRUE(toFront(row.fixture));
        ASSERT_TRUE(waitForCount(row.program, line, 1));
        EXPECT_TRUE(apprun::waitForBalloon(row.program.otherBitnessBalloon())) << "Wine's tray showed no such balloon";
        ASSERT_TRUE(awayAndBack(row.fixture));
        letPassesRun();
        EXPECT_EQ(count(row.program, line), 1) << "once per window";
        EXPECT_EQ(countStarting(row.program, "TRAY BALLOON"), 1);
        ASSERT_TRUE(row.program.stop());
    }
}

// While the other build's program runs it serves the other bitness's
// windows: no balloon asks the user to start it, and the line says that it
// runs. Neither program tells the other of anything: the other one's log has
// no second-start line, and Wine's tray shows no balloon of either.
TEST_F(BitnessProgram, NoBalloonWhileTheOtherBuildRuns) {
    ASSERT_TRUE(away_.toFront());
    ASSERT_TRUE(narrowProgram_.start(run.dir()));
    ASSERT_TRUE(wideProgram_.start(run.dir()));
    const struct {
        const char* name;
        Program& program;
        Program& other;
        ProgramRun::Fixture* fixture;
    } rows[] = {
        {"the 32-bit program, the 64-bit fixture in front", narrowProgram_, wideProgram_, wide_},
        {"the 64-bit program, the 32-bit fixture in front", wideProgram_, narrowProgram_, narrow_},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(toFront(row.fixture));
        ASSERT_TRUE(waitForCount(row.program, row.program.otherBitnessLine(row.fixture->window, true), 1));
        ASSERT_TRUE(waitForHook(row.other, row.fixture->window, 1)) << "the other program serves it";
        letPassesRun();
        EXPECT_EQ(countStarting(row.program, "TRAY BALLOON"), 0);
        EXPECT_EQ(count(row.program, row.program.otherBitnessLine(row.fixture->window)), 0);
        ASSERT_TRUE(away_.toFront());
        letPassesRun();
    }
    for (Program* program : {&narrowProgram_, &wideProgram_}) {
        SCOPED_TRACE(program->exe());
        EXPECT_EQ(countStarting(*program, "TRAY BALLOON"), 0) << "no balloon";
        EXPECT_EQ(countStarting(*program, "ANOTHER COPY RUNS"), 0);
    }
    // Wine's tray shows a balloon about two seconds after it was asked for.
    for (Program* program : {&narrowProgram_, &wideProgram_})
        EXPECT_FALSE(apprun::waitForBalloon(program->otherBitnessBalloon(), 3000)) << "Wine's tray showed one";
}

}  // namespace
}  // namespace apprun
