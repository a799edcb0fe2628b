// Several real processes around Vorbix.dll. This program does not load the
// library: it lays out a fresh directory (the driver and the library at its
// top, the fixture in a subdirectory of its own), starts the fixture and the
// driver, waits for both to end, and then reads the log the library wrote.
// Only then is the log complete: the STOP lines come from the last detach.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "KeyCases.h"
#include "WineHarness.h"

namespace {

constexpr DWORD kStartTimeoutMs = 15000;
constexpr DWORD kDriverTimeoutMs = 60000;

const std::string kStars(80, '*');

struct DriverRun {
    DWORD id = 0;
    DWORD exitCode = 0xFFFFFFFF;
};

struct RunResult {
    std::string dir;
    std::vector<DriverRun> drivers;  // in the order they ran
    DWORD driverId = 0;              // the last driver: the last process to detach
    DWORD fixtureId = 0;
    DWORD fixtureThreadId = 0;
    bool fixtureEnded = false;
    std::vector<harness::LogLine> log;
    std::vector<std::string> logFiles;
};

// One driver: its gtest filter and options. The last one of a run closes the
// fixture; the others leave it running (--keep-fixture).
// fromPeer: the driver is started from the fixture's folder, where there
// is no library; it finds the one at the top by its current directory.
struct DriverStep {
    std::string filter;
    std::string options = "";
    bool fromPeer = false;
};

// One whole run: the fixture, then the drivers one after another, then the log.
void runProcesses(const std::vector<DriverStep>& steps, const std::string& fixtureOptions, RunResult& result) {
    const std::string bin = harness::moduleDirectory();
    result.dir = harness::makeRunDirectory("hook");
    ASSERT_FALSE(result.dir.empty());
    const std::string peer = result.dir + "\\peer";
    ASSERT_TRUE(CreateDirectoryA(peer.c_str(), nullptr));
    for (const char* name : {VORBIX_DLL_FILE, "hook_driver.exe"})
        ASSERT_TRUE(CopyFileA((bin + "\\" + name).c_str(), (result.dir + "\\" + name).c_str(), FALSE)) << name;
    ASSERT_TRUE(CopyFileA((bin + "\\fixture_window.exe").c_str(), (peer + "\\fixture_window.exe").c_str(), FALSE));

    // Every process keeps local time in Japan's zone, as on the Japanese
    // Windows the system is made for. The library sets it only in the
    // program's process (CVorbix's constructor); a hooked process in another
    // zone would stamp, and pick its weekday file, by a different clock.
    ASSERT_TRUE(SetEnvironmentVariableA("TZ", "JST-9"));

    harness::ChildProcess fixture;
    ASSERT_TRUE(fixture.start(peer + "\\fixture_window.exe", "90 " + fixtureOptions, peer));
    harness::FixtureView view;
    ASSERT_TRUE(harness::waitForFixture(view, fixture, kStartTimeoutMs));
    result.fixtureId = fixture.id();
    result.fixtureThreadId = view.threadId();
    view.close();

    for (std::size_t i = 0; i < steps.size(); ++i) {
        harness::ChildProcess driver;
        std::string arguments = "--fixture-pid=" + std::to_string(fixture.id()) + " --gtest_filter=" + steps[i].filter;
        if (i + 1 < steps.size()) arguments += " --keep-fixture";
        if (!steps[i].options.empty()) arguments += " " + steps[i].options;
        std::string program = result.dir + "\\hook_driver.exe";
        if (steps[i].fromPeer) {
            program = peer + "\\hook_driver.exe";
            ASSERT_TRUE(CopyFileA((bin + "\\hook_driver.exe").c_str(), program.c_str(), FALSE));
        }
        ASSERT_TRUE(driver.start(program, arguments, result.dir));
        ASSERT_TRUE(driver.wait(kDriverTimeoutMs, true)) << "the driver did not end";
        result.drivers.push_back({driver.id(), driver.exitCode()});
    }
    result.driverId = result.drivers.back().id;
    result.fixtureEnded = fixture.wait(kStartTimeoutMs, true);

    result.logFiles = harness::listFiles(result.dir + "\\log", "log#0*.txt");
    // A run that crosses midnight writes two files; that run cannot be judged.
    ASSERT_EQ(result.logFiles.size(), 1u);
    result.log = harness::readLog(result.dir + "\\log\\" + result.logFiles[0]);
}

std::vector<std::string> messagesOf(const std::vector<harness::LogLine>& log, DWORD processId) {
    std::vector<std::string> out;
    for (const auto& line : log)
        if (line.processId == processId) out.push_back(line.message);
    return out;
}

int countMessages(const std::vector<harness::LogLine>& log, const std::string& message, DWORD processId = 0) {
    return static_cast<int>(std::count_if(log.begin(), log.end(), [&](const harness::LogLine& line) {
        return line.message == message && (processId == 0 || line.processId == processId);
    }));
}

int countPrefixed(const std::vector<harness::LogLine>& log, const std::string& prefix) {
    return static_cast<int>(std::count_if(log.begin(), log.end(), [&](const harness::LogLine& line) {
        return line.message.rfind(prefix, 0) == 0;
    }));
}

int findMessage(const std::vector<harness::LogLine>& log, const std::string& message, DWORD processId, int from = 0) {
    for (int i = from; i < static_cast<int>(log.size()); ++i)
        if (log[i].message == message && log[i].processId == processId) return i;
    return -1;
}

std::string hookLine(DWORD processId, DWORD threadId) {
    char text[96];
    std::snprintf(text, sizeof text, "[VorbixDll]: PROCESS-ID = 0x%8.8lx, THREAD-ID = 0x%8.8lx",
                  static_cast<unsigned long>(processId), static_cast<unsigned long>(threadId));
    return text;
}

std::string tail(const std::vector<harness::LogLine>& log, std::size_t lines) {
    std::string text;
    for (std::size_t i = log.size() > lines ? log.size() - lines : 0; i < log.size(); ++i) text += log[i].raw + "\n";
    return text;
}

// Keeps a run's directory for a look when one of its checks failed.
void finishRun(const RunResult& result, bool failed) {
    if (result.dir.empty()) return;
    if (failed) std::printf("run directory kept: %s\n", result.dir.c_str());
    else harness::removeTree(result.dir);
}

class Processes : public ::testing::Test {
protected:
    void TearDown() override { finishRun(result, HasFailure()); }
    RunResult result;
};

// One run of the whole driver suite (every key table row, the monitor, the
// mode round trip, the input method) against a plain fixture; each test
// below reads one part of its log.
class WholeRun : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        run_ = new RunResult;
        runProcesses({{"HookedFixture.*"}}, "", *run_);
    }
    static void TearDownTestSuite() {
        finishRun(*run_, failed_);
        delete run_;
        run_ = nullptr;
    }
    void SetUp() override { ASSERT_FALSE(run_->log.empty()) << "the run did not complete"; }
    void TearDown() override { failed_ = failed_ || HasFailure(); }

    const RunResult& run() const { return *run_; }
    const std::vector<harness::LogLine>& log() const { return run_->log; }
    DWORD driver() const { return run_->driverId; }
    DWORD fixture() const { return run_->fixtureId; }

    // The lines of the stretch between two marks the driver logged.
    std::vector<harness::LogLine> between(const std::string& from, const std::string& to) const {
        const int begin = findMessage(log(), from, driver());
        const int end = findMessage(log(), to, driver());
        if (begin < 0 || end < begin) {
            ADD_FAILURE() << "marks not found: " << from << " / " << to;
            return {};
        }
        return std::vector<harness::LogLine>(log().begin() + begin, log().begin() + end);
    }

