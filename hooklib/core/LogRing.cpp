#include "LogRing.h"

#include <cstring>

#include "LogLine.h"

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

void copyOut(const LogRing& ring, std::uint32_t position, char* out, std::uint32_t bytes) {
    const std::uint32_t at = position & kMask;
    const std::uint32_t first = bytes < LogRing::kBytes - at ? bytes : LogRing::kBytes - at;
    std::memcpy(out, ring.data + at, first);
    if (first < bytes) std::memcpy(out + first, ring.data, bytes - first);
}

// A writer's record given up: it says it copies no more (own: it gives it
// up itself). A word that is neither (the ring was set up again) is left.
void settleGivenUp(std::uint32_t* state, std::uint32_t pending, bool own) {
    const std::uint32_t abandoned = (pending & ~ring::kStateMask) | ring::kAbandoned;
    std::uint32_t expected = pending;
    if (own && __atomic_compare_exchange_n(state, &expected, abandoned | ring::kSettled, false, __ATOMIC_ACQ_REL,
                                           __ATOMIC_ACQUIRE))
        return;
    expected = abandoned;
    __atomic_compare_exchange_n(state, &expected, abandoned | ring::kSettled, false, __ATOMIC_ACQ_REL,
                                __ATOMIC_ACQUIRE);
}

}  // namespace

namespace ring {

bool isRecordOf(std::uint32_t state, std::uint32_t position) {
    const std::uint32_t kind = state & kStateMask;
    if (kind == 0 || (state & kLapMask) != lapBits(position) || (state & 0x4000u) != 0) return false;
    if ((state & kLengthMask) > kMaxLineBytes) return false;
    return !(kind == kPending && (state & kSettled) != 0);
}

std::uint32_t fileBytesOf(const LineParts& line) {
    return static_cast<std::uint32_t>(line.stampLength + logline::fileLengthOf(line.message, line.messageLength));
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
    // Taken: read is at or past end. A ring set up again starts elsewhere,
    // so end then lies outside what it holds.
    return distance(end, read) <= LogRing::kBytes || distance(read, end) > distance(read, reserved);
}

PutResult put(LogRing& ring, std::uint32_t processId, std::uint32_t nowMs, const LineParts& line,
              std::uint32_t* end) noexcept {
    if (__atomic_load_n(&ring.magic, __ATOMIC_ACQUIRE) != LogRing::kMagic) return PutResult::Corrupt;
    const std::uint32_t owner = __atomic_load_n(&ring.drainProcessId, __ATOMIC_ACQUIRE);
    if (owner == 0 || owner == processId) return PutResult::NoDrain;
    if (nowMs - __atomic_load_n(&ring.heartbeat, __ATOMIC_ACQUIRE) > kHeartbeatMs) return PutResult::NoDrain;

    const std::uint32_t lineBytes = fileBytesOf(line);
    if (lineBytes > kMaxLineBytes) return PutResult::Full;  // never: the writer's lines are shorter
    const std::uint32_t bytes = recordBytes(lineBytes);

    // The room is taken by its free state word, which becomes the pending
    // record's: taken and its length marked in one step. The hint only says
    // where to look; a writer that finds a record there moves it on.
    VORBIX_STEP(BeforeReserve);
    std::uint32_t start = 0;
    std::uint32_t pending = 0;
    bool taken = false;
    for (int round = 0; round < 64 && !taken; ++round) {
        const std::uint32_t hint = __atomic_load_n(&ring.reserved, __ATOMIC_ACQUIRE);
        if (hint & LogRing::kClosed) return PutResult::Closed;
        const std::uint32_t read = __atomic_load_n(&ring.read, __ATOMIC_ACQUIRE);
        const std::uint32_t at = hint & LogRing::kPositionMask;
        if ((at & 3u) != 0 || (read & 3u) != 0 || read > LogRing::kPositionMask) return PutResult::Corrupt;
        const std::uint32_t used = distance(read, at);
        if (used > LogRing::kBytes) {
            // Behind what the drain gave back: the records start at read.
            std::uint32_t expected = hint;
            __atomic_compare_exchange_n(&ring.reserved, &expected, read, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE);
            continue;
        }
        std::uint32_t* state = wordAt(ring, at);
        std::uint32_t seen = __atomic_load_n(state, __ATOMIC_ACQUIRE);
        if (seen != freeWord(at)) {
            if (isRecordOf(seen, at)) {
                std::uint32_t expected = hint;
                __atomic_compare_exchange_n(&ring.reserved, &expected,
                                            (at + recordBytes(seen & kLengthMask)) & LogRing::kPositionMask, false,
                                            __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE);
                continue;
            }
            // Given back just now (the next lap's free word), or not yet.
            if (seen == freeWord(at + LogRing::kBytes)) continue;
            return PutResult::Full;
        }
        if (LogRing::kBytes - used < bytes) return PutResult::Full;
        pending = kPending | lapBits(at) | lineBytes;
        if (!__atomic_compare_exchange_n(state, &seen, pending, false, __ATOMIC_SEQ_CST, __ATOMIC_ACQUIRE)) continue;
        start = at;
        taken = true;
        VORBIX_STEP(AfterReserve);
        std::uint32_t expected = hint;
        __atomic_compare_exchange_n(&ring.reserved, &expected, (at + bytes) & LogRing::kPositionMask, false,
                                    __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE);
    }
    if (!taken) return PutResult::Full;
    std::uint32_t* state = wordAt(ring, start);
    // A drain that closed the ring meanwhile may have passed this room by
    // already: the record is given up, and the line goes directly.
    if (__atomic_load_n(&ring.reserved, __ATOMIC_SEQ_CST) & LogRing::kClosed) {
        settleGivenUp(state, pending, true);
        return PutResult::Closed;
    }
    __atomic_store_n(wordAt(ring, start + 4), line.date, __ATOMIC_RELAXED);

    std::uint32_t at = start + kHeadBytes;
    copyIn(ring, at, line.stamp, line.stampLength);
    at += static_cast<std::uint32_t>(line.stampLength);
    VORBIX_STEP(MidCopy);
    logline::putFileForm(line.message, line.messageLength, [&](const char* piece, std::size_t count) {
        copyIn(ring, at, piece, count);
        at += static_cast<std::uint32_t>(count);
    });

    VORBIX_STEP(BeforeMark);
    std::uint32_t expected = pending;
    if (!__atomic_compare_exchange_n(state, &expected, (pending & ~kStateMask) | kComplete, false, __ATOMIC_RELEASE,
                                     __ATOMIC_ACQUIRE)) {
        // Given up while this writer was away: it copies no more, says so,
        // and writes the line directly.
        settleGivenUp(state, pending, false);
        return PutResult::Abandoned;
    }
    if (end != nullptr) *end = (start + bytes) & LogRing::kPositionMask;
    return PutResult::Put;
}

}  // namespace ring

