#include "Dialog.h"

#include <objbase.h>
#include <shellapi.h>

#include <cstdio>

#include "DialogPlacement.h"

namespace vorbix {
namespace win32 {

std::size_t DialogControl::text(char* out, std::size_t size) const {
    if (out == nullptr || size == 0) return 0;
    out[0] = 0;
    const int limit = size > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(size);
    const int copied = GetWindowTextA(window_, out, limit);
    return copied > 0 ? static_cast<std::size_t>(copied) : 0;
}

INT_PTR openWithShell(const char* target, bool isFile) {
    // The shell may hand the file to extensions that need COM on this thread.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    INT_PTR result = reinterpret_cast<INT_PTR>(ShellExecuteA(nullptr, nullptr, target, nullptr, nullptr, SW_SHOW));
    if (isFile && result == SE_ERR_NOASSOC) {
        char quoted[MAX_PATH * 2];
        std::snprintf(quoted, sizeof quoted, "\"%s\"", target);
        result = reinterpret_cast<INT_PTR>(ShellExecuteA(nullptr, nullptr, "notepad.exe", quoted, nullptr, SW_SHOW));
    }
    if (SUCCEEDED(com)) CoUninitialize();
    return result;
}

Dialog::Dialog(int templateId, HWND parent) : templateId_(templateId), parent_(parent) {}

INT_PTR Dialog::DoModal() {
    ending_ = false;
    const INT_PTR result = DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(templateId_), parent_,
                                           &Dialog::procedure, reinterpret_cast<LPARAM>(this));
    window_ = nullptr;
    // The dialog manager's loop posts a quit message again when it ends at
    // one, with a result of its own choosing; the window is destroyed all the
    // same, so onClosing has run.
    MSG quit;
    if (result != -1 && PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE)) return IDCANCEL;
    return result;
}

namespace {

// The screen of the tray: the taskbar's, where the user has just clicked the
// icon; the primary screen when there is no taskbar.
void centreOnTrayScreen(HWND window) {
    const HMONITOR monitor = MonitorFromWindow(FindWindowA("Shell_TrayWnd", nullptr), MONITOR_DEFAULTTOPRIMARY);
    MONITORINFO info{};
    info.cbSize = sizeof info;
    RECT rect{};
    if (!GetMonitorInfoA(monitor, &info) || !GetWindowRect(window, &rect)) return;
    const ScreenRect work{info.rcWork.left, info.rcWork.top, info.rcWork.right, info.rcWork.bottom};
    int left = 0;
    int top = 0;
    CentredIn(work, rect.right - rect.left, rect.bottom - rect.top, left, top);
    SetWindowPos(window, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

BOOL Dialog::OnInitDialog() {
    // Before the dialog shows: it appears where it stays.
    centreOnTrayScreen(window_);
    doDataExchange();
    return TRUE;
}

void Dialog::OnOK() { endModal(IDOK); }

void Dialog::onCancel() { endModal(IDCANCEL); }

void Dialog::endModal(INT_PTR result) {
    runOnClosing();
    EndDialog(window_, result);
}

void Dialog::runOnClosing() {
    if (ending_) return;
    ending_ = true;
    onClosing();
}

INT_PTR CALLBACK Dialog::procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The object arrives with WM_INITDIALOG; messages before it (WM_SETFONT)
    // get the dialog manager's default handling.
    Dialog* self = nullptr;
    if (message == WM_INITDIALOG) {
        self = reinterpret_cast<Dialog*>(lParam);
        SetWindowLongPtrA(window, DWLP_USER, lParam);
        self->window_ = window;
    } else {
        self = reinterpret_cast<Dialog*>(GetWindowLongPtrA(window, DWLP_USER));
    }
    if (self == nullptr) return FALSE;
    // No exception may unwind through the system's dialog manager.
    try {
        return self->onMessage(message, wParam, lParam);
    } catch (...) {
        return FALSE;
    }
}

INT_PTR Dialog::onMessage(UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        return OnInitDialog();
    case WM_COMMAND: {
        const WORD code = HIWORD(wParam);
        const WORD id = LOWORD(wParam);
        if (onCommand(code, id)) return TRUE;
        // Enter and Esc come as BN_CLICKED (0) from IDOK and IDCANCEL too.
        if (code == BN_CLICKED && id == IDOK) {
            OnOK();
            return TRUE;
        }
        if (code == BN_CLICKED && id == IDCANCEL) {
            onCancel();
            return TRUE;
        }
        return FALSE;
    }
    case WM_DESTROY:
        // Normally run by endModal already; this covers a window destroyed
        // without it.
        runOnClosing();
        return FALSE;
    default:
        return FALSE;
    }
}


}  // namespace win32
}  // namespace vorbix
