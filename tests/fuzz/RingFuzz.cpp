// The line ring with its parties interleaved as the input says: at every
// point between a writer's steps or the drain's, the input chooses what runs
// next: another writer's put (which has points of its own), a pass of the
// drain, a clock that moves, or words written over the header and the
// records as another program may. No second thread: a finding replays.
//
// Always: nothing is read or written outside the ring or the drain's buffer
// (both allocated to their exact size, so ASan sees a byte past them), and
// nothing handed on is longer than the buffer. In a run whose input wrote
// over nothing, every line that a put said it took arrives once, whole and
// in its writer's order, and no other line does. After any run, the ring,
// set up again, carries lines exactly as they were put.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "FuzzChecks.h"
#include "LogRing.h"

namespace {

using vorbix::LogRing;
using vorbix::RingReader;
namespace ring = vorbix::ring;
using vorbix::fuzz::require;

constexpr std::uint32_t kDrainer = 0x10;
constexpr int kDepth = 4;  // writers stopped inside one another at most

struct Collect : RingReader::Sink {
    std::string bytes;
    bool refuse = false;
    bool lines(char* b, std::size_t n, std::uint32_t) override {
        require(n > 0 && n <= LogRing::kBytes);
        if (refuse) return false;
        bytes.append(b, n);
        return true;
    }
};

// Reads the input from the front; zeros once it is used up.
struct Input {
    const std::uint8_t* data;
    std::size_t size;
    std::uint32_t word() {
        std::uint32_t w = 0;
        for (int i = 0; i < 4; ++i) w = (w << 8) | byte();
        return w;
    }
    std::uint8_t byte() {
        if (size == 0) return 0;
        --size;
        return *data++;
    }
};

struct Run {
    explicit Run(Input input) : in(input) {}
    Input in;
    std::unique_ptr<LogRing> r{new LogRing{}};
    std::unique_ptr<char[]> buffer{new char[LogRing::kBytes]};
    RingReader reader{*r, buffer.get(), LogRing::kBytes};
    std::uint32_t now = 100000;
    Collect out;
    bool hostile = false;   // the input wrote over the ring
    bool passing = false;   // the drain's pass is under way
    int depth = 0;          // writers under way
    int lines = 0;
    std::map<int, std::vector<int>> put;  // by writer: the lines the ring took

    std::string lineOf(int writer, int n) const {
        const std::size_t length = static_cast<std::size_t>((writer * 131 + n * 17) % 300);
        return "[" + std::to_string(writer) + ":" + std::to_string(n) + "] " +
               std::string(length, static_cast<char>('a' + n % 26));
    }

    void write(int writer) {
        const int n = lines++;
        const std::string text = lineOf(writer, n);
        const std::size_t stamp = text.find(' ') + 1;
        ++depth;
        const ring::PutResult result = ring::put(*r, 0x100 + static_cast<std::uint32_t>(writer), now,
                                                 {text.data(), stamp, text.data() + stamp, text.size() - stamp, 1});
        --depth;
        if (result == ring::PutResult::Put) put[writer].push_back(n);
    }

    void pass() {
        passing = true;
        reader.pass(now, out);
        passing = false;
    }

    // What the input runs at one point of a writer or of the drain.
    void atStep(ring::Step step) {
        const bool drainStep = step == ring::Step::PassHeader || step == ring::Step::PassRecord ||
                               step == ring::Step::BeforeCommit;
        for (int i = 0; i < 3 && in.size > 0; ++i) {
            switch (in.byte() % 8) {
            case 0: return;  // the thread goes on
            case 1:
                if (depth < kDepth) write(depth + 1);
                break;
            case 2:
                if (!passing && !drainStep) pass();
                break;
            case 3: now += in.byte() * 20u; break;
            case 4: {
                hostile = true;
                std::uint32_t* header = reinterpret_cast<std::uint32_t*>(r.get());
                header[in.byte() % 8] = in.word();
                break;
            }
            case 5: {
                hostile = true;
                const std::uint32_t at = in.word() % LogRing::kBytes;
                r->data[at] = in.byte();
                break;
            }
            case 6: out.refuse = in.byte() < 32; break;  // the log file is held for a while
            default: return;
            }
        }
    }
};

Run* gRun = nullptr;
void stepHook(ring::Step step) {
    if (gRun != nullptr) gRun->atStep(step);
}

// The lines handed on, by writer; each must be a whole line of its writer.
std::map<int, std::vector<int>> linesByWriter(const Run& run) {
    std::map<int, std::vector<int>> got;
    const std::string& bytes = run.out.bytes;
    std::size_t at = 0;
    while (at < bytes.size()) {
        int w = -1, n = -1;
        require(std::sscanf(bytes.c_str() + at, "[%d:%d] ", &w, &n) == 2 && w >= 0 && n >= 0);
        const std::string expected = run.lineOf(w, n) + "\r\n";
        require(bytes.compare(at, expected.size(), expected) == 0);
        got[w].push_back(n);
        at += expected.size();
    }
    return got;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Run run(Input{data, size});
    require(run.reader.claim(kDrainer, run.now, [](std::uint32_t) { return false; }));
    gRun = &run;
    ring::stepHook = &stepHook;
    // The outermost parties: writer 0 and the drain, as the input chooses.
    while (run.in.size > 0) {
        if (run.in.byte() % 2 == 0)
            run.write(0);
        else
            run.pass();
    }
    gRun = nullptr;
    run.out.refuse = false;
    // Whatever was left is given up in time.
    for (int i = 0; i < 3; ++i) {
        run.now += RingReader::kStuckMs;
        run.reader.pass(run.now, run.out);
    }
    if (!run.hostile) require(linesByWriter(run) == run.put);

    // Set up again (garbage may still lie where the next records go; a
    // writer that finds it there writes its line directly), the ring
    // carries lines exactly as they were put.
    run.r->magic = 0;
    // A drain that finds another id in the ring takes it again.
    if (!run.reader.holds(kDrainer)) require(run.reader.claim(kDrainer, run.now, [](std::uint32_t) { return false; }));
    run.reader.pass(run.now, run.out);
    require(ring::headerSound(*run.r));
    Collect after;
    std::string expected;
    for (const char* message : {"one", "two\nlines", ""}) {
        require(ring::put(*run.r, 0x20, run.now, {"s ", 2, message, std::strlen(message), 1}) == ring::PutResult::Put);
        expected += std::string("s ") + (std::strcmp(message, "two\nlines") == 0 ? "two\r\nlines" : message) + "\r\n";
    }
    run.reader.pass(run.now, after);
    require(after.bytes == expected);
    return 0;
}
