#include "HookEngine.h"

#include <cstdio>
#include <cstring>

#include "Cp932.h"
#include "LogWriter.h"
#include "Texts.h"

namespace vorbix {

namespace {

constexpr int kAlphanumericKey = 0x3A;  // the guest's alphanumeric key (Caps Lock)
constexpr int kKanaKey = 0x70;          // the katakana/hiragana key
constexpr int kShiftLeft = 0x2A;
constexpr int kShiftRight = 0x36;
constexpr int kCtrl = 0x1D;             // right Ctrl is the same code, extended

constexpr std::uint32_t kPressBits = 0x00000001;    // repeat count 1, previously up
constexpr std::uint32_t kReleaseBits = 0xC0000001;  // previously down, transition up
constexpr std::uint32_t kLeftShiftPress = 0x002A0001;
constexpr std::uint32_t kLeftShiftRelease = 0xC02A0001;

// Fixed lParams of the four modifiers, in the order they are released and pressed.
struct ModifierKey {
    std::uint32_t release;
    std::uint32_t press;
};
constexpr ModifierKey kModifierKeys[4] = {
    {0xC02A0001, 0x002A0001},  // L_Shift
    {0xC01D0001, 0x001D0001},  // L_Ctrl
    {0xC0360001, 0x00360001},  // R_Shift
    {0xC11D0001, 0x011D0001},  // R_Ctrl
};

constexpr std::uint32_t kImeNative = 0x0001;     // IME_CMODE_NATIVE
constexpr std::uint32_t kImeKatakana = 0x0002;   // IME_CMODE_KATAKANA
constexpr std::uint32_t kImeFullShape = 0x0008;  // IME_CMODE_FULLSHAPE

constexpr std::uint32_t kAtokAlphanumeric = 0x30001;
constexpr std::uint32_t kAtokKana = 0x10001;

constexpr int kDescriptionBytes = 16;

// Key codes fill lParam bits 16 to 27 only; wider values must not spill into
// the transition and state bits 28 to 31.
constexpr std::uint32_t keyLParam(std::int32_t keyCode, std::uint32_t bits) {
    return (keyCodeToLParam(keyCode) & 0x0FFF0000u) | bits;
}

unsigned hex32(std::uintptr_t value) { return static_cast<unsigned>(value); }

// The characters of a character code: its two bytes read as code page 932
// text. A single-byte character is stored with 0xFF beside it, and 0xFF is
// no character; a lead byte counts only together with its trail byte.
struct CodeCharacters {
    char bytes[2] = {0, 0};
    int length = 0;  // bytes of all characters, 0 to 2
    int first = 0;   // bytes of the first character
};

CodeCharacters charactersOf(std::int32_t code) {
    const unsigned char halves[2] = {firstByte(code), secondByte(code)};
    CodeCharacters out;
    for (int i = 0; i < 2; ++i) {
        if (isNoByte(halves[i])) continue;
        int size = 1;
        if (cp932::isLeadByte(halves[i])) {
            if (i + 1 >= 2 || isNoByte(halves[i + 1])) break;  // half a character
            size = 2;
        }
        for (int k = 0; k < size; ++k) out.bytes[out.length + k] = static_cast<char>(halves[i + k]);
        if (out.first == 0) out.first = size;
        out.length += size;
        i += size - 1;
    }
    return out;
}

}  // namespace

const char* HookEngine::modeText(std::int32_t guestMode, std::uint8_t pravikonFlag, std::int32_t imemode) {
    if (guestMode == OtherWindow) {
        switch (imemode) {
            case ImeFullHiragana: return texts::kPravFullHiragana;
            case ImeHalfHiragana: return texts::kPravHalfHiragana;
            case ImeFullKatakana: return texts::kPravFullKatakana;
            case ImeHalfKatakana: return texts::kPravHalfKatakana;
            default: return texts::kNoConversion;
        }
    }
    if (!isOn(pravikonFlag)) return texts::kGuestPlain;
    switch (guestMode) {
        case GuestAlphanumeric: return texts::kPravGuestAlpha;
        case GuestHiragana: return texts::kPravGuestHiragana;
        case GuestKatakana: return texts::kPravGuestKatakana;
        default: return texts::kGuestPlain;  // no operation stores such a mode
    }
}

bool HookEngine::keyProc(std::int32_t code, std::uintptr_t wParam, std::uint32_t lParam) noexcept {
    // Normal use: trace and monitors off, and no input method to ask. A
    // keystroke that is then passed on needs only the thread test and the
    // modifier and mode tracking; every other keystroke goes through all the
    // steps below.
    // Locals, so that the flag stores below need not reload the references.
    SharedHookState& s = shared_;
    HookProcessState& p = process_;
    // Only while GST_HOOK's hook is installed, and only on its thread: a hook
    // left behind (Wine keeps calling a killed program's) would otherwise
    // rewrite on the last target's thread after a pause or a switch, or post
    // into the window that the next copy hooked. It touches nothing and
    // passes every key on.
    if (__atomic_load_n(&s.hookInstalled, __ATOMIC_ACQUIRE) != 1 || s.targetThreadId != platform_.currentThreadId())
        return false;
    // The Pravikon test is written out rather than isOn(): only then does the
    // compiler test it and the neighbouring GuestMode with one load.
    const bool quiet = !isOn(s.traceFlag) && (s.keystrokeMonitor | s.imeMonitor | s.modeMonitor) == 0 &&
                       (s.GuestMode != OtherWindow || s.pravikonFlag != 1);
    if (code >= 0 && quiet && (lParam == p.lastPassedLParam || !s.scanMap.entryFor(lParam).matches(lParam))) {
        trackModifiers(lParam);
        if (s.GuestMode != OtherWindow) followGuestModeKeys(lParam);
        p.imemode = ImeNoConversion;
        p.lastPassedLParam = lParam;
        return false;
    }
    return keyProcGuarded(code, wParam, lParam);
}

// Out of line, so that the short path above needs no stack frame.
__attribute__((noinline)) bool HookEngine::keyProcGuarded(std::int32_t code, std::uintptr_t wParam,
                                                          std::uint32_t lParam) noexcept {
    // The call's lines go to the file with one append when it ends (lines
    // of other threads do not wait).
    HookEngine engine(*this, kCallLines);
    KeyCallState call;
    bool swallowed = false;
    try {
        swallowed = engine.keyProcSteps(code, wParam, lParam, call);
    } catch (...) {
        // Whatever failed, the window must keep its keystroke and its context.
        try {
            if (call.haveContext) platform_.immReleaseContext(shared_.targetWindow, call.context);
        } catch (...) {
        }
    }
    if (LogWriter* writer = process_.log) writer->endBatch(kCallLines.attempts);
    return swallowed;
}

bool HookEngine::keyProcSteps(std::int32_t code, std::uintptr_t wParam, std::uint32_t lParam, KeyCallState& call) {
    if (code < 0) {
        trace("*skipp* code=0x%4.4x, wParam=0x%8.8x, lParam=0x%8.8x", static_cast<unsigned>(code),
              hex32(wParam), lParam);
        return false;
    }

    const int scanCode = static_cast<int>((lParam >> 16) & 0xFF);
    trackModifiers(lParam);

    // Filled only in an other window in Pravikon mode; the IME monitor shows it.
    char description[kDescriptionBytes];
    description[0] = 0;
    if (shared_.GuestMode != OtherWindow) {
        followGuestModeKeys(lParam);
        process_.imemode = ImeNoConversion;
    } else if (!isOn(shared_.pravikonFlag)) {
        process_.imemode = ImeNoConversion;
    } else if (otherWindowInputMethod(scanCode, code, wParam, lParam, description, call)) {
        return true;
    }

    if (isOn(shared_.traceFlag)) traceKeystroke(code, wParam, lParam, call.atokPresent);
    if ((shared_.keystrokeMonitor | shared_.imeMonitor | shared_.modeMonitor) != 0)
        writeMonitors(code, wParam, lParam, description, nullptr);

    bool handled = false;
    if (lParam != process_.lastPassedLParam && shared_.scanMap.entryFor(lParam).matches(lParam))
        handled = rewriteKeystroke(scanCode, lParam, call);

    if (call.haveContext) {
        call.haveContext = false;
        platform_.immReleaseContext(shared_.targetWindow, call.context);
    }
    if (handled) return true;
    process_.lastPassedLParam = lParam;
    if (isOn(shared_.traceFlag))
        trace("*nextp* code=0x%4.4x, wParam=0x%8.8x, lParam=0x%8.8x", static_cast<unsigned>(code), hex32(wParam),
              lParam);
    return false;
}

inline void HookEngine::trackModifiers(std::uint32_t lParam) {
    const int scanCode = static_cast<int>((lParam >> 16) & 0xFF);
    const bool extended = ((lParam >> 24) & 1) != 0;
    const std::uint8_t held = (lParam >> 31) != 0 ? 0 : 1;  // a release clears, a press or repeat sets
    if (scanCode == kShiftLeft && !extended)
        shared_.L_Shift = held;
    else if (scanCode == kShiftRight && !extended)
        shared_.R_Shift = held;
    else if (scanCode == kCtrl)
        (extended ? shared_.R_Ctrl : shared_.L_Ctrl) = held;
}

inline void HookEngine::followGuestModeKeys(std::uint32_t lParam) {
    if (!isOn(shared_.pravikonFlag)) return;
    // The guest switches on the press. A release says nothing about the mode:
    // Shift is often let go before the kana key, and its release would then
    // read as hiragana while the guest is in katakana.
    if ((lParam >> 31) != 0) return;
    const int scanCode = static_cast<int>((lParam >> 16) & 0xFF);
    if (scanCode == kAlphanumericKey)
        shared_.GuestMode = GuestAlphanumeric;
    else if (scanCode == kKanaKey)
        shared_.GuestMode = isOn(shared_.L_Shift) || isOn(shared_.R_Shift) ? GuestKatakana : GuestHiragana;
}

bool HookEngine::otherWindowInputMethod(int scanCode, std::int32_t code, std::uintptr_t wParam,
                                        std::uint32_t lParam, char* description, KeyCallState& call) {
    process_.imemode = ImeNoConversion;
    platform_.keyboardLayoutDescription(description, kDescriptionBytes);
    description[kDescriptionBytes - 1] = 0;  // whatever the seam wrote, it ends in the buffer
    call.atokPresent = std::strncmp(description, "ATOK", 4) == 0 && process_.atok.module != 0;
    call.context = platform_.immGetContext(shared_.targetWindow);
    // A window without an input context has no input method to open or
    // switch: IMM32 would report it closed, and the kana key would be
    // swallowed for an "IME ON" that never happens. The keystroke goes on
    // as an ordinary one, with no conversion.
    if (call.context == 0) return false;
    call.haveContext = true;

    const AtokBinding& atok = process_.atok;
    const char* ruleTrace = nullptr;
    const char* ruleText = nullptr;
    bool traceAfterTexts = false;
    if (call.atokPresent && scanCode == kAlphanumericKey && atok.getKanjiOn != nullptr &&
        platform_.atokGetKanjiOn(atok, call.context) == 1) {
        if (atok.setKanjiOn != nullptr) platform_.atokSetKanjiOn(atok, call.context);
        if (atok.setInputModeEx != nullptr) platform_.atokSetInputModeEx(atok, call.context, kAtokAlphanumeric);
        ruleTrace = "*atset* ATOK ON / ALPHA";
        ruleText = texts::kAtokAlphaNow;
    } else if (call.atokPresent && scanCode == kKanaKey) {
        if (atok.setKanjiOn != nullptr) platform_.atokSetKanjiOn(atok, call.context);
        if (atok.setInputModeEx != nullptr) platform_.atokSetInputModeEx(atok, call.context, kAtokKana);
        ruleTrace = "*atset* ATOK ON / KANA";
        ruleText = texts::kAtokKanaNow;
    } else if (!call.atokPresent && scanCode == kKanaKey && !platform_.immGetOpenStatus(call.context)) {
        platform_.immSetOpenStatus(call.context, true);
        ruleTrace = "*imset* IME ON";
        ruleText = texts::kImeOnNow;
    } else if (!call.atokPresent && scanCode == kAlphanumericKey && platform_.immGetOpenStatus(call.context)) {
        std::uint32_t conversion = 0, sentence = 0;
        // A failed read leaves nothing to write back: setting made-up bits
        // would switch the input method to an arbitrary mode.
        if (platform_.immGetConversionStatus(call.context, conversion, sentence))
            platform_.immSetConversionStatus(call.context, conversion & ~kImeNative, sentence);
        ruleTrace = "*imset* ALPHA";
        ruleText = texts::kImeAlphaNow;
        traceAfterTexts = true;
    }

    if (ruleTrace != nullptr) {
        call.haveContext = false;
        platform_.immReleaseContext(shared_.targetWindow, call.context);
        if (!traceAfterTexts) trace("%s", ruleTrace);
        writeMonitors(code, wParam, lParam, description, ruleText);
        if (traceAfterTexts) trace("%s", ruleTrace);
        return true;
    }

    std::uint32_t conversion = 0, sentence = 0;
    if (platform_.immGetOpenStatus(call.context) &&
        platform_.immGetConversionStatus(call.context, conversion, sentence) && (conversion & kImeNative) != 0) {
        process_.imemode = 1 + ((conversion & kImeKatakana) != 0 ? 2 : 0) + ((conversion & kImeFullShape) == 0 ? 1 : 0);
    }
    return false;
}

void HookEngine::traceKeystroke(std::int32_t code, std::uintptr_t wParam, std::uint32_t lParam, bool atok) {
    static constexpr char kModeLetters[] = "aHhKk";
    const std::int32_t mode = process_.imemode;
    char prefix[8] = {
        atok ? '{' : '[',
        isOn(shared_.L_Shift) ? 'S' : 's',
        isOn(shared_.L_Ctrl) ? 'C' : 'c',
        isOn(shared_.R_Ctrl) ? 'C' : 'c',
        isOn(shared_.R_Shift) ? 'S' : 's',
        mode >= 0 && mode <= 4 ? kModeLetters[mode] : '?',
        atok ? '}' : ']',
        0,
    };
    trace("%s code=0x%4.4x, wParam=0x%8.8x, lParam=0x%8.8x", prefix, static_cast<unsigned>(code), hex32(wParam),
          lParam);
}

void HookEngine::writeMonitors(std::int32_t code, std::uintptr_t wParam, std::uint32_t lParam,
                               const char* description, const char* mode) {
    // nullptr: the text of the current mode.
    if (mode == nullptr) mode = modeText(shared_.GuestMode, shared_.pravikonFlag, process_.imemode);
    // Read once: SetScanOutput may change them while this runs.
    const WindowHandle keystroke = shared_.keystrokeMonitor;
    const WindowHandle ime = shared_.imeMonitor;
    const WindowHandle modeWindow = shared_.modeMonitor;
    if (keystroke != 0) {
        char text[80];
        std::snprintf(text, sizeof text, "code\t= 0x%4.4x\r\nwParam\t= 0x%8.8x\r\nlParam\t= 0x%8.8x",
                      static_cast<unsigned>(code), hex32(wParam), lParam);
        platform_.setWindowText(keystroke, text);
    }
    if (ime != 0) platform_.setWindowText(ime, description);
    if (modeWindow != 0) platform_.setWindowText(modeWindow, mode);
}

bool HookEngine::rewriteKeystroke(int scanCode, std::uint32_t lParam, const KeyCallState& call) {
    (void)lParam;  // the entry test was made by the caller
    // One snapshot, so that every release posted below is matched by its press.
    const std::uint8_t lShift = shared_.L_Shift, lCtrl = shared_.L_Ctrl;
    const std::uint8_t rShift = shared_.R_Shift, rCtrl = shared_.R_Ctrl;
    const int columnNumber = ScanMap::selectColumn(lShift, lCtrl, rShift, rCtrl);
    const ScanMapColumn& column = shared_.scanMap.entries[scanCode & 0xFF].column(columnNumber);
    const bool guestWindow = shared_.GuestMode != OtherWindow;

    bool handled = false;
    if (guestWindow && column.hasGuestKeys()) {
        releaseModifiers(lShift, lCtrl, rShift, rCtrl);
        postColumnKeys(scanCode, columnNumber);
        pressModifiers(lShift, lCtrl, rShift, rCtrl);
        handled = true;
    }

    if (!isOn(shared_.pravikonFlag) || (process_.imemode <= 0 && !guestWindow)) return handled;
    if (guestWindow ? !column.hasPravikonGuest() : !column.hasPravikonChars()) return handled;
    releaseModifiers(lShift, lCtrl, rShift, rCtrl);
    const bool acted = guestWindow ? guestAction(column) : injectCharacters(column, call);
    pressModifiers(lShift, lCtrl, rShift, rCtrl);
    return handled || acted;
}

bool HookEngine::guestAction(const ScanMapColumn& column) {
    const std::int32_t mode = column.pravikonGuest[0];
    const std::int32_t keys[2] = {column.pravikonGuest[1], column.pravikonGuest[2]};
    process_.imemode = mode;
    log("**** imemode = %d", static_cast<int>(mode));
    if (mode == 0) return true;

    const std::int32_t old = shared_.GuestMode;
    const bool switching = old != GuestAlphanumeric && mode <= 2;
    const bool shifted = mode == 2 || mode == 4;
    if (switching) postColumnKeys(kAlphanumericKey, 1);
    if (shifted) postKey(kWmKeyDown, kLeftShiftPress);
    bool handled = false;
    for (std::int32_t key : keys) {
        if (!isUsableKey(key)) continue;
        pressKey(key);
        releaseKey(key);
        handled = true;
    }
    if (shifted) postKey(kWmKeyUp, kLeftShiftRelease);
    if (switching) {
        if (old == GuestHiragana) {
            postColumnKeys(kKanaKey, 1);
        } else if (old == GuestKatakana) {
            postKey(kWmKeyDown, kLeftShiftPress);
            postColumnKeys(kKanaKey, 1);
            postKey(kWmKeyUp, kLeftShiftRelease);
        }
    }
    return handled;
}

bool HookEngine::injectCharacters(const ScanMapColumn& column, const KeyCallState& call) {
    const std::int32_t mode = process_.imemode;
    // Only the four input-method modes have a character code; any other value
    // (it cannot come from the computation) selects none.
    const CodeCharacters text = charactersOf(column.charsFor(mode));
    if (text.length == 0) return false;

    if (mode == ImeFullHiragana || mode == ImeFullKatakana) {
        if (call.atokPresent) {
            const std::uint16_t unit = platform_.toWideUnit(text.bytes, text.length);
            platform_.immSetCompositionW(call.context, unit);
            trace("*atset* code=0x%2.2x,0x%2.2x", static_cast<unsigned>(unit & 0xFF),
                  static_cast<unsigned>(unit >> 8));
        } else {
            setReading(call.context, text.bytes, text.length, "*imset*");
        }
        return true;
    }

    // Half-width: one reading per character, the same IMM32 call with ATOK.
    const char* tag = call.atokPresent ? "*atset*" : "*imset*";
    setReading(call.context, text.bytes, text.first, tag);
    if (text.length > text.first) setReading(call.context, text.bytes + text.first, text.length - text.first, tag);
    return true;
}

void HookEngine::setReading(ImeContext context, const char* bytes, int length, const char* tag) {
    platform_.immSetReadingA(context, bytes, length);
    if (length == 2)
        trace("%s code=0x%2.2x,0x%2.2x", tag, static_cast<unsigned>(static_cast<unsigned char>(bytes[0])),
              static_cast<unsigned>(static_cast<unsigned char>(bytes[1])));
    else
        trace("%s code=0x%2.2x", tag, static_cast<unsigned>(static_cast<unsigned char>(bytes[0])));
}

void HookEngine::postColumnKeys(int scanCode, int column) {
    if (column < 1 || column > 5) return;
    const std::int32_t* keys = shared_.scanMap.entries[scanCode & 0xFF].column(column).guestKeys;
    const std::int32_t k0 = keys[0], k1 = keys[1], k2 = keys[2];
    if (isUsableKey(k0)) {
        pressKey(k0);
        releaseKey(k0);
    }
    if (isUsableKey(k1)) pressKey(k1);
    if (isUsableKey(k2)) {
        pressKey(k2);
        releaseKey(k2);
    }
    if (isUsableKey(k1)) releaseKey(k1);
}

void HookEngine::releaseModifiers(std::uint8_t lShift, std::uint8_t lCtrl, std::uint8_t rShift,
                                  std::uint8_t rCtrl) {
    const std::uint8_t held[4] = {lShift, lCtrl, rShift, rCtrl};
    for (int i = 0; i < 4; ++i)
        if (isOn(held[i])) postKey(kWmKeyUp, kModifierKeys[i].release);
}

void HookEngine::pressModifiers(std::uint8_t lShift, std::uint8_t lCtrl, std::uint8_t rShift,
                                std::uint8_t rCtrl) {
    const std::uint8_t held[4] = {lShift, lCtrl, rShift, rCtrl};
    for (int i = 0; i < 4; ++i)
        if (isOn(held[i])) postKey(kWmKeyDown, kModifierKeys[i].press);
}

void HookEngine::pressKey(std::int32_t keyCode) { postKey(kWmKeyDown, keyLParam(keyCode, kPressBits)); }

void HookEngine::releaseKey(std::int32_t keyCode) { postKey(kWmKeyUp, keyLParam(keyCode, kReleaseBits)); }

void HookEngine::postKey(std::uint32_t message, std::uint32_t lParam) {
    platform_.postMessage(shared_.targetWindow, message, 0, lParam);
    trace(message == kWmKeyDown ? "*KeyDw* code=------, wParam=0x%8.8x, lParam=0x%8.8x"
                                : "*KeyUp* code=------, wParam=0x%8.8x, lParam=0x%8.8x",
          0u, lParam);
}

void HookEngine::log(const char* format, ...) {
    LogWriter* writer = process_.log;
    if (writer == nullptr) return;
    va_list args;
    va_start(args, format);
    writer->writeV(1, format, args, lines_);
    va_end(args);
}

void HookEngine::trace(const char* format, ...) {
    LogWriter* writer = process_.log;
    if (writer == nullptr || !isOn(shared_.traceFlag)) return;
    va_list args;
    va_start(args, format);
    writer->writeV(1, format, args, lines_);
    va_end(args);
}

}  // namespace vorbix
