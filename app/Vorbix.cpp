// The tray program's entry: start-up in order, the message loop, shut-down in
// reverse order. Objects created here are destroyed here, the tray after the
// watch thread that changes its icon, the library object after everything
// that logs. The exit code is 0 on every path.
#include <windows.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <new>

#include "AppState.h"
#include "Cp932.h"
#include "Library.h"
#include "ProgramTexts.h"
#include "RuntimeErrorBox.h"
#include "Settings.h"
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

AppState state;

// The program file's directory, without its last backslash (found character
// by character: a trail byte may be 0x5C); a path without one stays whole.
void findProgramDirectory(char (&out)[kDirectoryBytes]) {
    GetModuleFileNameA(nullptr, out, sizeof out);
    out[sizeof out - 1] = '\0';
    if (char* slash = const_cast<char*>(cp932::findLast(out, '\\'))) *slash = '\0';
}

void runMessageLoop() {
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
        if (state.quitRequested.load() == 1) break;
    }
}

int run() {
    std::set_new_handler(&outOfMemory);
    std::setlocale(LC_ALL, "Japanese");
    _putenv("TZ=JST-9");
    _tzset();

    findProgramDirectory(state.programDirectory);
    SetCurrentDirectoryA(state.programDirectory);

    HMODULE module = win32::LoadProgramLibrary(VORBIX_DLL_FILE);
    if (!module) {
        ShowRuntimeError(VORBIX_DLL_FILE "\x82\xcc\x93\xc7\x82\xdd\x8d\x9e\x82\xdd\x82\xc9\x8e\xb8\x94\x73\x82\xb5"
                                             "\x82\xdc\x82\xb5\x82\xbd\x81\x42");  // の読み込みに失敗しました。
        return 0;
    }
    CVorbix* library = new CVorbix;

    // Another copy of this build: end silently. A reference count of 2 or
    // more alone only means that some other process still maps the library.
    SingleInstance instance(VORBIX_INSTANCE_MUTEX);
    if (instance.anotherCopyRuns()) {
        delete library;
        win32::FreeProgramLibrary(module);
        return 0;
    }
    Win32HookLibrary hookLibrary(*library);
    const int references = library->GetReferenceCount();
    if (references >= 2) {
        char line[96];
        std::snprintf(line, sizeof line, "REFERENCE COUNT = %d WITHOUT ANOTHER COPY -> START", references);
        hookLibrary.logLine(line);
    }

    Win32ProfileSource profile;
    LoadFindings findings;
    LoadSettings(state, profile, hookLibrary, &findings);
    setStartModes(state.targets);
    TrayStatus status(sizeof(void*) == 8 ? BuildBits::Bits64 : BuildBits::Bits32, VORBIX_OTHER_BUILD);

    Win_TrayIcon* tray = nullptr;
    TrayCommands* commands = nullptr;
    try {
        tray = new Win_TrayIcon(texts::kProgramName);
        tray->SetPopupMenu(kTrayMenuId, true);
        commands = new TrayCommands(state, *tray, profile, *library);
        commands->install();
        tray->ShowIcon(kIconIdle, status.tooltip());
    } catch (...) {
        ShowRuntimeError(texts::kTrayFailed);
        delete tray;
        delete commands;
        delete library;
        win32::FreeProgramLibrary(module);
        return 0;
    }

    Win32WindowSource windows;
    Win32TrayIcon trayIcon(*tray);
    WindowWatch watch(state, windows, hookLibrary, trayIcon, profile, VORBIX_OTHER_BUILD, status);
    // The first load's balloon, now that the icon is there to carry it.
    watch.settingsLoaded(findings);
    WindowWatchThread watchThread(watch);
    watchThread.start();

    runMessageLoop();

    watchThread.join();
    tray->HideIcon();
    delete tray;
    delete commands;
    delete library;
    win32::FreeProgramLibrary(module);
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
