// The line ring: log lines of hooked programs, on their way to the process
// that drains them into the files.
//
// A hooked program must not do file work on its input thread: an open and
// close of the log file may take milliseconds under a virus scanner, while
// the guest waits for its key. Its lines go into this ring in the shared
// block instead, and the process that holds the library's object (the tray
// program) appends them to the files.
//
// The ring lies in memory that every process mapping the library shares,
// and that any program may write: it holds offsets only, never a pointer,
// and every offset is taken modulo the ring's fixed size, so a corrupt
// header can cost lines but never a read or write outside the ring.
#pragma once

#include <cstddef>
#include <cstdint>

#include "LogLine.h"

namespace vorbix {

// Plain and pointer-free, part of SharedHookState. All zero: no drain has
// ever claimed it, and writers write directly.
struct LogRing {
    static constexpr std::uint32_t kMagic = 0x31524C56;  // "VLR1"
    static constexpr std::uint32_t kBytes = 65536;       // a power of two
    // Positions run modulo 2^31; the top bit of `reserved` closes the ring.
    static constexpr std::uint32_t kPositionMask = 0x7FFFFFFFu;
    static constexpr std::uint32_t kClosed = 0x80000000u;

    std::uint32_t magic;         // kMagic once a drain set the ring up
    std::uint32_t drainProcessId;  // the draining process; 0: none
    std::uint32_t heartbeat;     // the drain's monotonic milliseconds at its last pass
    // Where writers look for the next free record, and kClosed. Only a hint:
    // a record is taken by its own state word, and a writer that finds the
    // hint on a taken record moves it on.
    std::uint32_t reserved;
    std::uint32_t read;          // where the records begin; room behind it is free
    // The record being written that held the last pass up, and since when
    // (kWaiting set; 0: none): whichever process drains next knows how long
    // it has waited.
    std::uint32_t waitingAt;
    std::uint32_t waitingSince;
    std::uint32_t spare;
    // Records: a state word (state in the top two bits, the lap of its
    // position, a flag and the line's length), the line's date word, then
    // the line, padded to 4 bytes. A record may wrap around the end.
    alignas(8) unsigned char data[kBytes];
};

namespace ring {

// The points between a writer's steps and the drain's. A test build
// (VORBIX_RING_STEPS) calls stepHook there, to stop a thread or to run
// another party's steps in between; the library makes no such call.
enum class Step : std::uint8_t {
    BeforeReserve,  // a writer, before it takes its room
    AfterReserve,   // a writer, its room taken
    MidCopy,        // a writer, half its line copied
    BeforeMark,     // a writer, its line copied, not yet marked complete
    PassHeader,     // the drain, its header words checked
    PassRecord,     // the drain, before each record it looks at
    BeforeCommit,   // the drain, lines handed on, their room not yet given back
};
#ifdef VORBIX_RING_STEPS
extern void (*stepHook)(Step);
#endif

// A record's state word. A free word carries the lap of its position, so
// that a writer whose view of the ring is old takes nothing: it expects the
// free word of its own lap, and the drain gives room back with the next
// lap's. Taking a record and marking its length is one step (the writer's
// compare-and-swap on the state word), so no moment exists when room is
// taken and its length is unknown.
constexpr std::uint32_t kPending = 0x40000000u;    // taken, being written
constexpr std::uint32_t kComplete = 0x80000000u;   // written; the drain may take it
constexpr std::uint32_t kAbandoned = 0xC0000000u;  // given up: its writer writes the line directly
constexpr std::uint32_t kStateMask = 0xC0000000u;
constexpr std::uint32_t kLapMask = 0x3FFF0000u;
// With kComplete: a drain has handed the line on. With kAbandoned: its
// writer has seen that and copies no more. Only then may its room be reused.
constexpr std::uint32_t kSettled = 0x8000u;
constexpr std::uint32_t kLengthMask = 0x3FFFu;
constexpr std::uint32_t kWaiting = 0x80000000u;
constexpr std::uint32_t kHeadBytes = 8;
// How long a drain's heartbeat counts: a drain that has not passed for
// longer has ended or hangs, and writers write directly.
constexpr std::uint32_t kHeartbeatMs = 1000;

// The lap bits of a position, as its state word carries them.
constexpr std::uint32_t lapBits(std::uint32_t position) { return position & kLapMask; }
// The state word of free room at position.
constexpr std::uint32_t freeWord(std::uint32_t position) { return lapBits(position); }
// Whether state is the state word of a record that a writer took at position.
bool isRecordOf(std::uint32_t state, std::uint32_t position);

// The longest line a record holds: a message of 4095 bytes that is all line
// feeds, each written as CR LF, behind the longest stamp, and the line end.
constexpr std::uint32_t kMaxLineBytes = 44 + 2 * 4095 + 2;
static_assert(kMaxLineBytes <= kLengthMask, "a line's length fits its state word");
static_assert((LogRing::kBytes - 1) < (kLapMask & -kLapMask), "a lap is the ring's size");
static_assert(kHeadBytes + kMaxLineBytes + 3 <= LogRing::kBytes / 2, "the longest line fits half the ring");

constexpr std::uint32_t recordBytes(std::uint32_t lineBytes) { return kHeadBytes + ((lineBytes + 3u) & ~3u); }

// Why a line did not go into the ring: the writer then writes it directly.
enum class PutResult : std::uint8_t {
    Put,        // in the ring; the drain appends it
    NoDrain,    // no drain, a drain that has not passed for a second, or this process drains
    Closed,     // the drain is stopping
    Full,       // no room for it now
    Corrupt,    // the header is not the ring's
    Abandoned,  // the drain gave up waiting for this record, or the ring was set up again
};

// A line as the file holds it: the stamp text, then the message, whose line
// feeds become CR LF, then CR LF. Copied straight into the ring.
struct LineParts {
    const char* stamp;
    std::size_t stampLength;
    const char* message;
    std::size_t messageLength;
    std::uint32_t date;  // packDate of the stamp
};

// The bytes the file gets for the line.
std::uint32_t fileBytesOf(const LineParts& line);

// The writer's side: no lock, no system call, no allocation, no wait. One
// compare-and-swap on the free state word takes the room and marks its
// length (repeated only when another writer took it at the same moment);
// a second one makes the line complete. A writer stopped at any point costs
// at most its own line:
// - before it takes the room: nothing was taken;
// - after it, while copying or before the mark: the drain waits for the
//   record for kStuckMs, then gives it up and takes the lines behind it.
//   The room stays the writer's until the writer sees that (its mark
//   fails, and it writes the line directly): it never copies into room
//   another line has. Records carry no writer, so a writer suspended for
//   good holds its room for good; once the ring is full behind it, every
//   writer writes directly, slower, and no line is lost.
// end: where the record ends, when it was put.
PutResult put(LogRing& ring, std::uint32_t processId, std::uint32_t nowMs, const LineParts& line,
              std::uint32_t* end = nullptr) noexcept;

// Whether the drain has taken everything up to end (a record's end that
// put reported), or the ring was set up again since.
bool drainedUpTo(const LogRing& ring, std::uint32_t end) noexcept;

// Whether the header is one a writer may use; a writer reads no byte of
// data before this holds.
bool headerSound(const LogRing& ring) noexcept;

}  // namespace ring

// The reader's side, in the draining process: one drain at a time.
class RingReader {
public:
    // What a pass hands on: lines of one date, in their file form, in the
    // order the ring holds them. false: not taken now; they stay in the
    // ring, and the pass ends.
    class Sink {
    public:
        virtual ~Sink() = default;
        virtual bool lines(char* bytes, std::size_t length, std::uint32_t date) = 0;
    };
    // How long a record may stay unwritten before the drain gives it up (its
    // writer died, hangs or was suspended). The writer of a record given up
    // writes its line directly.
    static constexpr std::uint32_t kStuckMs = 2000;

