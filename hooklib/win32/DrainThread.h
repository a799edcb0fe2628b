// The drain's thread in the process that holds the library's object.
#pragma once

#include <windows.h>

#include <memory>

#include "LogDrain.h"
#include "SharedHookState.h"
#include "Win32Platform.h"

class DrainThread {
public:
    // The thread, started; null when it could not be.
    static std::unique_ptr<DrainThread> start(vorbix::SharedHookState& shared, HOOKPROC keyProc);
    ~DrainThread();
    DrainThread(const DrainThread&) = delete;
    DrainThread& operator=(const DrainThread&) = delete;

    // Asks the thread for its last drain and waits for it up to waitMs.
    // false when it did not end: it still uses this object, which must
    // then be left as it is.
    bool stop(DWORD waitMs);
    // A pass now, on the calling thread (see LogDrain::drainNow).
    void drainNow(bool mayWait) noexcept { drain_.drainNow(mayWait); }

private:
    static constexpr SIZE_T kStackBytes = 256 * 1024;
    DrainThread(vorbix::SharedHookState& shared, HOOKPROC keyProc);
    static DWORD WINAPI run(void* self);

    // A platform of its own: the writer's file error is kept per platform.
    Win32Platform platform_;
    vorbix::LogDrain drain_;
    HANDLE stop_ = nullptr;
    HANDLE thread_ = nullptr;
    // The thread's reference on the library, so that a FreeLibrary while it
    // runs does not unmap its code; it gives it back as it ends.
    HMODULE module_ = nullptr;
};
