#include "WindowWatchThread.h"

#include <cstdint>
#include <utility>

#include "WatchSchedule.h"

namespace vorbix {

namespace {

// The schedule of the running watch thread, for the event callback, which
// gets no context of its own. Out-of-context callbacks run on the thread
// that registered them, inside its message calls: only that thread sets
// and reads this, and the program has one watch thread.
WatchSchedule* eventSchedule = nullptr;

// Only marks a pass as due. It may be called while a pass runs (a text
// read of one of the program's own windows handles sent messages), so it
// never runs one itself.
void CALLBACK onWindowEvent(HWINEVENTHOOK, DWORD event, HWND window, LONG object, LONG child, DWORD, DWORD) {
    if (eventSchedule == nullptr || window == nullptr) return;
    // The focus event of any object counts by the top-level window it is
    // in; the schedule drops moves inside the window the last pass saw in
    // front.
    if (event == EVENT_OBJECT_FOCUS) {
        eventSchedule->focusEvent(reinterpret_cast<std::uintptr_t>(GetAncestor(window, GA_ROOT)));
        return;
    }
    // A hook cannot be limited to one window: only the windows' own events,
    // and of name changes only the one in front's.
    if (object != OBJID_WINDOW || child != CHILDID_SELF) return;
    if (event == EVENT_OBJECT_NAMECHANGE && window != GetForegroundWindow()) return;
    eventSchedule->windowEvent();
}

// The thread's event hooks, removed before the thread ends: the foreground,
// the keyboard focus (which follows every activation, and is what Wine 8.0
// raises: it has no foreground event) and the caption. Not limited to other
// processes: in Pravikon mode the program's own dialogs and boxes are
// hooked too. All three or none: when one cannot be registered, those that
// were are removed again, and the thread says it polls only, which is then
// true.
class WindowEvents {
public:
    explicit WindowEvents(WatchSchedule& schedule) {
        eventSchedule = &schedule;
        static constexpr DWORD kEvents[kHooks] = {EVENT_SYSTEM_FOREGROUND, EVENT_OBJECT_FOCUS,
                                                  EVENT_OBJECT_NAMECHANGE};
        for (int i = 0; i < kHooks; ++i) {
            hooks_[i] = SetWinEventHook(kEvents[i], kEvents[i], nullptr, &onWindowEvent, 0, 0, WINEVENT_OUTOFCONTEXT);
            if (hooks_[i] == nullptr) {
                failed_ = true;
                error_ = GetLastError();
                remove();
                return;
            }
        }
    }
    WindowEvents(const WindowEvents&) = delete;
    WindowEvents& operator=(const WindowEvents&) = delete;
    ~WindowEvents() { remove(); }

    bool failed() const { return failed_; }
    // The system's error of the registration that failed.
    DWORD error() const { return error_; }
    void remove() {
        for (HWINEVENTHOOK& hook : hooks_) {
            if (hook != nullptr) UnhookWinEvent(hook);
            hook = nullptr;
        }
        eventSchedule = nullptr;
    }

private:
    static constexpr int kHooks = 3;
    HWINEVENTHOOK hooks_[kHooks] = {};
    bool failed_ = false;
    DWORD error_ = 0;
};

// Until the schedule's next pass is due. The queue is emptied before each
// wait: the events' callbacks run inside PeekMessage, and a wait that
// returns for input already seen would otherwise spin.
void waitForPass(const WatchSchedule& schedule) {
    for (;;) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
        const DWORD ms = schedule.waitMs(GetTickCount64());
        if (ms == 0) return;
        MsgWaitForMultipleObjectsEx(0, nullptr, ms, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
}

}  // namespace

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
    // The passes allocate nothing; the thread waits only for its schedule.
    WatchSchedule schedule(GetTickCount64());
    {
        WindowEvents events(schedule);
        if (events.failed()) {
            watch.windowEventsNotReceived(events.error());
            schedule.eventsUnavailable();
        }
        if (watch.start()) {
            for (;;) {
                waitForPass(schedule);
                schedule.beginPass(GetTickCount64());
                const bool running = watch.pass();
                schedule.endPass(GetTickCount64(), watch.releasedInPass(), watch.frontSeen());
                if (!running) break;
            }
        }
    }
    watch.stop();
    return 0;
}

}  // namespace vorbix
