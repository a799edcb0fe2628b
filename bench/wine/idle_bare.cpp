// The baseline of the idle benchmark: a Win32 program that does nothing but
// wait in its message loop, with one hidden window as the tray program has.
// It ends when its window gets WM_CLOSE.
#include <windows.h>

namespace {

LRESULT CALLBACK bareProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = bareProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = "HanetokiIdleBaseline";
    RegisterClassA(&windowClass);
    CreateWindowExA(0, windowClass.lpszClassName, windowClass.lpszClassName, WS_OVERLAPPEDWINDOW, 0, 0, 0, 0,
                    nullptr, nullptr, instance, nullptr);
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return 0;
}
