// The tray program's entry: start-up in order, the message loop, one
// shut-down for every way the program ends. The program's objects are owned
// here, and released in reverse order of creation: the tray after the watch
// thread that changes its icon, the library object after everything that
// logs. The exit code is 0 on every path.
#include <windows.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <new>
#include <optional>
#include <utility>

#include "AppState.h"
#include "Cp932.h"
#include "Library.h"
#include "ProgramTexts.h"
#include "RunningCopy.h"
#include "RuntimeErrorBox.h"
#include "SettingsLoad.h"
#include "SingleInstance.h"
#include "TrayCommands.h"
#include "TrayIcon.h"
#include "Vorbix.h"
#include "Win32AppPlatform.h"
#include "WindowWatch.h"
#include "WindowWatchThread.h"

namespace {

using namespace vorbix;

// A failed allocation raises this rather than yielding no memory.
struct xalloc : std::bad_alloc {
    const char* what() const noexcept override { return "xalloc"; }
};
void outOfMemory() { throw xalloc(); }

// How long the shut-down waits for the watch thread, which ends within a
// pass of 100 ms once the quit is requested, and for a dialog's thread, which
// ends as soon as its dialog is closed.
constexpr DWORD kWatchStopWaitMs = 5000;
// How long a second start looks for the running copy's tray window, which a
// copy that has only just made its mutex builds within moments, or within
// seconds on a machine that is busy starting everything at log-on.
constexpr DWORD kRunningCopyWaitMs = 10000;
constexpr DWORD kDialogStopWaitMs = 5000;
// So every way to end (Exit, the tray window closed or destroyed, the
// session's end) takes 10.5 s at most: the dialog's thread, the watch
// thread, then the library object's drain stop (0.5 s, hooklib/Vorbix.cpp).

// Vorbix.dllの読み込みに失敗しました。
constexpr const char kLibraryFailed[] = VORBIX_DLL_FILE
    "\x82\xcc\x93\xc7\x82\xdd\x8d\x9e\x82\xdd\x82\xc9\x8e\xb8\x94\x73\x82\xb5\x82\xdc\x82\xb5\x82\xbd\x81\x42";

// The program file's directory, without its last backslash (found character
// by character: a trail byte may be 0x5C); a path without one stays whole.
void findProgramDirectory(char (&out)[kDirectoryBytes]) {
    GetModuleFileNameA(nullptr, out, sizeof out);
    out[sizeof out - 1] = '\0';
    if (char* slash = const_cast<char*>(cp932::findLast(out, '\\'))) *slash = '\0';
}

// Vorbix.dll as the entry holds it, made in this order once the load by name
// has worked and released in reverse: the reference of that load, the
// exported object, and the calls the program's logic makes through it.
struct Library {
    explicit Library(win32::ProgramLibrary loaded) : module(std::move(loaded)), calls(exports) {}
    win32::ProgramLibrary module;
    CVorbix exports;
    Win32HookLibrary calls;
};

// The program's parts, in order of creation: resetting them releases each
// before the ones above it, the library after everything that logs and the
// state last.
struct Parts {
    // About 63 KB: not on the stack.
    std::unique_ptr<AppState> state = std::make_unique<AppState>();
    std::optional<Library> library;
    std::unique_ptr<SingleInstance> instance;
    Win32ProfileSource profile;
    std::unique_ptr<Win_TrayIcon> tray;
    // Released before the tray: they take their window property off it, and
    // the procedure left there until the tray goes passes messages on.
    std::unique_ptr<TrayCommands> commands;
    Win32WindowSource windows{VORBIX_OTHER_INSTANCE_MUTEX};
    std::unique_ptr<Win32TrayView> trayView;
    // The tooltip and the balloons: the start-up's, then the watch thread's.
    TrayStatus status{kThisBuild, VORBIX_OTHER_BUILD};
    std::unique_ptr<WindowWatch> watch;
    std::unique_ptr<WindowWatchThread> watchThread;
};

class Program final : public ProgramExit {
public:
    Program() : parts_(std::in_place) {}
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;
    ~Program() override { shutDown(); }

    // Start-up up to the running watch thread; false when the program ends
    // here (a second copy, or a failure that was shown).
    bool start();
    // The message loop of the user interface thread, until the quit request
    // or any other end of the loop.
    void run();
    // The one shut-down: quit requested, an open dialog closed and its
    // thread ended, the watch thread stopped (it removes the hook and logs
    // its end), the icon removed, then the parts released. Safe to call
    // again: what is released is gone.
    void shutDown();
    // The end of the session: the shut-down now, then the process's end.
    void exitNow() override;

private:
    void log(const char* text) {
        if (parts_ && parts_->library) parts_->library->calls.logLine(text);
    }
    // The moment the program is to end: quit requested, and from now on no
    // line waits for the log, so that the end (of a session too) is never
    // held up by a log file another program holds.
    void exitDecided() {
        if (!parts_) return;
        parts_->state->quitRequested = 1;
        if (parts_->library) parts_->library->exports.LogWithoutWaits();
    }
    // The log's notice after start-up: a balloon, which leaves the focus
    // where it is, in place of the folder box; and the one that says the
    // log is written again.
    static void showLogNotice(void* self, const char* title, const char* text, bool information) {
        Program& program = *static_cast<Program*>(self);
        // A folder fault asks the user to mend it; the notice that the log is
        // written again only informs.
        if (program.parts_ && program.parts_->trayView)
            program.parts_->trayView->showBalloon(title, text,
                                                  information ? BalloonIcon::Info : BalloonIcon::Warning);
    }
    void hideIcon() {
        if (parts_ && parts_->tray) parts_->tray->HideIcon();
    }
    // A thread that did not end still uses every part: none is released
    // under it. The process's end ends the thread, and the system removes
    // the hook.
    [[noreturn]] void endWithoutRelease(const char* thread, DWORD waitedMs);

