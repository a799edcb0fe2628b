#include "SingleInstance.h"

#include <cstdint>
#include <cstdio>
#include <cwchar>

#include "win32/PathMutexName.h"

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
    win32::pathMutexName(prefix, path, out, size);
}

}  // namespace vorbix
