#include "LogRing.h"

#include <cstring>

#include "LogWriter.h"

namespace vorbix {

#ifdef VORBIX_RING_STEPS
void (*ring::stepHook)(ring::Step) = nullptr;
#define VORBIX_STEP(point) \
    do {                                                             \
        if (ring::stepHook != nullptr) ring::stepHook(ring::Step::point); \
    } while (false)
#else
#define VORBIX_STEP(point) static_cast<void>(0)
#endif

namespace {

constexpr std::uint32_t kMask = LogRing::kBytes - 1;
static_assert((LogRing::kBytes & kMask) == 0, "the ring's size is a power of two");
static_assert(((LogRing::kPositionMask + 1u) % LogRing::kBytes) == 0, "positions wrap with the ring");

std::uint32_t* wordAt(LogRing& ring, std::uint32_t position) {
    // Positions are multiples of 4 and the size is: a word never wraps.
    return reinterpret_cast<std::uint32_t*>(ring.data + (position & kMask & ~3u));
}

// Copies bytes into the ring from position on, around its end.
void copyIn(LogRing& ring, std::uint32_t position, const char* bytes, std::size_t length) {
    const std::uint32_t at = position & kMask;
    const std::size_t first = length < LogRing::kBytes - at ? length : LogRing::kBytes - at;
    std::memcpy(ring.data + at, bytes, first);
    if (first < length) std::memcpy(ring.data, bytes + first, length - first);
}

std::uint32_t distance(std::uint32_t from, std::uint32_t to) { return (to - from) & LogRing::kPositionMask; }

}  // namespace

namespace ring {

void unpackDate(std::uint32_t word, LogStamp& out) {
    out.year = static_cast<std::int32_t>(word >> 12);
    out.month = static_cast<std::int32_t>((word >> 8) & 0xF);
    out.day = static_cast<std::int32_t>((word >> 3) & 0x1F);
    out.weekday = static_cast<std::int32_t>(word & 0x7);
}

std::uint32_t fileBytesOf(const LineParts& line) {
    std::size_t bytes = line.stampLength + line.messageLength + 2;
    for (std::size_t i = 0; i < line.messageLength; ++i) bytes += line.message[i] == '\n';
    return static_cast<std::uint32_t>(bytes);
}

bool headerSound(const LogRing& ring) noexcept {
    if (__atomic_load_n(&ring.magic, __ATOMIC_ACQUIRE) != LogRing::kMagic) return false;
    const std::uint32_t reserved = __atomic_load_n(&ring.reserved, __ATOMIC_ACQUIRE) & LogRing::kPositionMask;
    const std::uint32_t read = __atomic_load_n(&ring.read, __ATOMIC_ACQUIRE);
    return (reserved & 3u) == 0 && (read & 3u) == 0 && read <= LogRing::kPositionMask &&
           distance(read, reserved) <= LogRing::kBytes;
}

bool drainedUpTo(const LogRing& ring, std::uint32_t end) noexcept {
    const std::uint32_t read = __atomic_load_n(&ring.read, __ATOMIC_ACQUIRE);
    const std::uint32_t reserved = __atomic_load_n(&ring.reserved, __ATOMIC_ACQUIRE) & LogRing::kPositionMask;
    // Taken: read is at or past end. A ring set up again starts from 0, so
    // end then lies outside what it holds.
    return distance(end, read) <= LogRing::kBytes || distance(read, end) > distance(read, reserved);
}

PutResult put(LogRing& ring, std::uint32_t processId, std::uint32_t nowMs, const LineParts& line,
              std::uint32_t* end) noexcept {
    if (!headerSound(ring)) return PutResult::Corrupt;
    const std::uint32_t owner = __atomic_load_n(&ring.drainProcessId, __ATOMIC_ACQUIRE);
    if (owner == 0 || owner == processId) return PutResult::NoDrain;
    if (nowMs - __atomic_load_n(&ring.heartbeat, __ATOMIC_ACQUIRE) > kHeartbeatMs) return PutResult::NoDrain;

    const std::uint32_t lineBytes = fileBytesOf(line);
    if (lineBytes > kMaxLineBytes) return PutResult::Full;  // never: the writer's lines are shorter
    const std::uint32_t bytes = recordBytes(lineBytes);

    // The one interlocked step that takes the room; a writer that took room
    // at the same moment makes it go round once more.
    VORBIX_STEP(BeforeReserve);
    std::uint32_t reserved = __atomic_load_n(&ring.reserved, __ATOMIC_ACQUIRE);
    std::uint32_t start;
    for (;;) {
        if (reserved & LogRing::kClosed) return PutResult::Closed;
        start = reserved & LogRing::kPositionMask;
        const std::uint32_t read = __atomic_load_n(&ring.read, __ATOMIC_ACQUIRE);
        const std::uint32_t taken = distance(read, start);
        if (taken > LogRing::kBytes || (start & 3u) != 0) return PutResult::Corrupt;
        if (LogRing::kBytes - taken < bytes) return PutResult::Full;
        const std::uint32_t next = (start + bytes) & LogRing::kPositionMask;
        if (__atomic_compare_exchange_n(&ring.reserved, &reserved, next, true, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE))
            break;
    }

    VORBIX_STEP(AfterReserve);
    // The room is this writer's. Its state word is zero (the drain zeroes
    // what it took) unless the drain gave the room up meanwhile.
    std::uint32_t* state = wordAt(ring, start);
    std::uint32_t expected = 0;
    const std::uint32_t pending = kPending | lineBytes;
    if (!__atomic_compare_exchange_n(state, &expected, pending, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE))
        return PutResult::Abandoned;
    __atomic_store_n(wordAt(ring, start + 4), line.date, __ATOMIC_RELAXED);

    std::uint32_t at = start + kHeadBytes;
    copyIn(ring, at, line.stamp, line.stampLength);
    at += static_cast<std::uint32_t>(line.stampLength);
    VORBIX_STEP(MidCopy);
    // The message's line feeds become CR LF, as in the file.
    std::size_t from = 0;
    for (std::size_t i = 0; i < line.messageLength; ++i) {
        if (line.message[i] != '\n') continue;
        copyIn(ring, at, line.message + from, i - from);
        at += static_cast<std::uint32_t>(i - from);
        copyIn(ring, at, "\r\n", 2);
        at += 2;
        from = i + 1;
    }
    copyIn(ring, at, line.message + from, line.messageLength - from);
    at += static_cast<std::uint32_t>(line.messageLength - from);
    copyIn(ring, at, "\r\n", 2);

    VORBIX_STEP(BeforeMark);
    expected = pending;
    if (!__atomic_compare_exchange_n(state, &expected, kComplete | lineBytes, false, __ATOMIC_RELEASE,
                                     __ATOMIC_ACQUIRE))
        return PutResult::Abandoned;
    if (end != nullptr) *end = (start + bytes) & LogRing::kPositionMask;
    return PutResult::Put;
}

}  // namespace ring

void RingReader::open(std::uint32_t nowMs) noexcept {
    __atomic_store_n(&ring_.heartbeat, nowMs, __ATOMIC_RELEASE);
    closing_ = false;
    if (!ring::headerSound(ring_)) reset();
    __atomic_store_n(&ring_.magic, LogRing::kMagic, __ATOMIC_RELEASE);
    __atomic_fetch_and(&ring_.reserved, LogRing::kPositionMask, __ATOMIC_ACQ_REL);
    waiting_ = false;
}

bool RingReader::holds(std::uint32_t processId) const noexcept {
    return __atomic_load_n(&ring_.drainProcessId, __ATOMIC_ACQUIRE) == processId;
}

void RingReader::reset() noexcept {
    // Closed while it is set up again, so that no writer takes room in it
    // meanwhile; open afterwards unless this drain is closing it.
    const std::uint32_t before = __atomic_fetch_or(&ring_.reserved, LogRing::kClosed, __ATOMIC_ACQ_REL);
    const std::uint32_t read = __atomic_load_n(&ring_.read, __ATOMIC_ACQUIRE);
    if (distance(read, before & LogRing::kPositionMask) != 0) ++resets_;
    std::memset(ring_.data, 0, sizeof ring_.data);
    __atomic_store_n(&ring_.read, 0u, __ATOMIC_RELEASE);
    __atomic_store_n(&ring_.reserved, closing_ ? LogRing::kClosed : 0u, __ATOMIC_RELEASE);
    waiting_ = false;
}

void RingReader::zero(std::uint32_t position, std::uint32_t bytes) noexcept {
    const std::uint32_t at = position & kMask;
    const std::uint32_t first = bytes < LogRing::kBytes - at ? bytes : LogRing::kBytes - at;
    std::memset(ring_.data + at, 0, first);
    if (first < bytes) std::memset(ring_.data, 0, bytes - first);
}

void RingReader::copyOut(std::uint32_t position, char* out, std::uint32_t bytes) const noexcept {
    const std::uint32_t at = position & kMask;
    const std::uint32_t first = bytes < LogRing::kBytes - at ? bytes : LogRing::kBytes - at;
    std::memcpy(out, ring_.data + at, first);
    if (first < bytes) std::memcpy(out + first, ring_.data, bytes - first);
}

std::size_t RingReader::pass(std::uint32_t nowMs, Sink& sink) noexcept { return take(nowMs, sink, false); }

std::size_t RingReader::take(std::uint32_t nowMs, Sink& sink, bool giveUp) noexcept {
    __atomic_store_n(&ring_.heartbeat, nowMs, __ATOMIC_RELEASE);
    if (!ring::headerSound(ring_)) {
        // Another program wrote the header: set up again.
        reset();
        __atomic_store_n(&ring_.magic, LogRing::kMagic, __ATOMIC_RELEASE);
        return 0;
    }
    VORBIX_STEP(PassHeader);
    // Only this drain's stop closes the ring; a closed one otherwise was
    // written over.
    if (!closing_ && (__atomic_load_n(&ring_.reserved, __ATOMIC_ACQUIRE) & LogRing::kClosed) != 0)
        __atomic_fetch_and(&ring_.reserved, LogRing::kPositionMask, __ATOMIC_ACQ_REL);
    std::uint32_t read = __atomic_load_n(&ring_.read, __ATOMIC_ACQUIRE);
    const std::uint32_t end = __atomic_load_n(&ring_.reserved, __ATOMIC_ACQUIRE) & LogRing::kPositionMask;
    std::size_t used = 0;
    std::uint32_t date = 0;
    std::size_t handed = 0;
    // Records leave the ring only once the sink has taken their lines: one
    // it refuses (a log file another program holds) stays for the next pass.
    std::uint32_t taken = read;
    const auto commit = [&] {
        VORBIX_STEP(BeforeCommit);
        zero(taken, distance(taken, read));
        taken = read;
        __atomic_store_n(&ring_.read, read, __ATOMIC_RELEASE);
    };
    const auto handOn = [&] {
        if (used > 0) {
            if (!sink.lines(buffer_, used, date)) return false;
            handed += used;
            used = 0;
        }
        commit();
        return true;
    };
    while (read != end) {
        VORBIX_STEP(PassRecord);
        std::uint32_t* stateWord = wordAt(ring_, read);
        const std::uint32_t state = __atomic_load_n(stateWord, __ATOMIC_ACQUIRE);
        const std::uint32_t kind = state & ring::kStateMask;
        const std::uint32_t lineBytes = state & ring::kLengthMask;
        const std::uint32_t bytes = ring::recordBytes(lineBytes);
        const bool stuck = giveUp || (waiting_ && waitingAt_ == read && nowMs - waitingSince_ >= kStuckMs);
        const bool malformed = (state & ~(ring::kStateMask | ring::kLengthMask)) != 0 ||
                               (kind == 0 && state != 0) || lineBytes > ring::kMaxLineBytes ||
                               bytes > distance(read, end);
        if (malformed || (state == 0 && stuck)) {
            // Not a record (another program wrote there), or a writer that
            // died between taking its room and marking it: the length is
            // not known, so nothing behind it can be found.
            if (handOn()) reset();
            return handed;
        }
        if (state == 0 || kind == ring::kPending) {
            if (!stuck) {
                if (!waiting_ || waitingAt_ != read) {
                    waiting_ = true;
                    waitingAt_ = read;
                    waitingSince_ = nowMs;
                }
                break;
            }
            // Its writer finds it given up and writes its line directly.
            std::uint32_t expected = state;
            if (!__atomic_compare_exchange_n(stateWord, &expected, ring::kAbandoned | lineBytes, false,
                                             __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE))
                continue;  // completed just now: taken on the next round
        } else if (kind == ring::kComplete) {
            const std::uint32_t lineDate = *wordAt(ring_, read + 4);
            if (used > 0 && (lineDate != date || used + lineBytes > size_) && !handOn()) return handed;
            date = lineDate;
            copyOut(read + ring::kHeadBytes, buffer_ + used, lineBytes);
            used += lineBytes;
        }
        // An abandoned record is skipped as it is.
        waiting_ = false;
        read = (read + bytes) & LogRing::kPositionMask;
        if (used == 0) commit();
    }
    handOn();
    return handed;
}

void RingReader::closeForWriters() noexcept {
    closing_ = true;
    __atomic_fetch_or(&ring_.reserved, LogRing::kClosed, __ATOMIC_ACQ_REL);
}

void RingReader::abandonAll(std::uint32_t nowMs, Sink& sink) noexcept {
    if (!empty()) take(nowMs, sink, true);
}

void RingReader::release() noexcept {
    std::uint32_t expected = __atomic_load_n(&ring_.drainProcessId, __ATOMIC_ACQUIRE);
    if (expected == 0) return;
    __atomic_compare_exchange_n(&ring_.drainProcessId, &expected, 0u, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE);
}

bool RingReader::halfFull() const noexcept {
    const std::uint32_t reserved = __atomic_load_n(&ring_.reserved, __ATOMIC_ACQUIRE) & LogRing::kPositionMask;
    return distance(__atomic_load_n(&ring_.read, __ATOMIC_ACQUIRE), reserved) > LogRing::kBytes / 2;
}

bool RingReader::empty() const noexcept {
    const std::uint32_t reserved = __atomic_load_n(&ring_.reserved, __ATOMIC_ACQUIRE) & LogRing::kPositionMask;
    return __atomic_load_n(&ring_.read, __ATOMIC_ACQUIRE) == reserved;
}

}  // namespace vorbix
