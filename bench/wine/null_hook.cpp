// The latency benchmark's baseline hook: a keyboard hook DLL that does
// nothing but hand each keystroke on, so that what the real library costs
// beyond the hook mechanism itself shows.
#include <windows.h>

extern "C" __declspec(dllexport) LRESULT CALLBACK NullKeyProc(int code, WPARAM wParam, LPARAM lParam) {
    return CallNextHookEx(nullptr, code, wParam, lParam);
}