private:
    static RunResult* run_;
    static bool failed_;
};

RunResult* WholeRun::run_ = nullptr;
bool WholeRun::failed_ = false;

TEST_F(WholeRun, DriverSuitePassedAndTheFixtureEnded) {
    EXPECT_EQ(run().drivers[0].exitCode, 0u) << "the driver's tests failed (its output is above)";
    EXPECT_TRUE(run().fixtureEnded);
    for (const auto& line : log()) {
        SCOPED_TRACE(line.raw);
        EXPECT_TRUE(line.wellFormed);
        EXPECT_TRUE(line.processId == driver() || line.processId == fixture());
    }
}

// The START banner once, from the first process, at the very beginning.
TEST_F(WholeRun, StartsWithTheBannerOfTheFirstProcess) {
    const std::vector<std::string> opening = {kStars,
                                              "*  S T A R T" + std::string(67, ' ') + "*",
                                              kStars,
                                              "[VorbixDll]: START",
                                              "[VorbixDll]: PROCESS ATTACH, REFERNCE COUNT = 1",
                                              "[VorbixDll]: LOG OUTPUT LEVEL = 1",
                                              "[VorbixDll]: DLL KEYPROC ADDR = 0x",
                                              "[VorbixDll]: ATOLLIB.DLL NOT FOUND"};
    ASSERT_GE(log().size(), opening.size());
    for (std::size_t i = 0; i < opening.size(); ++i) {
        SCOPED_TRACE(opening[i]);
        if (opening[i].back() == 'x') {
            EXPECT_EQ(log()[i].message.rfind(opening[i], 0), 0u) << log()[i].raw;  // the address follows
        } else {
            EXPECT_EQ(log()[i].message, opening[i]);
        }
        EXPECT_EQ(log()[i].processId, driver());
    }
    EXPECT_EQ(countMessages(log(), "[VorbixDll]: START"), 1);
    EXPECT_EQ(countMessages(log(), "[VorbixDll]: PROCESS ATTACH, REFERNCE COUNT = 1"), 1);
}

