#include "RuntimeErrorBox.h"

#include <windows.h>

#include <cstring>

#include "RuntimeError.h"
#include "win32/SystemErrorText.h"

namespace vorbix {

void ShowRuntimeError(const char* message, const char* insert) {
    // Read first: every later call may change it.
    const DWORD code = GetLastError();
    // The box shows the system's lines as they are; composing keeps 220
    // bytes of them.
    char systemText[kRuntimeErrorTextSize + 1] = {};
    if (code != 0) systemErrorText(code, systemText, sizeof systemText, SystemTextLines::Kept);
    const std::size_t length = std::strlen(systemText);
    char text[kRuntimeErrorTextSize];
    composeRuntimeError(message, length > 0 ? systemText : nullptr, length, text, insert);
    MessageBoxA(nullptr, text, "Vorbix - Runtime Error", MB_OK | MB_ICONERROR);
}

}  // namespace vorbix
