// The block in which focus_bare stamps the foreground and focus events it
// hears (each with its window; a focus event's top-level window), and
// the clock both programs stamp with: the system time in 100 ns ticks, the
// clock of the log's stamps too.
#pragma once

#include <windows.h>

#include <cstdint>

namespace focus {

constexpr const char* kBlockName = "HanetokiFocusStamps";
constexpr LONG kCapacity = 4096;

struct Stamps {
    volatile LONG listening;  // 1 once the event hook is in, -1 when it could not be
    volatile LONG stop;       // set by the bench: the listener ends
    volatile LONG count;
    std::uint64_t at[kCapacity];
    std::uint32_t window[kCapacity];
};

inline std::uint64_t nowTicks() {
    FILETIME time;
    GetSystemTimePreciseAsFileTime(&time);
    return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// Milliseconds within the hour: the log's stamps are local time, whose
// zone differs from the system time's by whole hours.
inline double msInHour(std::uint64_t ticks) {
    return static_cast<double>(ticks % (3600ull * 10000000ull)) / 10000.0;
}

}  // namespace focus