// The fixture attached once, as the second process, and wrote into the
// driver's log directory, not next to its own program.
TEST_F(WholeRun, FixtureAttachedSecondAndLogsIntoTheFirstProcessesDirectory) {
    // Wine keeps a hook's library mapped in the hooked process after the
    // unhook, as Windows does: one attach for the whole run.
    EXPECT_EQ(countMessages(log(), "[VorbixDll]: PROCESS ATTACH, REFERNCE COUNT = 2", fixture()), 1);
    const auto lines = messagesOf(log(), fixture());
    const auto attach = std::find(lines.begin(), lines.end(), "[VorbixDll]: PROCESS ATTACH, REFERNCE COUNT = 2");
    ASSERT_GE(lines.end() - attach, 4);
    EXPECT_EQ(attach[1], "[VorbixDll]: LOG OUTPUT LEVEL = 1");
    EXPECT_EQ(attach[2].rfind("[VorbixDll]: DLL KEYPROC ADDR = 0x", 0), 0u) << attach[2];
    EXPECT_EQ(attach[3], "[VorbixDll]: ATOLLIB.DLL NOT FOUND");
    EXPECT_EQ(countMessages(log(), "[VorbixDll]: START", fixture()), 0);
    EXPECT_FALSE(harness::fileExists(run().dir + "\\peer\\log"));
}