void RingReader::open(std::uint32_t nowMs) noexcept {
    __atomic_store_n(&ring_.heartbeat, nowMs, __ATOMIC_RELEASE);
    closing_ = false;
    open_ = true;
    read_ = __atomic_load_n(&ring_.read, __ATOMIC_ACQUIRE);
    if (!ring::headerSound(ring_)) {
        // A ring no drain ever set up is all zero: nothing is lost there.
        if (__atomic_load_n(&ring_.magic, __ATOMIC_ACQUIRE) != 0) ++resets_;
        reset();
    }
    __atomic_store_n(&ring_.magic, LogRing::kMagic, __ATOMIC_RELEASE);
    __atomic_fetch_and(&ring_.reserved, LogRing::kPositionMask, __ATOMIC_SEQ_CST);
}

bool RingReader::holds(std::uint32_t processId) const noexcept {
    return __atomic_load_n(&ring_.drainProcessId, __ATOMIC_ACQUIRE) == processId;
}

void RingReader::reset() noexcept {
    // Closed while it is set up again, so that no writer takes room in it
    // meanwhile. It starts two laps on: a writer whose view is older finds
    // no free word of its lap, and takes nothing.
    __atomic_fetch_or(&ring_.reserved, LogRing::kClosed, __ATOMIC_SEQ_CST);
    const std::uint32_t origin = ((read_ & ~kMask) + 2 * LogRing::kBytes) & LogRing::kPositionMask;
    for (std::uint32_t i = 0; i < LogRing::kBytes; i += 4)
        __atomic_store_n(wordAt(ring_, origin + i), ring::freeWord(origin + i), __ATOMIC_RELAXED);
    __atomic_store_n(&ring_.waitingAt, 0u, __ATOMIC_RELAXED);
    read_ = origin;
    __atomic_store_n(&ring_.read, origin, __ATOMIC_RELEASE);
    __atomic_store_n(&ring_.reserved, closing_ ? (origin | LogRing::kClosed) : origin, __ATOMIC_SEQ_CST);
}

