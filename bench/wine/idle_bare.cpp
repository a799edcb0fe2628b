// The baselines of the idle benchmark: a Win32 program that does nothing but
// wait in its message loop, with one hidden window as the tray program has;
// with "poll", its second thread also makes the calls of the watch thread
// at rest, ten times a second (the wait for messages or 100 ms, the
// foreground window, its two tests and its text), so that what Wine itself
// costs for them shows. It ends when its window gets WM_CLOSE.
#include <windows.h>

#include <cstring>

namespace {

LRESULT CALLBACK bareProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

DWORD WINAPI poll(void*) {
    MSG msg;
    PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
    char text[80];
    for (;;) {
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
        MsgWaitForMultipleObjectsEx(0, nullptr, 100, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        const HWND front = GetForegroundWindow();
        if (front != nullptr && IsWindow(front) && IsWindowEnabled(front)) GetWindowTextA(front, text, sizeof text);
    }
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int) {
    if (commandLine != nullptr && std::strstr(commandLine, "poll") != nullptr)
        CloseHandle(CreateThread(nullptr, 0, &poll, nullptr, 0, nullptr));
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
