// The system's text for an error code on one line, for the boxes and
// balloons that name a reason: inner line ends become blanks, trailing ones
// go, and a text longer than the room is cut on a whole character. Header
// only, so that the tray program uses the same text as the library.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "Cp932.h"

namespace vorbix {

// Whether the text's inner line ends become blanks (a log line, a balloon)
// or stay (a box, which shows them as lines).
enum class SystemTextLines : unsigned char { Joined, Kept };

// out (size bytes) gets "" when the system has no text for code. Inserts
// such as %1 are left as they are.
inline void systemErrorText(std::uint32_t code, char* out, std::size_t size,
                            SystemTextLines lines = SystemTextLines::Joined) {
    if (size == 0) return;
    out[0] = 0;
    // A buffer of our own: no allocation.
    char text[512];
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
                                  MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), text, sizeof text, nullptr);
    if (length == 0 || length >= sizeof text) return;
    if (lines == SystemTextLines::Joined)
        for (DWORD i = 0; i < length; ++i)
            if (text[i] == '\r' || text[i] == '\n') text[i] = ' ';
    while (length > 0 && static_cast<unsigned char>(text[length - 1]) <= 0x20) --length;
    cp932::append(out, size, 0, text, length);
}

}  // namespace vorbix
