// The line ring with writers and the drain stopped between their steps: a
// writer suspended, paged out or killed at any point costs at most its own
// line, and a header or records another program writes meanwhile cost lines,
// never a byte outside the ring. The ring lies between guard pages, so a
// write outside it faults. Stops are made by the step hook of the test build.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "LogRing.h"

namespace vorbix {
namespace {

constexpr std::uint32_t kDrainer = 0x10;
constexpr std::uint32_t kStart = 50000;

// The ring with a page that faults on each side. The ring's end meets the
// page behind it; the few bytes of the first page before the ring carry a
// pattern that must stay.
class PagedRing {
public:
    PagedRing() {
        page_ = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        const std::size_t ringPages = (sizeof(LogRing) + page_ - 1) / page_;
        size_ = (ringPages + 2) * page_;
        void* memory = mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED) std::abort();
        base_ = static_cast<unsigned char*>(memory);
        mprotect(base_, page_, PROT_NONE);
        mprotect(base_ + (ringPages + 1) * page_, page_, PROT_NONE);
        unsigned char* end = base_ + (ringPages + 1) * page_;
        front_ = end - sizeof(LogRing) - base_ - page_;
        std::memset(base_ + page_, 0xA5, front_);
        ring_ = new (end - sizeof(LogRing)) LogRing{};
    }
    ~PagedRing() { munmap(base_, size_); }
    PagedRing(const PagedRing&) = delete;
    PagedRing& operator=(const PagedRing&) = delete;
    LogRing& ring() { return *ring_; }
    bool frontIntact() const {
        for (std::size_t i = 0; i < front_; ++i)
            if (base_[page_ + i] != 0xA5) return false;
        return true;
    }

private:
    std::size_t page_ = 0;
    std::size_t size_ = 0;
    std::size_t front_ = 0;
    unsigned char* base_ = nullptr;
    LogRing* ring_ = nullptr;
};

// The step hook calls what the calling thread set up, once per arming.
thread_local std::function<void(ring::Step)>* tAtStep = nullptr;
void dispatchStep(ring::Step step) {
    if (tAtStep != nullptr) (*tAtStep)(step);
}
struct StepHook {
    explicit StepHook(std::function<void(ring::Step)>& f) {
        ring::stepHook = &dispatchStep;
        tAtStep = &f;
    }
    ~StepHook() { tAtStep = nullptr; }
};

// What the drain hands on, checked line by line: "[w:n] " then the message.
struct Lines : RingReader::Sink {
    std::string bytes;
    bool lines(char* b, std::size_t n, std::uint32_t) override {
        bytes.append(b, n);
        return true;
    }
};

std::string stampOf(int w, int n) { return "[" + std::to_string(w) + ":" + std::to_string(n) + "] "; }
std::string messageOf(int w, int n) {
    static const std::size_t lengths[] = {0, 1, 3, 8, 60, 300, 1000, 2500};
    return std::string(lengths[(w * 7 + n) % 8], static_cast<char>('a' + (w + n) % 26));
}
std::string lineOf(int w, int n) { return stampOf(w, n) + messageOf(w, n) + "\r\n"; }

ring::PutResult putLine(LogRing& r, int w, int n, std::uint32_t now) {
    const std::string stamp = stampOf(w, n), message = messageOf(w, n);
    return ring::put(r, 0x100 + static_cast<std::uint32_t>(w), now,
                     {stamp.data(), stamp.size(), message.data(), message.size(), 1});
}

// The lines handed on, by writer: each must be whole; a line that is not
// fails the test and ends the walk.
std::map<int, std::vector<int>> linesByWriter(const std::string& bytes) {
    std::map<int, std::vector<int>> out;
    std::size_t at = 0;
    while (at < bytes.size()) {
        int w = -1, n = -1;
        if (std::sscanf(bytes.c_str() + at, "[%d:%d] ", &w, &n) != 2 || w < 0 || n < 0) {
            ADD_FAILURE() << "not a line at " << at << ": " << bytes.substr(at, 40);
            break;
        }
        const std::string expected = lineOf(w, n);
        if (bytes.compare(at, expected.size(), expected) != 0) {
            ADD_FAILURE() << "line " << w << ":" << n << " torn";
            break;
        }
        out[w].push_back(n);
        at += expected.size();
    }
    return out;
}

struct Reader {
    std::unique_ptr<char[]> buffer{new char[LogRing::kBytes + 1]};
    RingReader reader;
    explicit Reader(LogRing& r) : reader(r, buffer.get(), LogRing::kBytes) {}
    bool claim(std::uint32_t now) {
        return reader.claim(kDrainer, now, [](std::uint32_t) { return false; });
    }
};

// A drain's pass checks the header, then walks to its end: another program
// that changes `reserved` in between must not make the walk longer than the
// ring. Here the ring holds complete records all round, and `reserved`
// jumps a long way ahead once the check is made.
TEST(LogRingStops, AHeaderChangedDuringAPassCostsLinesButNoByteOutsideTheRing) {
    for (const bool changeRead : {false, true}) {
        SCOPED_TRACE(changeRead ? "read moved back" : "reserved moved ahead");
        PagedRing paged;
        LogRing& r = paged.ring();
        Reader drain(r);
        ASSERT_TRUE(drain.claim(kStart));
        // Lines of 8 bytes fill the ring with records of 16, which tile it,
        // from an offset into the ring.
        Lines first;
        ASSERT_EQ(ring::put(r, 0x200, kStart, {"abcdef", 6, "", 0, 1}), ring::PutResult::Put);
        drain.reader.pass(kStart, first);
        ASSERT_EQ(first.bytes, "abcdef\r\n");
        int n = 0;
        while (ring::put(r, 0x200, kStart, {"abcdef", 6, "", 0, 1}) == ring::PutResult::Put) ++n;
        ASSERT_GT(n, 1000);
        std::function<void(ring::Step)> atStep = [&](ring::Step step) {
            if (step != ring::Step::PassHeader) return;
            if (changeRead)
                r.read = (r.read - 0x40000000u) & LogRing::kPositionMask;
            else
                r.reserved = (r.reserved + 0x40000000u) & LogRing::kPositionMask;
        };
        StepHook hook(atStep);
        Lines out;
        drain.reader.pass(kStart, out);
        EXPECT_LE(out.bytes.size(), LogRing::kBytes) << "no more than the ring holds";
        EXPECT_TRUE(paged.frontIntact());
        tAtStep = nullptr;
        // Set up again, the ring carries lines.
        for (int i = 0; i < 3; ++i) drain.reader.pass(kStart + i, out);
        out.bytes.clear();
        ASSERT_EQ(putLine(r, 1, 0, kStart + 3), ring::PutResult::Put);
        drain.reader.pass(kStart + 3, out);
        EXPECT_EQ(out.bytes, lineOf(1, 0));
    }
}

// A writer that stops at a point of its put, while other writers fill the
// ring round and round behind it and the drain passes for longer than it
// waits for any record. Whatever the stopped writer's line becomes, the
// others' lines all arrive, whole and in order; and the stopped writer's
// own line arrives only if its put said so.
TEST(LogRingStops, AWriterStoppedAtAnyPointCostsAtMostItsOwnLine) {
    for (const ring::Step stopAt : {ring::Step::BeforeReserve, ring::Step::AfterReserve, ring::Step::MidCopy,
                                     ring::Step::BeforeMark}) {
        SCOPED_TRACE("stopped at step " + std::to_string(static_cast<int>(stopAt)));
        PagedRing paged;
        LogRing& r = paged.ring();
        Reader drain(r);
        ASSERT_TRUE(drain.claim(kStart));
        std::uint32_t now = kStart;
        Lines out;
        std::vector<int> put;  // lines of writer 2 that the ring took
        int next = 0;
        bool armed = true;
        std::function<void(ring::Step)> atStep = [&](ring::Step step) {
            if (!armed || step != stopAt) return;
            armed = false;
            // While writer 1 is stopped: writer 2 writes about three rings'
            // worth, and the drain passes through two seconds and more.
            for (int round = 0; round < 200; ++round) {
                for (int i = 0; i < 3; ++i, ++next) {
                    const ring::PutResult result = putLine(r, 2, next, now);
                    if (result == ring::PutResult::Put) put.push_back(next);
                }
                now += 20;
                drain.reader.pass(now, out);
            }
            // Then a ring's worth without a pass, over where writer 1's
            // room was, should that room have been given to others.
            for (int i = 0; i < 200; ++i, ++next)
                if (putLine(r, 2, next, now) == ring::PutResult::Put) put.push_back(next);
        };
        {
            StepHook hook(atStep);
            const ring::PutResult own = putLine(r, 1, 0, now);
            for (int i = 0; i < 5; ++i, now += RingReader::kStuckMs) drain.reader.pass(now, out);
            // Lines after the stopped writer came back.
            for (int i = 0; i < 20; ++i, ++next)
                if (putLine(r, 2, next, now) == ring::PutResult::Put) put.push_back(next);
            for (int i = 0; i < 3; ++i, now += RingReader::kStuckMs) drain.reader.pass(now, out);
            const auto got = linesByWriter(out.bytes);
            EXPECT_EQ(got.count(2) ? got.at(2) : std::vector<int>{}, put) << "every line the ring took, once, in order";
            EXPECT_EQ(got.count(1) != 0, own == ring::PutResult::Put) << "its own line only when it was put";
        }
        EXPECT_TRUE(paged.frontIntact());
    }
}

// Writers on several threads, four of them stopped for a while at one of
// the points each, one at a time; others write on, and a reader drains
// with a clock that runs fast. Every line that was put arrives once, whole
// and in its writer's order; a line that was not put (the ring was full,
// or its record was given up) does not arrive: its writer wrote it
// directly.
TEST(LogRingStops, ThreadsStoppedAtChosenPointsCostNoOtherWritersLine) {
    PagedRing paged;
    LogRing& r = paged.ring();
    Reader drain(r);
    std::atomic<std::uint32_t> clock{kStart};
    ASSERT_TRUE(drain.claim(clock.load()));
    constexpr int kPlain = 3;
    constexpr int kStopped = 4;
    constexpr int kLines = 600;
    std::vector<std::vector<int>> put(kPlain + kStopped);
    std::atomic<int> writing{kPlain + kStopped};
    std::atomic<bool> stopped{false};
    std::atomic<std::uint32_t> stoppedAt{0};
    std::vector<std::thread> threads;
    for (int w = 0; w < kPlain + kStopped; ++w) {
        threads.emplace_back([&, w] {
            const bool stops = w >= kPlain;
            bool armed = stops;
            const auto stopAt = static_cast<ring::Step>(w - kPlain);
            std::function<void(ring::Step)> atStep = [&](ring::Step step) {
                if (!armed || step != stopAt) return;
                bool expected = false;
                // One writer stopped at a time, for three seconds of the
                // reader's clock.
                if (!stopped.compare_exchange_strong(expected, true)) return;
                armed = false;
                stoppedAt = clock.load();
                while (clock.load() - stoppedAt.load() < 3 * RingReader::kStuckMs / 2) std::this_thread::yield();
                stopped = false;
            };
            StepHook hook(atStep);
            for (int n = 0; n < kLines; ++n)
                if (putLine(r, w, n, clock.load()) == ring::PutResult::Put) put[w].push_back(n);
            --writing;
        });
    }
    Lines out;
    while (writing.load() > 0) {
        drain.reader.pass(clock.load(), out);
        clock += 5;
        std::this_thread::yield();
    }
    for (std::thread& t : threads) t.join();
    for (int i = 0; i < 3; ++i, clock += RingReader::kStuckMs) drain.reader.pass(clock.load(), out);
    drain.reader.close(clock.load(), out, 0, [](std::uint32_t) {});
    const auto got = linesByWriter(out.bytes);
    std::size_t putLines = 0;
    for (int w = 0; w < kPlain + kStopped; ++w) {
        SCOPED_TRACE("writer " + std::to_string(w));
        EXPECT_EQ(got.count(w) ? got.at(w) : std::vector<int>{}, put[w]);
        putLines += put[w].size();
    }
    EXPECT_GT(putLines, 0u);
    EXPECT_TRUE(paged.frontIntact());
}

// A drain killed at a point of its pass leaves the shared block as it was
// at that point: the next drain takes the ring from there. Killed between
// its append and its mark, the lines come twice, better than not at all;
// killed at any other point, each line comes once.
TEST(LogRingStops, ADrainKilledBetweenItsAppendAndItsMarkAppendsThoseLinesAgain) {
    struct Row {
        ring::Step killedAt;
        int times;  // how often each line reaches the files
    };
    const Row rows[] = {{ring::Step::PassHeader, 1}, {ring::Step::PassRecord, 1}, {ring::Step::BeforeCommit, 2}};
    for (const Row& row : rows) {
        SCOPED_TRACE("killed at step " + std::to_string(static_cast<int>(row.killedAt)));
        auto shared = std::make_unique<LogRing>();
        Reader first(*shared);
        ASSERT_TRUE(first.claim(kStart));
        for (int n = 0; n < 5; ++n) ASSERT_EQ(putLine(*shared, 1, n, kStart), ring::PutResult::Put);
        // The block as the killed drain leaves it, the first time it comes
        // to that point.
        auto left = std::make_unique<LogRing>();
        bool taken = false;
        std::function<void(ring::Step)> atStep = [&](ring::Step step) {
            if (step != row.killedAt || taken) return;
            taken = true;
            std::memcpy(left.get(), shared.get(), sizeof(LogRing));
        };
        Lines before;
        {
            StepHook hook(atStep);
            first.reader.pass(kStart, before);
        }
        ASSERT_TRUE(taken);
        Lines after;
        Reader next(*left);
        ASSERT_TRUE(next.reader.claim(0x20, kStart + 5000, [](std::uint32_t) { return false; }));
        next.reader.pass(kStart + 5000, after);
        const std::string lines = lineOf(1, 0) + lineOf(1, 1) + lineOf(1, 2) + lineOf(1, 3) + lineOf(1, 4);
        // What the killed drain had appended when it died, then the next's.
        const std::string appended = row.killedAt == ring::Step::BeforeCommit ? before.bytes : std::string();
        EXPECT_EQ(appended + after.bytes, row.times == 2 ? lines + lines : lines);
    }
}

// Another program writes the header words and the records while writers
// put lines and a reader drains. Only three things are asked: no write
// outside the ring (the guard pages), the reader lives, and lines put after
// the writing stopped arrive.
TEST(LogRingStops, AHostileThreadCostsLinesButNothingOutsideTheRing) {
    PagedRing paged;
    LogRing& r = paged.ring();
    Reader drain(r);
    std::atomic<std::uint32_t> clock{kStart};
    ASSERT_TRUE(drain.claim(clock.load()));
    std::atomic<bool> hostile{true};
    std::atomic<int> writing{3};
    std::vector<std::thread> threads;
    for (int w = 0; w < 3; ++w)
        threads.emplace_back([&, w] {
            for (int n = 0; hostile.load(); n = (n + 1) % 1000) putLine(r, w, n, clock.load());
            --writing;
        });
    threads.emplace_back([&] {
        std::mt19937 random(20270103);
        std::uint32_t* words = reinterpret_cast<std::uint32_t*>(&r);
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
        while (std::chrono::steady_clock::now() < until) {
            switch (random() % 5) {
            case 0: r.reserved = static_cast<std::uint32_t>(random()); break;
            case 1: r.read = static_cast<std::uint32_t>(random()) & ~3u; break;
            case 2: r.magic = random() % 2 ? LogRing::kMagic : static_cast<std::uint32_t>(random()); break;
            case 3: words[random() % 8] = static_cast<std::uint32_t>(random()); break;
            default:
                for (int i = 0; i < 8; ++i) {
                    const std::uint32_t at = (random() % LogRing::kBytes) & ~3u;
                    std::uint32_t word = static_cast<std::uint32_t>(random());
                    std::memcpy(r.data + at, &word, 4);
                }
            }
        }
        hostile = false;
    });
    Lines out;
    while (writing.load() > 0 || hostile.load()) {
        drain.reader.pass(clock.load(), out);
        clock += 7;
    }
    for (std::thread& t : threads) t.join();
    // The writing stopped; any record it left unfinished is given up in time.
    for (int i = 0; i < 4; ++i, clock += RingReader::kStuckMs) drain.reader.pass(clock.load(), out);
    out.bytes.clear();
    std::vector<int> put;
    for (int n = 0; n < 40; ++n) {
        if (putLine(r, 7, n, clock.load()) == ring::PutResult::Put) put.push_back(n);
        if (n % 10 == 9) drain.reader.pass(clock.load(), out);
    }
    drain.reader.pass(clock.load(), out);
    EXPECT_FALSE(put.empty()) << "the ring carries lines again";
    const auto got = linesByWriter(out.bytes);
    EXPECT_EQ(got.count(7) ? got.at(7) : std::vector<int>{}, put);
    EXPECT_TRUE(paged.frontIntact());
}

}  // namespace
}  // namespace vorbix
