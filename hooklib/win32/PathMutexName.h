// The name of a mutex that belongs to one file: prefix, then the FNV-1a hash
// of the file's upper-cased UTF-16 path in 16 hex digits. The program's
// machine-wide mutex and the library's drain mutex are both named so, each
// after its own file, so that two installs never share either.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace vorbix::win32 {

inline void pathMutexName(const char* prefix, const wchar_t* path, char* out, std::size_t size) {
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

}  // namespace vorbix::win32
