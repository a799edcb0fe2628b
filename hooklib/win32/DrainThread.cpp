#include "DrainThread.h"

#include <cstdint>
#include <cstdio>

#include "PathMutexName.h"

DrainThread::DrainThread(vorbix::SharedHookState& shared, HOOKPROC keyProc, vorbix::FaultTeller* teller)
    : platform_(keyProc), drain_(shared, platform_, teller) {}

void DrainThread::mutexName(const wchar_t* path, char* out, std::size_t size) {
    vorbix::win32::pathMutexName("Global\\Hanetoki.Drain.", path, out, size);
}

std::unique_ptr<DrainThread> DrainThread::start(vorbix::SharedHookState& shared, HOOKPROC keyProc,
                                                const char* mutexName, vorbix::FaultTeller* teller) {
    std::unique_ptr<DrainThread> self(new DrainThread(shared, keyProc, teller));
    std::snprintf(self->mutexName_, sizeof self->mutexName_, "%s", mutexName);
    self->stop_.reset(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    self->tried_.reset(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    if (!self->stop_ || !self->tried_) return nullptr;
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                            reinterpret_cast<LPCSTR>(reinterpret_cast<void*>(&DrainThread::run)), &self->module_))
        return nullptr;
    // A small stack: the drain's deepest call is the writer's append.
    self->thread_.reset(CreateThread(nullptr, kStackBytes, &DrainThread::run, self.get(),
                                     STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr));
    if (!self->thread_) {
        FreeLibrary(self->module_);
        self->module_ = nullptr;
        return nullptr;
    }
    // The ring is taken before the caller hooks anything: the hooked
    // program's first lines find the heartbeat. A thread that is slow to
    // try the mutex takes the ring itself, later.
    WaitForSingleObject(self->tried_.get(), kMutexTriedWaitMs);
    self->drain_.step();
    return self;
}

bool DrainThread::stop(DWORD waitMs) {
    if (!thread_) return true;
    SetEvent(stop_.get());
    return WaitForSingleObject(thread_.get(), waitMs) == WAIT_OBJECT_0;
}

bool DrainThread::takeMutex(vorbix::win32::UniqueHandle& mutex) {
    // Access denied: a drain of another user (one started as administrator)
    // made it, and lives.
    if (!mutex) mutex.reset(CreateMutexA(nullptr, FALSE, mutexName_));
    if (!mutex) return false;
    const DWORD result = WaitForSingleObject(mutex.get(), 0);
    // Abandoned: its holder died, killed or ended without its stop.
    return result == WAIT_OBJECT_0 || result == WAIT_ABANDONED;
}

DWORD WINAPI DrainThread::run(void* parameter) {
    DrainThread& self = *static_cast<DrainThread*>(parameter);
    const HMODULE module = self.module_;
    vorbix::win32::UniqueHandle mutex;
    bool held = self.takeMutex(mutex);
    self.drain_.livenessTaken(held);
    SetEvent(self.tried_.get());
    for (;;) {
        // Another drain lives: this one waits for its end, one period at a time.
        if (!held && (held = self.takeMutex(mutex))) self.drain_.livenessTaken(true);
        const DWORD wait = self.drain_.step();
        if (WaitForSingleObject(self.stop_.get(), wait) != WAIT_TIMEOUT) break;
    }
    self.drain_.stop();
    if (held) ReleaseMutex(mutex.get());
    // The thread ends inside the call below, which runs no destructor.
    mutex.reset();
    FreeLibraryAndExitThread(module, 0);
}
