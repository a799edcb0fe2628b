// The line ring between real processes: the lines of processes that do not
// drain reach the files through the ring of the library's shared block, and
// a drain that is killed loses none of the lines written after it. This
// program does not load the library: each test lays out a fresh directory
// with its children and the library (and the fixture window where keys are
// typed), runs them there and reads the log once they have ended.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <map>
#include <memory>
#include <set>

#include "WineHarness.h"
#include "LogRing.h"

namespace {

constexpr DWORD kStartTimeoutMs = 15000;
constexpr DWORD kRunTimeoutMs = 60000;

// A line of the files with the lines a message's line feeds made joined to
// it again, and the bytes it takes in the file.
struct Record {
    harness::LogLine line;
    std::uint32_t fileBytes = 0;
};

std::vector<Record> recordsOf(const std::string& bytes) {
    std::vector<Record> records;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find("\r\n", start);
        const bool terminated = end != std::string::npos;
        if (!terminated) end = bytes.size();
        const std::string raw = bytes.substr(start, end - start);
        const std::uint32_t taken = static_cast<std::uint32_t>(end - start + (terminated ? 2 : 0));
        harness::LogLine line = harness::parseLogLine(raw);
        if (line.wellFormed || records.empty()) {
            records.push_back({line, taken});
        } else {
            records.back().line.message += "\n" + raw;
            records.back().line.raw += "\n" + raw;
            records.back().fileBytes += taken;
        }
        start = end + (terminated ? 2 : 0);
    }
    return records;
}

// A run's own directory with the child program and the library in it.
struct RunDirectory {
    std::string path;
    bool keep = false;
    ~RunDirectory() {
        if (path.empty()) return;
        if (keep) std::printf("run directory kept: %s\n", path.c_str());
        else harness::removeTree(path);
    }
    std::string child() const { return path + "\\ring_child.exe"; }
    std::string logFile() const {
        const auto files = harness::listFiles(path + "\\log", "log#0*.txt");
        return files.size() == 1 ? path + "\\log\\" + files[0] : std::string();
    }
};

void layOut(RunDirectory& run, bool withFixture) {
    const std::string bin = harness::moduleDirectory();
    run.path = harness::makeRunDirectory("ring");
    ASSERT_FALSE(run.path.empty());
    std::vector<std::string> names = {VORBIX_DLL_FILE, "ring_child.exe"};
    if (withFixture) names.push_back("fixture_window.exe");
    for (const std::string& name : names)
        ASSERT_TRUE(CopyFileA((bin + "\\" + name).c_str(), (run.path + "\\" + name).c_str(), FALSE)) << name;
    // The stamps and the weekday file of every process by Japan's clock, as
    // the library sets it in the program's own process.
    ASSERT_TRUE(SetEnvironmentVariableA("TZ", "JST-9"));
}

class Event {
public:
    explicit Event(const std::string& role)
        : name_("HanetokiRing." + std::to_string(GetCurrentProcessId()) + "." + std::to_string(GetTickCount()) +
                "." + role),
          handle_(CreateEventA(nullptr, TRUE, FALSE, name_.c_str())) {}
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;
    ~Event() {
        if (handle_) CloseHandle(handle_);
    }
    const std::string& name() const { return name_; }
    bool set() { return SetEvent(handle_) != FALSE; }
    // Set in time, or (false) not, or the process that was to set it ended.
    bool waitSetBy(const harness::ChildProcess& process, DWORD timeoutMs) {
        return harness::waitUntil(
                   [&] { return WaitForSingleObject(handle_, 0) == WAIT_OBJECT_0 || !process.running(); },
                   timeoutMs) &&
               WaitForSingleObject(handle_, 0) == WAIT_OBJECT_0;
    }

private:
    std::string name_;
    HANDLE handle_;
};

// A drain child's report: "name=value" lines.
std::map<std::string, std::uint32_t> readReport(const std::string& path) {
    std::map<std::string, std::uint32_t> values;
    const std::string text = harness::readWholeFile(path);
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        const std::size_t equals = line.find('=');
        if (equals != std::string::npos)
            values[line.substr(0, equals)] = static_cast<std::uint32_t>(std::strtoul(line.c_str() + equals + 1, nullptr, 10));
        start = end + 1;
    }
    return values;
}

