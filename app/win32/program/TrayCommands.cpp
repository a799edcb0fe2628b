#include "TrayCommands.h"

#include <utility>

#include "DialogAbout.h"
#include "DialogSettings.h"
#include "Handle.h"
#include "ProductTexts.h"
#include "ProgramTexts.h"
#include "RunningCopy.h"
#include "TrayIcon.h"
#include "TrayStatus.h"
#include "Vorbix.h"
#include "Win32AppPlatform.h"
#include "resource.h"

namespace vorbix {

// The core names the resources' ids without seeing the resources.
static_assert(kTrayMenuId == IDR_TRAY_MENU && kCommandSettings == IDM_SETTINGS && kCommandAbout == IDM_ABOUT &&
                  kCommandPause == IDM_PAUSE && kCommandExit == IDM_EXIT && kCommandStartup == IDM_STARTUP,
              "the menu's ids");
static_assert(kIconIdle == IDI_NOTHING_HOOKED && kIconOtherHooked == IDI_OTHER_HOOKED &&
                  kIconTargetHooked == IDI_TARGET_HOOKED,
              "the icons' ids");

namespace {
// Where the window procedure finds its object.
constexpr const char kCommandsProperty[] = "Hanetoki.TrayCommands";

// EnumThreadWindows' test: the first shown window without an owner.
BOOL CALLBACK findDialogWindow(HWND window, LPARAM found) {
    if (!IsWindowVisible(window) || GetWindow(window, GW_OWNER) != nullptr) return TRUE;
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
}
}  // namespace

TrayCommands::TrayCommands(AppState& state, Win_TrayIcon& trayIcon, ProfileSource& profile, CVorbix& exports,
                           ProgramExit& exit)
    : state_(state),
      trayIcon_(trayIcon),
      profile_(profile),
      exports_(exports),
      exit_(exit),
      menu_(*this, state.quitRequested, state.reloadRequested, state.pause),
      runningMessage_(runningCopyMessage()) {}

TrayCommands::~TrayCommands() {
    if (trayIcon_.hiddenWindow() != nullptr) RemovePropA(trayIcon_.hiddenWindow(), kCommandsProperty);
}

bool TrayCommands::install() {
    const HWND window = trayIcon_.hiddenWindow();
    if (window == nullptr || !SetPropA(window, kCommandsProperty, this)) return false;
    return trayIcon_.Subclass(&TrayCommands::TrayCommandProc);
}

LRESULT CALLBACK TrayCommands::TrayCommandProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* commands = static_cast<TrayCommands*>(GetPropA(window, kCommandsProperty));
    if (commands != nullptr) return commands->handle(window, message, wParam, lParam);
    // Closing never destroys the tray window: only the entry's shut-down does.
    return message == WM_CLOSE ? 0 : DefWindowProcA(window, message, wParam, lParam);
}

LRESULT TrayCommands::handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == runningMessage_ && runningMessage_ != 0) {
        // The new copy waits for the answer only. A sent message also arrives
        // inside this thread's own calls that wait on another (the shell's
        // tray, while the tray icon's lock is held): the balloon is shown
        // later, from the message loop, by a message posted to this window.
        PostMessageA(window, kShowRunningMessage, 0, 0);
        return kRunningCopyAnswer;
    }
    if (message == kShowRunningMessage) {
        showRunning();
        return 0;
    }
    const bool quitBefore = state_.quitRequested.load() != 0;
    switch (message) {
        case WM_COMMAND:
            menu_.command(wParam);
            break;
        case WM_INITMENUPOPUP:
            // The popup about to open (not a window menu) shows the pause
            // and the Startup folder's shortcut as they are now.
            if (HIWORD(lParam) == 0) {
                const HMENU popup = reinterpret_cast<HMENU>(wParam);
                CheckMenuItem(popup, IDM_PAUSE, MF_BYCOMMAND | (menu_.pauseChecked() ? MF_CHECKED : MF_UNCHECKED));
                CheckMenuItem(popup, IDM_STARTUP,
                              MF_BYCOMMAND | (startupChecked(startup_.find()) ? MF_CHECKED : MF_UNCHECKED));
            }
            break;
        case Win_TrayIcon::kCallbackMessage:
            if (lParam == WM_LBUTTONDOWN || lParam == WM_RBUTTONDOWN) menu_.iconClicked();
            break;
        case WM_CLOSE:
            // The class's procedure would hand it to DefWindowProc, which
            // destroys the window and leaves a program nobody can reach.
            menu_.close();
            break;
        case WM_QUERYENDSESSION:
            return TRUE;
        case WM_ENDSESSION:
            // Does not return when the session ends.
            menu_.endSession(wParam != FALSE);
            return 0;
        default:
            break;
    }
    if (!quitBefore && state_.quitRequested.load() != 0) {
        // The exit is decided here: the end's lines, the watch thread's
        // among them, must not wait for the log.
        exports_.LogWithoutWaits();
        // A message sent from another thread is handled inside GetMessageA,
        // which the loop's quit test would not see until the next posted one.
        PostMessageA(window, WM_NULL, 0, 0);
    }
    if (message == WM_CLOSE) return 0;
    return trayIcon_.CallPreviousProc(window, message, wParam, lParam);
}

