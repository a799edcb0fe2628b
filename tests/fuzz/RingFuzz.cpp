// The line ring as another program may leave it: any bytes over its header
// and its records, then writers and the drain at work. Nothing is read or
// written outside the ring or the drain's buffer (both allocated to their
// exact size, so ASan sees a byte past them), nothing handed on is longer
// than the buffer, and once the drain has set it up again the ring carries
// lines exactly as they were put.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "FuzzChecks.h"
#include "LogRing.h"

namespace {

using vorbix::LogRing;
using vorbix::RingReader;
namespace ring = vorbix::ring;
using vorbix::fuzz::require;

constexpr std::uint32_t kDrainer = 0x10;
constexpr std::uint32_t kWriter = 0x20;

struct Collect : RingReader::Sink {
    std::string bytes;
    bool lines(char* b, std::size_t n, std::uint32_t) override {
        require(n > 0 && n <= LogRing::kBytes);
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

ring::PutResult put(LogRing& r, std::uint32_t now, const std::string& message) {
    return ring::put(r, kWriter, now, {"s ", 2, message.data(), message.size(), 1});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input in{data, size};
    std::unique_ptr<LogRing> r(new LogRing{});
    std::unique_ptr<char[]> buffer(new char[LogRing::kBytes]);
    RingReader reader(*r, buffer.get(), LogRing::kBytes);
    std::uint32_t now = 100000;
    require(reader.claim(kDrainer, now, [](std::uint32_t) { return false; }));
    Collect out;
    // Operations until the input is used up.
    while (in.size > 0) {
        switch (in.byte() % 6) {
        case 0: r->magic = in.byte() < 128 ? LogRing::kMagic : in.word(); break;
        case 1: r->reserved = in.word(); break;
        case 2: r->read = in.word(); break;
        case 3: {
            const std::uint32_t at = in.word() % LogRing::kBytes;
            r->data[at] = in.byte();
            break;
        }
        case 4: {
            const std::size_t length = (static_cast<std::size_t>(in.byte()) << 4) % 4096;
            std::string message(length, static_cast<char>('a' + length % 26));
            if (length > 2) message[length / 2] = '\n';
            put(*r, now, message);
            break;
        }
        default:
            now += in.byte() * 20u;
            reader.pass(now, out);
        }
    }
    // Whatever was left is given up in time.
    for (int i = 0; i < 3; ++i) {
        now += RingReader::kStuckMs;
        reader.pass(now, out);
    }
    require(ring::headerSound(*r));
    require(reader.empty());
    // Set up again (garbage may still lie where the next records go; a
    // writer that finds it there writes its line directly), the ring
    // carries lines exactly as they were put.
    r->magic = 0;
    reader.pass(now, out);
    Collect after;
    std::string expected;
    for (const char* message : {"one", "two\nlines", ""}) {
        require(put(*r, now, message) == ring::PutResult::Put);
        expected += std::string("s ") + (std::strcmp(message, "two\nlines") == 0 ? "two\r\nlines" : message) + "\r\n";
    }
    reader.pass(now, after);
    require(after.bytes == expected);
    return 0;
}
