// The log lock on Windows: a critical section in the lock's storage.
#include <windows.h>

#include <new>

#include "LogLock.h"

namespace vorbix {

static_assert(sizeof(CRITICAL_SECTION) <= 64, "LogLock storage too small for a critical section");

static CRITICAL_SECTION* sectionOf(unsigned char* storage) {
    return std::launder(reinterpret_cast<CRITICAL_SECTION*>(storage));
}

LogLock::LogLock() : held_(1) {
    InitializeCriticalSection(reinterpret_cast<CRITICAL_SECTION*>(storage_));
    held_ = 0;
}

LogLock::~LogLock() {
    if (held_) LeaveCriticalSection(sectionOf(storage_));
    DeleteCriticalSection(sectionOf(storage_));
}

void LogLock::enter() {
    held_ = 1;
    EnterCriticalSection(sectionOf(storage_));
}

bool LogLock::tryEnter() {
    CRITICAL_SECTION* section = sectionOf(storage_);
    const ULONGLONG end = GetTickCount64() + kTryEnterMs;
    while (!TryEnterCriticalSection(section)) {
        // Held by another thread: an ordinary line is done within the moment.
        if (GetTickCount64() >= end) return false;
        Sleep(1);
    }
    // A critical section lets its owner in again: that would be a second
    // write inside the one this thread has not finished.
    if (section->RecursionCount > 1) {
        LeaveCriticalSection(section);
        return false;
    }
    held_ = 1;
    return true;
}

bool LogLock::tryEnterAtOnce() {
    CRITICAL_SECTION* section = sectionOf(storage_);
    if (!TryEnterCriticalSection(section)) return false;
    if (section->RecursionCount > 1) {
        LeaveCriticalSection(section);
        return false;
    }
    held_ = 1;
    return true;
}

void LogLock::leave() {
    LeaveCriticalSection(sectionOf(storage_));
    held_ = 0;
}

}  // namespace vorbix