// Every GST_HOOK names the fixture's thread and succeeds; every GST_UNHOOK
// succeeds, and the modes handed back are logged.
TEST_F(WholeRun, EveryHookNamesTheFixturesThread) {
    const std::string hooked = hookLine(fixture(), run().fixtureThreadId);
    int hooks = 0;
    for (int i = findMessage(log(), hooked, driver()); i >= 0; i = findMessage(log(), hooked, driver(), i + 1)) {
        ++hooks;
        const auto next = messagesOf(std::vector<harness::LogLine>(log().begin() + i + 1, log().end()), driver());
        ASSERT_FALSE(next.empty());
        EXPECT_EQ(next[0].rfind("[VorbixDll]: KEY HOOK SUCCEED (ADDR=0x", 0), 0u) << next[0];
    }
    EXPECT_GT(hooks, static_cast<int>(std::size(vorbix::cases::kKeyCases)));
    EXPECT_EQ(countMessages(log(), "[VorbixDll]: KEY UNHOOK SUCCEED", driver()), hooks);
    EXPECT_GE(countMessages(log(), "[VorbixDll]: GST - SET HIRAGANA MODE", driver()), 1);
    EXPECT_GE(countMessages(log(), "[VorbixDll]: GST - SAVE KATAKANA MODE", driver()), 1);
    EXPECT_GE(countMessages(log(), "[VorbixDll]: GST - SAVE ALPHANUMERIC MODE", driver()), 1);
    EXPECT_GE(countMessages(log(), "[VorbixDll]: GST - SAVE HIRAGANA MODE", driver()), 1);
}

// The one failed installation is the vanished window's: no thread, no hook,
// and nothing in the fixture while it lasted.
TEST_F(WholeRun, VanishedWindowHookedNothing) {
    EXPECT_EQ(countPrefixed(log(), "[VorbixDll]: KEY HOOK ERROR"), 1);
    EXPECT_EQ(countPrefixed(log(), "[VorbixDll]: KEY UNHOOK ERROR"), 1);
    const auto stretch = between("hook_driver: vanished window", "hook_driver: vanished end");
    const auto during = messagesOf(stretch, driver());
    ASSERT_GE(during.size(), 4u);
    EXPECT_EQ(during[1], hookLine(0, 0));
    EXPECT_EQ(during[2].rfind("[VorbixDll]: KEY HOOK ERROR", 0), 0u) << during[2];
    EXPECT_EQ(during[3].rfind("[VorbixDll]: KEY UNHOOK ERROR", 0), 0u) << during[3];
    for (const auto& line : stretch) EXPECT_NE(line.processId, fixture()) << line.raw;
}

// The hook left behind on the fixture's thread was called there: while the
// driver's hook was in, Q's release passed through both (two pass-on lines
// of the fixture's); after the unhook the fixture wrote nothing at all.
TEST_F(WholeRun, AHookLeftBehindWasCalledButActedOnNothingAfterTheUnhook) {
    EXPECT_EQ(countMessages(between("hook_driver: hook left behind", "hook_driver: paused"),
                            "*nextp* code=0x0000, wParam=0x00000051, lParam=0xc0100001", fixture()),
              2);
    const auto paused = between("hook_driver: paused", "hook_driver: pause end");
    ASSERT_FALSE(paused.empty());
    for (const auto& line : paused) EXPECT_NE(line.processId, fixture()) << line.raw;
}

// The hooked process works by the table and flags the driver set: its trace
// of a keystroke, of a posted key and of a passed one; the characters it set
// by its own input method state; and no trace while the driver had it off.
TEST_F(WholeRun, HookedProcessTracesByTheDriversTableAndFlags) {
    EXPECT_GE(countMessages(log(), "[sccsa] code=0x0000, wParam=0x00000051, lParam=0x00100001", fixture()), 1);
    EXPECT_GE(countMessages(log(), "*KeyDw* code=------, wParam=0x00000000, lParam=0x001e0001", fixture()), 1);
    EXPECT_GE(countMessages(log(), "*nextp* code=0x0000, wParam=0x00000051, lParam=0xc0100001", fixture()), 1);
    // Wine's input method is no ATOK ("Wine XIM"): every trace shows ATOK
    // absent, and the IMM32 calls were made ("*imset*", never "*atset*").
    EXPECT_GE(countPrefixed(log(), "[s"), 1);
    EXPECT_EQ(countPrefixed(log(), "{"), 0);
    EXPECT_EQ(countPrefixed(log(), "*atset*"), 0);
    for (const char* line : {"*imset* code=0x82,0xa0", "*imset* code=0xb1", "*imset* code=0x83,0x41",
                             "*imset* code=0xb3", "*imset* code=0xde"}) {
        EXPECT_EQ(countMessages(log(), line, fixture()), 1) << line;
    }

    // The fixture may attach during the quiet stretch (when it comes first);
    // its library lines are not trace lines.
    for (const auto& line : between("hook_driver: trace off", "hook_driver: trace on")) {
        if (line.processId == fixture()) {
            EXPECT_EQ(line.message.rfind("[VorbixDll]: ", 0), 0u) << line.raw;
        }
    }
    EXPECT_EQ(countMessages(between("hook_driver: trace on", "hook_driver: trace end"),
                            "[sccsa] code=0x0000, wParam=0x00000041, lParam=0x001e0001", fixture()),
              1);
}

