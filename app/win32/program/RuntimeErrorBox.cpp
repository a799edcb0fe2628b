#include "RuntimeErrorBox.h"

#include <windows.h>

#include "RuntimeError.h"

namespace vorbix {

void ShowRuntimeError(const char* message, const char* insert) {
    // Read first: every later call may change it.
    const DWORD code = GetLastError();
    char* systemText = nullptr;
    DWORD length = 0;
    if (code != 0) {
        length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS |
                                    FORMAT_MESSAGE_ALLOCATE_BUFFER,
                                nullptr, code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                                reinterpret_cast<char*>(&systemText), 0, nullptr);
    }
    char text[kRuntimeErrorTextSize];
    composeRuntimeError(message, length > 0 ? systemText : nullptr, length, text, insert);
    MessageBoxA(nullptr, text, "Vorbix - Runtime Error", MB_OK | MB_ICONERROR);
    if (systemText) LocalFree(systemText);
}

}  // namespace vorbix
