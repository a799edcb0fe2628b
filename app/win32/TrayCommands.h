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

class TrayCommands : public TrayMenuPlatform {
public:
    // All outlive the tray window's last message and every dialog thread.
    TrayCommands(AppState& state, Win_TrayIcon& tray, ProfileSource& profile, CVorbix& library);

    // Installed with Win_TrayIcon::Subclass; one object per process.
    static LRESULT CALLBACK TrayCommandProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void install();

    void setRightButtonMenu(std::uint32_t menuId) override;
    bool startDialogThread(TrayDialog dialog) override;
    bool confirmExit() override;

private:
    static DWORD WINAPI SettingsDialogThread(void* self);
    static DWORD WINAPI AboutDialogThread(void* self);

    AppState& state_;
    Win_TrayIcon& tray_;
    ProfileSource& profile_;
    CVorbix& library_;
    TrayMenu menu_;
};

}  // namespace vorbix
