// The hook procedure's logic and the key rewriting, free of Win32. The DLL's
// exported GST_KeyProc decodes its arguments, calls keyProc and then either
// returns 1 or calls CallNextHookEx.
#pragma once

#include <cstdint>

#include "Platform.h"
#include "SharedHookState.h"

namespace vorbix {

constexpr std::uint32_t kWmKeyDown = 0x0100;
constexpr std::uint32_t kWmKeyUp = 0x0101;

// What one call of the hook procedure knows about the other window's input method.
struct KeyCallState {
    bool atokPresent = false;
    bool haveContext = false;
    ImeContext context = 0;
};

class HookEngine {
public:
    HookEngine(SharedHookState& shared, HookProcessState& process, HookPlatform& platform)
        : shared_(shared), process_(process), platform_(platform) {}

    // true: swallow the keystroke (the hook returns 1); false: pass it on.
    bool keyProc(std::int32_t code, std::uintptr_t wParam, std::uint32_t lParam);

    bool rewriteKeystroke(int scanCode, std::uint32_t lParam, const KeyCallState& call);
    void postColumnKeys(int scanCode, int column);
    void releaseModifiers(std::uint8_t lShift, std::uint8_t lCtrl, std::uint8_t rShift, std::uint8_t rCtrl);
    void pressModifiers(std::uint8_t lShift, std::uint8_t lCtrl, std::uint8_t rShift, std::uint8_t rCtrl);

    // GST_HOOK and GST_UNHOOK (HookInstall.cpp).
    void install(WindowHandle window, std::int32_t mode);
    std::int32_t uninstall();

private:
    SharedHookState& shared_;
    HookProcessState& process_;
    HookPlatform& platform_;
};

}  // namespace vorbix
