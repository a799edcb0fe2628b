// The tray menu's commands on the Win32 side: the window procedure that the
// entry installs on the tray window, the exit question and the two dialog
// threads. The decisions are TrayMenu's.
#pragma once

#include <windows.h>

#include "AppPlatform.h"
#include "AppState.h"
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
    TrayCommands(AppState& state, Win_TrayIcon& tray, ProfileSource& profile, CVorbix& library, ProgramExit& exit);
    ~TrayCommands() override;
    TrayCommands(const TrayCommands&) = delete;
    TrayCommands& operator=(const TrayCommands&) = delete;

    // Installed with Win_TrayIcon::Subclass; it finds its object in a
    // property of the tray window, which install() sets first.
    static LRESULT CALLBACK TrayCommandProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    bool install();

    void setRightButtonMenu(std::uint32_t menuId) override;
    bool startDialogThread(TrayDialog dialog) override;
    bool confirmExit() override;
    void shutDownNow() override;

private:
    static DWORD WINAPI SettingsDialogThread(void* self);
    static DWORD WINAPI AboutDialogThread(void* self);

    LRESULT handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    // Another start of this build was made: the balloon that says this copy runs.
    void showRunning();

    AppState& state_;
    Win_TrayIcon& tray_;
    ProfileSource& profile_;
    CVorbix& library_;
    ProgramExit& exit_;
    TrayMenu menu_;
    const UINT runningMessage_;
};

}  // namespace vorbix