// A traced keystroke's lines come from the hooked process whole and in the
// order they were made: its press's trace and pass-on, then its release's;
// a rewritten press's trace before the keys it posted. Each process's
// stamps never run backwards.
TEST_F(WholeRun, HookedProcessTracesEachKeystrokeInOrder) {
    std::vector<std::string> traced;
    for (const auto& line : between("hook_driver: trace on", "hook_driver: trace end"))
        if (line.processId == fixture() && line.message.rfind("[VorbixDll]: ", 0) != 0) traced.push_back(line.message);
    EXPECT_EQ(traced, (std::vector<std::string>{
                          "[sccsa] code=0x0000, wParam=0x00000041, lParam=0x001e0001",
                          "*nextp* code=0x0000, wParam=0x00000041, lParam=0x001e0001",
                          "[sccsa] code=0x0000, wParam=0x00000041, lParam=0xc01e0001",
                          "*nextp* code=0x0000, wParam=0x00000041, lParam=0xc01e0001",
                          "[sccsa] code=0x0000, wParam=0x0000007b, lParam=0x00580001",
                          "*nextp* code=0x0000, wParam=0x0000007b, lParam=0x00580001",
                          "[sccsa] code=0x0000, wParam=0x0000007b, lParam=0xc0580001",
                          "*nextp* code=0x0000, wParam=0x0000007b, lParam=0xc0580001",
                      }));

    // The key tables' first row: Q's press becomes a tap of A, its release passes.
    const auto lines = messagesOf(log(), fixture());
    const auto press = std::find(lines.begin(), lines.end(), "[sccsa] code=0x0000, wParam=0x00000051, lParam=0x00100001");
    ASSERT_GE(lines.end() - press, 5);
    EXPECT_EQ(std::vector<std::string>(press + 1, press + 5), (std::vector<std::string>{
                                                                  "*KeyDw* code=------, wParam=0x00000000, lParam=0x001e0001",
                                                                  "*KeyUp* code=------, wParam=0x00000000, lParam=0xc01e0001",
                                                                  "[sccsa] code=0x0000, wParam=0x00000051, lParam=0xc0100001",
                                                                  "*nextp* code=0x0000, wParam=0x00000051, lParam=0xc0100001",
                                                              }));

    for (const DWORD process : {driver(), fixture()}) {
        std::string last;
        for (const auto& line : log()) {
            if (line.processId != process) continue;
            const std::string stamp = line.raw.substr(0, 23);
            EXPECT_LE(last, stamp) << line.raw;
            last = stamp;
        }
    }
}

// Characters without stray bytes: x alone in a full-width mode (no 0xFF
// after it), い with both of its bytes in a half-width mode.
TEST_F(WholeRun, HookedProcessSetsWholeCharactersOnly) {
    EXPECT_EQ(countMessages(log(), "*imset* code=0x78", fixture()), 1);
    EXPECT_EQ(countMessages(log(), "*imset* code=0x82,0xa2", fixture()), 1);
    EXPECT_EQ(countPrefixed(log(), "*imset* code=0x78,"), 0);
    EXPECT_EQ(countMessages(log(), "*imset* code=0x82", fixture()), 0);
    EXPECT_EQ(countMessages(log(), "*imset* code=0xa2", fixture()), 0);
}

