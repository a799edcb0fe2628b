// Recording fakes of the tray program's window, library and tray seams. The
// library and the tray append to one list of calls in the order they happen:
// "hook 0x42 2", "unhook -> 3", "icon 143", "log <text>", "trace on",
// "pravikon off", "scanmap".
#pragma once

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "AppPlatform.h"

namespace vorbix {

class FakeHookLibrary : public HookLibrary {
public:
    std::vector<std::string> calls;
    std::int32_t guestMode = 0;  // set by hook, reported by unhook; a test may change it in between
    ScanMap table{};              // the last table handed over
    int tables = 0;
    bool traceOn = false;
    bool pravikonOn = false;
    // GST_HOOK fails on these windows with the error given (0: it succeeds).
    std::map<WindowHandle, std::uint32_t> hookErrors;

    HookResult hook(WindowHandle window, std::int32_t mode) override {
        char text[64];
        std::snprintf(text, sizeof text, "hook 0x%llx %d", static_cast<unsigned long long>(window), mode);
        calls.push_back(text);
        guestMode = mode;
        auto refused = hookErrors.find(window);
        const std::uint32_t error = refused == hookErrors.end() ? 0 : refused->second;
        return HookResult{error == 0, error};
    }
    std::int32_t unhook() override {
        calls.push_back("unhook -> " + std::to_string(guestMode));
        return guestMode;
    }
    void keyTrace(bool on) override {
        traceOn = on;
        calls.push_back(on ? "trace on" : "trace off");
    }
    void pravikon(bool on) override {
        pravikonOn = on;
        calls.push_back(on ? "pravikon on" : "pravikon off");
    }
    void setScanMap(const ScanMap& t) override {
        std::memcpy(&table, &t, sizeof table);
        ++tables;
        calls.push_back("scanmap");
    }
    void logLine(const char* text) override { calls.push_back(std::string("log ") + text); }
    // Where in calls the log was told to wait no more; -1 while it was not.
    int withoutWaitsAt = -1;
    void logWithoutWaits() override {
        if (withoutWaitsAt < 0) withoutWaitsAt = static_cast<int>(calls.size());
    }

    // The log texts alone, in order.
    std::vector<std::string> logLines() const {
        std::vector<std::string> lines;
        for (const std::string& c : calls) {
            if (c.compare(0, 4, "log ") == 0) lines.push_back(c.substr(4));
        }
        return lines;
    }
};

// The tray's picture, recorded into the library's list so that the order of
// hooks, icons and log lines shows. The tooltip and the balloons are kept
// apart (a balloon's text is in the log as well).
class FakeTrayView : public TrayView {
public:
    explicit FakeTrayView(std::vector<std::string>& calls) : calls_(calls) {}
    int icon = kIconIdle;  // the tray window starts with the idle picture
    std::string tooltip;   // the last one set; "" before any
    int tooltipChanges = 0;
    std::vector<std::string> balloons;  // "<title>|<text>", in order
    std::vector<BalloonIcon> balloonIcons;  // each balloon's icon, in the same order

    void changeIcon(int iconId) override {
        icon = iconId;
        calls_.push_back("icon " + std::to_string(iconId));
    }
    void setTooltip(const char* text) override {
        tooltip = text;
        ++tooltipChanges;
    }
    void showBalloon(const char* title, const char* text, BalloonIcon icon) override {
        balloons.push_back(std::string(title) + "|" + text);
        balloonIcons.push_back(icon);
    }

private:
    std::vector<std::string>& calls_;
};

// Windows by handle; the foreground one is set by the test.
class FakeWindows : public WindowSource {
public:
    struct Window {
        std::string text;
        bool valid = true;
        bool enabled = true;
        Bitness bitness = Bitness::Own;
        // Destroyed between the validity tests and the text read: the read
        // fails, and the window is gone from then on.
        bool vanishesOnRead = false;
    };
    std::map<WindowHandle, Window> windows;  // a handle not listed is no window
    WindowHandle foreground = 0;
    int textReads = 0;
    int bitnessQueries = 0;

    WindowHandle foregroundWindow() override { return foreground; }
    bool isWindow(WindowHandle window) override {
        auto it = windows.find(window);
        return it != windows.end() && it->second.valid;
    }
    bool isWindowEnabled(WindowHandle window) override {
        auto it = windows.find(window);
        return it != windows.end() && it->second.enabled;
    }
    int windowText(WindowHandle window, char* out, int size) override {
        ++textReads;
        auto it = windows.find(window);
        if (it != windows.end() && it->second.vanishesOnRead) {
            it->second.valid = it->second.enabled = false;
            out[0] = 0;
            return 0;
        }
        const std::string text = it == windows.end() ? std::string() : it->second.text;
        const std::size_t n = text.size() < static_cast<std::size_t>(size - 1) ? text.size() : size - 1;
        std::memcpy(out, text.data(), n);
        out[n] = 0;
        return static_cast<int>(n);
    }
    Bitness windowBitness(WindowHandle window) override {
        ++bitnessQueries;
        auto it = windows.find(window);
        return it == windows.end() ? Bitness::Unknown : it->second.bitness;
    }
    // The other build's program, as its mutex tells.
    bool otherBuildRunning = false;
    bool otherBuildRuns() override { return otherBuildRunning; }
    // The system's texts by error code; a code not listed has none.
    std::map<std::uint32_t, std::string> errorTexts;
    std::size_t errorText(std::uint32_t error, char* out, std::size_t size) override {
        auto it = errorTexts.find(error);
        const std::string text = it == errorTexts.end() ? std::string() : it->second;
        const std::size_t n = text.size() < size - 1 ? text.size() : size - 1;
        std::memcpy(out, text.data(), n);
        out[n] = 0;
        return n;
    }
};

}  // namespace vorbix
