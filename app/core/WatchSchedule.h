// When the watch thread runs its next pass. The pass itself (WindowWatch)
// does not know; the thread asks this object how long it may wait, tells it
// of the system's window events as they come, and brackets each pass:
//
//     WatchSchedule schedule(now());
//     for (;;) {
//         while (std::uint32_t ms = schedule.waitMs(now())) wait(ms);  // events: schedule.windowEvent()
//         schedule.beginPass(now());
//         const bool running = watch.pass();
//         schedule.endPass(now(), watch.releasedInPass());
//         if (!running) break;
//     }
//
// A pass runs
// - by the period: 100 ms after the end of the last pass (the first one 100
//   ms after the start), whatever woke the thread meanwhile, so that a
//   stream of events the pass ignores never holds the safety net off;
// - at once after a window event (the foreground changed, or the caption of
//   the window in front), so that a target is hooked before its first key;
// - at once after a pass that released a hook, so that a switch between two
//   hookable windows takes one wait and not two.
// Events that come while a pass is due, or while one runs, fold into one
// pass. Passes that are not the period's are at most kExtraPassesPerSecond
// in any second: a window that takes the front hundreds of times a second
// gives no more hooks than that. Times are milliseconds of a steady clock.
#pragma once

#include <cstdint>

namespace vorbix {

// What made a pass run.
enum class WatchWake : std::uint8_t {
    Period,   // the period ran out (or an event came after it had)
    Event,    // a window event
    Release,  // the last pass released a hook
};

class WatchSchedule {
public:
    static constexpr std::uint32_t kPeriodMs = 100;
    static constexpr int kExtraPassesPerSecond = 20;
    static constexpr std::uint32_t kBoundSpanMs = 1000;

    explicit WatchSchedule(std::uint64_t startMs) : lastEnd_(startMs) {}

    // The thread's event hooks could not be registered: the passes run by
    // the period and after releases only.
    void eventsUnavailable() { eventsOn_ = false; }
    bool eventsReceived() const { return eventsOn_; }
    // A window event the thread keeps (its callback calls only this): a pass
    // becomes due. Before the first pass it waits for that pass.
    void windowEvent() {
        if (eventsOn_) eventDue_ = true;
    }
    // How long the thread may wait from nowMs before the next pass; 0 when
    // it is due now.
    std::uint32_t waitMs(std::uint64_t nowMs) const;
    // The pass that is due runs now: why. The events so far fold into it.
    WatchWake beginPass(std::uint64_t nowMs);
    // The pass has ended; released: it removed a hook and installed none.
    void endPass(std::uint64_t nowMs, bool released);

private:
    // The earliest time at which a pass that is not the period's may run.
    std::uint64_t extraAllowedAt() const;

    std::uint64_t lastEnd_;  // the last pass's end, or the start before the first
    bool started_ = false;
    bool eventsOn_ = true;
    bool eventDue_ = false;
    bool releaseDue_ = false;
    // The begins of the last kExtraPassesPerSecond extra passes, oldest at
    // next_ once the ring is full: fixed room, whatever the events' rate.
    std::uint64_t extraBegins_[kExtraPassesPerSecond] = {};
    int extraCount_ = 0;
    int next_ = 0;
};

}  // namespace vorbix
