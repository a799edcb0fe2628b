#include "SingleInstance.h"

namespace vorbix {

SingleInstance::SingleInstance(const char* mutexName) {
    // Only the name matters: the mutex is never waited on. A mutex that could
    // not be created at all decides nothing, and the start goes on.
    mutex_ = CreateMutexA(nullptr, FALSE, mutexName);
    anotherCopy_ = mutex_ != nullptr && GetLastError() == ERROR_ALREADY_EXISTS;
}

SingleInstance::~SingleInstance() {
    if (mutex_) CloseHandle(mutex_);
}

}  // namespace vorbix
