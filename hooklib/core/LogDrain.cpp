#include "LogDrain.h"

namespace vorbix {

LogDrain::LogDrain(SharedHookState& shared, HookPlatform& platform)
    : platform_(platform),
      buffer_(new char[LogRing::kBytes + 1]),
      writer_(platform),
      reader_(shared.ring, buffer_.get(), LogRing::kBytes) {
    writer_.configure(DateRotated, shared.logDirectory, DayOfWeek);
    LogStamp stamp;
    platform_.now(stamp);
    processId_ = stamp.processId;
}

std::uint32_t LogDrain::step() noexcept {
    const std::uint32_t now = platform_.monotonicMs();
    if (!reader_.holds(processId_)) {
        passed_ = false;
        if (!reader_.claim(processId_, now, [this](std::uint32_t owner) { return platform_.processRuns(owner); }))
            return kPeriodMs;
    }
    const std::uint32_t since = now - lastPass_;
    if (!passed_ || since >= kPeriodMs || reader_.halfFull()) {
        linesCame_ = reader_.pass(now, *this) > 0;
        lastPass_ = now;
        passed_ = true;
        return linesCame_ ? kLookMs : kPeriodMs;
    }
    // Between passes: look again soon while lines come, else at the next pass.
    return linesCame_ ? kLookMs : kPeriodMs - since;
}

void LogDrain::stop() noexcept {
    if (!reader_.holds(processId_)) return;
    reader_.close(platform_.monotonicMs(), *this, kCloseWaitMs,
                  [this](std::uint32_t ms) { platform_.sleepMilliseconds(ms); });
}

void LogDrain::lines(char* bytes, std::size_t length, std::uint32_t date) {
    // The buffer is the drain's own: the writer may rewrite it for the console.
    writer_.appendDrained(bytes, length, date);
}

}  // namespace vorbix
