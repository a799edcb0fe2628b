// A writer of ring_processes: a process that holds no library object, as a
// hooked program. It loads and frees the library in its run directory again
// and again; each attach and detach writes the library's lines, which go
// through the ring while another process drains it.
//
//   ring_loader.exe <cycles> <go event>
//   ring_loader.exe garbage <milliseconds>
//     Loads the library and writes random words over the ring's header and
//     records for that long, as a program that maps the library may.
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "SharedHookState.h"
#include "WineHarness.h"

namespace {

constexpr DWORD kStartTimeoutMs = 15000;

std::uint32_t taken(const vorbix::LogRing& ring) {
    return (__atomic_load_n(&ring.reserved, __ATOMIC_ACQUIRE) - __atomic_load_n(&ring.read, __ATOMIC_ACQUIRE)) &
           vorbix::LogRing::kPositionMask;
}

}  // namespace

int garbage(DWORD milliseconds) {
    const std::string library = harness::moduleDirectory() + "\\" + VORBIX_DLL_FILE;
    HMODULE module = LoadLibraryA(library.c_str());
    if (!module) return 4;
    auto* shared = static_cast<vorbix::SharedHookState*>(const_cast<void*>(harness::sharedSection(module)));
    if (!shared) return 5;
    std::uint32_t* words = reinterpret_cast<std::uint32_t*>(&shared->ring);
    constexpr std::uint32_t kWords = sizeof(vorbix::LogRing) / 4;
    std::uint32_t seed = GetTickCount() | 1u;
    const ULONGLONG end = GetTickCount64() + milliseconds;
    while (GetTickCount64() < end) {
        for (int i = 0; i < 64; ++i) {
            seed = seed * 1664525u + 1013904223u;
            const std::uint32_t at = seed % 16 == 0 ? seed % 8 : (seed >> 4) % kWords;
            seed = seed * 1664525u + 1013904223u;
            words[at] = seed;
        }
        Sleep(1);
    }
    return FreeLibrary(module) ? 0 : 7;
}

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "garbage") == 0)
        return garbage(static_cast<DWORD>(std::strtoul(argv[2], nullptr, 10)));
    if (argc != 3) return 2;
    const int cycles = std::atoi(argv[1]);
    HANDLE go = OpenEventA(SYNCHRONIZE, FALSE, argv[2]);
    if (!go || !harness::waitForHandle(go, kStartTimeoutMs)) return 3;
    CloseHandle(go);
    const std::string library = harness::moduleDirectory() + "\\" + VORBIX_DLL_FILE;
    for (int i = 0; i < cycles; ++i) {
        HMODULE module = LoadLibraryA(library.c_str());
        if (!module) return 4;
        const auto* shared = static_cast<const vorbix::SharedHookState*>(harness::sharedSection(module));
        if (!shared) return 5;
        // A full ring sends a line to the file directly, ahead of this
        // process's lines still in the ring: the writers leave room, so
        // that every line takes the ring.
        if (!harness::waitUntil([&] { return taken(shared->ring) <= vorbix::LogRing::kBytes / 2; },
                                kStartTimeoutMs))
            return 6;
        if (!FreeLibrary(module)) return 7;
    }
    return 0;
}
