#include "WindowWatchThread.h"

#include <utility>

namespace vorbix {

bool WindowWatchThread::start() {
    if (thread_) return false;
    win32::UniqueHandle thread(CreateThread(nullptr, 0, &WindowWatchThread::run, this, CREATE_SUSPENDED, nullptr));
    if (!thread) return false;
    SetThreadPriority(thread.get(), THREAD_PRIORITY_NORMAL);
    if (ResumeThread(thread.get()) == static_cast<DWORD>(-1)) {
        const DWORD error = GetLastError();
        // A thread that never ran has nothing to release.
        TerminateThread(thread.get(), 0);
        SetLastError(error);
        return false;
    }
    thread_ = std::move(thread);
    return true;
}

bool WindowWatchThread::stop(DWORD timeoutMs) {
    if (!thread_) return true;
    const bool ended = win32::waitHandlingSentMessages(thread_.get(), timeoutMs);
    // Left running, its handle is closed all the same: the thread goes on
    // until the process ends.
    thread_.reset();
    return ended;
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