// A drain child that holds the ring until it is told to end.
class Drain {
public:
    bool start(const RunDirectory& run, const std::string& tag, bool quiet = false) {
        report_ = run.path + "\\" + tag + ".txt";
        return process_.start(run.child(), "drain " + harness::quoteArgument(report_) + " " + ready_.name() + " " +
                                               end_.name() + (quiet ? " quiet" : ""),
                              run.path) &&
               ready_.waitSetBy(process_, kStartTimeoutMs);
    }
    // The last drain runs as its object ends; 0 when all went well.
    DWORD end() {
        end_.set();
        if (!process_.wait(kRunTimeoutMs, true)) return 0xFFFFFFFF;
        return process_.exitCode();
    }
    std::map<std::string, std::uint32_t> report() const { return readReport(report_); }
    DWORD id() const { return process_.id(); }

private:
    harness::ChildProcess process_;
    Event ready_{"ready"};
    Event end_{"end"};
    std::string report_;
};

// Several processes that hold no library object (as hooked programs) load
// and free the library at once, again and again, while another process
// drains: the file holds each one's attach and detach lines whole, once and
// in order, and the ring was read for exactly the lines of the processes
// that do not drain (the drain's own lines go to the file directly).
TEST(Ring, LinesOfSeveralProcessesReachTheFileThroughTheRingOnceAndInOrder) {
    RunDirectory run;
    ASSERT_NO_FATAL_FAILURE(layOut(run, false));
    run.keep = true;
    ASSERT_TRUE(CopyFileA((harness::moduleDirectory() + "\\ring_loader.exe").c_str(),
                          (run.path + "\\ring_loader.exe").c_str(), FALSE));

    constexpr int kLoaders = 4;
    constexpr int kCycles = 60;
    Drain drain;
    ASSERT_TRUE(drain.start(run, "drain")) << "the drain did not take the ring";
    Event go("go");
    std::unique_ptr<harness::ChildProcess> loaders[kLoaders];
    for (auto& loader : loaders) {
        loader.reset(new harness::ChildProcess);
        ASSERT_TRUE(loader->start(run.path + "\\ring_loader.exe", std::to_string(kCycles) + " " + go.name(), run.path));
    }
    ASSERT_TRUE(go.set());
    for (auto& loader : loaders) {
        ASSERT_TRUE(loader->wait(kRunTimeoutMs, true)) << "a loader did not end";
        EXPECT_EQ(loader->exitCode(), 0u);
    }
    ASSERT_EQ(drain.end(), 0u) << "the drain's child failed";

    const std::string file = run.logFile();
    // A run that crosses midnight writes two files; that run cannot be judged.
    ASSERT_FALSE(file.empty()) << "not one log file";
    const std::vector<Record> records = recordsOf(harness::readWholeFile(file));
    std::uint32_t othersBytes = 0;
    for (const Record& record : records) {
        ASSERT_TRUE(record.line.wellFormed) << record.line.raw.substr(0, 80);
        if (record.line.processId != drain.id()) othersBytes += vorbix::ring::recordBytes(record.fileBytes);
    }
    // Each cycle's lines, the counts and the address as they come.
    const std::vector<std::string> cycle = {
        "[VorbixDll]: PROCESS ATTACH, REFERNCE COUNT = ", "[VorbixDll]: LOG OUTPUT LEVEL = 1",
        "[VorbixDll]: DLL KEYPROC ADDR = 0x", "[VorbixDll]: ATOLLIB.DLL NOT FOUND",
        "[VorbixDll]: PROCESS DETACH, REFERNCE COUNT = "};
    for (int l = 0; l < kLoaders; ++l) {
        SCOPED_TRACE("loader " + std::to_string(l));
        std::vector<std::string> got;
        for (const Record& record : records)
            if (record.line.processId == loaders[l]->id()) got.push_back(record.line.message);
        ASSERT_EQ(got.size(), cycle.size() * kCycles);
        for (std::size_t i = 0; i < got.size(); ++i)
            ASSERT_EQ(got[i].rfind(cycle[i % cycle.size()], 0), 0u) << "line " << i << ": " << got[i];
    }

    const auto report = drain.report();
    ASSERT_EQ(report.count("read-after"), 1u) << "no report";
    EXPECT_EQ(report.at("owner"), 0u) << "the ring was held before the drain";
    // Every line of the loaders went through the ring, and nothing else did.
    const std::uint32_t read = (report.at("read-after") - report.at("read-start")) & vorbix::LogRing::kPositionMask;
    EXPECT_EQ(read, othersBytes);
    std::printf("ring read for %lu bytes, %zu lines\n", static_cast<unsigned long>(read),
                cycle.size() * kCycles * kLoaders);
    run.keep = ::testing::Test::HasFailure();
}

