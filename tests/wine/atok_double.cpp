// A stand-in for ATOK's "atoklib.dll", with its three entry points. The
// hook library only loads it and looks them up; under Wine the hook never
// calls them (the keyboard layout's description never begins with "ATOK").
// Exported through a .def file, so the names are undecorated.
#include <windows.h>

extern "C" {
LONG WINAPI AT_ImmGetKanjiOn(HANDLE) { return 1; }
LONG WINAPI AT_ImmSetKanjiOn(HANDLE) { return 1; }
LONG WINAPI AT_ImmSetInputModeEx(HANDLE, DWORD) { return 1; }
}
