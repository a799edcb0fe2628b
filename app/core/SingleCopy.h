// What a named mutex of the program says about another copy, and the start's
// log line for it. The mutexes themselves are held on the Win32 side
// (app/win32/program/SingleInstance.h); the meaning of each result is decided here.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vorbix {

enum class MutexScope : std::uint8_t { Session, Machine };

// What creating one named mutex found.
enum class MutexFound : std::uint8_t {
    Created,       // this copy is the first to hold it
    Exists,        // another copy made it, and this one opened it
    AccessDenied,  // another copy made it with rights this one lacks (elevated, or another user's)
    Failed,        // no mutex, for any other reason
};

// CreateMutexA's result: whether it gave a handle, and the last error right after it.
MutexFound mutexFound(bool handle, std::uint32_t lastError);

// A mutex that exists is another copy that runs, whether this one may open it or not.
constexpr bool anotherCopyRuns(MutexFound found) {
    return found == MutexFound::Exists || found == MutexFound::AccessDenied;
}

// OpenMutexA on the other build's session mutex, which is only ever asked,
// never made: whether it gave a handle, and the last error right after it.
// The other build's program runs while its mutex exists, whether this one may
// open it or not (an elevated copy's).
bool otherBuildMutexExists(bool handle, std::uint32_t lastError);

// The start's log line for one mutex; "" for one created. error: the last error.
void mutexLine(MutexScope scope, const char* name, MutexFound found, std::uint32_t error, char* out,
               std::size_t size);

}  // namespace vorbix
