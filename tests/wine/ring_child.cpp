// The children of ring_processes: processes that use Vorbix.dll (the copy in
// their run directory) as the tray program or a hooked program does.
//
//   ring_child.exe drain <report file> <ready event> <end event> [quiet]
//     Holds a CVorbix object and hooks a window of its own, so that its
//     drain runs; sets the ready event once this process drains the ring,
//     and unhooks and ends its object (the last drain) when the end event
//     is set. The report says who held the ring and what it held when this
//     process started, where its records began once this process held it,
//     how far the ring had been read when the object was gone, and how
//     long the unhook and the object's end took. quiet: this process writes
//     no line of its own once it drains (its drain may then hang on the log
//     file without its own lines hanging too).
//   ring_child.exe hook <fixture process id> <ready event>
//     Holds a CVorbix object, hooks the fixture's window with the key trace
//     on and an empty key table, sets the ready event, and waits to be
//     killed.
#include <windows.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "SharedHookState.h"
#include "Vorbix.h"
#include "WineHarness.h"

namespace {

constexpr DWORD kStartTimeoutMs = 15000;
constexpr DWORD kRunTimeoutMs = 120000;

// This process's view of the library's shared block, where the ring lies.
const vorbix::SharedHookState* sharedBlock() {
    return static_cast<const vorbix::SharedHookState*>(harness::sharedSection(GetModuleHandleA(VORBIX_DLL_FILE)));
}

std::uint32_t load(const std::uint32_t& word) { return __atomic_load_n(&word, __ATOMIC_ACQUIRE); }

bool waitForEvent(const char* name, DWORD timeoutMs) {
    HANDLE event = OpenEventA(SYNCHRONIZE, FALSE, name);
    if (!event) return false;
    const bool set = harness::waitForHandle(event, timeoutMs);
    CloseHandle(event);
    return set;
}

bool setEvent(const char* name) {
    HANDLE event = OpenEventA(EVENT_MODIFY_STATE, FALSE, name);
    if (!event) return false;
    const bool set = SetEvent(event) != FALSE;
    CloseHandle(event);
    return set;
}

bool waitUntilThisProcessDrains(const vorbix::LogRing& ring) {
    // Taken, and set up (the magic comes last).
    return harness::waitUntil(
        [&] { return load(ring.drainProcessId) == GetCurrentProcessId() && load(ring.magic) == vorbix::LogRing::kMagic; },
        kStartTimeoutMs);
}

int drain(const char* reportPath, const char* readyEvent, const char* endEvent, bool quiet) {
    const vorbix::SharedHookState* shared = sharedBlock();
    if (!shared) return 10;
    const vorbix::LogRing& ring = shared->ring;
    // Before the object: what a drain that is gone left.
    const std::uint32_t ownerBefore = load(ring.drainProcessId);
    const std::uint32_t readBefore = load(ring.read);
    const std::uint32_t leftBefore = (load(ring.reserved) - readBefore) & vorbix::LogRing::kPositionMask;
    std::uint32_t readAfter = 0;
    std::uint32_t readStart = 0;
    ULONGLONG stopStart = 0;
    {
        CVorbix library;
        // The drain starts with the first hook; no key comes to this window.
        HWND own = CreateWindowExA(0, "STATIC", "ring drain", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        if (!own || GST_HOOK(own, vorbix::GuestHiragana) == 0) return 16;
        if (!waitUntilThisProcessDrains(ring)) return 11;
        readStart = load(ring.read);
        if (quiet) library.LogOutputLevel(0);
        if (!setEvent(readyEvent)) return 12;
        if (!waitForEvent(endEvent, kRunTimeoutMs)) return 13;
        stopStart = GetTickCount64();
        GST_UNHOOK();
        DestroyWindow(own);
    }
    const ULONGLONG stopMs = GetTickCount64() - stopStart;
    // The last drain has run and given the ring up; the block stays mapped.
    readAfter = load(ring.read);
    FILE* report = std::fopen(reportPath, "wb");
    if (!report) return 14;
    std::fprintf(report, "owner=%lu\nread-before=%lu\nleft-before=%lu\nread-start=%lu\nread-after=%lu\nstop-ms=%lu\n",
                 static_cast<unsigned long>(ownerBefore), static_cast<unsigned long>(readBefore),
                 static_cast<unsigned long>(leftBefore), static_cast<unsigned long>(readStart),
                 static_cast<unsigned long>(readAfter), static_cast<unsigned long>(stopMs));
    return std::fclose(report) == 0 ? 0 : 15;
}

int hook(DWORD fixtureProcessId, const char* readyEvent) {
    const vorbix::SharedHookState* shared = sharedBlock();
    if (!shared) return 30;
    CVorbix library;
    harness::FixtureView fixture;
    if (!harness::waitUntil([&] { return fixture.open(fixtureProcessId) && fixture.ready(); }, kStartTimeoutMs))
        return 32;
    const vorbix::ScanMap nothingDefined{};
    library.SetScanMap(reinterpret_cast<const int*>(&nothingDefined));
    library.KeyTrace(true);
    library.Pravikon(false);
    if (GST_HOOK(fixture.window(), vorbix::GuestHiragana) == 0) return 33;
    // The drain starts with the hook.
    if (!waitUntilThisProcessDrains(shared->ring)) return 31;
    if (!setEvent(readyEvent)) return 34;
    // Ended by TerminateProcess: no GST_UNHOOK, no last drain.
    Sleep(kRunTimeoutMs * harness::waitScale());
    return 35;
}

}  // namespace

int main(int argc, char** argv) {
    if ((argc == 5 || argc == 6) && std::strcmp(argv[1], "drain") == 0)
        return drain(argv[2], argv[3], argv[4], argc == 6 && std::strcmp(argv[5], "quiet") == 0);
    if (argc == 4 && std::strcmp(argv[1], "hook") == 0)
        return hook(static_cast<DWORD>(std::strtoul(argv[2], nullptr, 10)), argv[3]);
    std::fprintf(stderr, "ring_child: unknown arguments\n");
    return 2;
}