void TrayCommands::showRunning() {
    // Built here, not in the watch thread's TrayStatus: that one is the
    // watch thread's alone.
    Balloon shown;
    alreadyRunning(kThisBuild, shown);
    Win32HookLibrary log(exports_);
    logBalloon(log, shown);
    trayIcon_.showBalloon(shown.title, shown.text, shown.icon);
}

void TrayCommands::setRightButtonMenu(std::uint32_t menuId) { trayIcon_.SetPopupMenu(menuId, true); }

bool TrayCommands::confirmExit() {
    return MessageBoxA(nullptr, texts::kConfirmExit, VORBIX_PRODUCT_NAME, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void TrayCommands::shutDownNow() { exit_.exitNow(); }

bool TrayCommands::startDialogThread(TrayDialog dialog) {
    // The handle is kept for the program's end, which waits for the thread.
    // At most one runs: the one before has given the menu back.
    DWORD id = 0;
    win32::UniqueHandle thread(CreateThread(nullptr, 0,
                                            dialog == TrayDialog::Settings ? &TrayCommands::SettingsDialogThread
                                                                           : &TrayCommands::AboutDialogThread,
                                            this, 0, &id));
    if (!thread) return false;
    dialogThread_ = std::move(thread);
    dialogThreadId_ = id;
    return true;
}

void TrayCommands::closeDialog() {
    closing_ = true;
    // The id is the thread's only while it runs.
    if (!dialogThread_ || WaitForSingleObject(dialogThread_.get(), 0) != WAIT_TIMEOUT) return;
    // Every modal loop of the thread ends at a quit message and posts it
    // again for the loop around it: the dialog's, and a box the dialog
    // shows. The dialog then ends as by Cancel. A thread without a queue yet
    // sees closing_ before it opens its dialog.
    PostThreadMessageA(dialogThreadId_, WM_QUIT, 0, 0);
}

bool TrayCommands::waitForDialogThread(std::uint32_t waitMs) {
    if (!dialogThread_) return true;
    return win32::waitHandlingSentMessages(dialogThread_.get(), waitMs);
}

void TrayCommands::bringDialogForward() {
    if (!dialogThread_ || WaitForSingleObject(dialogThread_.get(), 0) != WAIT_TIMEOUT) return;
    // The dialog is the thread's shown window without an owner; a box it
    // shows is its last active popup, and the one to answer first.
    HWND dialog = nullptr;
    EnumThreadWindows(dialogThreadId_, &findDialogWindow, reinterpret_cast<LPARAM>(&dialog));
    if (dialog == nullptr) return;
    if (IsIconic(dialog)) ShowWindowAsync(dialog, SW_RESTORE);
    const HWND front = GetLastActivePopup(dialog);
    if (SetForegroundWindow(front)) return;
    // As the tray does for its menu: the foreground's thread lends its input
    // state for the moment of the switch.
    const HWND foreground = GetForegroundWindow();
    const DWORD foregroundThread = foreground != nullptr ? GetWindowThreadProcessId(foreground, nullptr) : 0;
    if (foregroundThread == 0 || foregroundThread == GetCurrentThreadId()) return;
    AttachThreadInput(foregroundThread, GetCurrentThreadId(), TRUE);
    SetForegroundWindow(front);
    AttachThreadInput(foregroundThread, GetCurrentThreadId(), FALSE);
}

void TrayCommands::repostClose() { PostMessageA(trayIcon_.hiddenWindow(), WM_CLOSE, 0, 0); }

void TrayCommands::switchStartup() {
    Win32HookLibrary log(exports_);
    vorbix::switchStartup(startup_, log);
}

void TrayCommands::log(const char* text) { exports_.LogPrintf(1, "%s", text); }

bool TrayCommands::dialogMayOpen() const {
    // The thread's queue first, so that the close can be posted to it from
    // now on.
    MSG msg;
    PeekMessageA(&msg, nullptr, WM_NULL, WM_NULL, PM_NOREMOVE);
    return !closing_.load();
}

// Each dialog thread ends by giving the menu back, whatever the dialog did:
// without it the program could never be ended from its icon.
DWORD WINAPI TrayCommands::SettingsDialogThread(void* self) {
    TrayCommands& commands = *static_cast<TrayCommands*>(self);
    bool confirmed = false;
    try {
        if (commands.dialogMayOpen()) {
            win32::SettingsDialog dialog(commands.state_, commands.profile_, commands.exports_);
            // Cancel after an OK whose writes failed part-way: the keys written
            // are in the file, so the program reloads it as after OK.
            confirmed = dialog.DoModal() == IDOK || dialog.wroteSettings();
        }
    } catch (...) {
    }
    commands.menu_.dialogEnded(TrayDialog::Settings, confirmed);
    return 0;
}

DWORD WINAPI TrayCommands::AboutDialogThread(void* self) {
    TrayCommands& commands = *static_cast<TrayCommands*>(self);
    try {
        if (commands.dialogMayOpen()) {
            win32::AboutDialog dialog(commands.state_.programDirectory);
            dialog.DoModal();
        }
    } catch (...) {
    }
    commands.menu_.dialogEnded(TrayDialog::About, false);
    return 0;
}

}  // namespace vorbix
