// The watch thread: a 100 ms sleep before each pass of WindowWatch, from the
// start of the program's run until the exit was confirmed. The thread object
// is the caller's; it must outlive the thread (join() waits for its end).
#pragma once

#include <windows.h>

#include "WindowWatch.h"

namespace vorbix {

class WindowWatchThread {
public:
    static constexpr DWORD kPeriodMs = 100;

    explicit WindowWatchThread(WindowWatch& watch) : watch_(watch) {}
    WindowWatchThread(const WindowWatchThread&) = delete;
    WindowWatchThread& operator=(const WindowWatchThread&) = delete;
    ~WindowWatchThread();

    // Created suspended with normal priority and the default stack, then
    // resumed. false when no thread could be created.
    bool start();
    // Waits without a time limit for the thread's end (which follows the
    // quit request within about one pass) and closes its handle.
    void join();

private:
    static DWORD WINAPI run(void* self);

    WindowWatch& watch_;
    HANDLE thread_ = nullptr;
};

}  // namespace vorbix