std::size_t RingReader::pass(std::uint32_t nowMs, Sink& sink) noexcept { return take(nowMs, sink, false); }

bool RingReader::stuck(std::uint32_t position, std::uint32_t nowMs) noexcept {
    const std::uint32_t mark = position | ring::kWaiting;
    if (__atomic_load_n(&ring_.waitingAt, __ATOMIC_ACQUIRE) != mark) {
        __atomic_store_n(&ring_.waitingSince, nowMs, __ATOMIC_RELAXED);
        __atomic_store_n(&ring_.waitingAt, mark, __ATOMIC_RELEASE);
        return false;
    }
    return nowMs - __atomic_load_n(&ring_.waitingSince, __ATOMIC_ACQUIRE) >= kStuckMs;
}

void RingReader::markTaken(std::uint32_t from, std::uint32_t to) noexcept {
    std::uint32_t walked = 0;
    const std::uint32_t length = distance(from, to);
    while (walked < length && walked < LogRing::kBytes) {
        const std::uint32_t at = (from + walked) & LogRing::kPositionMask;
        std::uint32_t* word = wordAt(ring_, at);
        std::uint32_t state = __atomic_load_n(word, __ATOMIC_ACQUIRE);
        if (!ring::isRecordOf(state, at)) return;
        if ((state & ring::kStateMask) == ring::kComplete && (state & ring::kSettled) == 0)
            __atomic_compare_exchange_n(word, &state, state | ring::kSettled, false, __ATOMIC_ACQ_REL,
                                        __ATOMIC_ACQUIRE);
        walked += ring::recordBytes(state & ring::kLengthMask);
    }
}

void RingReader::settle() noexcept {
    // Each record's room goes back in an order that a drain killed at any
    // point leaves readable: the line's bytes first (the state word still
    // says the record is handed on, so a next drain skips it), then read,
    // then the state word (a word of the lap before, which the next walk
    // that ends there gives back).
    for (std::uint32_t walked = 0; walked < LogRing::kBytes;) {
        std::uint32_t* word = wordAt(ring_, read_);
        std::uint32_t state = __atomic_load_n(word, __ATOMIC_ACQUIRE);
        if (!ring::isRecordOf(state, read_) || (state & ring::kSettled) == 0) return;
        const std::uint32_t bytes = ring::recordBytes(state & ring::kLengthMask);
        for (std::uint32_t i = 4; i < bytes; i += 4)
            __atomic_store_n(wordAt(ring_, read_ + i), ring::freeWord(read_ + i + LogRing::kBytes), __ATOMIC_RELAXED);
        const std::uint32_t at = read_;
        read_ = (read_ + bytes) & LogRing::kPositionMask;
        __atomic_store_n(&ring_.read, read_, __ATOMIC_RELEASE);
        // Not stored: a writer may have taken that room just now, and its
        // line would lose four bytes.
        __atomic_compare_exchange_n(word, &state, ring::freeWord(at + LogRing::kBytes), false, __ATOMIC_ACQ_REL,
                                    __ATOMIC_ACQUIRE);
        walked += bytes;
    }
}

