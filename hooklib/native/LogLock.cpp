// The log lock on the host: a std::mutex in the lock's storage.
#include <mutex>
#include <new>

#include "LogWriter.h"

namespace vorbix {

static_assert(sizeof(std::mutex) <= 64, "LogLock storage too small for std::mutex");

static std::mutex& mutexOf(unsigned char* storage) { return *std::launder(reinterpret_cast<std::mutex*>(storage)); }

LogLock::LogLock() : held_(1) {
    new (storage_) std::mutex();
    held_ = 0;
}

LogLock::~LogLock() {
    if (held_) mutexOf(storage_).unlock();
    mutexOf(storage_).~mutex();
}

void LogLock::enter() {
    held_ = 1;
    mutexOf(storage_).lock();
}

void LogLock::leave() {
    mutexOf(storage_).unlock();
    held_ = 0;
}

}  // namespace vorbix
