// A recording fake of the hook library's seam. Posted messages, window texts
// and every IMM32 and ATOK call land in one ordered event list; the input
// method answers from a scripted state that the setters change as the real
// one would.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "FakeLogPlatform.h"
#include "Platform.h"
#include "SharedHookState.h"

namespace vorbix {

class FakeHookPlatform : public FakeLogPlatform, public HookPlatform {
public:
    struct PostedMessage {
        WindowHandle window;
        std::uint32_t message;
        std::uintptr_t wParam;
        std::uint32_t lParam;
        bool operator==(const PostedMessage& o) const {
            return window == o.window && message == o.message && wParam == o.wParam && lParam == o.lParam;
        }
    };

    // The scripted input method of the hooked window.
    struct Ime {
        std::string description;       // of the keyboard layout; "" none
        ImeContext context = 0x5A5A;   // what ImmGetContext returns (0: none)
        bool open = false;
        bool conversionReadable = true;  // ImmGetConversionStatus succeeds
        std::uint32_t conversion = 0;
        std::uint32_t sentence = 0;
        std::int32_t kanjiOn = 0;      // what AT_ImmGetKanjiOn returns
    } ime;

    std::vector<std::string> events;    // everything below, in order, as text
    std::vector<PostedMessage> posted;
    std::set<WindowHandle> goneWindows;  // WM_SETTEXT to these fails
    // Throws from the n-th postMessage (1-based); 0 never.
    int throwOnPost = 0;

    // Hook installation and the module, scripted for the library's own tests.
    std::uint32_t windowThread = 0x0F2C;
    std::uint32_t windowProcess = 0x01A4;
    HookHandle nextHook = 0x00C0FFEE;
    bool unhookSucceeds = true;
    std::uint32_t error = 0;
    std::uint32_t callingThread = 0x0F2C;  // the hook procedure's thread: windowThread's unless a test moves it
    // The files of the library's module and of any other (the executable's
    // among them); pathModule: the module last asked for.
    std::string libraryFile = "C:\\Hanetoki\\Vorbix.dll";
    ModuleHandle libraryModule = 0x10000000;
    std::string otherModuleFile = "C:\\Program Files\\Emu\\VirtualPC.exe";
    ModuleHandle pathModule = 0;
    AtokBinding atokToBind;

    static std::string hex(std::uint64_t value, int digits) {
        char text[24];
        std::snprintf(text, sizeof text, "0x%0*llx", digits, static_cast<unsigned long long>(value));
        return text;
    }

    // Log lines also join the event list (their message part), so that a test
    // sees them in order with the calls.
    void consoleWrite(const char* text) override {
        FakeLogPlatform::consoleWrite(text);
        for (const std::string& message : messagesOf(text)) events.push_back("log " + message);
    }

    void postMessage(WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                     std::uint32_t lParam) override {
        if (throwOnPost != 0 && static_cast<int>(posted.size()) + 1 == throwOnPost) throw std::runtime_error("post");
        posted.push_back({window, message, wParam, lParam});
        events.push_back(std::string(message == 0x0100 ? "post KEYDOWN " : message == 0x0101 ? "post KEYUP " : "post ? ") +
                         hex(lParam, 8));
    }

    void setWindowText(WindowHandle window, const char* text) override {
        events.push_back("settext " + hex(window, 4) + (goneWindows.count(window) ? " (gone) " : " ") + text);
    }