std::size_t RingReader::take(std::uint32_t nowMs, Sink& sink, bool giveUp) noexcept {
    __atomic_store_n(&ring_.heartbeat, nowMs, __ATOMIC_RELEASE);
    // Each header word once: the values checked are the values used.
    const std::uint32_t magic = __atomic_load_n(&ring_.magic, __ATOMIC_ACQUIRE);
    const std::uint32_t read = __atomic_load_n(&ring_.read, __ATOMIC_ACQUIRE);
    const std::uint32_t hint = __atomic_load_n(&ring_.reserved, __ATOMIC_ACQUIRE);
    if (magic != LogRing::kMagic || read != read_) {
        // Another program wrote the header: set up again.
        ++resets_;
        reset();
        __atomic_store_n(&ring_.magic, LogRing::kMagic, __ATOMIC_RELEASE);
        return 0;
    }
    // Only this drain's stop closes the ring; a closed one otherwise was
    // written over.
    if (!closing_ && (hint & LogRing::kClosed) != 0)
        __atomic_fetch_and(&ring_.reserved, LogRing::kPositionMask, __ATOMIC_SEQ_CST);
    VORBIX_STEP(PassHeader);
    const std::uint32_t hinted = distance(read_, hint & LogRing::kPositionMask);

    std::uint32_t at = read_;
    std::uint32_t walked = 0;
    std::uint32_t chunk = at;  // where the lines in the buffer begin
    std::size_t used = 0;
    std::uint32_t date = 0;
    std::size_t handed = 0;
    bool garbage = false;
    // Records leave the ring only once the sink has taken their lines: one
    // it refuses (a log file another program holds) stays for the next pass.
    const auto handOn = [&] {
        if (used > 0) {
            if (!sink.lines(buffer_, used, date)) return false;
            handed += used;
            used = 0;
        }
        VORBIX_STEP(BeforeCommit);
        markTaken(chunk, at);
        chunk = at;
        settle();
        return true;
    };
    while (walked < LogRing::kBytes) {
        VORBIX_STEP(PassRecord);
        std::uint32_t* word = wordAt(ring_, at);
        std::uint32_t state = __atomic_load_n(word, __ATOMIC_ACQUIRE);
        if (state == ring::freeWord(at)) {
            // The end; a hint past it was written by another program.
            garbage = hinted > walked && hinted <= LogRing::kBytes;
            break;
        }
        if (!ring::isRecordOf(state, at)) {
            // A record's state word of the lap before: a drain stopped
            // between giving its room back and its state word. The end too.
            if (ring::isRecordOf(state, at - LogRing::kBytes) && !(hinted > walked && hinted <= LogRing::kBytes)) {
                __atomic_compare_exchange_n(word, &state, ring::freeWord(at), false, __ATOMIC_ACQ_REL,
                                            __ATOMIC_ACQUIRE);
                break;
            }
            garbage = true;  // not a record: another program wrote there
            break;
        }
        const std::uint32_t lineBytes = state & ring::kLengthMask;
        const std::uint32_t bytes = ring::recordBytes(lineBytes);
        if (bytes > LogRing::kBytes - walked) {
            garbage = true;
            break;
        }
        const std::uint32_t kind = state & ring::kStateMask;
        if (kind == ring::kPending) {
            if (!giveUp && !stuck(at, nowMs)) break;  // the lines behind it wait, in order
            // Given up: its writer, when it comes back, writes the line
            // directly. Its room stays until then.
            if (!__atomic_compare_exchange_n(word, &state, (state & ~ring::kStateMask) | ring::kAbandoned, false,
                                             __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE))
                continue;  // completed just now: taken on the next round
            __atomic_store_n(&ring_.waitingAt, 0u, __ATOMIC_RELEASE);
        } else if (kind == ring::kComplete && (state & ring::kSettled) == 0) {
            const std::uint32_t lineDate = *wordAt(ring_, at + 4);
            if (used > 0 && (lineDate != date || used + lineBytes > size_) && !handOn()) return handed;
            if (lineBytes > size_) {
                garbage = true;
                break;
            }
            date = lineDate;
            copyOut(ring_, at + ring::kHeadBytes, buffer_ + used, lineBytes);
            used += lineBytes;
        }
        // Handed on before, or given up: skipped as it is.
        at = (at + bytes) & LogRing::kPositionMask;
        walked += bytes;
    }
    if (!handOn()) return handed;
    if (garbage) {
        ++resets_;
        reset();
    }
    return handed;
}

void RingReader::closeForWriters() noexcept {
    closing_ = true;
    __atomic_fetch_or(&ring_.reserved, LogRing::kClosed, __ATOMIC_SEQ_CST);
}

void RingReader::release() noexcept {
    open_ = false;
    std::uint32_t expected = __atomic_load_n(&ring_.drainProcessId, __ATOMIC_ACQUIRE);
    if (expected == 0) return;
    __atomic_compare_exchange_n(&ring_.drainProcessId, &expected, 0u, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE);
}

bool RingReader::halfFull() const noexcept {
    const std::uint32_t reserved = __atomic_load_n(&ring_.reserved, __ATOMIC_ACQUIRE) & LogRing::kPositionMask;
    const std::uint32_t used = distance(__atomic_load_n(&ring_.read, __ATOMIC_ACQUIRE), reserved);
    return used > LogRing::kBytes / 2 && used <= LogRing::kBytes;
}

bool RingReader::empty() const noexcept {
    const std::uint32_t read = __atomic_load_n(&ring_.read, __ATOMIC_ACQUIRE);
    return __atomic_load_n(wordAt(ring_, read), __ATOMIC_ACQUIRE) == ring::freeWord(read);
}

}  // namespace vorbix