    // buffer: at least the longest line (ring::kMaxLineBytes), owned by
    // the caller; the lines of a pass are handed on in buffers full.
    RingReader(LogRing& ring, char* buffer, std::size_t size) : ring_(ring), buffer_(buffer), size_(size) {}

    // Takes the ring for this process: sets it up when its header is not
    // sound (anything in it is lost then), opens it and publishes the
    // heartbeat. Lines a drain that is gone left in it stay and are
    // drained. false when another drain may live (drainMayLive(owner)):
    // the caller knows that from an object that ends with its holder, not
    // from the heartbeat or the process id, which a hang or a reused id
    // would fool.
    template <typename DrainMayLive>
    bool claim(std::uint32_t processId, std::uint32_t nowMs, DrainMayLive drainMayLive) noexcept {
        const std::uint32_t owner = __atomic_load_n(&ring_.drainProcessId, __ATOMIC_ACQUIRE);
        if (owner == processId && open_) return true;
        if (owner != processId && drainMayLive(owner)) return false;
        std::uint32_t expected = owner;
        if (!__atomic_compare_exchange_n(&ring_.drainProcessId, &expected, processId, false, __ATOMIC_ACQ_REL,
                                         __ATOMIC_ACQUIRE))
            return false;
        open(nowMs);
        return true;
    }
    // Whether this process holds the ring now.
    bool holds(std::uint32_t processId) const noexcept;
    // Publishes the heartbeat, then takes every complete line in order and
    // hands them on, one call per date. A record still being written stops
    // the pass (the lines behind it wait), unless it is stuck: then it is
    // given up, and the lines behind it go on. Each header word is read
    // once per pass, and the walk and the room given back are bounded by
    // the ring's size. Returns the bytes handed on.
    std::size_t pass(std::uint32_t nowMs, Sink& sink) noexcept;
    // Closes the ring to new lines, then drains what it holds, waiting up
    // to waitMs (by calls of wait) for lines still being written; records
    // still unwritten then are given up. Finally gives the ring up.
    template <typename Wait>
    void close(std::uint32_t nowMs, Sink& sink, std::uint32_t waitMs, Wait wait) noexcept {
        closeForWriters();
        std::uint32_t waited = 0;
        for (;; waited += 10) {
            pass(nowMs + waited, sink);
            if (empty() || waited >= waitMs) break;
            wait(10u);
        }
        if (!empty()) take(nowMs + waited, sink, true);
        release();
    }
    // Gives the ring up, open: a process that drained it once, for a drain
    // that is gone, and does not stay its drain.
    void release() noexcept;
    // Whether more than half the ring is taken.
    bool halfFull() const noexcept;
    // Whether no record is in the ring (one given up whose writer never
    // came back counts as one).
    bool empty() const noexcept;
    // How often lines were given up with a ring that had to be set up again.
    std::uint32_t resets() const { return resets_; }

private:
    void open(std::uint32_t nowMs) noexcept;
    void closeForWriters() noexcept;
    // giveUp: records still unwritten are given up at once.
    std::size_t take(std::uint32_t nowMs, Sink& sink, bool giveUp) noexcept;
    // Whether the record being written at position has held passes up for
    // kStuckMs; the first pass it holds up starts the wait.
    bool stuck(std::uint32_t position, std::uint32_t nowMs) noexcept;
    // The complete records from..to become handed on.
    void markTaken(std::uint32_t from, std::uint32_t to) noexcept;
    // Gives the room of the records at the front back, up to the first one
    // that must stay (not handed on, or given up while its writer may still
    // copy into it).
    void settle() noexcept;
    void reset() noexcept;

    LogRing& ring_;
    char* buffer_;
    std::size_t size_;
    std::uint32_t read_ = 0;  // where this drain's records begin: the header's read, as it wrote it
    bool open_ = false;
    bool closing_ = false;  // this drain closed the ring for its stop
    std::uint32_t resets_ = 0;
};

}  // namespace vorbix
