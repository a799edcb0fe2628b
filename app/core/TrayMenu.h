// The tray menu's commands as a state machine: Settings and About each open
// a dialog on a thread of its own, Exit asks first. While a dialog or the
// question is open the menu is taken off the icon, so at most one of them
// exists at a time; the end of each puts menu 103 back. Closing the tray
// window is Exit by another road; the end of the session shuts down at once.
// Every end of the program first closes an open dialog, as its Cancel would,
// and waits for its thread: the thread uses the menu, the tray, the library
// and the state until it returns.
// Pause switches the watch thread's pause at once and leaves the menu as it is,
// and so does the item that makes or removes the Startup folder's shortcut.
// While a dialog is open a click on the icon brings that dialog to the front,
// and a close of the tray window is asked once the dialog has closed.
#pragma once

#include <atomic>
#include <cstdint>

#include "AppState.h"

namespace vorbix {

constexpr std::uint32_t kTrayMenuId = 103;
constexpr std::uint32_t kCommandSettings = 40001;
constexpr std::uint32_t kCommandAbout = 40002;
constexpr std::uint32_t kCommandPause = 40003;
constexpr std::uint32_t kCommandExit = 40004;
constexpr std::uint32_t kCommandStartup = 40005;

enum class TrayDialog : std::uint8_t { Settings, About };

// What the commands ask of the system.
class TrayMenuPlatform {
public:
    virtual ~TrayMenuPlatform() = default;
    // The right button's popup menu; 0 takes it away.
    virtual void setRightButtonMenu(std::uint32_t menuId) = 0;
    // Starts the dialog's thread, which ends with TrayMenu::dialogEnded.
    // False when no thread could be started.
    virtual bool startDialogThread(TrayDialog dialog) = 0;
    // The exit question, a Yes/No box; true for Yes.
    virtual bool confirmExit() = 0;
    // The program's whole shut-down, now, on the calling thread: the system
    // may end the process as soon as the end-of-session message is answered.
    virtual void shutDownNow() = 0;
    // Closes the open dialog from another thread, as its Cancel would:
    // nothing it shows is written, and the hook writes into it no more. Its
    // thread then ends with TrayMenu::dialogEnded.
    virtual void closeDialog() = 0;
    // Waits at most waitMs for the end of the last dialog thread started;
    // true when it has ended, or none was started.
    virtual bool waitForDialogThread(std::uint32_t waitMs) = 0;
    // The open dialog (or the box it shows) to the front, from the user
    // interface thread; nothing when its window is not there yet.
    virtual void bringDialogForward() = 0;
    // The close of the tray window once more, posted to it from the dialog's
    // thread: TrayMenu::close then runs on the user interface thread.
    virtual void repostClose() = 0;
    // The Startup folder's shortcut made or removed (switchStartup), on the
    // user interface thread.
    virtual void switchStartup() = 0;
    // One line to the log.
    virtual void log(const char* text) = 0;
};

class TrayMenu {
public:
    enum class State : std::uint8_t { Ready, DialogOpen, ConfirmingExit, Ended };

    TrayMenu(TrayMenuPlatform& platform, std::atomic<std::uint8_t>& quitRequested,
             std::atomic<std::uint8_t>& reloadRequested, PauseSwitch& pause)
        : platform_(platform), quitRequested_(quitRequested), reloadRequested_(reloadRequested), pause_(pause) {}

    // The wParam of a WM_COMMAND. Only menu commands (high word 0) act, and
    // only while nothing is open: a command posted while a dialog is open
    // would otherwise open a second one.
    void command(std::uintptr_t wParam);

    // WM_CLOSE to the tray window (Alt+F4 on it, or another program): the
    // exit command's question and answer. While a dialog is open it is logged
    // at once and asked when the dialog closes; while the question is open
    // already, that question answers it.
    void close();

    // A button pressed on the icon. The menu's own procedure opens the menu
    // while it is there; while a dialog is open, the dialog comes to the
    // front instead.
    void iconClicked();

    // WM_ENDSESSION; ending: its wParam. The session ends: quit requested and
    // the shut-down made at once, without the question, whatever is open.
    void endSession(bool ending);

    // The dialog thread's last step, on that thread. OK of the settings
    // dialog asks the watch thread for a reload.
    void dialogEnded(TrayDialog dialog, bool confirmed);

    // The program ends, by any road (its message loop's end, the session's
    // end): nothing gives the menu back from now on, an open dialog is closed
    // and its thread waited for, at most waitMs. False when the thread still
    // runs: it then still uses what the dialog uses, and none of it may be
    // released.
    bool end(std::uint32_t waitMs);

    State state() const { return state_.load(); }
    // The pause command's check mark, set as the popup opens.
    bool pauseChecked() const { return pause_.paused(); }

private:
    void askExit();

    TrayMenuPlatform& platform_;
    std::atomic<std::uint8_t>& quitRequested_;
    std::atomic<std::uint8_t>& reloadRequested_;
    PauseSwitch& pause_;
    std::atomic<State> state_{State::Ready};
    // From the start of a dialog thread to its dialogEnded. Apart from
    // state_, which the session's end sets to Ended with a dialog open.
    std::atomic<bool> dialogOpen_{false};
    // A close that came while a dialog was open, not yet asked. Whoever
    // takes it (exchange) asks: the dialog's end, or the close itself when
    // the dialog ended while it was being noted.
    std::atomic<bool> closeWaiting_{false};
};

namespace traytext {
constexpr char kCloseWaits[] = "WM_CLOSE       -> ASKED WHEN THE DIALOG CLOSES";
}  // namespace traytext

}  // namespace vorbix
