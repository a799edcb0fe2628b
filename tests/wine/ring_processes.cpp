// The line ring between real processes: the lines of processes that do not
// drain reach the files through the ring of the library's shared block, and
// a drain that is killed loses none of the lines written after it. This
// program does not load the library: each test lays out a fresh directory
// with ring_child.exe and the library (and the fixture window where keys are
// typed), runs the children there and reads the log once they have ended.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>

#include "WineHarness.h"
#include "ring_lines.h"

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
    bool start(const RunDirectory& run, const std::string& tag) {
        report_ = run.path + "\\" + tag + ".txt";
        return process_.start(run.child(), "drain " + harness::quoteArgument(report_) + " " + ready_.name() + " " +
                                               end_.name(),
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

std::string firstDifference(const std::vector<std::string>& got, const std::vector<std::string>& expected) {
    for (std::size_t i = 0; i < got.size() && i < expected.size(); ++i)
        if (got[i] != expected[i])
            return "line " + std::to_string(i) + ": got \"" + got[i].substr(0, 60) + "...\", expected \"" +
                   expected[i].substr(0, 60) + "...\"";
    return std::to_string(got.size()) + " lines, expected " + std::to_string(expected.size());
}

// Several writers in processes of their own write at once while another
// process drains: the file holds each writer's lines whole, once and in
// order, and the ring was read for exactly the lines of the processes that
// do not drain (the drain's own lines go to the file directly).
TEST(Ring, LinesOfSeveralProcessesReachTheFileThroughTheRingOnceAndInOrder) {
    RunDirectory run;
    ASSERT_NO_FATAL_FAILURE(layOut(run, false));
    run.keep = true;

    Drain drain;
    ASSERT_TRUE(drain.start(run, "drain")) << "the drain did not take the ring";
    Event go("go");
    std::unique_ptr<harness::ChildProcess> writers[ringlines::kWriters];
    for (int w = 0; w < ringlines::kWriters; ++w) {
        writers[w].reset(new harness::ChildProcess);
        const std::string arguments = "write " + std::string(1, static_cast<char>('A' + w)) + " " +
                                      std::to_string(ringlines::kLinesPerWriter) + " " + go.name();
        ASSERT_TRUE(writers[w]->start(run.child(), arguments, run.path));
    }
    ASSERT_TRUE(go.set());
    for (auto& writer : writers) {
        ASSERT_TRUE(writer->wait(kRunTimeoutMs, true)) << "a writer did not end";
        EXPECT_EQ(writer->exitCode(), 0u);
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
    std::uint32_t writtenBytes = 0;
    for (int w = 0; w < ringlines::kWriters; ++w) {
        const char letter = static_cast<char>('A' + w);
        SCOPED_TRACE(std::string("writer ") + letter);
        std::vector<std::string> expected;
        for (int i = 0; i < ringlines::kLinesPerWriter; ++i) expected.push_back(ringlines::message(letter, i));
        std::vector<std::string> got;
        for (const Record& record : records)
            if (record.line.processId == writers[w]->id() && record.line.message.rfind(std::string(1, letter) + " ", 0) == 0) {
                got.push_back(record.line.message);
                writtenBytes += vorbix::ring::recordBytes(record.fileBytes);
            }
        EXPECT_TRUE(got == expected) << firstDifference(got, expected);
    }

    const auto report = drain.report();
    ASSERT_EQ(report.count("read-after"), 1u) << "no report";
    EXPECT_EQ(report.at("owner"), 0u) << "the ring was held before the drain";
    EXPECT_GT(writtenBytes, ringlines::kLinesPerWriter * ringlines::kWriters * 40u);
    EXPECT_GE(othersBytes, writtenBytes);
    // Every line of the writers' processes, their attach and detach lines
    // too, went through the ring, and nothing else did.
    EXPECT_EQ(report.at("read-after"), othersBytes);
    std::printf("ring read for %lu bytes; the writers' lines took %lu of them\n",
                static_cast<unsigned long>(report.at("read-after")), static_cast<unsigned long>(writtenBytes));
    run.keep = ::testing::Test::HasFailure();
}

}  // namespace
