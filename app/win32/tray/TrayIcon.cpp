#include "TrayIcon.h"

#include <shellapi.h>

#include <cstring>

#include "Library.h"

namespace {

using vorbix::tray::ClickAction;
using vorbix::tray::NotifyOp;

// The notification record in its second form (Windows 2000 on): a 128-byte
// tooltip, and the balloon's fields, which the first form lacks.
constexpr DWORD kNotifyRecordSize = NOTIFYICONDATAA_V2_SIZE;
#ifndef _WIN64
static_assert(kNotifyRecordSize == 488, "second form of NOTIFYICONDATAA");
#endif
static_assert(sizeof NOTIFYICONDATAA{}.szTip == vorbix::kTooltipBytes &&
                  sizeof NOTIFYICONDATAA{}.szInfo == vorbix::kBalloonTextBytes &&
                  sizeof NOTIFYICONDATAA{}.szInfoTitle == vorbix::kBalloonTitleBytes,
              "the record's texts");
// A record naming the program's one icon (id 0 of its window), nothing
// else set yet.
NOTIFYICONDATAA recordFor(HWND window) {
    NOTIFYICONDATAA record{};
    record.cbSize = kNotifyRecordSize;
    record.hWnd = window;
    record.uID = 0;
    return record;
}
// How long a balloon stays (Windows before Vista; later ones take their own).
constexpr UINT kBalloonTimeoutMs = 15000;

// Where the window procedure finds its object: the user data slot holds
// the left button's menu.
constexpr const char kObjectProperty[] = "Win_TrayIcon.object";

constexpr const char kNoNameText[] =
    "\x96\xbc\x91\x4f\x95\x74\x82\xab\x82\xcc\x83\x52\x83\x93\x83\x58\x83\x67\x83\x89\x83\x4e\x83\x5e\x82\xf0"
    "\x8e\x67\x97\x70\x82\xb5\x82\xc4\x82\xad\x82\xbe\x82\xb3\x82\xa2";  // 名前付きのコンストラクタを使用してください
constexpr const char kNoNameTitle[] = "Win_TrayIcon - Exception";
constexpr const char kNoNameClass[] = "Win_TrayIcon_";
constexpr const char kClassSuffix[] = "CallBack";
constexpr std::size_t kAppNameBytes = 55;

// The registered message a new taskbar broadcasts (after the shell restarts).
UINT taskbarCreatedMessage() {
    static const UINT message = RegisterWindowMessageA("TaskbarCreated");
    return message;
}

// The program file's name without directory and extension; false when it
// cannot be read.
bool applicationName(char (&out)[vorbix::tray::kTextBytes]) {
    char path[MAX_PATH + 1] = {};
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return false;
    const char* slash = vorbix::cp932::findLast(path, '\\');
    char* name = const_cast<char*>(slash != nullptr ? slash + 1 : path);
    char* dot = const_cast<char*>(vorbix::cp932::findLast(name, '.'));
    if (dot != nullptr) *dot = 0;
    if (*name == 0) return false;
    vorbix::tray::copyText(out, name, kAppNameBytes);
    return true;
}

void disableInputMethod() {
    const vorbix::win32::ProgramLibrary imm(vorbix::win32::loadProgramLibrary("imm32.dll"));
    if (!imm) return;
    using DisableIme = BOOL(WINAPI*)(DWORD);
    const auto disable =
        reinterpret_cast<DisableIme>(reinterpret_cast<void*>(GetProcAddress(imm.get(), "ImmDisableIME")));
    if (disable != nullptr) disable(0);
}

}  // namespace

vorbix::tray::ClickState Win_TrayIcon::clicks;

Win_TrayIcon::Win_TrayIcon(const char* name) {
    clicks.reset();
    disableInputMethod();

    if (name != nullptr) {
        vorbix::tray::copyText(className, name);
    } else if (applicationName(className)) {
        std::strncat(className, kClassSuffix, sizeof className - std::strlen(className) - 1);
    } else {
        MessageBoxA(nullptr, kNoNameText, kNoNameTitle, MB_OK);
        vorbix::tray::copyText(className, kNoNameClass);
    }

    const HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = TrayWindowProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = className;
    RegisterClassA(&windowClass);
    window = CreateWindowExA(0, className, className, WS_OVERLAPPEDWINDOW, 0, 0, 0, 0, nullptr, nullptr, instance,
                             nullptr);
    const DWORD createError = GetLastError();
    if (window != nullptr) SetPropA(window, kObjectProperty, this);
    // Registered now, on the creating thread, not first inside the window
    // procedure.
    taskbarCreatedMessage();
    // The owner reports a window that could not be made with this.
    if (window == nullptr) SetLastError(createError);
}

