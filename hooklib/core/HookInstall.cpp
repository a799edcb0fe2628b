// GST_HOOK and GST_UNHOOK: putting the keyboard hook on a window's thread and
// taking it off, with the guest input mode handed in and handed back.
#include "HookEngine.h"

namespace vorbix {

namespace {
constexpr int kKanaKey = 0x70;       // the katakana/hiragana key
constexpr int kHiraganaColumn = 1;   // its unmodified column switches the guest to hiragana
}  // namespace

InstallResult HookEngine::install(WindowHandle window, std::int32_t mode) {
    return HookEngine(*this, kProgramLines).installSteps(window, mode);
}

std::int32_t HookEngine::uninstall() { return HookEngine(*this, kProgramLines).uninstallSteps(); }

InstallResult HookEngine::installSteps(WindowHandle window, std::int32_t mode) {
    // The previous hook is gone (GST_UNHOOK came first): until the new one is
    // in, no thread is the hooked one, and a call that fails half-way can
    // tell whether it installed anything. Cleared before the target fields
    // change, so that no hook procedure acts on a half-written target.
    __atomic_store_n(&shared_.hookInstalled, 0, __ATOMIC_SEQ_CST);
    shared_.hookHandle = 0;
    shared_.targetWindow = window;
    shared_.GuestMode = mode;
    std::uint32_t processId = 0;
    const std::uint32_t threadId = platform_.windowThreadProcessId(window, processId);
    // Read before any log line: writing the log changes the last error.
    const std::uint32_t lookupError = threadId == 0 ? platform_.lastError() : 0;
    shared_.targetThreadId = threadId;
    shared_.targetProcessId = processId;
    log("[VorbixDll]: PROCESS-ID = 0x%8.8x, THREAD-ID = 0x%8.8x", static_cast<unsigned>(processId),
        static_cast<unsigned>(threadId));

    InstallResult result{false, lookupError};
    if (threadId == 0) {
        // The window vanished before the call. Thread id 0 would hook every
        // thread of the desktop, so nothing is installed: this counts as a
        // failed installation.
        log("%s(%d)", "[VorbixDll]: KEY HOOK ERROR - NO WINDOW THREAD", static_cast<int>(lookupError));
    } else {
        const HookHandle hook = platform_.setKeyboardHook(process_.module, threadId);
        const std::uint32_t hookError = hook == 0 ? platform_.lastError() : 0;
        shared_.hookHandle = hook;
        // Published after the target fields it vouches for.
        if (hook != 0) __atomic_store_n(&shared_.hookInstalled, 1, __ATOMIC_RELEASE);
        result = InstallResult{hook != 0, hookError};
        if (hook == 0)
            log("%s(%d)", "[VorbixDll]: KEY HOOK ERROR", static_cast<int>(hookError));
        else
            log("%s(ADDR=0x%8.8x)", "[VorbixDll]: KEY HOOK SUCCEED ", static_cast<unsigned>(hook));
    }

    // In Pravikon mode a guest window always starts in hiragana.
    if (shared_.GuestMode != OtherWindow && isOn(shared_.pravikonFlag)) {
        shared_.GuestMode = GuestHiragana;
        log("%s", "[VorbixDll]: GST - SET HIRAGANA MODE");
        postColumnKeys(kKanaKey, kHiraganaColumn);
    }
    // A modifier held when the focus left the previous window is not held here.
    shared_.L_Shift = 0;
    shared_.L_Ctrl = 0;
    shared_.R_Shift = 0;
    shared_.R_Ctrl = 0;
    return result;
}

std::int32_t HookEngine::uninstallSteps() {
    // First, and whatever the system answers: from here on the program counts
    // no hook as installed, so none may act, not even one the system failed
    // to remove or one a killed copy left behind on the same thread.
    __atomic_store_n(&shared_.hookInstalled, 0, __ATOMIC_SEQ_CST);
    if (platform_.unhookKeyboard(shared_.hookHandle)) {
        log("%s", "[VorbixDll]: KEY UNHOOK SUCCEED");
    } else {
        const std::uint32_t error = platform_.lastError();
        log("%s(%d)", "[VorbixDll]: KEY UNHOOK ERROR - ", static_cast<int>(error));
    }
    const std::int32_t mode = shared_.GuestMode;
    switch (mode) {
        case GuestAlphanumeric: log("%s", "[VorbixDll]: GST - SAVE ALPHANUMERIC MODE"); break;
        case GuestHiragana: log("%s", "[VorbixDll]: GST - SAVE HIRAGANA MODE"); break;
        case GuestKatakana: log("%s", "[VorbixDll]: GST - SAVE KATAKANA MODE"); break;
        default: break;
    }
    return mode;
}

}  // namespace vorbix
