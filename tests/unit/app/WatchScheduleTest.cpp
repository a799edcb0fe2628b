// When the watch thread's passes run, replayed on a clock of the test's own:
// each row gives the window events (and the wakes the callback ignores),
// which passes release a hook, how long a pass takes, and the moves of the
// keyboard focus; the thread's loop is played against the schedule, and the
// passes it runs are compared as "<ms> <cause>". A run of three or more passes of one cause at an even
// spacing is written "<first>..<last> <cause> x<count>".
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "AllocationCount.h"
#include "WatchSchedule.h"

namespace vorbix {
namespace {

// Times from..to (inclusive), every ms apart; every 0 ends a list.
struct Times {
    std::uint32_t from, to, every;
};
constexpr int kMaxTimes = 4;
// The keyboard focus moves into window root (its top-level window) at the
// times given, which then is the window in front: window 1 is in front from
// the start. Each pass sees the window in front at its begin.
struct FocusMoves {
    Times at;
    std::uintptr_t root;
};

struct ScheduleRow {
    const char* name;
    Times events[kMaxTimes];   // window events the callback keeps
    Times ignored[kMaxTimes];  // wakes whose events the callback drops
    std::uint32_t releasing;   // bit n - 1: pass n removes a hook and installs none
    std::uint32_t passMs;      // how long each pass takes
    bool eventsFailed;         // the registration failed
    std::uint32_t untilMs;
    const char* passes;
    FocusMoves focus[kMaxTimes] = {};  // none unless given
};

const ScheduleRow kRows[] = {
    {"the first pass runs 100 ms after the start, then one 100 ms after the last", {}, {}, 0, 0, false, 350,
     "100..300 period x3"},
    {"an event before the first pass waits for it", {{30, 30, 1}}, {}, 0, 0, false, 250, "100 period, 200 period"},
    {"an event runs a pass at once", {{130, 130, 1}}, {}, 0, 0, false, 400,
     "100 period, 130 event, 230 period, 330 period"},
    {"the period counts from the end of the last pass", {{150, 150, 1}}, {}, 0, 10, false, 400,
     "100 period, 150 event, 260 period, 370 period"},
    {"a stream of ignored wakes does not hold the period off", {}, {{0, 1000, 30}}, 0, 0, false, 1001,
     "100..1000 period x10"},
    {"an event after the period ran out is the period's pass", {{250, 250, 1}}, {}, 0, 0, false, 400,
     "100 period, 200 period, 250 event, 350 period"},
    {"the pass right after a release runs at once", {{150, 150, 1}}, {}, 1u << 1, 5, false, 400,
     "100 period, 150 event, 155 release, 260 period, 365 period"},
    {"a release in a period's pass is followed at once too", {}, {}, 1u << 0, 5, false, 320,
     "100 period, 105 release, 210 period, 315 period"},
    {"events at one moment fold into one pass", {{150, 150, 1}, {150, 150, 1}, {150, 150, 1}}, {}, 0, 0, false, 300,
     "100 period, 150 event, 250 period"},
    {"events during a pass fold into one pass right after it", {{150, 150, 1}, {160, 168, 4}}, {}, 0, 20, false, 400,
     "100 period, 150 event, 170 event, 290 period"},
    {"the burst bound: events every 2 ms give at most 20 passes a second beyond the period's",
     {{200, 1400, 2}}, {}, 0, 1, false, 1400,
     "100 period, 200..238 event x20, 339..1147 period x9, 1200..1238 event x20, 1339 period"},
    {"a release held by the bound waits for it, or for the period", {{200, 238, 2}}, {}, 1u << 20, 1, false, 450,
     "100 period, 200..238 event x20, 339 period, 440 period"},
    {"a failed registration: events change nothing, the period runs", {{150, 150, 1}, {220, 260, 20}}, {}, 0, 0, true,
     350, "100..300 period x3", {{{170, 170, 1}, 2}}},
    {"a failed registration still follows a release at once", {}, {}, 1u << 0, 0, true, 250,
     "100 period, 100 release, 200 period"},
    {"focus moves inside the window the last pass saw in front run no pass", {}, {}, 0, 0, false, 250,
     "100 period, 200 period", {{{150, 170, 10}, 1}}},
    {"the focus in another window runs a pass at once, its moves inside it none", {}, {}, 0, 0, false, 300,
     "100 period, 150 event, 250 period", {{{150, 150, 1}, 2}, {{160, 180, 10}, 2}}},
    {"a focus move before the first pass waits for it", {}, {}, 0, 0, false, 250, "100 period, 200 period",
     {{{30, 30, 1}, 2}}},
    {"a focus move during a pass is kept, even into the window the last pass saw", {}, {}, 0, 20, false, 300,
     "100 period, 150 event, 170 event, 290 period", {{{150, 150, 1}, 2}, {{160, 160, 1}, 1}}},
    {"a focus move and the foreground event at one moment fold into one pass", {{150, 150, 1}}, {}, 0, 0, false, 300,
     "100 period, 150 event, 250 period", {{{150, 150, 1}, 2}}},
    {"the focus between two windows every 2 ms gives at most 20 passes a second beyond the period's", {}, {}, 0, 1,
     false, 1400, "100 period, 200..238 event x20, 339..1147 period x9, 1200..1238 event x20, 1339 period",
     {{{200, 1400, 4}, 2}, {{202, 1400, 4}, 1}}},
};

struct Pass {
    std::uint64_t at;
    WatchWake wake;
};

const char* wakeName(WatchWake wake) {
    switch (wake) {
    case WatchWake::Period:
        return "period";
    case WatchWake::Event:
        return "event";
    case WatchWake::Release:
        return "release";
    }
    return "?";
}

std::vector<std::uint64_t> expand(const Times (&list)[kMaxTimes]) {
    std::vector<std::uint64_t> out;
    for (const Times& t : list)
        if (t.every != 0)
            for (std::uint64_t at = t.from; at <= t.to; at += t.every) out.push_back(at);
    std::sort(out.begin(), out.end());
    return out;
}

struct Move {
    std::uint64_t at;
    std::uintptr_t root;
};

std::vector<Move> expand(const FocusMoves (&list)[kMaxTimes]) {
    std::vector<Move> out;
    for (const FocusMoves& m : list)
        if (m.at.every != 0)
            for (std::uint64_t at = m.at.from; at <= m.at.to; at += m.at.every) out.push_back({at, m.root});
    std::stable_sort(out.begin(), out.end(), [](const Move& a, const Move& b) { return a.at < b.at; });
    return out;
}

// The watch thread's loop on the row's clock: wait (woken by each event or
// ignored wake), pass, and the events of the pass's own time delivered
// during it.
std::vector<Pass> play(const ScheduleRow& row) {
    const std::vector<std::uint64_t> events = expand(row.events);
    const std::vector<std::uint64_t> wakes = expand(row.ignored);
    const std::vector<Move> moves = expand(row.focus);
    std::size_t nextEvent = 0, nextWake = 0, nextMove = 0;
    std::uintptr_t front = 1;
    WatchSchedule schedule(0);
    if (row.eventsFailed) schedule.eventsUnavailable();
    auto deliver = [&](std::uint64_t upTo) {
        for (; nextEvent < events.size() && events[nextEvent] <= upTo; ++nextEvent) schedule.windowEvent();
        for (; nextMove < moves.size() && moves[nextMove].at <= upTo; ++nextMove) {
            front = moves[nextMove].root;
            schedule.focusEvent(front);
        }
        // An ignored event only wakes the thread, which waits again.
        while (nextWake < wakes.size() && wakes[nextWake] <= upTo) ++nextWake;
    };
    std::vector<Pass> passes;
    std::uint64_t now = 0;
    for (;;) {
        for (;;) {
            deliver(now);
            const std::uint32_t wait = schedule.waitMs(now);
            if (wait == 0) break;
            std::uint64_t wake = now + wait;
            if (nextEvent < events.size() && events[nextEvent] < wake) wake = events[nextEvent];
            if (nextWake < wakes.size() && wakes[nextWake] < wake) wake = wakes[nextWake];
            if (nextMove < moves.size() && moves[nextMove].at < wake) wake = moves[nextMove].at;
            now = wake;
            if (now > row.untilMs) return passes;
        }
        if (now > row.untilMs) return passes;
        passes.push_back({now, schedule.beginPass(now)});
        const std::uintptr_t seen = front;
        now += row.passMs;
        deliver(now);
        const bool released = passes.size() <= 32 && (row.releasing >> (passes.size() - 1) & 1u) != 0;
        schedule.endPass(now, released, seen);
    }
}

std::string describe(const std::vector<Pass>& passes) {
    std::string out;
    for (std::size_t i = 0; i < passes.size();) {
        std::size_t j = i;
        while (j + 1 < passes.size() && passes[j + 1].wake == passes[i].wake &&
               (j == i || passes[j + 1].at - passes[j].at == passes[i + 1].at - passes[i].at))
            ++j;
        if (!out.empty()) out += ", ";
        if (j - i + 1 >= 3) {
            out += std::to_string(passes[i].at) + ".." + std::to_string(passes[j].at) + " " + wakeName(passes[i].wake) +
                   " x" + std::to_string(j - i + 1);
            i = j + 1;
        } else {
            out += std::to_string(passes[i].at) + " " + wakeName(passes[i].wake);
            ++i;
        }
    }
    return out;
}

TEST(WatchSchedule, WhenPassesRun) {
    for (const ScheduleRow& row : kRows) {
        SCOPED_TRACE(row.name);
        const std::vector<Pass> passes = play(row);
        EXPECT_EQ(describe(passes), row.passes);
        // Whatever the row: no more than 20 passes beyond the period's in
        // any second, and no two period passes closer than the period.
        for (std::size_t i = 0; i < passes.size(); ++i) {
            int extra = 0;
            for (std::size_t j = i; j < passes.size() && passes[j].at < passes[i].at + 1000; ++j)
                extra += passes[j].wake != WatchWake::Period ? 1 : 0;
            EXPECT_LE(extra, WatchSchedule::kExtraPassesPerSecond) << "in the second from " << passes[i].at;
            if (i > 0 && passes[i].wake == WatchWake::Period) {
                EXPECT_GE(passes[i].at - passes[i - 1].at, WatchSchedule::kPeriodMs) << "at " << passes[i].at;
            }
        }
    }
}

// An hour of a window that takes the front every millisecond (the
// foreground event and the focus, between two windows): the passes stay
// within the bound, and the schedule takes no memory as it goes.
TEST(WatchSchedule, AnHourOfEventsEveryMillisecondStaysBoundedWithoutMemory) {
    WatchSchedule schedule(0);
    AllocationCount counter;
    std::uint64_t passes = 0;
    std::uint64_t now = 0;
    const std::uint64_t hour = 3600u * 1000u;
    for (; now < hour; ++now) {
        const std::uintptr_t front = 1 + now % 2;
        schedule.windowEvent();
        schedule.focusEvent(front);
        if (schedule.waitMs(now) != 0) continue;
        schedule.beginPass(now);
        schedule.endPass(now, passes % 2 == 0, front);  // every other pass releases a hook
        ++passes;
    }
    EXPECT_EQ(counter.stop(), 0);
    EXPECT_LE(passes, hour / 1000 * (10 + WatchSchedule::kExtraPassesPerSecond));
    EXPECT_GE(passes, hour / 1000 * WatchSchedule::kExtraPassesPerSecond) << "the events did run passes";
}

}  // namespace
}  // namespace vorbix
