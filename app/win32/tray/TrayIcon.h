// Win_TrayIcon: an icon in the taskbar's notification area for a program
// without a main window, with a popup menu per mouse button. Each object owns
// a hidden window of its own class that receives the icon's notifications;
// the program replaces its procedure (Subclass) to handle the menu commands.
#pragma once

#include <windows.h>

#include <cstdint>
#include <mutex>

#include "TrayLogic.h"
#include "TrayStatus.h"

// Cache nodes: the handle is null when the resource could not be loaded.
struct IconEntry {
    using Handle = HICON;
    IconEntry* next;
    HICON handle;
    std::uint32_t id;
};

struct MenuEntry {
    using Handle = HMENU;
    MenuEntry* next;
    HMENU handle;
    std::uint32_t id;
};

struct IconDestroyer {
    void operator()(HICON icon) const noexcept { DestroyIcon(icon); }
};
struct MenuDestroyer {
    void operator()(HMENU menu) const noexcept { DestroyMenu(menu); }
};

class Win_TrayIcon {
public:
    // The icon's notifications arrive at the hidden window as this message.
    static constexpr UINT kCallbackMessage = WM_USER + 1;

    // name: class name and caption of the hidden window, cut to 63 bytes;
    // nullptr takes the program's name followed by "CallBack".
    explicit Win_TrayIcon(const char* name = nullptr);
    ~Win_TrayIcon();
    Win_TrayIcon(const Win_TrayIcon&) = delete;
    Win_TrayIcon& operator=(const Win_TrayIcon&) = delete;

    // Menu resource menuId (0: none) for the right button (true) or the left
    // one; its first submenu pops up. Returns the menu in use, or NULL.
    // Any thread.
    HMENU SetPopupMenu(std::uint32_t menuId, bool rightButton);
    // Installs procedure on the hidden window; false when already done or
    // when the replacement failed. The user interface thread.
    bool Subclass(WNDPROC procedure);
    // Adds or changes the icon; an icon that cannot be loaded hides it. The
    // tooltip (cut to 127 bytes) is remembered in either case. Any thread.
    void ShowIcon(std::uint32_t iconId, const char* tooltip);
    // ShowIcon with the remembered tooltip. Any thread.
    void ChangeIcon(std::uint32_t iconId);
    // A new tooltip (cut to 127 bytes) for the icon as it is. Any thread.
    void setTooltip(const char* tooltip);
    // The balloon's symbol: a warning asks the user to act.
    enum class BalloonIcon : std::uint8_t { Warning, Information };
    // A balloon from the shown icon, with the symbol: title cut to 63 bytes,
    // text to 255. Nothing while no icon is shown. Any thread.
    void showBalloon(const char* title, const char* text, BalloonIcon icon = BalloonIcon::Warning);
    // For the subclass procedure: the replaced procedure's result, or 0.
    LRESULT CallPreviousProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void HideIcon();

    // The hidden window; null when it could not be created (the last error
    // then still tells why, right after construction).
    HWND hiddenWindow() const { return window; }

private:
    static LRESULT CALLBACK TrayWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static DWORD WINAPI RepostThread(LPVOID);
    static void onClick(HWND window, WPARAM wParam, LPARAM lParam);
    static void startRepost();

    // The one place where the icon and its tooltip reach the shell.
    void showIconLocked(std::uint32_t iconId, const char* tooltip);
    void hideIconLocked();
    void taskbarCreated();
    bool notify(vorbix::tray::NotifyOp op, HICON icon);

    // Set only by a Subclass that took: null while none has.
    WNDPROC previousProc = nullptr;
    HWND window = nullptr;
    char className[vorbix::tray::kTextBytes] = {};
    char tooltip[vorbix::kTooltipBytes] = {};
    vorbix::tray::ResourceCache<IconEntry, IconDestroyer> icons;
    vorbix::tray::ResourceCache<MenuEntry, MenuDestroyer> menus;
    // `iconShown` and the picture last shown.
    vorbix::tray::NotifyIconState<HICON> notifyIcon;
    // Serialises the icon state and both caches: ChangeIcon comes from the
    // watch thread, SetPopupMenu from dialog threads, a new taskbar's
    // re-add from the user interface thread.
    std::mutex lock;

    // Class-wide: the open popup and the click held back while it is open.
    static vorbix::tray::ClickState clicks;
};
