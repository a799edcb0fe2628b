// The log writer's costs, each as a ratio against a baseline measured in the
// same run:
//  - one line written by LogWriter::write to a real file, against a bare
//    open, append and close of the same bytes, both timed in the same loop
//    (goal: at most 1.1);
//  - a message above the writer's level, against a bare call that makes one
//    comparison (goal: a single comparison, a few nanoseconds).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "LogWriter.h"
#include "Platform.h"
#include "RatioReporter.h"

namespace {

// The log writer's seam with POSIX calls: the same open, append and close
// as the bare baseline. Windows separators become "/".
class PosixLogPlatform : public vorbix::LogPlatform {
public:
    void now(vorbix::LogStamp& out) override {
        timespec clock{};
        clock_gettime(CLOCK_REALTIME, &clock);
        fromCalendar(clock.tv_sec, out);
        out.millisecond = static_cast<std::int32_t>(clock.tv_nsec / 1000000);
        // Windows reads both ids from the thread's own block without a
        // system call; here they are read once per thread likewise.
        static const std::uint32_t process = static_cast<std::uint32_t>(getpid());
        thread_local const std::uint32_t thread = static_cast<std::uint32_t>(syscall(SYS_gettid));
        out.processId = process;
        out.threadId = thread;
    }
    std::uint32_t monotonicMs() override {
        timespec clock{};
        clock_gettime(CLOCK_MONOTONIC, &clock);
        return static_cast<std::uint32_t>(clock.tv_sec * 1000 + clock.tv_nsec / 1000000);
    }
    std::uint32_t fileSize(const char* path) override {
        const int fd = open(posix(path), O_RDONLY);
        if (fd < 0) return 0xFFFFFFFFu;
        struct stat status {};
        fstat(fd, &status);
        close(fd);
        return static_cast<std::uint32_t>(status.st_size);
    }
    DirResult createDirectory(const char* path) override {
        if (mkdir(posix(path), 0755) == 0) return DirResult::Created;
        return errno == EEXIST ? DirResult::Exists : DirResult::Failed;
    }
    int removeFile(const char* path) override { return unlink(posix(path)) == 0 ? 0 : errno; }
    int renameFile(const char* from, const char* to) override {
        std::string source = posix(from);
        return rename(source.c_str(), posix(to)) == 0 ? 0 : errno;
    }
    int appendToFile(const char* path, const char* bytes, std::size_t length, const vorbix::LogDate* keep) override {
        if (keep == nullptr) return appendBare(posix(path), bytes, length);
        // The day's first line: the stale check on the opened file, under a lock.
        const int fd = open(posix(path), O_WRONLY | O_APPEND | O_CREAT, 0644);
        if (fd < 0) return errno;
        flock(fd, LOCK_EX);
        struct stat status {};
        vorbix::LogStamp modified;
        if (fstat(fd, &status) == 0) fromCalendar(status.st_mtime, modified);
        if (!keep->covers(modified.year, modified.month, modified.day))
            if (ftruncate(fd, 0) != 0) {
                close(fd);
                return kAppendWriteFailed;
            }
        const ssize_t written = ::write(fd, bytes, length);
        close(fd);
        return written == static_cast<ssize_t>(length) ? 0 : kAppendWriteFailed;
    }
    void consoleWrite(const char* text) override { std::fputs(text, stdout); }
    void sleepMilliseconds(unsigned milliseconds) override { usleep(milliseconds * 1000u); }
    BoxAnswer askYesNoCancel(const char*, const char*) override { return BoxAnswer::Failed; }
    // The benchmark's files always open: the failure explanations stay empty.
    std::uint32_t lastFileError() override { return 0; }
    PathKind pathKind(const char*) override { return PathKind::Directory; }
    void systemErrorText(std::uint32_t, char* out, std::size_t size) override {
        if (size > 0) out[0] = 0;
    }
    void tell(const char*, const char*) override {}
    bool underProtectedFolder(const char*) override { return false; }

