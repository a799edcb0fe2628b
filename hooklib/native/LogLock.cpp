// The log lock on the host: a recursive mutex in the lock's storage, so that
// the tests meet the same lock as a critical section is on Windows: its owner
// may enter it again, and tryEnter refuses that.
#include <chrono>
#include <mutex>
#include <thread>
#include <new>

#include "LogLock.h"

namespace vorbix {

namespace {
struct HostLock {
    std::recursive_mutex mutex;
    int depth = 0;  // entries of the owner, guarded by mutex
};
}  // namespace

static_assert(sizeof(HostLock) <= 64, "LogLock storage too small for the host lock");

static HostLock& lockOf(unsigned char* storage) { return *std::launder(reinterpret_cast<HostLock*>(storage)); }

LogLock::LogLock() : held_(1) {
    new (storage_) HostLock();
    held_ = 0;
}

LogLock::~LogLock() {
    if (held_) {
        --lockOf(storage_).depth;
        lockOf(storage_).mutex.unlock();
    }
    lockOf(storage_).~HostLock();
}

void LogLock::enter() {
    held_ = 1;
    lockOf(storage_).mutex.lock();
    ++lockOf(storage_).depth;
}

bool LogLock::tryEnter() {
    HostLock& lock = lockOf(storage_);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTryEnterMs);
    while (!lock.mutex.try_lock()) {
        // Held by another thread: an ordinary line is done within the moment.
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (lock.depth > 0) {
        lock.mutex.unlock();
        return false;
    }
    ++lock.depth;
    held_ = 1;
    return true;
}

bool LogLock::tryEnterAtOnce() {
    HostLock& lock = lockOf(storage_);
    if (!lock.mutex.try_lock()) return false;
    if (lock.depth > 0) {
        lock.mutex.unlock();
        return false;
    }
    ++lock.depth;
    held_ = 1;
    return true;
}

void LogLock::leave() {
    --lockOf(storage_).depth;
    lockOf(storage_).mutex.unlock();
    held_ = 0;
}

}  // namespace vorbix
