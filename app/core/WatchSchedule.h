// When the watch thread runs its next pass. The pass itself (WindowWatch)
// does not know; the thread asks this object how long it may wait, tells it
// of the system's window events as they come, and brackets each pass:
//
//     WatchSchedule schedule(now());
//     for (;;) {
//         while (std::uint32_t ms = schedule.waitMs(now())) wait(ms);  // events: schedule.windowEvent()
//         schedule.beginPass(now());
//         const bool running = watch.pass();
//         schedule.endPass(now(), watch.releasedInPass(), watch.frontSeen());
//         if (!running) break;
//     }
//
// A pass runs
// - by the period: 100 ms after the end of the last pass (the first one 100
//   ms after the start), whatever woke the thread meanwhile, so that a
//   stream of events the pass ignores never holds the safety net off;
// - at once after a window event (the foreground changed, or the caption of
//   the window in front), so that a target is hooked before its first key;
// - at once after the keyboard focus moved into another window than the
//   one the last pass saw in front: a focus change follows every
//   activation, and some systems (Wine 8.0) raise no foreground event. A
//   focus move inside the window in front (tabbing in a dialog, a guest's
//   own controls) runs no pass;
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
    // The keyboard focus moved to a window whose top-level window is root
    // (a WindowHandle; 0 when it has none): a pass becomes due, unless root
    // is the window the last pass saw in front and no pass is running. A
    // pass that runs may have read the front before the focus moved.
    void focusEvent(std::uintptr_t root) {
        if (passRunning_ || root != frontSeen_) windowEvent();
    }
    // How long the thread may wait from nowMs before the next pass; 0 when
    // it is due now.
    std::uint32_t waitMs(std::uint64_t nowMs) const;
    // The pass that is due runs now: why. The events so far fold into it.
    WatchWake beginPass(std::uint64_t nowMs);
    // The pass has ended; released: it removed a hook and installed none;
    // front: the window it saw in front (a WindowHandle, 0 for none).
    void endPass(std::uint64_t nowMs, bool released, std::uintptr_t front);

private:
    // The earliest time at which a pass that is not the period's may run.
    std::uint64_t extraAllowedAt() const;

    std::uint64_t lastEnd_;  // the last pass's end, or the start before the first
    bool started_ = false;
    bool eventsOn_ = true;
    bool eventDue_ = false;
    bool releaseDue_ = false;
    bool passRunning_ = false;
    std::uintptr_t frontSeen_ = 0;  // by the last pass
    // The begins of the last kExtraPassesPerSecond extra passes, oldest at
    // next_ once the ring is full: fixed room, whatever the events' rate.
    std::uint64_t extraBegins_[kExtraPassesPerSecond] = {};
    int extraCount_ = 0;
    int next_ = 0;
};

}  // namespace vorbix
