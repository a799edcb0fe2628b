// A seam that does nothing and allocates nothing: the input method answers
// from fixed fields, calls are only counted. For the allocation test and the
// benchmark, where the recording fake's own strings would be measured too.
#pragma once

#include <cstdint>
#include <cstdio>

#include "LogWriter.h"
#include "Platform.h"
#include "SharedHookState.h"

namespace vorbix {

// Answers each platform call with a constant or the current value of a public field, and drops the
// data it is handed. Setters don't feed getters: immSetOpenStatus leaves `open` as it was, so a
// caller that toggles the input method reads the same state again. A test sets the answer fields
// before driving the code and reads the counters afterwards. The counters are plain integers, so
// calls and reads belong on one thread.
class NullHookPlatform : public HookPlatform {
public:
    // Not owned: keyboardLayoutDescription reads it on each call, so it must be non-null and
    // outlive those calls.
    const char* description = "";
    ImeContext context = 0x5A5A;
    bool open = false;
    std::uint32_t conversion = 0;
    std::int32_t kanjiOn = 0;

    // Nothing here resets the counters; to measure one stretch of calls, take the difference.
    // `immCalls` includes the atok calls, but not toWideUnit.
    unsigned long posts = 0;
    unsigned long texts = 0;
    unsigned long immCalls = 0;
    unsigned long consoleWrites = 0;

    // Fills in the date and weekday only; the caller's other fields stay untouched. The day never
    // changes between calls.
    void now(LogStamp& out) override {
        out.year = 2003;
        out.month = 2;
        out.day = 14;
        out.weekday = 6;
    }
    std::uint32_t monotonicMs() override { return 0; }
    // The same value FakeLogPlatform gives for a file that isn't there.
    std::uint32_t fileSize(const char*) override { return 0xFFFFFFFFu; }
    DirResult createDirectory(const char*) override { return DirResult::Exists; }
    int removeFile(const char*) override { return 0; }
    int renameFile(const char*, const char*) override { return 0; }
    int appendToFile(const char*, const char*, std::size_t, const LogDate*) override { return 0; }
    void consoleWrite(const char*) override { ++consoleWrites; }
    void sleepMilliseconds(unsigned) override {}
    BoxAnswer askYesNoCancel(const char*, const char*) override { return BoxAnswer::No; }
    std::uint32_t lastFileError() override { return 0; }
    PathKind pathKind(const char*) override { return PathKind::Directory; }
    void systemErrorText(std::uint32_t, char* out, std::size_t size) override {
        // A zero-sized buffer has no room even for the terminator.
        if (size > 0) out[0] = 0;
    }
    void tell(const char*, const char*) override {}
    bool underProtectedFolder(const char*) override { return false; }

    void postMessage(WindowHandle, std::uint32_t, std::uintptr_t, std::uint32_t) override { ++posts; }
    void setWindowText(WindowHandle, const char*) override { ++texts; }
    void keyboardLayoutDescription(char* out, int size) override {
        std::snprintf(out, static_cast<std::size_t>(size), "%s", description);
    }
    ImeContext immGetContext(WindowHandle) override { return ++immCalls, context; }
    void immReleaseContext(WindowHandle, ImeContext) override { ++immCalls; }
    bool immGetOpenStatus(ImeContext) override { return ++immCalls, open; }
    void immSetOpenStatus(ImeContext, bool) override { ++immCalls; }
    bool immGetConversionStatus(ImeContext, std::uint32_t& c, std::uint32_t& s) override {
        ++immCalls;
        c = conversion;
        // Success is always reported, so both outputs must be set.
        s = 0;
        return true;
    }
    void immSetConversionStatus(ImeContext, std::uint32_t, std::uint32_t) override { ++immCalls; }
    void immSetReadingA(ImeContext, const char*, int) override { ++immCalls; }
    void immSetCompositionW(ImeContext, std::uint16_t) override { ++immCalls; }
    std::uint16_t toWideUnit(const char* bytes, int length) override {
        // Needs at least one byte. Going through unsigned char keeps bytes from 0x80 up from
        // sign-extending into the high half. The first byte lands low: 0x82 0xA0 gives 0xA082, and
        // 0x41 alone gives 0x0041.
        const unsigned a = static_cast<unsigned char>(bytes[0]);
        const unsigned b = length > 1 ? static_cast<unsigned char>(bytes[1]) : 0u;
        return static_cast<std::uint16_t>(a | b << 8);
    }
    std::int32_t atokGetKanjiOn(const AtokBinding&, ImeContext) override { return ++immCalls, kanjiOn; }
    void atokSetKanjiOn(const AtokBinding&, ImeContext) override { ++immCalls; }
    void atokSetInputModeEx(const AtokBinding&, ImeContext, std::uint32_t) override { ++immCalls; }

    std::uint32_t windowThreadProcessId(WindowHandle, std::uint32_t& processId) override {
        processId = 1;
        return 1;
    }
    HookHandle setKeyboardHook(ModuleHandle, std::uint32_t) override { return 1; }
    bool unhookKeyboard(HookHandle) override { return true; }
    std::uint32_t lastError() override { return 0; }
    std::uint32_t currentThreadId() override { return 1; }  // the thread windowThreadProcessId names
    bool processRuns(std::uint32_t) override { return true; }
    void modulePath(ModuleHandle, char* out, std::size_t size) override { std::snprintf(out, size, "Vorbix.dll"); }
    // The binding stays as the caller made it; the atok methods above never look at it.
    void bindAtok(AtokBinding&) override {}
    void freeAtok(AtokBinding&) override {}
};

}  // namespace vorbix
