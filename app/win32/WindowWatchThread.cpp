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
    const ULONGLONG end = GetTickCount64() + timeoutMs;
    HANDLE thread = thread_.get();
    for (;;) {
        const ULONGLONG now = GetTickCount64();
        const DWORD left = now < end ? static_cast<DWORD>(end - now) : 0;
        const DWORD woken = MsgWaitForMultipleObjects(1, &thread, FALSE, left, QS_SENDMESSAGE);
        if (woken == WAIT_OBJECT_0 + 1) {
            // Sent messages are handled inside PeekMessage; nothing is taken
            // from the queue.
            MSG msg;
            PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
            continue;
        }
        if (woken != WAIT_OBJECT_0) break;
        thread_.reset();
        return true;
    }
    // Left running: its handle is closed, the thread goes on until the
    // process ends.
    thread_.reset();
    return false;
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
