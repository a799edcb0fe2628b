// A stand-in for ATOK's "atoklib.dll", with its three entry points. The
// hook library only loads it and looks them up; under Wine the hook never
// calls them (the keyboard layout's description never begins with "ATOK"),
// so the test calls them through the library's seam and reads back what
// arrived with AT_DoubleLastCall.
// Exported through .def files, so the names are undecorated.
#include <windows.h>

namespace {
HANDLE lastContext = nullptr;
DWORD lastMode = 0;
LONG calls = 0;
}  // namespace

extern "C" {
// Kanji input counts as on for the context 0x1234 only.
LONG WINAPI AT_ImmGetKanjiOn(HANDLE context) {
    lastContext = context;
    ++calls;
    return context == reinterpret_cast<HANDLE>(0x1234) ? 1 : 0;
}
LONG WINAPI AT_ImmSetKanjiOn(HANDLE context) {
    lastContext = context;
    ++calls;
    return 1;
}
LONG WINAPI AT_ImmSetInputModeEx(HANDLE context, DWORD mode) {
    lastContext = context;
    lastMode = mode;
    ++calls;
    return 1;
}
void WINAPI AT_DoubleLastCall(HANDLE* context, DWORD* mode, LONG* count) {
    *context = lastContext;
    *mode = lastMode;
    *count = calls;
}
}
