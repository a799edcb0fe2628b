// The watch thread: from the start of the program's run until the quit
// request, it waits for what WatchSchedule says (the period, a window event
// of the system, the pass after a release) and runs a pass of WindowWatch.
// The thread object is the caller's; it must outlive the thread unless
// stop() says the thread did not end, and then so must everything the
// passes use.
#pragma once

#include <windows.h>

#include "Handle.h"
#include "WindowWatch.h"

namespace vorbix {

class WindowWatchThread {
public:
    explicit WindowWatchThread(WindowWatch& watch) : watch_(watch) {}
    WindowWatchThread(const WindowWatchThread&) = delete;
    WindowWatchThread& operator=(const WindowWatchThread&) = delete;

    // Created suspended with normal priority and the default stack, then
    // resumed. false when no thread could be started, with the last error
    // telling why.
    bool start();
    // Waits at most timeoutMs for the thread's end (which follows the quit
    // request within about one pass), handling the messages sent to the
    // calling thread meanwhile: a pass may read the text of one of its
    // windows. true when the thread has ended (or never ran); false when it
    // is still running, and is no longer waited for.
    bool stop(DWORD timeoutMs);

private:
    static DWORD WINAPI run(void* self);

    WindowWatch& watch_;
    win32::UniqueHandle thread_;
};

}  // namespace vorbix