    // The baseline and the writer's append are this one function.
    static int appendBare(const char* path, const char* bytes, std::size_t length) {
        const int fd = open(path, O_WRONLY | O_APPEND | O_CREAT, 0644);
        if (fd < 0) return errno;
        const ssize_t written = ::write(fd, bytes, length);
        close(fd);
        return written == static_cast<ssize_t>(length) ? 0 : EIO;
    }

private:
    static void fromCalendar(std::time_t when, vorbix::LogStamp& out) {
        std::tm local{};
        localtime_r(&when, &local);
        out.year = local.tm_year + 1900;
        out.month = local.tm_mon + 1;
        out.day = local.tm_mday;
        out.hour = local.tm_hour;
        out.minute = local.tm_min;
        out.second = local.tm_sec;
        out.weekday = local.tm_wday + 1;
    }
    const char* posix(const char* path) {
        std::size_t i = 0;
        for (; path[i] != 0 && i + 1 < sizeof path_; ++i) path_[i] = path[i] == '\\' ? '/' : path[i];
        path_[i] = 0;
        return path_;
    }
    char path_[512] = {};
};

std::string benchDirectory() {
    char pattern[] = "/tmp/vorbix-log-bench-XXXXXX";
    const char* made = mkdtemp(pattern);
    return made ? made : "/tmp";
}

using Clock = std::chrono::steady_clock;

void BM_LineAgainstBareAppend(benchmark::State& state) {
    const std::string dir = benchDirectory();
    PosixLogPlatform platform;
    vorbix::LogWriter writer(platform);
    writer.configure(vorbix::DateRotated, dir.c_str(), vorbix::DayOfWeek);
    writer.setLevel(1);
    const std::string bare = dir + "/bare#06.txt";
    const char* message = "*KeyDw* code=0x001e, wParam=0x00000041, lParam=0x001e0001";
    // The bytes the writer appends: the 35-byte stamp, the message, CR LF.
    char line[160];
    const int length = std::snprintf(line, sizeof line, "2026-01-01 00:00:00.000 %4.4X-%4.4X> %s\r\n",
                                     static_cast<unsigned>(getpid()), static_cast<unsigned>(syscall(SYS_gettid)),
                                     message);

    Clock::duration inWriter{};
    Clock::duration inBare{};
    // The two take turns at going first, so neither gains from the caches
    // the other warmed.
    bool writerFirst = true;
    for (auto _ : state) {
        Clock::duration writerTime{};
        for (int turn = 0; turn < 2; ++turn) {
            const auto t0 = Clock::now();
            if ((turn == 0) == writerFirst) {
                writer.write(1, "%s", message);
                writerTime = Clock::now() - t0;
                inWriter += writerTime;
            } else {
                PosixLogPlatform::appendBare(bare.c_str(), line, static_cast<std::size_t>(length));
                inBare += Clock::now() - t0;
            }
        }
        writerFirst = !writerFirst;
        state.SetIterationTime(std::chrono::duration<double>(writerTime).count());
    }
    // The reported time is the writer's (set above); main reads the rest here.
    const double n = static_cast<double>(state.iterations());
    const double lineNs = std::chrono::duration<double, std::nano>(inWriter).count() / n;
    const double bareNs = std::chrono::duration<double, std::nano>(inBare).count() / n;
    state.counters["bare_ns"] = bareNs;
    state.counters["ratio"] = lineNs / bareNs;

    char name[vorbix::LogWriter::kNameBytes];
    writer.logName(name, sizeof name);
    for (char* c = name; *c; ++c)
        if (*c == '\\') *c = '/';
    unlink(name);
    unlink(bare.c_str());
    rmdir(dir.c_str());
}

// The baseline of the filtered message: a variadic call, opaque to the
// optimiser like the writer's, that makes the one comparison.
struct Limit {
    std::int32_t level;
};
__attribute__((noipa)) void comparisonOnly(const Limit* limit, std::int32_t level, const char* format, ...) {
    if (level > limit->level) return;
    benchmark::DoNotOptimize(format);
}

constexpr int kBatch = 256;  // the clock costs more than one call; Time is per batch

void BM_MessageAboveTheLevel(benchmark::State& state) {
    PosixLogPlatform platform;
    vorbix::LogWriter writer(platform);
    writer.configure(vorbix::DateRotated, "/nonexistent", vorbix::DayOfWeek);
    writer.setLevel(0);
    const Limit limit{0};
    Clock::duration inWriter{};
    Clock::duration inBaseline{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (int i = 0; i < kBatch; ++i) writer.write(1, "%s", "x");
        const auto t1 = Clock::now();
        for (int i = 0; i < kBatch; ++i) comparisonOnly(&limit, 1, "%s", "x");
        const auto t2 = Clock::now();
        inWriter += t1 - t0;
        inBaseline += t2 - t1;
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    const double n = static_cast<double>(state.iterations()) * kBatch;
    const double filteredNs = std::chrono::duration<double, std::nano>(inWriter).count() / n;
    const double comparisonNs = std::chrono::duration<double, std::nano>(inBaseline).count() / n;
    state.counters["baseline_ns"] = comparisonNs;
    state.counters["ratio"] = filteredNs / comparisonNs;
}

BENCHMARK(BM_LineAgainstBareAppend)->UseManualTime()->MinTime(1.0);
BENCHMARK(BM_MessageAboveTheLevel)->UseManualTime()->MinTime(0.5);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // The table as the library's default reporter shows it: colour only on
    // a terminal, the counters after the times.
    vorbix::RatioReporter reporter(isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_Color
                                                         : benchmark::ConsoleReporter::OO_None);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const char* const line = "BM_LineAgainstBareAppend";
    const char* const filtered = "BM_MessageAboveTheLevel";
    if (reporter.time(line) > 0)
        std::printf("\nline through LogWriter::write: %.0f ns, bare open/append/close: %.0f ns, ratio %.3f (goal <= 1.1)\n",
                    reporter.time(line), reporter.counter(line, "bare_ns"), reporter.counter(line, "ratio"));
    if (reporter.time(filtered) > 0)
        std::printf("message above the level: %.2f ns, one comparison in a call: %.2f ns, ratio %.2f (goal: a few ns)\n",
                    reporter.time(filtered) / kBatch, reporter.counter(filtered, "baseline_ns"),
                    reporter.counter(filtered, "ratio"));
    return 0;
}
