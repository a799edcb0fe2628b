// A hook engine wired to the recording fake, with a fresh shared block and
// per-process state, and a log writer that writes to the fake's console.
#pragma once

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "FakeHookPlatform.h"
#include "HookEngine.h"
#include "KeyCaseTable.h"
#include "LogWriter.h"
#include "SharedHookState.h"

namespace vorbix {

struct HookEngineRig {
    static constexpr WindowHandle kTarget = 0x0042;

    FakeHookPlatform fake;
    // 61 KB: too big for a test's stack, and value-initialised like the DLL's block.
    std::unique_ptr<SharedHookState> sharedBlock{new SharedHookState()};
    SharedHookState& shared = *sharedBlock;
    HookProcessState process;
    LogWriter log{fake};
    HookEngine engine{shared, process, fake};

    HookEngineRig() {
        log.configure(0, nullptr, 0);
        log.setLevel(1);
        process.log = &log;
        shared.targetWindow = kTarget;
        // Installed on the thread the hook procedure is called on.
        shared.targetThreadId = fake.callingThread;
        shared.hookHandle = fake.nextHook;
        shared.hookInstalled = 1;
    }

    // The row's entries into the table.
    void define(const cases::KeyCase& row) { cases::fillScanMap(row, shared.scanMap); }
    void define(const std::vector<cases::KeyDef>& defs) {
        std::memset(&shared.scanMap, 0, sizeof shared.scanMap);
        for (const cases::KeyDef& def : defs) cases::fillEntry(def, shared.scanMap);
    }

    bool key(std::uint32_t lParam, std::uintptr_t wParam = 0, std::int32_t code = 0) {
        return engine.keyProc(code, wParam, lParam);
    }

    std::vector<std::string> lines() const { return FakeLogPlatform::messagesOf(fake.console); }
};

}  // namespace vorbix
