// The tray program's seams with the real calls: the settings file through
// the system's initialization-file functions (Win32ProfileSource.h, on its
// own for the tests that read real files), the windows through USER32,
// the hook library through Vorbix.dll's exports, the tray view through
// Win_TrayIcon.
#pragma once

#include <windows.h>

#include "AppPlatform.h"
#include "Win32ProfileSource.h"

class CVorbix;
class Win_TrayIcon;

namespace vorbix {

class Win32WindowSource : public WindowSource {
public:
    // otherBuildMutex: the other build's single-instance mutex, e.g.
    // "Local\Hanetoki.Vorbix64" in the 32-bit build.
    explicit Win32WindowSource(const char* otherBuildMutex) : otherBuildMutex_(otherBuildMutex) {}
    WindowHandle foregroundWindow() override;
    bool isWindow(WindowHandle window) override;
    bool isWindowEnabled(WindowHandle window) override;
    int windowText(WindowHandle window, char* out, int size) override;
    Bitness windowBitness(WindowHandle window) override;
    bool otherBuildRuns() override;
    std::size_t errorText(std::uint32_t error, char* out, std::size_t size) override;

private:
    const char* otherBuildMutex_;
};

// Calls on the program's one CVorbix object, which outlives every user.
class Win32HookLibrary : public HookLibrary {
public:
    explicit Win32HookLibrary(CVorbix& exports) : exports_(exports) {}
    HookResult hook(WindowHandle window, std::int32_t mode) override;
    std::int32_t unhook() override;
    void keyTrace(bool on) override;
    void pravikon(bool on) override;
    void setScanMap(const ScanMap& table) override;
    void logLine(const char* text) override;
    void logWithoutWaits() override;

private:
    CVorbix& exports_;
};

class Win32TrayView : public TrayView {
public:
    explicit Win32TrayView(Win_TrayIcon& trayIcon) : trayIcon_(trayIcon) {}
    void changeIcon(int iconId) override;
    void setTooltip(const char* text) override;
    void showBalloon(const char* title, const char* text, BalloonIcon icon) override;

private:
    Win_TrayIcon& trayIcon_;
};

inline HWND toHwnd(WindowHandle window) { return reinterpret_cast<HWND>(window); }
inline WindowHandle fromHwnd(HWND window) { return reinterpret_cast<WindowHandle>(window); }

}  // namespace vorbix
