// Vorbix.dll: library entry, the shared block and the exports. Everything
// here forwards to the core (Lifecycle, HookEngine) with the real seam and
// keeps every exception inside the library.
#include "Vorbix.h"

#include <clocale>
#include <cstddef>
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>

#include "DrainThread.h"
#include "HookEngine.h"
#include "Lifecycle.h"
#include "OwnedHandle.h"
#include "SharedHookState.h"
#include "Win32Platform.h"

namespace {

// The one block that every process mapping the library shares. Initialised,
// so that it lands in .SH_DATA as data and not in .bss.
__attribute__((section(".SH_DATA"), shared)) vorbix::SharedHookState gShared = {};

// This process's own state, from attach to detach.
vorbix::HookProcessState gProcess;
std::optional<Win32Platform> gPlatform;
std::optional<vorbix::Lifecycle> gLibrary;

vorbix::Lifecycle* library() { return gLibrary && gLibrary->attached() ? &*gLibrary : nullptr; }

// The drain of the ring runs in a process that holds a CVorbix object, from
// its first GST_HOOK (before it no program is hooked, and a program at rest
// keeps no thread for it) until the last object goes. A process that has
// held an object (the tray program, a second copy of it, a test's driver)
// writes its own lines directly: only the hooked programs use the ring.
SRWLOCK gDrainLock = SRWLOCK_INIT;
int gObjects = 0;
// A plain pointer: at the end of a process that still holds an object the
// thread is gone, and nothing of it may run at the library's unload.
DrainThread* gDrain = nullptr;
// How long the last object waits for the drain's thread: its last pass
// waits up to LogDrain::kCloseWaitMs for lines still being written, then
// makes its appends. A thread that does not end by then (its append hangs
// on a file a scanner holds, a folder on a network that is gone) is left
// to the process's end: the drain's stop adds 0.5 s at most to any way
// the program ends.
constexpr DWORD kDrainStopWaitMs = 500;
// A drain passes every 50 ms while a hook is in, every 500 ms at rest.
constexpr unsigned kRingTakenWaitMs = 600;

// The drain's named mutex, after this library file; and what a process that
// does not drain needs to take the lines a drain that is gone left.
char gDrainMutexName[96] = {};
std::optional<vorbix::LeftoverDrain> gLeftovers;

// In a process that does not drain, before a direct line: the lines a
// drain that is gone left, once its mutex says so (taken and released on
// this thread, within this call).
void drainLeftovers() {
    if (!gLeftovers || gProcess.log == nullptr || !gLeftovers->waiting()) return;
    const vorbix::win32::UniqueHandle mutex(CreateMutexA(nullptr, FALSE, gDrainMutexName));
    if (!mutex) return;  // access denied: a drain of another user lives
    const DWORD result = WaitForSingleObject(mutex.get(), 0);
    if (result == WAIT_OBJECT_0 || result == WAIT_ABANDONED) {
        gLeftovers->drainLocked();
        ReleaseMutex(mutex.get());
    }
}

// Before each of this process's own direct lines: the hooked programs'
// lines that came before it go to the file first. Skipped while the drain
// starts or stops, which drains them itself.
void drainBeforeLine(void*, bool mayWait) {
    if (!TryAcquireSRWLockShared(&gDrainLock)) return;
    if (gDrain != nullptr)
        gDrain->drainNow(mayWait);
    else
        drainLeftovers();
    ReleaseSRWLockShared(&gDrainLock);
}

void objectMade() noexcept {
    AcquireSRWLockExclusive(&gDrainLock);
    if (vorbix::Lifecycle* lib = library())
        if (vorbix::LogWriter* writer = lib->log()) {
            // Its attach lines may have gone to another process's drain.
            writer->awaitRingTaken(kRingTakenWaitMs);
            writer->setRing(nullptr);
        }
    ++gObjects;
    ReleaseSRWLockExclusive(&gDrainLock);
}

// How this process tells a fault of its log folder: its writer's.
vorbix::FaultTeller* faultTeller() noexcept {
    vorbix::Lifecycle* lib = library();
    vorbix::LogWriter* writer = lib != nullptr ? lib->log() : nullptr;
    return writer != nullptr ? &writer->faultTeller() : nullptr;
}

void startDrain() noexcept {
    AcquireSRWLockExclusive(&gDrainLock);
    if (gObjects > 0 && gDrain == nullptr && library() != nullptr) {
        try {
            gDrain = DrainThread::start(gShared, &GST_KeyProc, gDrainMutexName, faultTeller()).release();
        } catch (...) {
            // Without a drain every process writes its own lines.
        }
    }
    ReleaseSRWLockExclusive(&gDrainLock);
}

void objectGone() noexcept {
    AcquireSRWLockExclusive(&gDrainLock);
    if (gObjects > 0 && --gObjects == 0 && gDrain != nullptr) {
        // A thread that does not end still uses its object: it is left.
        if (gDrain->stop(kDrainStopWaitMs)) delete gDrain;
        gDrain = nullptr;
    }
    ReleaseSRWLockExclusive(&gDrainLock);
}

BOOL attachProcess(HINSTANCE instance) {
    wchar_t path[MAX_PATH + 1] = {};
    const DWORD length = GetModuleFileNameW(instance, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) path[0] = 0;
    DrainThread::mutexName(path, gDrainMutexName, sizeof gDrainMutexName);
    gPlatform.emplace(&GST_KeyProc);
    gLeftovers.emplace(gShared, *gPlatform);
    gLibrary.emplace(gShared, gProcess, *gPlatform);
    gLibrary->directLines(&drainBeforeLine, nullptr);
    return gLibrary->attach(reinterpret_cast<vorbix::ModuleHandle>(instance),
                            reinterpret_cast<std::uintptr_t>(&GST_KeyProc))
               ? TRUE
               : FALSE;
}

void detachProcess(bool processEnding) {
    if (gLibrary) gLibrary->detach(processEnding);
    gLibrary.reset();
    gLeftovers.reset();
    gPlatform.reset();
}

}  // namespace

