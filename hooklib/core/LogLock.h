// The per-process lock of a log writer, and its guard. Its platform side is
// hooklib/win32/LogLock.cpp (a critical section) or hooklib/native/LogLock.cpp.
#pragma once

#include <cstdint>

namespace vorbix {

// Serialises one writer within its process. The held flag lets destruction
// leave a lock that a failure left taken.
class LogLock {
public:
    LogLock();
    ~LogLock();
    LogLock(const LogLock&) = delete;
    LogLock& operator=(const LogLock&) = delete;
    void enter();
    // Takes the lock only when no thread holds it, this one included (a
    // line written from a message loop inside the writer's own box: false at
    // once). Another thread's hold is waited out for a moment at most
    // (kTryEnterMs), as long as one line takes: two threads ending together
    // lose no line to the console, and a box or retries are not waited for.
    bool tryEnter();
    static constexpr unsigned kTryEnterMs = 200;
    // As tryEnter, but another thread's hold is not waited out at all.
    bool tryEnterAtOnce();
    void leave();
    bool held() const { return held_ != 0; }

private:
    volatile unsigned char held_;
    // Room for a CRITICAL_SECTION (Windows) or a std::mutex (native).
    alignas(8) unsigned char storage_[64];
};

// Holds a LogLock for one scope. Wait: enters it, however long that takes.
// TryOnly: enters it only when tryEnter has it; AtOnce: only when
// tryEnterAtOnce has it; entered() tells.
class LogLockGuard {
public:
    enum class Mode : std::uint8_t { Wait, TryOnly, AtOnce };
    explicit LogLockGuard(LogLock& lock, Mode mode = Mode::Wait) : lock_(lock) {
        if (mode == Mode::TryOnly) {
            entered_ = lock_.tryEnter();
        } else if (mode == Mode::AtOnce) {
            entered_ = lock_.tryEnterAtOnce();
        } else {
            lock_.enter();
            entered_ = true;
        }
    }
    ~LogLockGuard() {
        if (entered_) lock_.leave();
    }
    LogLockGuard(const LogLockGuard&) = delete;
    LogLockGuard& operator=(const LogLockGuard&) = delete;
    bool entered() const { return entered_; }

private:
    LogLock& lock_;
    bool entered_ = false;
};

}  // namespace vorbix
