// The text of the box that reports a fatal start-up failure: our message,
// a carriage return, and the system's text for the last error code.
#pragma once

#include <cstddef>

namespace vorbix {

constexpr std::size_t kRuntimeErrorSystemLimit = 220;  // bytes of the system text kept
constexpr std::size_t kRuntimeErrorTextSize = 256;     // the whole text, NUL included

// systemText: what FormatMessageA gave with its inserts left alone
// (systemLength bytes, not necessarily NUL-terminated), or nullptr when there
// is no error code or no text for it. At most 256 bytes of it are read. Its
// insert %1 becomes insert (the file the failed call was about, for example
// "%1 is not a valid Win32 application"); without one it is left out, so
// that no box shows a literal %1. The system text is then cut to 220 bytes
// and loses its trailing blanks, line ends and other bytes up to 0x20; the
// whole text is cut to 255 bytes. No cut leaves half a double-byte character
// behind.
void composeRuntimeError(const char* message, const char* systemText, std::size_t systemLength,
                         char (&out)[kRuntimeErrorTextSize], const char* insert = nullptr);

}  // namespace vorbix
