#include "LogLine.h"

#include <cstdio>
#include <cstring>

#include "Cp932.h"

namespace vorbix {

namespace {

// Zero-filled decimal of exactly `digits` digits (value < 10^digits).
char* putDecimal(char* out, unsigned value, int digits) {
    for (int i = digits - 1; i >= 0; --i) {
        out[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    return out + digits;
}

// Upper-case hexadecimal, at least four digits, as "%4.4X".
char* putHex(char* out, std::uint32_t value) {
    int digits = 4;
    while (digits < 8 && (value >> (4 * digits)) != 0) ++digits;
    for (int i = digits - 1; i >= 0; --i) {
        out[i] = "0123456789ABCDEF"[value & 0xF];
        value >>= 4;
    }
    return out + digits;
}

}  // namespace

void LogStamp::now(LogPlatform& platform) { platform.now(*this); }

void unpackDate(std::uint32_t word, LogStamp& out) {
    out.year = static_cast<std::int32_t>(word >> 12);
    out.month = static_cast<std::int32_t>((word >> 8) & 0xF);
    out.day = static_cast<std::int32_t>((word >> 3) & 0x1F);
    out.weekday = static_cast<std::int32_t>(word & 0x7);
}

namespace logline {

std::size_t formatStamp(char* out, const LogStamp& t) {
    if (!(t.year >= 0 && t.year <= 9999 && t.month >= 0 && t.month <= 99 && t.day >= 0 && t.day <= 99 &&
          t.hour >= 0 && t.hour <= 99 && t.minute >= 0 && t.minute <= 99 && t.second >= 0 && t.second <= 99 &&
          t.millisecond >= 0 && t.millisecond <= 999))
        return 0;
    // The stamp by hand: formatting it costs as much as the message's own
    // formatting, on every traced keystroke. At most 43 bytes.
    char* p = out;
    p = putDecimal(p, static_cast<unsigned>(t.year), 4);
    *p++ = '-';
    p = putDecimal(p, static_cast<unsigned>(t.month), 2);
    *p++ = '-';
    p = putDecimal(p, static_cast<unsigned>(t.day), 2);
    *p++ = ' ';
    p = putDecimal(p, static_cast<unsigned>(t.hour), 2);
    *p++ = ':';
    p = putDecimal(p, static_cast<unsigned>(t.minute), 2);
    *p++ = ':';
    p = putDecimal(p, static_cast<unsigned>(t.second), 2);
    *p++ = '.';
    p = putDecimal(p, static_cast<unsigned>(t.millisecond), 3);
    *p++ = ' ';
    p = putHex(p, t.processId);
    *p++ = '-';
    p = putHex(p, t.threadId);
    *p++ = '>';
    *p++ = ' ';
    return static_cast<std::size_t>(p - out);
}

std::size_t formatLine(char* line, const LogStamp& t, const char* message, std::size_t length) {
    // Room for the line end ("\r\n" or "\n") and the NUL behind the line.
    constexpr std::size_t kRoom = kLineBytes - 2;
    if (const std::size_t stampLength = formatStamp(line, t)) {
        // A 4095-byte message always fits behind the longest stamp.
        std::memcpy(line + stampLength, message, length);
        line[stampLength + length] = 0;
        return stampLength + length;
    }
    // "%4.4X" prints what the documented "%04.4X" prints (the 0 flag is
    // ignored beside a precision) without the compiler's warning.
    int n = std::snprintf(line, kRoom, "%4.4d-%2.2d-%2.2d %2.2d:%2.2d:%2.2d.%3.3d %4.4X-%4.4X> %.*s",
                          static_cast<int>(t.year), static_cast<int>(t.month),
                          static_cast<int>(t.day), static_cast<int>(t.hour),
                          static_cast<int>(t.minute), static_cast<int>(t.second),
                          static_cast<int>(t.millisecond), static_cast<unsigned>(t.processId),
                          static_cast<unsigned>(t.threadId), static_cast<int>(length), message);
    if (n < 0) {
        line[0] = 0;
        return 0;
    }
    if (static_cast<std::size_t>(n) < kRoom) return static_cast<std::size_t>(n);
    return cp932::cut(line, static_cast<std::size_t>(n), kRoom - 1);
}

std::size_t fileLengthOf(const char* line, std::size_t length) {
    std::size_t bytes = length + 2;
    for (std::size_t i = 0; i < length; ++i) bytes += line[i] == '\n';
    return bytes;
}

}  // namespace logline

}  // namespace vorbix
