// The drain's thread in the process that holds the library's object, and
// the drain's named mutex, which says to every process whether a drain lives.
#pragma once

#include <windows.h>

#include <cstddef>
#include <memory>

#include "LogDrain.h"
#include "OwnedHandle.h"
#include "SharedHookState.h"
#include "Win32Platform.h"

class DrainThread {
public:
    // The drain's mutex for the library file at path: "Global\" and the
    // hash of the path (one shared block, so one ring, per file), as the
    // machine-wide mutex of the program is named, so that two installs or
    // the two builds never share it.
    static void mutexName(const wchar_t* path, char* out, std::size_t size);

    // The thread, started; null when it could not be. The ring is taken
    // before this returns, on the caller (before its first hook goes in),
    // once the thread holds the mutex.
    // teller: how the process tells a fault of its log folder (its
    // writer's), so that the drain's file tells it no second time.
    static std::unique_ptr<DrainThread> start(vorbix::SharedHookState& shared, HOOKPROC keyProc,
                                              const char* mutexName, vorbix::FaultTeller* teller);
    ~DrainThread() = default;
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
    // How long the start waits for the thread to try the mutex.
    static constexpr DWORD kMutexTriedWaitMs = 1000;
    DrainThread(vorbix::SharedHookState& shared, HOOKPROC keyProc, vorbix::FaultTeller* teller);
    static DWORD WINAPI run(void* self);
    // On the drain's thread: the mutex, created and taken if it is free or
    // its holder died. A mutex is its taker's thread's: it is released on
    // the thread that took it, as the thread ends.
    bool takeMutex(vorbix::win32::UniqueHandle& mutex);

    // A platform of its own: the writer's file error is kept per platform.
    Win32Platform platform_;
    vorbix::LogDrain drain_;
    char mutexName_[96] = {};
    vorbix::win32::UniqueHandle stop_;
    vorbix::win32::UniqueHandle tried_;  // set once the thread has tried the mutex
    vorbix::win32::UniqueHandle thread_;
    // The thread's reference on the library, so that a FreeLibrary while it
    // runs does not unmap its code; it gives it back as it ends.
    HMODULE module_ = nullptr;
};