    void keyboardLayoutDescription(char* out, int size) override {
        events.push_back("imm description");
        std::snprintf(out, static_cast<std::size_t>(size), "%s", ime.description.c_str());
    }
    ImeContext immGetContext(WindowHandle window) override {
        events.push_back("imm getContext " + hex(window, 4));
        return ime.context;
    }
    void immReleaseContext(WindowHandle window, ImeContext context) override {
        events.push_back("imm releaseContext " + hex(window, 4) + " " + hex(context, 4));
    }
    bool immGetOpenStatus(ImeContext context) override {
        events.push_back("imm getOpen " + hex(context, 4));
        return ime.open;
    }
    void immSetOpenStatus(ImeContext context, bool open) override {
        events.push_back(std::string("imm setOpen ") + hex(context, 4) + (open ? " 1" : " 0"));
        ime.open = open;
    }
    bool immGetConversionStatus(ImeContext context, std::uint32_t& conversion, std::uint32_t& sentence) override {
        events.push_back("imm getConversion " + hex(context, 4));
        if (!ime.conversionReadable) return false;
        conversion = ime.conversion;
        sentence = ime.sentence;
        return true;
    }
    void immSetConversionStatus(ImeContext context, std::uint32_t conversion, std::uint32_t sentence) override {
        events.push_back("imm setConversion " + hex(context, 4) + " " + hex(conversion, 4) + " " + hex(sentence, 4));
        ime.conversion = conversion;
        ime.sentence = sentence;
    }
    void immSetReadingA(ImeContext context, const char* reading, int length) override {
        std::string text = "imm setReadingA " + hex(context, 4);
        for (int i = 0; i < length; ++i) text += " " + hex(static_cast<unsigned char>(reading[i]), 2);
        events.push_back(text);
    }
    void immSetCompositionW(ImeContext context, std::uint16_t unit) override {
        events.push_back("imm setCompositionW " + hex(context, 4) + " " + hex(unit, 4));
    }
    // A stand-in conversion: a recognisable function of the one or two bytes.
    std::uint16_t toWideUnit(const char* bytes, int length) override {
        std::string text = "toWide";
        unsigned mixed = 0;
        for (int i = 0; i < length; ++i) {
            const unsigned char byte = static_cast<unsigned char>(bytes[i]);
            text += " " + hex(byte, 2);
            mixed ^= byte;
        }
        events.push_back(text);
        return static_cast<std::uint16_t>(0x3000 + mixed);
    }

    std::int32_t atokGetKanjiOn(const AtokBinding&, ImeContext context) override {
        events.push_back("atok getKanjiOn " + hex(context, 4));
        return ime.kanjiOn;
    }
    void atokSetKanjiOn(const AtokBinding&, ImeContext context) override {
        events.push_back("atok setKanjiOn " + hex(context, 4));
    }
    void atokSetInputModeEx(const AtokBinding&, ImeContext context, std::uint32_t mode) override {
        events.push_back("atok setInputModeEx " + hex(context, 4) + " " + hex(mode, 5));
    }

    std::uint32_t windowThreadProcessId(WindowHandle window, std::uint32_t& processId) override {
        events.push_back("windowThreadProcessId " + hex(window, 4));
        processId = windowProcess;
        return windowThread;
    }
    HookHandle setKeyboardHook(ModuleHandle module, std::uint32_t threadId) override {
        events.push_back("setKeyboardHook " + hex(module, 4) + " " + hex(threadId, 4));
        return nextHook;
    }
    bool unhookKeyboard(HookHandle hook) override {
        events.push_back("unhookKeyboard " + hex(hook, 8));
        return unhookSucceeds;
    }
    std::uint32_t lastError() override { return error; }
    // Asked for every keystroke: answered, not recorded.
    std::uint32_t currentThreadId() override { return callingThread; }

    std::set<std::uint32_t> runningProcesses;
    bool processRuns(std::uint32_t processId) override { return runningProcesses.count(processId) != 0; }
    void modulePath(ModuleHandle module, char* out, std::size_t size) override {
        pathModule = module;
        std::snprintf(out, size, "%s", (module == libraryModule ? libraryFile : otherModuleFile).c_str());
    }
    void bindAtok(AtokBinding& out) override {
        events.push_back("bindAtok");
        out = atokToBind;
    }
    void freeAtok(AtokBinding& binding) override {
        events.push_back("freeAtok");
        binding = AtokBinding{};
    }

    // The events that are posted key messages only.
    std::vector<std::string> postEvents() const {
        std::vector<std::string> out;
        for (const std::string& e : events)
            if (e.compare(0, 5, "post ") == 0) out.push_back(e);
        return out;
    }
};

}  // namespace vorbix