Win_TrayIcon::~Win_TrayIcon() {
    HideIcon();
    {
        std::lock_guard<std::mutex> held(lock);
        icons.clear();
    }
    if (previousProc != nullptr)
        SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previousProc));
    if (window != nullptr) {
        RemovePropA(window, kObjectProperty);
        // DestroyWindow would destroy the right button's menu with the
        // window; the cache owns it and destroys it below.
        SetMenu(window, nullptr);
        DestroyWindow(window);
    }
    UnregisterClassA(className, GetModuleHandleA(nullptr));
    {
        std::lock_guard<std::mutex> held(lock);
        menus.clear();
    }
}

HMENU Win_TrayIcon::SetPopupMenu(std::uint32_t menuId, bool rightButton) {
    HMENU menu = nullptr;
    if (menuId != 0) {
        std::lock_guard<std::mutex> held(lock);
        menu = menus.handle(menuId, [](std::uint32_t id) {
            return LoadMenuA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(id & 0xFFFF));
        });
    }
    // Outside the lock: a dialog thread's call waits here for the user
    // interface thread.
    if (rightButton) {
        SetMenu(window, menu);
    } else {
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(menu));
    }
    SendMessageA(window, WM_EXITMENULOOP, 0, 0);
    return menu;
}

bool Win_TrayIcon::Subclass(WNDPROC procedure) {
    if (previousProc != nullptr) return false;
    previousProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(procedure)));
    return previousProc != nullptr;
}

LRESULT Win_TrayIcon::CallPreviousProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (previousProc == nullptr) return 0;
    return CallWindowProcA(previousProc, hwnd, message, wParam, lParam);
}

void Win_TrayIcon::ShowIcon(std::uint32_t iconId, const char* text) {
    std::lock_guard<std::mutex> held(lock);
    showIconLocked(iconId, text);
}

void Win_TrayIcon::ChangeIcon(std::uint32_t iconId) {
    std::lock_guard<std::mutex> held(lock);
    showIconLocked(iconId, tooltip);
}

void Win_TrayIcon::setTooltip(const char* text) {
    std::lock_guard<std::mutex> held(lock);
    vorbix::tray::copyText(tooltip, text);
    if (notifyIcon.iconShown() == 1) notify(NotifyOp::Modify, notifyIcon.picture());
}

void Win_TrayIcon::showBalloon(const char* title, const char* text, BalloonIcon icon) {
    std::lock_guard<std::mutex> held(lock);
    if (notifyIcon.iconShown() != 1) return;
    NOTIFYICONDATAA record = recordFor(window);
    record.uFlags = NIF_INFO;
    vorbix::tray::copyText(record.szInfo, text);
    vorbix::tray::copyText(record.szInfoTitle, title);
    record.uTimeout = kBalloonTimeoutMs;
    record.dwInfoFlags = icon == BalloonIcon::Information ? NIIF_INFO : NIIF_WARNING;
    Shell_NotifyIconA(NIM_MODIFY, &record);
}

void Win_TrayIcon::HideIcon() {
    std::lock_guard<std::mutex> held(lock);
    hideIconLocked();
}

void Win_TrayIcon::showIconLocked(std::uint32_t iconId, const char* text) {
    char cut[vorbix::kTooltipBytes];
    vorbix::tray::copyText(cut, text);
    const HICON icon = icons.handle(iconId, [](std::uint32_t id) {
        return LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(id & 0xFFFF));
    });
    std::memcpy(tooltip, cut, sizeof tooltip);
    if (icon == nullptr) {
        hideIconLocked();
    } else {
        notifyIcon.show(icon, [this](NotifyOp op, HICON picture) { return notify(op, picture); });
    }
}

