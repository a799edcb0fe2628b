#include "TrayMenu.h"

namespace vorbix {

void TrayMenu::command(std::uintptr_t wParam) {
    if (((wParam >> 16) & 0xFFFF) != 0) return;  // an accelerator or a control, not the menu
    const std::uint32_t id = static_cast<std::uint32_t>(wParam & 0xFFFF);
    if (id != kCommandSettings && id != kCommandAbout && id != kCommandPause && id != kCommandExit &&
        id != kCommandStartup)
        return;
    if (state_.load() != State::Ready) return;
    if (id == kCommandPause) {
        // The watch thread releases or hooks in its next pass.
        pause_.toggle();
        return;
    }
    if (id == kCommandStartup) {
        platform_.switchStartup();
        return;
    }
    if (id == kCommandExit) {
        askExit();
        return;
    }
    platform_.setRightButtonMenu(0);
    state_ = State::DialogOpen;
    dialogOpen_ = true;
    if (!platform_.startDialogThread(id == kCommandSettings ? TrayDialog::Settings : TrayDialog::About)) {
        // No thread will ever end and bring the menu back: do it now.
        dialogOpen_ = false;
        state_ = State::Ready;
        platform_.setRightButtonMenu(kTrayMenuId);
    }
}

void TrayMenu::close() {
    const State state = state_.load();
    if (state == State::Ready) {
        askExit();
        return;
    }
    // The question open already answers it; after the end nothing is asked.
    if (state != State::DialogOpen) return;
    platform_.log(traytext::kCloseWaits);
    closeWaiting_ = true;
    // The dialog may have ended between the test above and the flag, too
    // early to see it: then nobody else will ask.
    if (state_.load() == State::Ready && closeWaiting_.exchange(false)) askExit();
}

void TrayMenu::iconClicked() {
    if (state_.load() == State::DialogOpen) platform_.bringDialogForward();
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
    dialogOpen_ = false;
    if (dialog == TrayDialog::Settings && confirmed) reloadRequested_ = 1;
    // Not after the program's end: the tray goes then.
    State open = State::DialogOpen;
    if (!state_.compare_exchange_strong(open, State::Ready)) return;
    platform_.setRightButtonMenu(kTrayMenuId);
    // The question belongs to the user interface thread, not to this one.
    if (closeWaiting_.exchange(false)) platform_.repostClose();
}

bool TrayMenu::end(std::uint32_t waitMs) {
    // First, so that a dialog that ends now leaves the menu alone.
    state_ = State::Ended;
    if (dialogOpen_.load()) platform_.closeDialog();
    return platform_.waitForDialogThread(waitMs);
}

}  // namespace vorbix
