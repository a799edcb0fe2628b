// Both builds' tray programs in one directory, as a user with emulators of
// both kinds runs them: each hooks the fixture window of its own bitness and
// rewrites its keys, and leaves a target of the other bitness alone, with
// one log line per window that names the program serving it.
//
// The fixtures carry the same target caption; the 64-bit one is this build's,
// the 32-bit one and the 32-bit program come from the 32-bit build.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app_balloon.h"
#include "app_run.h"

namespace apprun {
namespace {

// One of the two tray programs, run from the test's directory.
class Program {
public:
    Program(const char* exe, const char* otherExe) : exe_(exe), otherExe_(otherExe) {}
    ~Program() { stop(); }

    bool start(const std::string& dir) {
        if (!process_.start(dir + "\\" + exe_, "", dir)) return false;
        return harness::waitUntil([&] { return (tray_ = findTray()) != nullptr; }, apprun::kStartTimeoutMs);
    }
    // Exit from the tray menu, confirmed in the question box.
    bool stop() {
        if (!process_.running()) return true;
        PostMessageA(tray_, WM_COMMAND, IDM_EXIT, 0);
        HWND box = nullptr;
        harness::waitUntil([&] { return (box = findOwn("#32770", apprun::kTitle)) != nullptr && IsWindowVisible(box); },
                           apprun::kStartTimeoutMs);
        if (box) PostMessageA(box, WM_COMMAND, IDYES, 0);
        return process_.wait(apprun::kStartTimeoutMs, true);
    }
    DWORD id() const { return process_.id(); }
    const std::string& exe() const { return exe_; }

    std::string foundLine(HWND window) const {
        return "GST[1] WINDOW -> FOUND (hWnd=0x" + hex(window) + "), Hanetoki fixture";
    }
    // The balloon's text for a target of the other bitness (UTF-8).
    std::string otherBitnessBalloon() const {
        return std::string("「Hanetoki fixture」は") + (otherExe_ == "Vorbix.exe" ? "32" : "64") +
               "ビットのプログラムのウィンドウです。" + otherExe_ + " を起動してください。";
    }
    std::string otherBitnessLine(HWND window) const {
        return "OTHER BITNESS  -> NOT HOOKED (hWnd=0x" + hex(window) + "), Hanetoki fixture: served by " + otherExe_;
    }

private:
    static std::string hex(HWND window) {
        return apprun::hwndText(window).substr(2);  // without "0x"
    }
    HWND findTray() const { return findOwn(apprun::kTrayClass, apprun::kTrayClass); }
    HWND findOwn(const char* windowClass, const char* title) const {
        HWND found = nullptr;
        while ((found = FindWindowExA(nullptr, found, windowClass, title)) != nullptr) {
            DWORD process = 0;
            GetWindowThreadProcessId(found, &process);
            if (process == process_.id()) return found;
        }
        return nullptr;
    }

    std::string exe_, otherExe_;
    harness::ChildProcess process_;
    HWND tray_ = nullptr;
};

class BitnessProgram : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(harness::fileExists(i686_ + "\\Vorbix.exe"))
            << "the 32-bit build is not there (" << i686_ << "): build the windows preset before these tests";
        ASSERT_FALSE(dir_.empty());
        SetEnvironmentVariableA("TZ", "JST-9");
        for (const auto& file : {std::make_pair(i686_, std::string("Vorbix.exe")),
                                 std::make_pair(i686_, std::string("Vorbix.dll")),
                                 std::make_pair(harness::moduleDirectory(), std::string(VORBIX_EXE_FILE)),
                                 std::make_pair(harness::moduleDirectory(), std::string(VORBIX_DLL_FILE))})
            ASSERT_TRUE(CopyFileA((file.first + "\\" + file.second).c_str(), (dir_ + "\\" + file.second).c_str(), FALSE))
                << file.second;
        ASSERT_TRUE(harness::writeWholeFile(dir_ + "\\Vorbix.ini", kFixtureSettings));
        wide_ = startFixture(harness::moduleDirectory());
        narrow_ = startFixture(i686_);
        ASSERT_NE(wide_, nullptr);
        ASSERT_NE(narrow_, nullptr);
    }
    void TearDown() override {
        if (HasFailure()) {
            for (const auto& line : log()) std::printf("  %s\n", line.raw.c_str());
            std::printf("run directory kept: %s\n", dir_.c_str());
        }
        narrowProgram_.stop();
        wideProgram_.stop();
        for (auto* fixture : {wide_, narrow_})
            if (fixture) PostMessageA(fixture->window, WM_CLOSE, 0, 0);
        for (auto& fixture : fixtures_) fixture->process.wait(apprun::kStartTimeoutMs, true);
        if (!HasFailure()) harness::removeTree(dir_);
    }

    ProgramRun::Fixture* startFixture(const std::string& bin) {
        auto fixture = std::make_unique<ProgramRun::Fixture>();
        if (!fixture->process.start(bin + "\\fixture_window.exe", "120", "")) return nullptr;
        if (!harness::waitForFixture(fixture->view, fixture->process, apprun::kStartTimeoutMs)) return nullptr;
        fixture->window = fixture->view.window();
        fixture->threadId = fixture->view.threadId();
        fixtures_.push_back(std::move(fixture));
        return fixtures_.back().get();
    }

    std::vector<harness::LogLine> log() const {
        const auto files = harness::listFiles(dir_ + "\\log", "log#0*.txt");
        if (files.size() != 1) return {};
        return harness::readLog(dir_ + "\\log\\" + files[0]);
    }
    std::vector<std::string> messagesOf(const Program& program) const {
        std::vector<std::string> out;
        for (const auto& line : log())
            if (line.processId == program.id()) out.push_back(line.message);
        return out;
    }
    int count(const Program& program, const std::string& text) const {
        const auto messages = messagesOf(program);
        return static_cast<int>(std::count(messages.begin(), messages.end(), text));
    }
    int countStarting(const Program& program, const std::string& text) const {
        const auto messages = messagesOf(program);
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
    const std::string dir_ = harness::makeRunDirectory("bitness");
    std::vector<std::unique_ptr<ProgramRun::Fixture>> fixtures_;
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
        ASSERT_TRUE(narrowProgram_.start(dir_));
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
        ASSERT_TRUE(wideProgram_.start(dir_)) << "the second build refused to start beside the first";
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
        ASSERT_TRUE(waitForCount(wideProgram_, wideProgram_.otherBitnessLine(narrow_->window), 1));
        ASSERT_TRUE(waitForHook(narrowProgram_, narrow_->window, 2));
        EXPECT_EQ(apprun::keyDowns(apprun::tap(*narrow_, kQ)), std::vector<int>{kA}) << "rewritten by the table";
    }
    {
        SCOPED_TRACE("the 64-bit program alone, the 32-bit fixture in front");
        ASSERT_TRUE(narrowProgram_.stop());
        ASSERT_TRUE(awayAndBack(narrow_));
        letPassesRun();
        EXPECT_EQ(apprun::keyDowns(apprun::tap(*narrow_, kQ)), std::vector<int>{kQ}) << "a key passed unchanged";
        EXPECT_EQ(count(wideProgram_, wideProgram_.otherBitnessLine(narrow_->window)), 1) << "once per window";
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
        ASSERT_TRUE(row.program.start(dir_));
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

}  // namespace
}  // namespace apprun