// Without an input context the kana key was traced and passed on; nothing
// claimed to open an input method.
TEST_F(WholeRun, WithoutAnInputContextNoInputMethodIsOpened) {
    const auto stretch = between("hook_driver: no context", "hook_driver: no context end");
    int kanaPassed = 0;
    for (const auto& line : stretch) {
        if (line.processId != fixture()) continue;
        EXPECT_EQ(line.message.rfind("*imset*", 0), std::string::npos) << line.raw;
        const std::string tail = "lParam=0x00700001";
        if (line.message.rfind("*nextp* code=0x0000, ", 0) == 0 && line.message.size() > tail.size() &&
            line.message.compare(line.message.size() - tail.size(), tail.size(), tail) == 0)
            ++kanaPassed;
    }
    EXPECT_EQ(kanaPassed, 1);
}

// While another process held the log file, nothing waited for the file in
// the hooked fixture (the driver checks that): its trace lines waited in the
// ring, and reached the file once it opened again, whole, once and in order.
TEST_F(WholeRun, AnUnopenableLogCostTheHookedProcessNoLine) {
    const auto stretch = between("hook_driver: log held", "hook_driver: log released");
    ASSERT_FALSE(stretch.empty());
    std::vector<std::string> traced;
    for (const auto& line : stretch)
        if (line.processId == fixture()) traced.push_back(line.message);
    EXPECT_EQ(traced, (std::vector<std::string>{
                          "[sccsa] code=0x0000, wParam=0x00000051, lParam=0x00100001",
                          "*KeyDw* code=------, wParam=0x00000000, lParam=0x001e0001",
                          "*KeyUp* code=------, wParam=0x00000000, lParam=0xc01e0001",
                          "[sccsa] code=0x0000, wParam=0x00000051, lParam=0xc0100001",
                          "*nextp* code=0x0000, wParam=0x00000051, lParam=0xc0100001",
                          "[sccsa] code=0x0000, wParam=0x00000042, lParam=0x00300001",
                          "*nextp* code=0x0000, wParam=0x00000042, lParam=0x00300001",
                          "[sccsa] code=0x0000, wParam=0x00000042, lParam=0xc0300001",
                          "*nextp* code=0x0000, wParam=0x00000042, lParam=0xc0300001",
                          "[sccsa] code=0x0000, wParam=0x0000007b, lParam=0x00580001",
                          "*nextp* code=0x0000, wParam=0x0000007b, lParam=0x00580001",
                          "[sccsa] code=0x0000, wParam=0x0000007b, lParam=0xc0580001",
                          "*nextp* code=0x0000, wParam=0x0000007b, lParam=0xc0580001",
                      }));
    // After the release the fixture's lines reach the file again.
    const int released = findMessage(log(), "hook_driver: log released", driver());
    ASSERT_GE(released, 0);
    int later = 0;
    for (std::size_t i = static_cast<std::size_t>(released); i < log().size(); ++i)
        later += log()[i].processId == fixture();
    EXPECT_GT(later, 0);
}

// The end: the fixture detached first, the driver last, then STOP, the
// banner and three empty messages.
TEST_F(WholeRun, EndsWithTheStopBannerOfTheLastProcess) {
    const std::vector<std::string> closing = {"[VorbixDll]: PROCESS DETACH, REFERNCE COUNT = 0",
                                              "[VorbixDll]: STOP",
                                              kStars,
                                              "*  S T O P" + std::string(69, ' ') + "*",
                                              kStars,
                                              "",
                                              "",
                                              ""};
    ASSERT_GE(log().size(), closing.size());
    const std::size_t first = log().size() - closing.size();
    for (std::size_t i = 0; i < closing.size(); ++i) {
        SCOPED_TRACE("closing line " + std::to_string(i) + "\n" + tail(log(), 10));
        const auto& line = log()[first + i];
        EXPECT_EQ(line.message, closing[i]);
        EXPECT_EQ(line.processId, driver());
        if (closing[i].empty()) {
            EXPECT_EQ(line.raw.substr(line.raw.size() - 2), "> ");
        }
    }
    const int fixtureDetach = findMessage(log(), "[VorbixDll]: PROCESS DETACH, REFERNCE COUNT = 1", fixture());
    EXPECT_GE(fixtureDetach, 0) << tail(log(), 12);
    EXPECT_LT(fixtureDetach, static_cast<int>(first));
    EXPECT_EQ(countMessages(log(), "[VorbixDll]: STOP"), 1);
    EXPECT_EQ(countPrefixed(log(), "[VorbixDll]: ATOLLIB.DLL UNLOADED"), 0);
}

