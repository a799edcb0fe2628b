// A log line: its stamp, its text form and its file form, and the date word
// a ring record carries. The writer and the ring both make lines with these.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Platform.h"

namespace vorbix {

struct LogStamp {
    std::int32_t year = 0;
    std::int32_t month = 0;
    std::int32_t day = 0;
    std::int32_t hour = 0;
    std::int32_t minute = 0;
    std::int32_t second = 0;
    std::int32_t millisecond = 0;
    std::int32_t weekday = 0;  // 1 Sunday .. 7 Saturday
    std::uint32_t processId = 0;
    std::uint32_t threadId = 0;

    void now(LogPlatform& platform);
};

namespace logline {

constexpr std::size_t kMessageBytes = 4096;
// The stamp prefix is 35 bytes with 4-digit ids and up to 43 with 8-digit
// ones; the line also carries its CR LF, so a 4095-byte message always fits.
constexpr std::size_t kLineBytes = 4160;
constexpr std::size_t kStampBytes = 48;
// What the console gets when a line fails in a way no fault names.
constexpr char kException[] = "< Exception occurrence at the time of message writing ! >\n";

// The stamp "YYYY-MM-DD hh:mm:ss.mmm PPPP-TTTT> " into out (kStampBytes);
// its length, 0 for a stamp out of the fields' ranges.
std::size_t formatStamp(char* out, const LogStamp& t);
// The line of message with stamp t into out (kLineBytes, room left for a
// line end and the NUL); its length.
std::size_t formatLine(char* out, const LogStamp& t, const char* message, std::size_t length);

// A line's file form (the file is a text-mode file): each LF becomes CR LF,
// and CR LF ends it. put(bytes, count) takes its pieces in order.
template <class Put>
void putFileForm(const char* line, std::size_t length, Put&& put) {
    std::size_t from = 0;
    for (std::size_t i = 0; i < length; ++i) {
        if (line[i] != '\n') continue;
        put(line + from, i - from);
        put("\r\n", 2);
        from = i + 1;
    }
    put(line + from, length - from);
    put("\r\n", 2);
}
// Bytes of a line in its file form.
std::size_t fileLengthOf(const char* line, std::size_t length);

}  // namespace logline

// A line's date as its ring record carries it: the file it goes to is named
// and checked by it.
constexpr std::uint32_t packDate(std::int32_t year, std::int32_t month, std::int32_t day, std::int32_t weekday) {
    return (static_cast<std::uint32_t>(year & 0x3FFF) << 12) | (static_cast<std::uint32_t>(month & 0xF) << 8) |
           (static_cast<std::uint32_t>(day & 0x1F) << 3) | static_cast<std::uint32_t>(weekday & 0x7);
}
// The date fields of out from such a word; the time fields stay.
void unpackDate(std::uint32_t word, LogStamp& out);

}  // namespace vorbix
