// The state every process that maps the library sees as the same memory, and
// the state each process keeps for itself.
#pragma once

#include <cstdint>

#include "LogRing.h"
#include "Modes.h"
#include "Platform.h"
#include "ScanMap.h"

namespace vorbix {

class LogWriter;

// Plain and pointer-free: the DLL places one instance in a shared section.
// No lock: each field that two parties write is one aligned word or byte.
struct SharedHookState {
    char logDirectory[264];        // first process attach
    ScanMap scanMap;               // SetScanMap; first attach clears `defined`
    std::int32_t referenceCount;   // attach / detach, atomically
    WindowHandle targetWindow;     // GST_HOOK
    std::uint32_t targetThreadId;  // GST_HOOK
    std::uint32_t targetProcessId; // GST_HOOK
    HookHandle hookHandle;         // GST_HOOK; null when installing failed
    std::int32_t GuestMode;        // GST_HOOK and the hook procedure
    std::uint8_t traceFlag;        // KeyTrace
    std::uint8_t pravikonFlag;     // Pravikon
    // 1 from GST_HOOK's successful install to GST_UNHOOK, which leaves the
    // target fields and the handle as they were. A hook left behind on the
    // last target's thread (Wine keeps calling a killed program's) must act
    // on nothing once this is clear. In the padding after the flags: no
    // other field moves.
    std::uint8_t hookInstalled;    // set by GST_HOOK, cleared by GST_UNHOOK
    WindowHandle keystrokeMonitor; // SetScanOutput
    WindowHandle modeMonitor;      // SetScanOutput
    WindowHandle imeMonitor;       // SetScanOutput
    std::uint8_t L_Shift;          // the hook procedure; cleared by GST_HOOK
    std::uint8_t L_Ctrl;
    std::uint8_t R_Shift;
    std::uint8_t R_Ctrl;
    // The hooked programs' log lines on their way to the draining process.
    // Last, so that no field before it moved.
    LogRing ring;
};

// The optional ATOK library; present only while `module` is set.
struct AtokBinding {
    ModuleHandle module = 0;
    void* setInputModeEx = nullptr;
    void* getKanjiOn = nullptr;
    void* setKanjiOn = nullptr;
};

// One per process, from attach to detach.
struct HookProcessState {
    ModuleHandle module = 0;
    LogWriter* log = nullptr;
    AtokBinding atok;
    std::int32_t imemode = ImeNoConversion;  // an ImeModeValue
    std::uint32_t lastPassedLParam = 0;
};

}  // namespace vorbix
