#include "DrainThread.h"

DrainThread::DrainThread(vorbix::SharedHookState& shared, HOOKPROC keyProc)
    : platform_(keyProc), drain_(shared, platform_) {}

std::unique_ptr<DrainThread> DrainThread::start(vorbix::SharedHookState& shared, HOOKPROC keyProc) {
    std::unique_ptr<DrainThread> self(new DrainThread(shared, keyProc));
    self->stop_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (self->stop_ == nullptr) return nullptr;
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                            reinterpret_cast<LPCSTR>(reinterpret_cast<void*>(&DrainThread::run)), &self->module_))
        return nullptr;
    // The ring is taken before the caller hooks anything: the hooked
    // program's first lines find the heartbeat.
    self->drain_.step();
    // A small stack: the drain's deepest call is the writer's append.
    self->thread_ = CreateThread(nullptr, kStackBytes, &DrainThread::run, self.get(),
                                 STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (self->thread_ == nullptr) {
        // Given up again, so that another process may drain.
        self->drain_.stop();
        FreeLibrary(self->module_);
        self->module_ = nullptr;
        return nullptr;
    }
    return self;
}

DrainThread::~DrainThread() {
    if (thread_ != nullptr) CloseHandle(thread_);
    if (stop_ != nullptr) CloseHandle(stop_);
}

bool DrainThread::stop(DWORD waitMs) {
    if (thread_ == nullptr) return true;
    SetEvent(stop_);
    return WaitForSingleObject(thread_, waitMs) == WAIT_OBJECT_0;
}

DWORD WINAPI DrainThread::run(void* parameter) {
    DrainThread& self = *static_cast<DrainThread*>(parameter);
    const HMODULE module = self.module_;
    for (;;) {
        const DWORD wait = self.drain_.step();
        if (WaitForSingleObject(self.stop_, wait) != WAIT_TIMEOUT) break;
    }
    self.drain_.stop();
    FreeLibraryAndExitThread(module, 0);
}
