// Vorbix.dll: the exported interface of the hook library.
//
// The tray program and our test programs (built with the same compiler)
// link against it. CVorbix carries no data: its methods act on the state
// shared by every process that maps the library, or on the calling
// process's log writer.
#pragma once

#include <windows.h>

#include <string>

#ifdef VORBIX_BUILDING_DLL
#define VORBIX_API __declspec(dllexport)
#else
#define VORBIX_API __declspec(dllimport)
#endif

class VORBIX_API CVorbix {
public:
    // While a process holds an object, from its first GST_HOOK on, its
    // library drains the lines that hooked programs leave in the shared
    // block into the log files; the last object's end drains the rest.
    CVorbix();
    CVorbix(const CVorbix& other);
    ~CVorbix();
    CVorbix& operator=(const CVorbix& other);

    int GetDllVersion();
    int GetReferenceCount();
    void LogOutputLevel(int level);
    void LogPrintf(int level, const char* format, ...) __attribute__((format(printf, 3, 4)));
    // The caller's own copy of the name of the file this process logs to;
    // empty while it logs to the console. Both sides link the same compiler's
    // runtime and share msvcrt's heap, so the string may cross the boundary.
    std::string GetLogName();
    // The exit is decided: from now on this process's lines never wait for
    // the log (no lock another line holds, no retry, no box); a line that
    // cannot be written at once goes to the console.
    void LogWithoutWaits();
    // After the program's start-up: a folder fault of its log is shown by
    // notice(context, title, text, false) (and on the console) instead of a
    // box, and the end of a fault that was shown by notice(..., true), an
    // information only. notice runs on the thread that logged and must not
    // log; null clears it, which must happen before what notice uses goes.
    void SetLogNotice(void (*notice)(void* context, const char* title, const char* text, bool information),
                      void* context);
    void SetScanMap(const int* table);  // 15360 integers, copied whole
    void KeyTrace(bool on);
    void Pravikon(bool on);
    void SetScanOutput(HWND keystrokeMonitor, HWND modeMonitor, HWND imeMonitor);
};

extern "C" {
// Plain C calls, so their names are exported undecorated.
// Non-zero when the hook is installed, 0 when not; either way the thread's
// last error is then the system's reason (0 on success), e.g. 5 for a window
// of a program that runs with higher rights.
VORBIX_API int GST_HOOK(HWND window, int mode);
VORBIX_API int GST_UNHOOK();
// The hook procedure. Exported by Vorbix.def only, which gives it the
// undecorated name alone; a dllexport here would add "GST_KeyProc@12".
// Programs take its address with GetProcAddress rather than calling it.
LRESULT CALLBACK GST_KeyProc(int code, WPARAM wParam, LPARAM lParam);
}
