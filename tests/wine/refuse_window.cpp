// A computer-based-training hook that refuses the creation of the tray
// program's hidden window (class "Vorbix"), so that a test sees the program
// start without it. Set on the program's first thread before it runs.
#include <windows.h>

#include <cstring>

namespace {

LRESULT CALLBACK refuseTrayWindow(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_CREATEWND) {
        const auto* create = reinterpret_cast<const CBT_CREATEWNDA*>(lParam);
        const char* name = create->lpcs->lpszClass;
        if (!IS_INTRESOURCE(name) && std::strcmp(name, "Vorbix") == 0) return 1;
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

}  // namespace

// Undecorated in both builds, unlike a CALLBACK export.
extern "C" __declspec(dllexport) HOOKPROC trayWindowRefuser() { return &refuseTrayWindow; }