// A fixture that peeks at each message before taking it makes the hook see
// every keystroke twice (HC_NOREMOVE, then HC_ACTION). The window must still
// receive exactly what the tables say: the second call of a passed keystroke
// equals the last one passed on and is not rewritten again.
TEST_F(Processes, PeekingFixtureReceivesTheSameKeys) {
    ASSERT_NO_FATAL_FAILURE(
        runProcesses({{"HookedFixture.KeyTables*:HookedFixture.PostedKeys*"}}, "peek", result));
    EXPECT_EQ(result.drivers[0].exitCode, 0u) << "the driver's tests failed (its output is above)";
    EXPECT_TRUE(result.fixtureEnded);
    ASSERT_FALSE(result.log.empty());
    EXPECT_EQ(result.log.back().processId, result.driverId);
    EXPECT_EQ(countMessages(result.log, "[VorbixDll]: STOP"), 1);
    // Both calls happened: each separator release that ended a run was
    // passed on once as HC_NOREMOVE (code 3) and once as HC_ACTION (code 0).
    const int runs = static_cast<int>(std::size(vorbix::cases::kKeyCases)) + 1;
    EXPECT_EQ(countMessages(result.log, "*nextp* code=0x0003, wParam=0x0000007b, lParam=0xc0580001", result.fixtureId),
              runs);
    EXPECT_EQ(countMessages(result.log, "*nextp* code=0x0000, wParam=0x0000007b, lParam=0xc0580001", result.fixtureId),
              runs);
}

// The fixture attached, and later detached, while the log file was held:
// nothing waited (the driver gives the fixture's end only the usual key
// wait), and the count went up and down with it (the driver checks 2 while
// hooked, 1 after the detach, and its own detach shows 0). Its attach came
// while the driver's drain ran (the driver had hooked it): those lines
// waited in the ring and reached the file once, after the hold. Its detach
// came when no drain ran (the driver's close hooks nothing): those lines
// took the direct path, one attempt, and went to its console.
TEST_F(Processes, AttachAndDetachWithAHeldLogLoseNoLineAndCountTheProcess) {
    ASSERT_NO_FATAL_FAILURE(runProcesses({{"QuietAttach.*", "--hold-log-at-close"}}, "", result));
    EXPECT_EQ(result.drivers[0].exitCode, 0u) << "the driver's tests or its close failed (its output is above)";
    EXPECT_TRUE(result.fixtureEnded);
    const auto& log = result.log;
    SCOPED_TRACE(tail(log, 30));
    EXPECT_EQ(countMessages(log, "[VorbixDll]: PROCESS ATTACH, REFERNCE COUNT = 2", result.fixtureId), 1);
    EXPECT_EQ(countMessages(log, "[VorbixDll]: PROCESS DETACH, REFERNCE COUNT = 1", result.fixtureId), 0);
    EXPECT_EQ(countMessages(log, "[VorbixDll]: PROCESS ATTACH, REFERNCE COUNT = 1", result.driverId), 1);
    EXPECT_EQ(countMessages(log, "[VorbixDll]: PROCESS DETACH, REFERNCE COUNT = 0", result.driverId), 1);
    EXPECT_EQ(countMessages(log, "[VorbixDll]: STOP"), 1);
}

