#include "WatchSchedule.h"

namespace vorbix {

std::uint64_t WatchSchedule::extraAllowedAt() const {
    if (extraCount_ < kExtraPassesPerSecond) return 0;
    return extraBegins_[next_] + kBoundSpanMs;
}

std::uint32_t WatchSchedule::waitMs(std::uint64_t nowMs) const {
    std::uint64_t due = lastEnd_ + kPeriodMs;
    if (started_ && (eventDue_ || releaseDue_)) {
        const std::uint64_t extra = extraAllowedAt();
        if (extra < due) due = extra;
    }
    return due <= nowMs ? 0 : static_cast<std::uint32_t>(due - nowMs);
}

WatchWake WatchSchedule::beginPass(std::uint64_t nowMs) {
    WatchWake wake = WatchWake::Period;
    if (started_ && nowMs < lastEnd_ + kPeriodMs) {
        wake = releaseDue_ ? WatchWake::Release : WatchWake::Event;
        extraBegins_[next_] = nowMs;
        next_ = (next_ + 1) % kExtraPassesPerSecond;
        if (extraCount_ < kExtraPassesPerSecond) ++extraCount_;
    }
    started_ = true;
    passRunning_ = true;
    eventDue_ = false;
    releaseDue_ = false;
    return wake;
}

void WatchSchedule::endPass(std::uint64_t nowMs, bool released, std::uintptr_t front) {
    lastEnd_ = nowMs;
    releaseDue_ = released;
    passRunning_ = false;
    frontSeen_ = front;
}

}  // namespace vorbix
