// The hook procedure's logic and the key rewriting, free of Win32. The DLL's
// exported GST_KeyProc decodes its arguments, calls keyProc and then either
// returns 1 or calls CallNextHookEx.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "LogWriter.h"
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

// What GST_HOOK did: whether a hook is now installed, and the system's error
// code when none is (0 on success).
struct InstallResult {
    bool installed;
    std::uint32_t error;
};

class HookEngine {
public:
    HookEngine(SharedHookState& shared, HookProcessState& process, HookPlatform& platform)
        : shared_(shared), process_(process), platform_(platform) {}

    // true: swallow the keystroke (the hook returns 1); false: pass it on.
    // Never throws: it runs inside a foreign process's input loop.
    bool keyProc(std::int32_t code, std::uintptr_t wParam, std::uint32_t lParam) noexcept;

    bool rewriteKeystroke(int scanCode, std::uint32_t lParam, const KeyCallState& call);
    // A scan code outside 0..255 is taken modulo 256; a column outside 1..5 posts nothing.
    void postColumnKeys(int scanCode, int column);
    void releaseModifiers(std::uint8_t lShift, std::uint8_t lCtrl, std::uint8_t rShift, std::uint8_t rCtrl);
    void pressModifiers(std::uint8_t lShift, std::uint8_t lCtrl, std::uint8_t rShift, std::uint8_t rCtrl);

    // GST_HOOK and GST_UNHOOK (HookInstall.cpp).
    InstallResult install(WindowHandle window, std::int32_t mode);
    std::int32_t uninstall();

    // The text the mode monitor shows for these states (CP932).
    static const char* modeText(std::int32_t guestMode, std::uint8_t pravikonFlag, std::int32_t imemode);

private:
    bool keyProcGuarded(std::int32_t code, std::uintptr_t wParam, std::uint32_t lParam) noexcept;
    bool keyProcSteps(std::int32_t code, std::uintptr_t wParam, std::uint32_t lParam, KeyCallState& call);
    void trackModifiers(std::uint32_t lParam);
    // The guest window's mode keys (Pravikon only).
    void followGuestModeKeys(std::uint32_t lParam);
    // The other window in Pravikon mode: reads the input method, may apply a
    // mode-key rule (then returns true: swallow) and computes imemode.
    bool otherWindowInputMethod(int scanCode, std::int32_t code, std::uintptr_t wParam,
                                std::uint32_t lParam, char* description, KeyCallState& call);
    void writeMonitors(std::int32_t code, std::uintptr_t wParam, std::uint32_t lParam,
                       const char* description, const char* modeText);
    void traceKeystroke(std::int32_t code, std::uintptr_t wParam, std::uint32_t lParam, bool atok);
    bool guestAction(const ScanMapColumn& column);
    bool injectCharacters(const ScanMapColumn& column, const KeyCallState& call);
    // One reading string of one or two bytes, traced with tag.
    void setReading(ImeContext context, const char* bytes, int length, const char* tag);
    void pressKey(std::int32_t keyCode);
    void releaseKey(std::int32_t keyCode);
    void postKey(std::uint32_t message, std::uint32_t lParam);
    void log(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // log, only while the trace flag is on.
    void trace(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // engine, on the same state, with its lines written as lines says.
    HookEngine(const HookEngine& engine, LogWriter::WritePolicy lines)
        : shared_(engine.shared_), process_(engine.process_), platform_(engine.platform_), lines_(lines) {}
    InstallResult installSteps(WindowHandle window, std::int32_t mode);
    std::int32_t uninstallSteps();

    // The hook procedure runs on the hooked program's input thread: a log
    // file it cannot open must not cost a wait or a question box for every
    // keystroke, so its lines make one attempt. Within one call they wait
    // for its end: the file is opened, locked and closed once per keystroke,
    // not once per line.
    static constexpr LogWriter::WritePolicy kCallLines{LogWriter::Attempts::Once, LogWriter::Flush::AtBatchEnd};
    // GST_HOOK and GST_UNHOOK run in the tray program and keep the writer's
    // retries and question.
    static constexpr LogWriter::WritePolicy kProgramLines{LogWriter::Attempts::RetryAndAsk, LogWriter::Flush::Now};

    SharedHookState& shared_;
    HookProcessState& process_;
    HookPlatform& platform_;
    // How this engine's lines are written: one attempt each, as on the
    // hooked thread. keyProcGuarded, install and uninstall run their steps
    // on a copy made with their own.
    const LogWriter::WritePolicy lines_{LogWriter::Attempts::Once, LogWriter::Flush::Now};
};

}  // namespace vorbix
