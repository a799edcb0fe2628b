#include "LogDrain.h"

namespace vorbix {

namespace {

// Drained lines to file, with attempts: whether they are done with (in the
// file, or on the console); false when Hold left them as they were.
bool appendDrained(LogFile& file, LogPlatform& platform, char* bytes, std::size_t length, std::uint32_t date,
                   Attempts attempts) noexcept {
    if (bytes == nullptr || length == 0) return true;
    try {
        return file.appendOfDate(bytes, length, date, attempts) != LogFile::Appended::Held;
    } catch (...) {
        try {
            platform.consoleWrite(logline::kException);
        } catch (...) {
        }
        return true;
    }
}

}  // namespace

LogDrain::LogDrain(SharedHookState& shared, HookPlatform& platform, FaultTeller* teller)
    : shared_(shared),
      platform_(platform),
      buffer_(new char[LogRing::kBytes + 1]),
      file_(platform, teller),
      reader_(shared.ring, buffer_.get(), LogRing::kBytes) {
    file_.configure(DateRotated, shared.logDirectory, DayOfWeek);
    LogStamp stamp;
    platform_.now(stamp);
    processId_ = stamp.processId;
}

void LogDrain::drainNow(bool mayWait) noexcept {
    try {
        const LogLockGuard guard(passLock_, mayWait ? LogLockGuard::Mode::Wait : LogLockGuard::Mode::AtOnce);
        if (!guard.entered() || !reader_.holds(processId_)) return;
        reader_.pass(platform_.monotonicMs(), *this);
    } catch (...) {
        // The line goes on without the pass; the drain's thread takes them.
    }
}

std::uint32_t LogDrain::step() noexcept {
    try {
        const LogLockGuard guard(passLock_);
        return stepLocked();
    } catch (...) {
        return kPeriodMs;
    }
}

std::uint32_t LogDrain::stepLocked() noexcept {
    const std::uint32_t now = platform_.monotonicMs();
    if (!reader_.holds(processId_)) {
        passed_ = false;
        const bool alone = livenessHeld_.load(std::memory_order_acquire);
        if (!reader_.claim(processId_, now, [alone](std::uint32_t) { return !alone; })) return kPeriodMs;
    }
    const std::uint32_t since = now - lastPass_;
    // A held file is tried again once a period, not at every look.
    if (!passed_ || since >= kPeriodMs || (!held_ && reader_.halfFull())) {
        linesCame_ = reader_.pass(now, *this) > 0;
        if (linesCame_) lastLines_ = now;
        lastPass_ = now;
        passed_ = true;
        if (linesCame_) return kLookMs;
        const bool quiet = __atomic_load_n(&shared_.hookInstalled, __ATOMIC_RELAXED) == 0 &&
                           now - lastLines_ >= kQuietMs && !held_ && reader_.empty();
        return quiet ? kIdleMs : kPeriodMs;
    }
    // Between passes: look again soon while lines come, else at the next pass.
    return linesCame_ ? kLookMs : kPeriodMs - since;
}

void LogDrain::stop() noexcept {
    try {
        const LogLockGuard guard(passLock_);
        if (!reader_.holds(processId_)) return;
        stopping_ = true;
        reader_.close(platform_.monotonicMs(), *this, kCloseWaitMs,
                      [this](std::uint32_t ms) { platform_.sleepMilliseconds(ms); });
    } catch (...) {
    }
}

bool LogDrain::lines(char* bytes, std::size_t length, std::uint32_t date) {
    const std::uint32_t now = platform_.monotonicMs();
    const bool hold = !stopping_ && (!held_ || now - heldSince_ < kHoldMs);
    // The buffer is the drain's own: the file may rewrite it for the console.
    if (appendDrained(file_, platform_, bytes, length, date, hold ? Attempts::Hold : Attempts::Once)) {
        held_ = false;
        return true;
    }
    if (!held_) {
        held_ = true;
        heldSince_ = now;
    }
    return false;
}

bool LeftoverDrain::waiting() const noexcept {
    if (__atomic_load_n(&ring_.magic, __ATOMIC_ACQUIRE) != LogRing::kMagic || reader_.empty()) return false;
    const std::uint32_t owner = __atomic_load_n(&ring_.drainProcessId, __ATOMIC_ACQUIRE);
    return owner == 0 ||
           platform_.monotonicMs() - __atomic_load_n(&ring_.heartbeat, __ATOMIC_ACQUIRE) > ring::kHeartbeatMs;
}

void LeftoverDrain::drainLocked() noexcept {
    try {
        LogStamp stamp;
        platform_.now(stamp);
        const std::uint32_t now = platform_.monotonicMs();
        // The caller's mutex says that no drain lives.
        if (!reader_.claim(stamp.processId, now, [](std::uint32_t) { return false; })) return;
        file_.configure(DateRotated, shared_.logDirectory, DayOfWeek);
        reader_.pass(now, *this);
        reader_.release();
    } catch (...) {
        reader_.release();
    }
}

bool LeftoverDrain::lines(char* bytes, std::size_t length, std::uint32_t date) {
    // One attempt; a file that does not open sends them to the console.
    return appendDrained(file_, platform_, bytes, length, date, Attempts::Once);
}

}  // namespace vorbix
