// The text of the box that reports a fatal start-up failure: our message,
// a carriage return, and the system's text for the last error code.
#pragma once

#include <cstddef>

namespace vorbix {

constexpr std::size_t kRuntimeErrorSystemLimit = 220;  // bytes of the system text kept
constexpr std::size_t kRuntimeErrorTextSize = 256;     // the whole text, NUL included

// systemText: what FormatMessageA gave (systemLength bytes, not necessarily
// NUL-terminated), or nullptr when there is no error code or no text for it.
// The system text is cut to 220 bytes, then loses its trailing blanks, line
// ends and other bytes up to 0x20; the whole text is cut to 255 bytes. No cut
// leaves half a double-byte character behind.
void composeRuntimeError(const char* message, const char* systemText, std::size_t systemLength,
                         char (&out)[kRuntimeErrorTextSize]);

}  // namespace vorbix
