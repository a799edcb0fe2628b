#include "TrayMenu.h"

namespace vorbix {

void TrayMenu::command(std::uintptr_t wParam) {
    if (((wParam >> 16) & 0xFFFF) != 0) return;  // an accelerator or a control, not the menu
    const std::uint32_t id = static_cast<std::uint32_t>(wParam & 0xFFFF);
    if (id != kCommandSettings && id != kCommandAbout && id != kCommandPause && id != kCommandExit) return;
    if (state_.load() != State::Ready) return;
    if (id == kCommandPause) {
        // The watch thread releases or hooks in its next pass.
        pause_.toggle();
        return;
    }

    platform_.setRightButtonMenu(0);
    if (id == kCommandExit) {
        state_ = State::ConfirmingExit;
        const bool yes = platform_.confirmExit();
        if (yes) quitRequested_ = 1;
        state_ = State::Ready;
        platform_.setRightButtonMenu(kTrayMenuId);
        return;
    }
    state_ = State::DialogOpen;
    if (!platform_.startDialogThread(id == kCommandSettings ? TrayDialog::Settings : TrayDialog::About)) {
        // No thread will ever end and bring the menu back: do it now.
        state_ = State::Ready;
        platform_.setRightButtonMenu(kTrayMenuId);
    }
}

void TrayMenu::dialogEnded(TrayDialog dialog, bool confirmed) {
    if (dialog == TrayDialog::Settings && confirmed) reloadRequested_ = 1;
    state_ = State::Ready;
    platform_.setRightButtonMenu(kTrayMenuId);
}

}  // namespace vorbix