// A process in another folder that loads the library first (as a hooked
// emulator does when a killed copy's hook brings the library in) builds the
// log directory beside the library, not beside its own program: the run's
// one log file is at the top (runProcesses reads it there), none in the
// driver's folder.
TEST_F(Processes, AFirstProcessInAnotherFolderLogsBesideTheLibrary) {
    ASSERT_NO_FATAL_FAILURE(runProcesses(
        {{"HookedFixture.TheDriverIsTheFirstProcessAndLogsBesideTheLibrary", "", true}}, "", result));
    EXPECT_EQ(result.drivers[0].exitCode, 0u) << "the driver's tests failed (its output is above)";
    EXPECT_TRUE(result.fixtureEnded);
    EXPECT_FALSE(harness::fileExists(result.dir + "\\peer\\log"));
    EXPECT_EQ(countMessages(result.log, "[VorbixDll]: START", result.driverId), 1);
    EXPECT_EQ(countMessages(result.log, "[VorbixDll]: PROCESS ATTACH, REFERNCE COUNT = 1", result.driverId), 1);
    EXPECT_EQ(countMessages(result.log, "[VorbixDll]: PROCESS ATTACH, REFERNCE COUNT = 2", result.fixtureId), 1);
    EXPECT_EQ(countMessages(result.log, "[VorbixDll]: STOP", result.driverId), 1);
}

// The library outlives the program that loaded it first while a hooked
// process still maps it: a later program is no first process (no START, the
// count 2), finds the table the ended one set, and its detach is the last.
TEST_F(Processes, LibraryOutlivesTheProgramThatLoadedItFirst) {
    ASSERT_NO_FATAL_FAILURE(
        runProcesses({{"HookedFixture.HookForgets*"}, {"LaterProgram.*"}}, "", result));
    ASSERT_EQ(result.drivers.size(), 2u);
    const DWORD first = result.drivers[0].id;
    const DWORD later = result.drivers[1].id;
    EXPECT_EQ(result.drivers[0].exitCode, 0u) << "the first driver's tests failed (its output is above)";
    EXPECT_EQ(result.drivers[1].exitCode, 0u) << "the later driver's tests failed (its output is above)";
    EXPECT_TRUE(result.fixtureEnded);
    const auto& log = result.log;

    EXPECT_EQ(countMessages(log, "[VorbixDll]: START"), 1);
    EXPECT_EQ(countMessages(log, "[VorbixDll]: START", first), 1);
    const int firstAttach = findMessage(log, "[VorbixDll]: PROCESS ATTACH, REFERNCE COUNT = 1", first);
    const int fixtureAttach = findMessage(log, "[VorbixDll]: PROCESS ATTACH, REFERNCE COUNT = 2", result.fixtureId);
    const int firstDetach = findMessage(log, "[VorbixDll]: PROCESS DETACH, REFERNCE COUNT = 1", first);
    const int laterAttach = findMessage(log, "[VorbixDll]: PROCESS ATTACH, REFERNCE COUNT = 2", later);
    const int fixtureDetach = findMessage(log, "[VorbixDll]: PROCESS DETACH, REFERNCE COUNT = 1", result.fixtureId);
    const int laterDetach = findMessage(log, "[VorbixDll]: PROCESS DETACH, REFERNCE COUNT = 0", later);
    SCOPED_TRACE(tail(log, 40));
    EXPECT_GE(firstAttach, 0);
    EXPECT_GT(fixtureAttach, firstAttach);
    EXPECT_GT(firstDetach, fixtureAttach);
    EXPECT_GT(laterAttach, firstDetach);
    EXPECT_GT(fixtureDetach, laterAttach);
    EXPECT_GT(laterDetach, fixtureDetach);
    EXPECT_EQ(countMessages(log, "[VorbixDll]: STOP"), 1);
    ASSERT_GE(log.size(), 8u);
    EXPECT_EQ(log[log.size() - 7].message, "[VorbixDll]: STOP");
    EXPECT_EQ(log[log.size() - 7].processId, later);
    EXPECT_EQ(log.back().processId, later);
}

}  // namespace
