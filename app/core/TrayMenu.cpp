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
    if (id == kCommandExit) {
        askExit();
        return;
    }
    platform_.setRightButtonMenu(0);
    state_ = State::DialogOpen;
    if (!platform_.startDialogThread(id == kCommandSettings ? TrayDialog::Settings : TrayDialog::About)) {
        // No thread will ever end and bring the menu back: do it now.
        state_ = State::Ready;
        platform_.setRightButtonMenu(kTrayMenuId);
    }
}

void TrayMenu::close() {
    if (state_.load() == State::Ready) askExit();
}

void TrayMenu::askExit() {
    platform_.setRightButtonMenu(0);
    state_ = State::ConfirmingExit;
    const bool yes = platform_.confirmExit();
    // The session may have ended while the question was open (its box runs
    // a message loop): then nothing is left to give the menu back to.
    if (state_.load() == State::Ended) return;
    if (yes) quitRequested_ = 1;
    state_ = State::Ready;
    platform_.setRightButtonMenu(kTrayMenuId);
}

void TrayMenu::endSession(bool ending) {
    if (!ending || state_.load() == State::Ended) return;
    state_ = State::Ended;
    quitRequested_ = 1;
    platform_.shutDownNow();
}

void TrayMenu::dialogEnded(TrayDialog dialog, bool confirmed) {
    if (dialog == TrayDialog::Settings && confirmed) reloadRequested_ = 1;
    // Not after the session's end: the tray is gone then.
    State open = State::DialogOpen;
    if (!state_.compare_exchange_strong(open, State::Ready)) return;
    platform_.setRightButtonMenu(kTrayMenuId);
}

}  // namespace vorbix