void Win_TrayIcon::hideIconLocked() {
    notifyIcon.hide([this](NotifyOp op, HICON picture) { return notify(op, picture); });
}

void Win_TrayIcon::taskbarCreated() {
    std::lock_guard<std::mutex> held(lock);
    notifyIcon.taskbarCreated([this](NotifyOp op, HICON picture) { return notify(op, picture); });
}

bool Win_TrayIcon::notify(NotifyOp op, HICON icon) {
    NOTIFYICONDATAA record = recordFor(window);
    if (op != NotifyOp::Delete) {
        record.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
        record.uCallbackMessage = kCallbackMessage;
        record.hIcon = icon;
        std::memcpy(record.szTip, tooltip, sizeof tooltip);
    }
    const DWORD command = op == NotifyOp::Add ? NIM_ADD : op == NotifyOp::Modify ? NIM_MODIFY : NIM_DELETE;
    return Shell_NotifyIconA(command, &record) != FALSE;
}

LRESULT CALLBACK Win_TrayIcon::TrayWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kCallbackMessage && (lParam == WM_LBUTTONDOWN || lParam == WM_RBUTTONDOWN)) {
        onClick(hwnd, wParam, lParam);
    } else if (message == taskbarCreatedMessage() && message != 0) {
        auto* object = static_cast<Win_TrayIcon*>(GetPropA(hwnd, kObjectProperty));
        if (object != nullptr) object->taskbarCreated();
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

void Win_TrayIcon::onClick(HWND hwnd, WPARAM wParam, LPARAM lParam) {
    vorbix::tray::Click click;
    click.window = reinterpret_cast<std::uintptr_t>(hwnd);
    click.wParam = static_cast<std::uint32_t>(wParam);
    click.lParam = static_cast<std::uint32_t>(lParam);
    switch (clicks.onClick(click)) {
    case ClickAction::Ignore:
        return;
    case ClickAction::StartRepost:
        startRepost();
        return;
    case ClickAction::OpenPopup:
        break;
    }

    const HMENU menu = lParam == WM_LBUTTONDOWN ? reinterpret_cast<HMENU>(GetWindowLongPtrA(hwnd, GWLP_USERDATA))
                                                : GetMenu(hwnd);
    if (menu == nullptr) return;
    const HMENU popup = GetSubMenu(menu, 0);
    if (popup == nullptr) return;

    // The popup closes when the user clicks elsewhere only if our window
    // is in front; a foreground lock is passed by sharing the input state.
    if (!SetForegroundWindow(hwnd)) {
        const HWND front = GetForegroundWindow();
        if (front != nullptr && front != hwnd) {
            const DWORD frontThread = GetWindowThreadProcessId(front, nullptr);
            const DWORD ownThread = GetWindowThreadProcessId(hwnd, nullptr);
            AttachThreadInput(frontThread, ownThread, TRUE);
            SetForegroundWindow(hwnd);
            AttachThreadInput(frontThread, ownThread, FALSE);
        }
    }

    POINT cursor{};
    GetCursorPos(&cursor);
    clicks.popupOpening(click.window);
    SetLastError(0);
    const BOOL tracked = TrackPopupMenuEx(popup, TPM_RIGHTBUTTON, cursor.x, cursor.y, hwnd, nullptr);
    if (vorbix::tray::trackingFailed(tracked != FALSE, GetLastError()) && clicks.popupFailed(click)) startRepost();
    // Without a message after the popup loop, the next popup may not close
    // when the user clicks elsewhere. Not a click: it does nothing here.
    PostMessageA(hwnd, kCallbackMessage, 0, 0);
    clicks.popupClosed();
}

void Win_TrayIcon::startRepost() {
    const HANDLE thread = CreateThread(nullptr, 0, RepostThread, nullptr, 0, nullptr);
    if (thread == nullptr) {
        clicks.repostNotStarted();
        return;
    }
    CloseHandle(thread);
}

DWORD WINAPI Win_TrayIcon::RepostThread(LPVOID) {
    while (clicks.repostWaiting()) Sleep(1);
    Sleep(10);
    const vorbix::tray::Click click = clicks.takeRepost();
    if (click.window != 0)
        PostMessageA(reinterpret_cast<HWND>(click.window), kCallbackMessage, click.wParam, click.lParam);
    return 0;
}
