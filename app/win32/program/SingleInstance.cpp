#include "SingleInstance.h"

#include <cstdint>
#include <cstdio>
#include <cwchar>

namespace vorbix {

SingleInstance::SingleInstance(const char* sessionName, const char* machinePrefix, HMODULE module,
                               HookLibrary& log) {
    std::snprintf(sessionName_, sizeof sessionName_, "%s", sessionName);
    if (heldByAnother(MutexScope::Session, sessionName_, session_, log)) {
        held_ = Held::Session;
        return;
    }
    // Long paths are not supported by the program anyway; a path that cannot
    // be read leaves the name of the bare prefix, still one per build.
    wchar_t path[MAX_PATH + 1] = {};
    const DWORD length = GetModuleFileNameW(module, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) path[0] = 0;
    machineName(machinePrefix, path, machineName_, sizeof machineName_);
    if (heldByAnother(MutexScope::Machine, machineName_, machine_, log)) held_ = Held::Machine;
}

bool SingleInstance::heldByAnother(MutexScope scope, const char* name, win32::UniqueHandle& mutex,
                                   HookLibrary& log) {
    // Only the name matters: the mutex is never waited on.
    mutex.reset(CreateMutexA(nullptr, FALSE, name));
    const DWORD error = GetLastError();
    const MutexFound found = mutexFound(mutex != nullptr, error);
    char line[192];
    mutexLine(scope, name, found, error, line, sizeof line);
    if (line[0] != '\0') log.logLine(line);
    return anotherCopyRuns(found);
}

void SingleInstance::machineName(const char* prefix, const wchar_t* path, char* out, std::size_t size) {
    // FNV-1a over the upper-cased UTF-16 path.
    std::uint64_t hash = 14695981039346656037ull;
    for (const wchar_t* at = path; *at != 0; ++at) {
        const wchar_t upper = static_cast<wchar_t>(
            reinterpret_cast<std::uintptr_t>(CharUpperW(reinterpret_cast<wchar_t*>(static_cast<std::uintptr_t>(*at)))));
        for (int byte = 0; byte < 2; ++byte) {
            hash ^= (static_cast<std::uint64_t>(upper) >> (8 * byte)) & 0xFF;
            hash *= 1099511628211ull;
        }
    }
    std::snprintf(out, size, "%s%016llx", prefix, static_cast<unsigned long long>(hash));
}

}  // namespace vorbix