// Handles are pointer-sized, so the block differs per architecture;
// tests/wine/dll.cmake checks .SH_DATA for these sizes. The installed flag
// sits in the padding after the flags, and the line ring comes last, so no
// other field moved for either.
#ifdef _WIN64
static_assert(sizeof(vorbix::SharedHookState) == 127344 && offsetof(vorbix::SharedHookState, ring) == 61776 &&
                  offsetof(vorbix::SharedHookState, targetWindow) == 61712 &&
                  offsetof(vorbix::SharedHookState, hookHandle) == 61728 &&
                  offsetof(vorbix::SharedHookState, hookInstalled) == 61742 &&
                  offsetof(vorbix::SharedHookState, keystrokeMonitor) == 61744,
              "shared block layout, x86-64");
#else
static_assert(sizeof(vorbix::SharedHookState) == 127320 && offsetof(vorbix::SharedHookState, ring) == 61752 &&
                  offsetof(vorbix::SharedHookState, targetWindow) == 61708 &&
                  offsetof(vorbix::SharedHookState, hookHandle) == 61720 &&
                  offsetof(vorbix::SharedHookState, hookInstalled) == 61730 &&
                  offsetof(vorbix::SharedHookState, keystrokeMonitor) == 61732,
              "shared block layout, i686");
#endif
static_assert(sizeof(CVorbix) == 1, "CVorbix carries no data: any number of objects act on the same state");

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    try {
        if (reason == DLL_PROCESS_ATTACH) return attachProcess(instance);
        // A non-null reserved pointer at detach: the process is ending.
        if (reason == DLL_PROCESS_DETACH) detachProcess(reserved != nullptr);
        // Thread attach and detach: nothing to do.
    } catch (...) {
    }
    return TRUE;
}

