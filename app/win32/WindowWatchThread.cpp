#include "WindowWatchThread.h"

namespace vorbix {

WindowWatchThread::~WindowWatchThread() { join(); }

bool WindowWatchThread::start() {
    if (thread_) return false;
    thread_ = CreateThread(nullptr, 0, &WindowWatchThread::run, this, CREATE_SUSPENDED, nullptr);
    if (!thread_) return false;
    SetThreadPriority(thread_, THREAD_PRIORITY_NORMAL);
    if (ResumeThread(thread_) == static_cast<DWORD>(-1)) {
        // A thread that never ran has nothing to release.
        TerminateThread(thread_, 0);
        CloseHandle(thread_);
        thread_ = nullptr;
        return false;
    }
    return true;
}

void WindowWatchThread::join() {
    if (!thread_) return;
    WaitForSingleObject(thread_, INFINITE);
    CloseHandle(thread_);
    thread_ = nullptr;
}

DWORD WINAPI WindowWatchThread::run(void* self) {
    WindowWatch& watch = static_cast<WindowWatchThread*>(self)->watch_;
    // The passes allocate nothing; the only wait is the sleep.
    if (watch.start()) {
        do {
            Sleep(kPeriodMs);
        } while (watch.pass());
    }
    watch.stop();
    return 0;
}

}  // namespace vorbix
