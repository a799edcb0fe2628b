// The tray menu's commands on the Win32 side: the window procedure that the
// entry installs on the tray window, the exit question and the two dialog
// threads. The decisions are TrayMenu's.
#pragma once

#include <windows.h>

#include <atomic>

#include "AppPlatform.h"
#include "AppState.h"
#include "Handle.h"
#include "StartupShortcut.h"
#include "TrayMenu.h"

class CVorbix;
class Win_TrayIcon;

namespace vorbix {

// The entry's whole shut-down followed by the end of the process with code
// 0, for the end of the session: it does not return.
class ProgramExit {
public:
    virtual ~ProgramExit() = default;
    virtual void exitNow() = 0;
};

class TrayCommands : public TrayMenuPlatform {
public:
    // All outlive the tray window's last message and every dialog thread.
    TrayCommands(AppState& state, Win_TrayIcon& trayIcon, ProfileSource& profile, CVorbix& exports, ProgramExit& exit);
    ~TrayCommands() override;
    TrayCommands(const TrayCommands&) = delete;
    TrayCommands& operator=(const TrayCommands&) = delete;

    // Installed with Win_TrayIcon::Subclass; it finds its object in a
    // property of the tray window, which install() sets first.
    static LRESULT CALLBACK TrayCommandProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    bool install();
    // The program ends (TrayMenu::end), on the user interface thread, before
    // anything that a dialog uses is released. False when the dialog's
    // thread did not end within waitMs.
    bool end(DWORD waitMs) { return menu_.end(waitMs); }

    void setRightButtonMenu(std::uint32_t menuId) override;
    bool startDialogThread(TrayDialog dialog) override;
    bool confirmExit() override;
    void shutDownNow() override;
    void closeDialog() override;
    bool waitForDialogThread(std::uint32_t waitMs) override;
    void bringDialogForward() override;
    void repostClose() override;
    void switchStartup() override;
    void log(const char* text) override;

private:
    static DWORD WINAPI SettingsDialogThread(void* self);
    static DWORD WINAPI AboutDialogThread(void* self);
    // A dialog thread's first step: whether it may open its dialog, false
    // when the end came first.
    bool dialogMayOpen() const;

    // Posted to the tray window by the answer to a second start: the balloon
    // that says this copy runs (after the tray icon's callback, WM_USER + 1).
    static constexpr UINT kShowRunningMessage = WM_USER + 2;

    LRESULT handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    // Another start of this build was made: the balloon that says this copy runs.
    void showRunning();

    AppState& state_;
    Win_TrayIcon& trayIcon_;
    ProfileSource& profile_;
    CVorbix& exports_;
    ProgramExit& exit_;
    TrayMenu menu_;
    const UINT runningMessage_;
    // The last dialog thread started, for the end's close and wait (user
    // interface thread only).
    win32::UniqueHandle dialogThread_;
    DWORD dialogThreadId_ = 0;
    // Set by closeDialog before it posts the close.
    std::atomic<bool> closing_{false};
    Win32StartupShortcut startup_{kThisBuild};
};

}  // namespace vorbix
