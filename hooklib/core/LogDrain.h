// The drain: in the process that holds the library's object, it takes the
// lines other processes put into the ring and appends them to the files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <atomic>
#include <memory>

#include "LogFile.h"
#include "LogLock.h"
#include "LogRing.h"
#include "Platform.h"
#include "SharedHookState.h"

namespace vorbix {

class LogDrain final : private RingReader::Sink {
public:
    // Lines wait in the ring at most this long while the drain runs.
    static constexpr std::uint32_t kPeriodMs = 50;
    // While lines come, the drain looks this often whether the ring is more
    // than half full, and drains it at once then.
    static constexpr std::uint32_t kLookMs = 10;
    // While no hook is in and no line came for kQuietMs, the drain passes
    // this often: the program at rest wakes seldom, and the heartbeat
    // (ring::kHeartbeatMs) stays fresh. Lines that come then (a hooked
    // program's detach) wait that long at most.
    static constexpr std::uint32_t kIdleMs = 500;
    static constexpr std::uint32_t kQuietMs = 2000;
    // How long the last drain waits for lines still being written.
    static constexpr std::uint32_t kCloseWaitMs = 200;
    // How long lines wait in the ring for a log file that does not open
    // (a virus scanner or an editor holds it): then the console has them,
    // as every line that finds the ring full meanwhile.
    static constexpr std::uint32_t kHoldMs = 10000;

    // Its buffer and its own file, of the files every process writes to
    // (the program's own writer may have gone to the console at a box).
    // teller: the process's, so that a fault of the folder is told once
    // (null: one of the drain's own).
    LogDrain(SharedHookState& shared, HookPlatform& platform, FaultTeller* teller = nullptr);
    LogDrain(const LogDrain&) = delete;
    LogDrain& operator=(const LogDrain&) = delete;

    // One wake of the drain's thread: takes the ring when no other process
    // drains it, drains it when it is due, and says how many milliseconds
    // to wait until the next wake.
    std::uint32_t step() noexcept;
    // The last drain: the ring is closed to new lines (they are written
    // directly from now on), emptied, and given up.
    void stop() noexcept;
    // Whether this process drains the ring.
    bool drains() const noexcept { return reader_.holds(processId_); }
    // Whether this drain's thread holds the drain's named mutex: then no
    // other drain lives, and the ring is taken whatever its header says of
    // the last one (a heartbeat of a drain that hangs, the id of a killed
    // one that another process has now). Until then it is not taken.
    void livenessTaken(bool held) noexcept { livenessHeld_.store(held, std::memory_order_release); }
    // A pass now, before a line of this process goes to the file directly:
    // what the hooked programs wrote before it stands before it in the
    // file. mayWait: a pass under way on the drain's thread is waited for;
    // otherwise not at all (a line once the exit is decided): that pass
    // takes the lines anyway.
    void drainNow(bool mayWait) noexcept;

private:
    bool lines(char* bytes, std::size_t length, std::uint32_t date) override;
    std::uint32_t stepLocked() noexcept;

    SharedHookState& shared_;
    HookPlatform& platform_;
    std::unique_ptr<char[]> buffer_;
    LogFile file_;  // guarded by passLock_
    RingReader reader_;
    LogLock passLock_;  // one pass at a time: the drain's thread, or a line's
    std::uint32_t processId_ = 0;
    std::uint32_t lastPass_ = 0;
    bool passed_ = false;
    bool linesCame_ = false;  // at the last pass
    std::uint32_t lastLines_ = 0;  // when a pass last found lines
    // Since when the file has not opened for the drained lines; a stop
    // holds none back.
    bool held_ = false;
    std::uint32_t heldSince_ = 0;
    bool stopping_ = false;
    std::atomic<bool> livenessHeld_{false};
};

// In a process that does not drain: the lines a drain that is gone left in
// the ring go to this process's files before its next direct line. The
// caller holds the drain's named mutex for drainLocked, so no drain lives;
// it takes the ring under that claim, drains once and gives the ring up
// again. A hooked program keeps no thread for the log and never becomes
// the drain. Lines a killed drain was appending when it died come twice.
class LeftoverDrain final : private RingReader::Sink {
public:
    LeftoverDrain(SharedHookState& shared, LogPlatform& platform)
        : platform_(platform),
          shared_(shared),
          reader_(shared.ring, buffer_, sizeof buffer_),
          ring_(shared.ring),
          file_(platform) {}
    LeftoverDrain(const LeftoverDrain&) = delete;
    LeftoverDrain& operator=(const LeftoverDrain&) = delete;
    // Whether lines wait in a ring that no drain passes; no system call
    // but the clock's, so that every direct line may ask.
    bool waiting() const noexcept;
    // One pass into the log's files, then the ring is given up.
    void drainLocked() noexcept;

private:
    bool lines(char* bytes, std::size_t length, std::uint32_t date) override;

    LogPlatform& platform_;
    SharedHookState& shared_;
    // Lines are handed on in buffers full: the longest line fits.
    char buffer_[ring::kMaxLineBytes + 4] = {};
    RingReader reader_;
    LogRing& ring_;
    LogFile file_;  // guarded by the drain's named mutex, which the caller holds
};

}  // namespace vorbix
