#include "Bitness.h"

#include "Handle.h"

namespace vorbix {

namespace {

constexpr int kOwnBits = sizeof(void*) * 8;

using IsWow64Process2Function = BOOL(WINAPI*)(HANDLE, USHORT*, USHORT*);

// Looked up at every question, which comes at most once a pass: a system
// without it (before Windows 10 1511) asks IsWow64Process alone.
IsWow64Process2Function isWow64Process2() {
    return reinterpret_cast<IsWow64Process2Function>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "IsWow64Process2")));
}

int machineBits(USHORT machine) {
    switch (machine) {
        case IMAGE_FILE_MACHINE_I386:
        case IMAGE_FILE_MACHINE_ARMNT:
            return 32;
        case IMAGE_FILE_MACHINE_AMD64:
        case IMAGE_FILE_MACHINE_ARM64:
        case IMAGE_FILE_MACHINE_IA64:
            return 64;
        default:
            return 0;
    }
}

// The bits of the code the process runs, or 0 when it cannot be told.
int bitsByMachine(HANDLE process, IsWow64Process2Function query) {
    USHORT processMachine = IMAGE_FILE_MACHINE_UNKNOWN;
    USHORT nativeMachine = IMAGE_FILE_MACHINE_UNKNOWN;
    if (!query(process, &processMachine, &nativeMachine)) return 0;
    // "Unknown" as the process's machine: no emulation layer, the process
    // runs the system's own code.
    return machineBits(processMachine != IMAGE_FILE_MACHINE_UNKNOWN ? processMachine : nativeMachine);
}

int bitsByWow64(HANDLE process) {
    BOOL wow64 = FALSE;
    if (!IsWow64Process(process, &wow64)) return 0;
    if (wow64) return 32;
    // Not under WOW64: the process is as wide as the system. A 64-bit
    // program runs on a 64-bit system only; a 32-bit one tells by its own
    // process whether it runs under WOW64 itself.
    if (kOwnBits == 64) return 64;
    BOOL ownWow64 = FALSE;
    if (!IsWow64Process(GetCurrentProcess(), &ownWow64)) return 0;
    return ownWow64 ? 64 : 32;
}

}  // namespace

Bitness bitnessOfWindow(HWND window) {
    DWORD processId = 0;
    if (window == nullptr || GetWindowThreadProcessId(window, &processId) == 0 || processId == 0)
        return Bitness::Unknown;
    if (processId == GetCurrentProcessId()) return Bitness::Own;
    // OpenProcess gives null on failure, not INVALID_HANDLE_VALUE.
    const win32::UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
    if (!process) return Bitness::Unknown;
    const IsWow64Process2Function machineQuery = isWow64Process2();
    const int bits =
        machineQuery != nullptr ? bitsByMachine(process.get(), machineQuery) : bitsByWow64(process.get());
    if (bits == 0) return Bitness::Unknown;
    return bits == kOwnBits ? Bitness::Own : Bitness::Other;
}

}  // namespace vorbix
