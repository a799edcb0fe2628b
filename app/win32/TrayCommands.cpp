#include "TrayCommands.h"

#include "ProgramTexts.h"
#include "TrayIcon.h"

namespace vorbix {

namespace {
// The window procedure has no room for a pointer of ours: the one object of
// the process is found here.
TrayCommands* installed = nullptr;
}  // namespace

TrayCommands::TrayCommands(AppState& state, Win_TrayIcon& tray)
    : state_(state), tray_(tray), menu_(*this, state.quitRequested, state.reloadRequested) {}

void TrayCommands::install() {
    installed = this;
    tray_.Subclass(&TrayCommands::TrayCommandProc);
}

LRESULT CALLBACK TrayCommands::TrayCommandProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!installed) return DefWindowProcA(window, message, wParam, lParam);
    if (message == WM_COMMAND) installed->menu_.command(wParam);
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

DWORD WINAPI TrayCommands::SettingsDialogThread(void* self) {
    TrayCommands& commands = *static_cast<TrayCommands*>(self);
    commands.menu_.dialogEnded(TrayDialog::Settings, false);
    return 0;
}

DWORD WINAPI TrayCommands::AboutDialogThread(void* self) {
    TrayCommands& commands = *static_cast<TrayCommands*>(self);
    commands.menu_.dialogEnded(TrayDialog::About, false);
    return 0;
}

}  // namespace vorbix
