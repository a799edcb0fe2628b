// Seams that allocate nothing: fixed answers, calls only counted. For the
// allocation test and the benchmark, where the recording fakes' own strings
// would be counted too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "AppPlatform.h"

namespace vorbix {

// The file-level calls of a profile that only its values matter for: the
// file reads as there and without a mark, a new file is written, and no error
// has a text. The profiles of the tests derive from it.
class QuietFileCalls : public ProfileSource {
public:
    std::size_t readStart(const char*, unsigned char*, std::size_t, std::uint32_t& error) override {
        error = 0;
        return 0;
    }
    bool create(const char*, const void*, std::size_t, std::uint32_t& error) override {
        error = 0;
        return true;
    }
    bool readFile(const char*, std::string& out, std::uint32_t& error) override {
        out.clear();
        error = 0;
        return true;
    }
    bool insert(const char*, std::size_t, const void*, std::size_t, std::uint32_t& error) override {
        error = 0;
        return true;
    }
    void errorText(std::uint32_t, char* out, std::size_t size) override {
        if (size > 0) out[0] = 0;
    }
};

// Values from a fixed table of section, key and value; every other key is
// missing.
class QuietProfile : public QuietFileCalls {
public:
    struct Value {
        const char* section;
        const char* key;
        const char* value;
    };
    const Value* values = nullptr;
    std::size_t count = 0;
    unsigned long reads = 0;

    std::size_t read(const char*, const char* section, const char* key, char* out, std::size_t size) override {
        ++reads;
        const char* found = "";
        for (std::size_t i = 0; i < count; ++i) {
            if (std::strcmp(values[i].section, section) == 0 && std::strcmp(values[i].key, key) == 0) {
                found = values[i].value;
            }
        }
        std::size_t n = std::strlen(found);
        if (n > size - 1) n = size - 1;
        std::memcpy(out, found, n);
        out[n] = 0;
        return n;
    }
    bool write(const char*, const char*, const char*, const char*) override { return true; }
    // The table's keys of the section, "key=value" each; cut texts are left
    // out rather than cut.
    std::size_t readSection(const char*, const char* section, char* out, std::size_t size) override {
        std::size_t used = 0;
        for (std::size_t i = 0; i < count; ++i) {
            if (std::strcmp(values[i].section, section) != 0) continue;
            const std::size_t key = std::strlen(values[i].key), value = std::strlen(values[i].value);
            if (used + key + value + 3 > size) break;
            std::memcpy(out + used, values[i].key, key);
            out[used + key] = '=';
            std::memcpy(out + used + key + 1, values[i].value, value);
            used += key + value + 2;
            out[used - 1] = 0;
        }
        if (size < 2) return 0;
        out[used] = 0;
        if (used == 0) out[1] = 0;
        return used;
    }
};

// One window at a time in front, with fixed facts.
class QuietWindows : public WindowSource {
public:
    WindowHandle foreground = 0;
    const char* text = "";
    bool valid = true;
    bool enabled = true;
    Bitness bitness = Bitness::Own;

    WindowHandle foregroundWindow() override { return foreground; }
    bool isWindow(WindowHandle) override { return valid; }
    bool isWindowEnabled(WindowHandle) override { return enabled; }
    int windowText(WindowHandle, char* out, int size) override {
        std::size_t n = std::strlen(text);
        if (n > static_cast<std::size_t>(size - 1)) n = static_cast<std::size_t>(size - 1);
        std::memcpy(out, text, n);
        out[n] = 0;
        return static_cast<int>(n);
    }
    Bitness windowBitness(WindowHandle) override { return bitness; }
    bool otherBuildRuns() override { return false; }
    std::size_t errorText(std::uint32_t, char* out, std::size_t) override {
        out[0] = 0;
        return 0;
    }
};

class QuietHookLibrary : public HookLibrary {
public:
    std::int32_t guestMode = 0;
    unsigned long hooks = 0;
    unsigned long unhooks = 0;
    unsigned long lines = 0;
    unsigned long tables = 0;
    std::uint32_t hookError = 0;  // GST_HOOK fails with it while non-zero
    unsigned long failedHooks = 0;

    HookResult hook(WindowHandle, std::int32_t mode) override {
        ++hooks;
        guestMode = mode;
        if (hookError != 0) ++failedHooks;
        return HookResult{hookError == 0, hookError};
    }
    std::int32_t unhook() override {
        ++unhooks;
        return guestMode;
    }
    void keyTrace(bool) override {}
    void pravikon(bool) override {}
    void setScanMap(const ScanMap&) override { ++tables; }
    void logLine(const char*) override { ++lines; }
    void logWithoutWaits() override {}
};

class QuietTray : public TrayView {
public:
    int icon = kIconIdle;
    unsigned long changes = 0;
    unsigned long tooltips = 0;
    unsigned long balloons = 0;
    void changeIcon(int iconId) override {
        icon = iconId;
        ++changes;
    }
    void setTooltip(const char*) override { ++tooltips; }
    void showBalloon(const char*, const char*, BalloonIcon) override { ++balloons; }
};

}  // namespace vorbix
