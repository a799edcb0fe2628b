#include "SingleInstance.h"

#include <cstdint>
#include <cstdio>
#include <cwchar>

namespace vorbix {

SingleInstance::SingleInstance(const char* sessionName, const char* machinePrefix, HMODULE library) {
    std::snprintf(sessionName_, sizeof sessionName_, "%s", sessionName);
    if (heldByAnother(sessionName_, session_)) {
        held_ = Held::Session;
        return;
    }
    // Long paths are not supported by the program anyway; a path that cannot
    // be read leaves the name of the bare prefix, still one per build.
    wchar_t path[MAX_PATH + 1] = {};
    const DWORD length = GetModuleFileNameW(library, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) path[0] = 0;
    machineName(machinePrefix, path, machineName_, sizeof machineName_);
    if (heldByAnother(machineName_, machine_)) held_ = Held::Machine;
}

const char* SingleInstance::heldName() const {
    switch (held_) {
        case Held::Session: return sessionName_;
        case Held::Machine: return machineName_;
        case Held::None: break;
    }
    return "";
}

bool SingleInstance::heldByAnother(const char* name, win32::UniqueHandle& mutex) {
    // Only the name matters: the mutex is never waited on. A mutex that could
    // not be created at all decides nothing, and the start goes on.
    mutex.reset(CreateMutexA(nullptr, FALSE, name));
    return mutex && GetLastError() == ERROR_ALREADY_EXISTS;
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