    std::optional<Parts> parts_;
};

bool Program::start() {
    Parts& parts = *parts_;
    AppState& state = *parts.state;
    findProgramDirectory(state.programDirectory);
    SetCurrentDirectoryA(state.programDirectory);

    win32::ProgramLibrary loaded(win32::loadProgramLibrary(VORBIX_DLL_FILE));
    if (!loaded) {
        ShowRuntimeError(kLibraryFailed, VORBIX_DLL_FILE);
        return false;
    }
    Library& library = parts.library.emplace(std::move(loaded));

    // Another copy of this build: it is told of this start, and this one
    // ends. A reference count of 2 or more alone only means that some other
    // process still maps the library.
    parts.instance = std::make_unique<SingleInstance>(VORBIX_INSTANCE_MUTEX, VORBIX_MACHINE_MUTEX_PREFIX,
                                                      library.module.get(), library.calls);
    if (parts.instance->held() != SingleInstance::Held::None) {
        if (!tellRunningCopy(kRunningCopyWaitMs)) {
            log("RUNNING COPY NOT REACHED -> MESSAGE BOX");
            showAlreadyRunningBox();
        }
        return false;
    }
    const int references = library.exports.GetReferenceCount();
    if (references >= 2) {
        char line[96];
        std::snprintf(line, sizeof line, "REFERENCE COUNT = %d WITHOUT ANOTHER COPY -> START", references);
        log(line);
    }

    const LoadFindings findings = LoadSettings(state, parts.profile, library.calls);
    setStartModes(state.targets);

    try {
        parts.tray = std::make_unique<Win_TrayIcon>(texts::kProgramName);
        // A tray without its window, or without the commands on it, would
        // run on with no icon or no way to end it: as fatal as an exception.
        if (parts.tray->hiddenWindow() == nullptr) {
            ShowRuntimeError(texts::kTrayFailed);
            return false;
        }
        parts.tray->SetPopupMenu(kTrayMenuId, true);
        parts.commands = std::make_unique<TrayCommands>(state, *parts.tray, parts.profile, library.exports, *this);
        if (!parts.commands->install()) {
            ShowRuntimeError(texts::kTrayFailed);
            return false;
        }
        parts.tray->ShowIcon(kIconIdle, parts.status.tooltip());
    } catch (...) {
        ShowRuntimeError(texts::kTrayFailed);
        return false;
    }

    parts.trayView = std::make_unique<Win32TrayView>(*parts.tray);
    parts.watch = std::make_unique<WindowWatch>(state, parts.windows, library.calls, *parts.trayView, parts.profile,
                                                VORBIX_OTHER_BUILD, parts.status);
    // The first load's balloon, now that the icon is there to carry it.
    parts.watch->settingsLoaded(findings);
    library.exports.SetLogNotice(&Program::showLogNotice, this);
    parts.watchThread = std::make_unique<WindowWatchThread>(*parts.watch);
    if (!parts.watchThread->start()) {
        ShowRuntimeError(texts::kWatchThreadFailed);
        return false;
    }
    return true;
}

void Program::run() {
    const HWND trayWindow = parts_->tray->hiddenWindow();
    MSG msg;
    for (;;) {
        const BOOL got = GetMessageA(&msg, nullptr, 0, 0);
        if (got == 0) {
            exitDecided();
            log("MESSAGE LOOP -> WM_QUIT");
            return;
        }
        if (got == -1) {
            const DWORD error = GetLastError();
            exitDecided();
            char line[64];
            std::snprintf(line, sizeof line, "MESSAGE LOOP -> GetMessageA FAILED (%lu)",
                          static_cast<unsigned long>(error));
            log(line);
            return;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
        if (parts_->state->quitRequested.load() != 0) return;
        if (!IsWindow(trayWindow)) {
            exitDecided();
            log("MESSAGE LOOP -> TRAY WINDOW DESTROYED");
            return;
        }
    }
}

void Program::shutDown() {
    if (!parts_) return;
    exitDecided();
    Parts& parts = *parts_;
    // An open dialog uses the menu, the tray, the library and the state: it
    // is closed first, as by its Cancel.
    if (parts.commands && !parts.commands->end(kDialogStopWaitMs)) endWithoutRelease("DIALOG THREAD", kDialogStopWaitMs);
    if (parts.watchThread && !parts.watchThread->stop(kWatchStopWaitMs))
        endWithoutRelease("WINDOW WATCH THREAD", kWatchStopWaitMs);
    // No other thread logs now: the notice goes before the tray it shows on.
    if (parts.library) parts.library->exports.SetLogNotice(nullptr, nullptr);
    hideIcon();
    parts_.reset();
}

void Program::endWithoutRelease(const char* thread, DWORD waitedMs) {
    char line[96];
    std::snprintf(line, sizeof line, "%s -> NOT ENDED IN %lu ms, NOT WAITED FOR", thread,
                  static_cast<unsigned long>(waitedMs));
    log(line);
    hideIcon();
    ExitProcess(0);
}

void Program::exitNow() {
    exitDecided();
    log("WM_ENDSESSION -> SHUT DOWN");
    shutDown();
    ExitProcess(0);
}

int run() {
    std::set_new_handler(&outOfMemory);
    std::setlocale(LC_ALL, "Japanese");
    _putenv("TZ=JST-9");
    _tzset();

    Program program;
    if (program.start()) program.run();
    program.shutDown();
    return 0;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    try {
        return run();
    } catch (...) {
        // Nothing is left to take down in order; the code stays 0.
        return 0;
    }
}