// Scan codes of the keys typed: letters before the kill, digits after it,
// F1 to F4 once the killed drain's heartbeat is old, and the sentinel F12.
constexpr int kBeforeKill[] = {0x10, 0x11, 0x12, 0x13, 0x14, 0x15};
constexpr int kAfterKill[] = {0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B};
constexpr int kMarked[] = {0x3B, 0x3C, 0x3D, 0x3E};

bool tap(int scan) { return harness::sendKey(scan, false) && harness::sendKey(scan, true); }

std::string passedLine(const harness::KeyRecord& record) {
    char text[96];
    std::snprintf(text, sizeof text, "*nextp* code=0x0000, wParam=0x%8.8lx, lParam=0x%8.8lx",
                  static_cast<unsigned long>(record.wParam), static_cast<unsigned long>(record.lParam));
    return text;
}

int countLines(const std::vector<Record>& records, DWORD processId, const std::string& message) {
    return static_cast<int>(std::count_if(records.begin(), records.end(), [&](const Record& record) {
        return record.line.processId == processId && record.line.message == message;
    }));
}

bool scanIn(std::uint32_t lParam, const int* first, const int* last) {
    return std::find(first, last, static_cast<int>((lParam >> 16) & 0xFF)) != last;
}

// The program that hooked the fixture and drained the ring is killed while
// keys are typed. Wine keeps its hook in the fixture (no GST_UNHOOK ran, so
// the hook still acts): the fixture's lines go into the ring while the
// killed drain's heartbeat is recent, and to the file directly once it is
// old. The first of those direct lines takes what the killed drain left
// first (its mutex, abandoned, says it is gone), and gives the ring up
// again: every key that reached the fixture is in the file before the next
// start of a drain, in time order; only the batch the killed drain was
// appending may come twice.
TEST(Ring, AfterTheDrainIsKilledItsLeftoverLinesReachTheFileBeforeTheNextDirectLine) {
    RunDirectory run;
    ASSERT_NO_FATAL_FAILURE(layOut(run, true));
    run.keep = true;

    harness::ChildProcess fixture;
    ASSERT_TRUE(fixture.start(run.path + "\\fixture_window.exe", "120", run.path));
    harness::FixtureView view;
    ASSERT_TRUE(harness::waitForFixture(view, fixture, kStartTimeoutMs));
    Event hooked("hooked");
    harness::ChildProcess program;
    ASSERT_TRUE(program.start(run.child(), "hook " + std::to_string(fixture.id()) + " " + hooked.name(), run.path));
    ASSERT_TRUE(hooked.waitSetBy(program, kStartTimeoutMs)) << "the hooking program failed: " << program.exitCode();
    ASSERT_TRUE(harness::settleInFront(view.window(), view.threadId(), 300, kStartTimeoutMs))
        << harness::describeInput(view.threadId());

    // Lines flow through the ring: the first keys are in, then more are
    // typed and the program is killed while the fixture takes them.
    std::uint32_t before = view.count();
    for (int scan : kBeforeKill) ASSERT_TRUE(tap(scan));
    ASSERT_TRUE(harness::waitUntil([&] { return view.count() >= before + 12; }, kStartTimeoutMs))
        << harness::describeInput(view.threadId());
    for (int round = 0; round < 3; ++round)
        for (int scan : kBeforeKill) ASSERT_TRUE(tap(scan));
    ASSERT_TRUE(TerminateProcess(program.handle(), 1));
    ASSERT_TRUE(program.wait(kStartTimeoutMs, true));

    // Typed on past the heartbeat's second; then the marked keys, which
    // only the direct path can bring to the file: no drain runs.
    const ULONGLONG killed = GetTickCount64();
    const ULONGLONG stale = killed + 2ull * vorbix::ring::kHeartbeatMs * harness::waitScale();
    // At most so many taps, so that the fixture's record holds them on a
    // slow host too.
    for (int i = 0; GetTickCount64() < stale; ++i) {
        if (i < 200) {
            ASSERT_TRUE(tap(kAfterKill[i % 10]));
        }
        Sleep(25);
    }
    before = view.count();
    for (int scan : kMarked) ASSERT_TRUE(tap(scan));
    ASSERT_TRUE(harness::typeSentinel(view, before, kStartTimeoutMs)) << harness::describeInput(view.threadId());
    std::vector<std::string> marked;
    for (const auto& record : view.since(before)) marked.push_back(passedLine(record));
    ASSERT_EQ(marked.size(), 2 * std::size(kMarked) + 2);
    const bool markedInFile = harness::waitUntil(
        [&] {
            const std::string file = run.logFile();
            if (file.empty()) return false;
            const auto records = recordsOf(harness::readWholeFile(file));
            return std::all_of(marked.begin(), marked.end(),
                               [&](const std::string& line) { return countLines(records, fixture.id(), line) == 1; });
        },
        kStartTimeoutMs);
    ASSERT_TRUE(markedInFile) << "the hooked program's lines did not reach the file without a drain";

    // No drain has started since the kill: what is in the file now came by
    // the fixture's own direct path.
    const std::string file = run.logFile();
    ASSERT_FALSE(file.empty()) << "not one log file";
    const std::vector<Record> records = recordsOf(harness::readWholeFile(file));
    std::map<std::string, int> received;
    std::map<std::string, bool> afterKill;
    for (const auto& record : view.since(0)) {
        ++received[passedLine(record)];
        afterKill[passedLine(record)] = !scanIn(record.lParam, std::begin(kBeforeKill), std::end(kBeforeKill));
    }
    int keysBefore = 0;
    int doubled = 0;
    for (const auto& [line, count] : received) {
        const int found = countLines(records, fixture.id(), line);
        EXPECT_GE(found, count) << line << ": none waits for the next start";
        if (afterKill[line]) {
            EXPECT_EQ(found, count) << line;
        } else {
            EXPECT_LE(found, 2 * count) << line;
            keysBefore += count;
            doubled += found - count;
        }
    }
    // In the order they were written: a line of the ring stands before the
    // direct line that took it. A second copy (the batch the killed drain
    // was appending) is left out.
    std::set<std::string> seen;
    std::string last;
    for (const Record& record : records) {
        if (record.line.processId != fixture.id() || record.line.message.rfind("*nextp*", 0) != 0) continue;
        if (!seen.insert(record.line.raw).second) continue;
        const std::string stamp = record.line.raw.substr(0, 23);
        EXPECT_GE(stamp, last) << record.line.raw;
        last = stamp;
    }

    Drain next;
    ASSERT_TRUE(next.start(run, "next")) << "the next drain did not take the ring";
    ASSERT_EQ(next.end(), 0u) << "the next drain's child failed";
    PostMessageA(view.window(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(fixture.wait(kStartTimeoutMs, true));
    const auto report = next.report();
    ASSERT_EQ(report.count("left-before"), 1u) << "no report";
    EXPECT_EQ(report.at("left-before"), 0u) << "nothing was left for the next drain";
    const std::vector<Record> afterNext = recordsOf(harness::readWholeFile(file));
    for (const auto& [line, count] : received)
        EXPECT_EQ(countLines(afterNext, fixture.id(), line), countLines(records, fixture.id(), line)) << line;
    std::printf("%d keystrokes before the kill, %d of their lines twice\n", keysBefore, doubled);
    run.keep = ::testing::Test::HasFailure();
}

// A program that maps the library writes garbage over the ring while keys
// are traced: the program that drains lives, and the trace lines typed
// after the garbage reach the file, each once.
TEST(Ring, GarbageInTheRingCostsLinesButNotTheDrainAndNotTheLinesAfterIt) {
    RunDirectory run;
    ASSERT_NO_FATAL_FAILURE(layOut(run, true));
    run.keep = true;
    ASSERT_TRUE(CopyFileA((harness::moduleDirectory() + "\\ring_loader.exe").c_str(),
                          (run.path + "\\ring_loader.exe").c_str(), FALSE));

    harness::ChildProcess fixture;
    ASSERT_TRUE(fixture.start(run.path + "\\fixture_window.exe", "120", run.path));
    harness::FixtureView view;
    ASSERT_TRUE(harness::waitForFixture(view, fixture, kStartTimeoutMs));
    Event hooked("hooked");
    harness::ChildProcess program;
    ASSERT_TRUE(program.start(run.child(), "hook " + std::to_string(fixture.id()) + " " + hooked.name(), run.path));
    ASSERT_TRUE(hooked.waitSetBy(program, kStartTimeoutMs)) << "the hooking program failed: " << program.exitCode();
    ASSERT_TRUE(harness::settleInFront(view.window(), view.threadId(), 300, kStartTimeoutMs))
        << harness::describeInput(view.threadId());

    harness::ChildProcess vandal;
    ASSERT_TRUE(vandal.start(run.path + "\\ring_loader.exe", "garbage 1500", run.path));
    // Keys typed while the garbage is written.
    while (vandal.running()) {
        for (int scan : kBeforeKill) ASSERT_TRUE(tap(scan));
        Sleep(30);
    }
    EXPECT_EQ(vandal.exitCode(), 0u);
    // The drain's next passes set the ring up again.
    Sleep(200 * harness::waitScale());
    const std::uint32_t before = view.count();
    for (int scan : kMarked) ASSERT_TRUE(tap(scan));
    ASSERT_TRUE(harness::typeSentinel(view, before, kStartTimeoutMs)) << harness::describeInput(view.threadId());
    std::vector<std::string> marked;
    for (const auto& record : view.since(before)) marked.push_back(passedLine(record));
    ASSERT_EQ(marked.size(), 2 * std::size(kMarked) + 2);
    const bool markedInFile = harness::waitUntil(
        [&] {
            const std::string file = run.logFile();
            if (file.empty()) return false;
            const auto records = recordsOf(harness::readWholeFile(file));
            return std::all_of(marked.begin(), marked.end(),
                               [&](const std::string& line) { return countLines(records, fixture.id(), line) == 1; });
        },
        kStartTimeoutMs);
    EXPECT_TRUE(markedInFile) << "the lines after the garbage did not reach the file once each";
    EXPECT_TRUE(program.running()) << "the program that drains died";
    EXPECT_TRUE(TerminateProcess(program.handle(), 1));
    EXPECT_TRUE(program.wait(kStartTimeoutMs, true));
    PostMessageA(view.window(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(fixture.wait(kStartTimeoutMs, true));
    run.keep = ::testing::Test::HasFailure();
}

// The last object's drain hangs in its append (another program holds the
// log file's lock, which every append takes): the unhook and the object's
// end, the program's shut-down, wait for it half a second at most.
TEST(Ring, TheStopOfADrainThatHangsAddsHalfASecondAtMost) {
    RunDirectory run;
    ASSERT_NO_FATAL_FAILURE(layOut(run, false));
    run.keep = true;
    ASSERT_TRUE(CopyFileA((harness::moduleDirectory() + "\\ring_loader.exe").c_str(),
                          (run.path + "\\ring_loader.exe").c_str(), FALSE));
    Drain drain;
    ASSERT_TRUE(drain.start(run, "drain", true)) << "the drain did not take the ring";
    const std::string file = run.logFile();
    ASSERT_FALSE(file.empty());
    HANDLE held = CreateFileA(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    OVERLAPPED region{};
    region.OffsetHigh = 1;  // where every append locks
    ASSERT_TRUE(LockFileEx(held, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &region));
    // A hooked program's lines go into the ring; the drain's append of them hangs.
    Event go("go");
    harness::ChildProcess loader;
    ASSERT_TRUE(loader.start(run.path + "\\ring_loader.exe", "1 " + go.name(), run.path));
    ASSERT_TRUE(go.set());
    EXPECT_TRUE(loader.wait(kRunTimeoutMs, true));
    Sleep(300 * harness::waitScale());
    const DWORD code = drain.end();
    UnlockFileEx(held, 0, 1, 0, &region);
    CloseHandle(held);
    ASSERT_EQ(code, 0u) << "the drain's child failed";
    const auto report = drain.report();
    ASSERT_EQ(report.count("stop-ms"), 1u) << "no report";
    EXPECT_LE(report.at("stop-ms"), 500u + 300u * harness::waitScale()) << "the stop waited for the hung drain";
    std::printf("the stop took %lu ms\n", static_cast<unsigned long>(report.at("stop-ms")));
    run.keep = ::testing::Test::HasFailure();
}

}  // namespace
