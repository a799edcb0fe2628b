#include "TrayCommands.h"

#include "DialogAbout.h"
#include "DialogSettings.h"
#include "ProgramTexts.h"
#include "TrayIcon.h"
#include "resource.h"

namespace vorbix {

// The core names the resources' ids without seeing the resources.
static_assert(kTrayMenuId == IDR_TRAY_MENU && kCommandSettings == IDM_SETTINGS && kCommandAbout == IDM_ABOUT &&
                  kCommandPause == IDM_PAUSE && kCommandExit == IDM_EXIT,
              "the menu's ids");
static_assert(kIconIdle == IDI_NOTHING_HOOKED && kIconOtherHooked == IDI_OTHER_HOOKED &&
                  kIconTargetHooked == IDI_TARGET_HOOKED,
              "the icons' ids");

namespace {
// The window procedure has no room for a pointer of ours: the one object of
// the process is found here.
TrayCommands* installed = nullptr;
}  // namespace

TrayCommands::TrayCommands(AppState& state, Win_TrayIcon& tray, ProfileSource& profile, CVorbix& library)
    : state_(state),
      tray_(tray),
      profile_(profile),
      library_(library),
      menu_(*this, state.quitRequested, state.reloadRequested, state.pause) {}

void TrayCommands::install() {
    installed = this;
    tray_.Subclass(&TrayCommands::TrayCommandProc);
}

LRESULT CALLBACK TrayCommands::TrayCommandProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!installed) return DefWindowProcA(window, message, wParam, lParam);
    if (message == WM_COMMAND) installed->menu_.command(wParam);
    // The popup about to open (not a window menu) shows the pause as it is now.
    if (message == WM_INITMENUPOPUP && HIWORD(lParam) == 0)
        CheckMenuItem(reinterpret_cast<HMENU>(wParam), IDM_PAUSE,
                      MF_BYCOMMAND | (installed->menu_.pauseChecked() ? MF_CHECKED : MF_UNCHECKED));
    return installed->tray_.CallPreviousProc(window, message, wParam, lParam);
}

void TrayCommands::setRightButtonMenu(std::uint32_t menuId) { tray_.SetPopupMenu(menuId, true); }

bool TrayCommands::confirmExit() {
    return MessageBoxA(nullptr, texts::kConfirmExit, texts::kTooltip, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

bool TrayCommands::startDialogThread(TrayDialog dialog) {
    HANDLE thread = CreateThread(nullptr, 0,
                                 dialog == TrayDialog::Settings ? &TrayCommands::SettingsDialogThread
                                                                : &TrayCommands::AboutDialogThread,
                                 this, 0, nullptr);
    if (!thread) return false;
    // Nobody waits for a dialog thread: it ends by itself.
    CloseHandle(thread);
    return true;
}

// Each dialog thread ends by giving the menu back, whatever the dialog did:
// without it the program could never be ended from its icon.
DWORD WINAPI TrayCommands::SettingsDialogThread(void* self) {
    TrayCommands& commands = *static_cast<TrayCommands*>(self);
    bool confirmed = false;
    try {
        win32::SettingsDialog dialog(commands.state_, commands.profile_, commands.library_);
        // Cancel after an OK whose writes failed part-way: the keys written
        // are in the file, so the program reloads it as after OK.
        confirmed = dialog.DoModal() == IDOK || dialog.wroteSettings();
    } catch (...) {
    }
    commands.menu_.dialogEnded(TrayDialog::Settings, confirmed);
    return 0;
}

DWORD WINAPI TrayCommands::AboutDialogThread(void* self) {
    TrayCommands& commands = *static_cast<TrayCommands*>(self);
    try {
        win32::AboutDialog dialog(commands.state_.programDirectory);
        dialog.DoModal();
    } catch (...) {
    }
    commands.menu_.dialogEnded(TrayDialog::About, false);
    return 0;
}

}  // namespace vorbix