extern "C" LRESULT CALLBACK GST_KeyProc(int code, WPARAM wParam, LPARAM lParam) {
    // No allocation and no exception here: this runs for every keystroke
    // inside the hooked program. keyProc is noexcept.
    if (library() != nullptr) {
        vorbix::HookEngine engine(gShared, gProcess, *gPlatform);
        if (engine.keyProc(code, static_cast<std::uintptr_t>(wParam), static_cast<std::uint32_t>(lParam))) return 1;
    }
    return CallNextHookEx(reinterpret_cast<HHOOK>(gShared.hookHandle), code, wParam, lParam);
}

extern "C" int GST_HOOK(HWND window, int mode) {
    // Before the hook goes in: the hooked program finds the drain running.
    startDrain();
    vorbix::Lifecycle* lib = library();
    const vorbix::InstallResult result = lib != nullptr
                                             ? lib->hook(reinterpret_cast<vorbix::WindowHandle>(window), mode)
                                             : vorbix::InstallResult{false, ERROR_DLL_INIT_FAILED};
    // Last, after the library's own log lines, which change the last error.
    SetLastError(result.error);
    return result.installed ? 1 : 0;
}

extern "C" int GST_UNHOOK() {
    vorbix::Lifecycle* lib = library();
    return lib != nullptr ? lib->unhook() : gShared.GuestMode;
}

CVorbix::CVorbix() {
    // The library's log stamps are local time in Japan, whatever the machine's zone.
    std::setlocale(LC_ALL, "Japanese");
    _putenv("TZ=JST-9");
    _tzset();
    objectMade();
}

CVorbix::CVorbix(const CVorbix&) { objectMade(); }

CVorbix::~CVorbix() { objectGone(); }

CVorbix& CVorbix::operator=(const CVorbix&) { return *this; }

int CVorbix::GetDllVersion() { return vorbix::Lifecycle::kDllVersion; }

int CVorbix::GetReferenceCount() {
    vorbix::Lifecycle* lib = library();
    return lib != nullptr ? lib->referenceCount() : gShared.referenceCount;
}

void CVorbix::LogOutputLevel(int level) {
    if (vorbix::Lifecycle* lib = library()) lib->logOutputLevel(level);
}

void CVorbix::LogPrintf(int level, const char* format, ...) {
    vorbix::Lifecycle* lib = library();
    if (lib == nullptr) return;
    va_list args;
    va_start(args, format);
    lib->logPrintfV(level, format, args);
    va_end(args);
}

std::string CVorbix::GetLogName() {
    try {
        char name[vorbix::LogWriter::kNameBytes] = {};
        if (vorbix::Lifecycle* lib = library()) lib->logName(name, sizeof name);
        return std::string(name);
    } catch (...) {
        return std::string();
    }
}

void CVorbix::LogWithoutWaits() {
    if (vorbix::Lifecycle* lib = library())
        if (vorbix::LogWriter* writer = lib->log()) writer->stopWaiting();
}

void CVorbix::SetLogNotice(void (*notice)(void* context, const char* title, const char* text, bool information),
                           void* context) {
    if (vorbix::Lifecycle* lib = library())
        if (vorbix::LogWriter* writer = lib->log()) writer->setNotice(notice, context);
}

void CVorbix::SetScanMap(const int* table) {
    if (vorbix::Lifecycle* lib = library()) lib->setScanMap(table);
}

void CVorbix::KeyTrace(bool on) {
    if (vorbix::Lifecycle* lib = library()) lib->keyTrace(on);
}

void CVorbix::Pravikon(bool on) {
    if (vorbix::Lifecycle* lib = library()) lib->pravikon(on);
}

void CVorbix::SetScanOutput(HWND keystrokeMonitor, HWND modeMonitor, HWND imeMonitor) {
    if (vorbix::Lifecycle* lib = library())
        lib->setScanOutput(reinterpret_cast<vorbix::WindowHandle>(keystrokeMonitor),
                           reinterpret_cast<vorbix::WindowHandle>(modeMonitor),
                           reinterpret_cast<vorbix::WindowHandle>(imeMonitor));
}
