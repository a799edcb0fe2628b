#include "SingleCopy.h"

#include <cstdio>

namespace vorbix {

namespace {
constexpr std::uint32_t kAccessDenied = 5;
constexpr std::uint32_t kAlreadyExists = 183;
}  // namespace

MutexFound mutexFound(bool handle, std::uint32_t lastError) {
    if (handle) return lastError == kAlreadyExists ? MutexFound::Exists : MutexFound::Created;
    return lastError == kAccessDenied ? MutexFound::AccessDenied : MutexFound::Failed;
}

bool otherBuildMutexExists(bool handle, std::uint32_t lastError) { return handle || lastError == kAccessDenied; }

void mutexLine(MutexScope scope, const char* name, MutexFound found, std::uint32_t error, char* out,
               std::size_t size) {
    if (size == 0) return;
    const char* kind = scope == MutexScope::Session ? "SESSION" : "MACHINE";
    switch (found) {
        case MutexFound::Created:
            out[0] = '\0';
            break;
        case MutexFound::Exists:
            std::snprintf(out, size, "ANOTHER COPY RUNS (%s MUTEX %s) -> END", kind, name);
            break;
        case MutexFound::AccessDenied:
            std::snprintf(out, size, "ANOTHER COPY RUNS (%s MUTEX %s, ACCESS DENIED) -> END", kind, name);
            break;
        case MutexFound::Failed:
            std::snprintf(out, size, "MUTEX NOT CREATED (%s MUTEX %s, error %u) -> START", kind, name,
                          static_cast<unsigned>(error));
            break;
    }
}

}  // namespace vorbix
