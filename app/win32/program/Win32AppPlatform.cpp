#include "Win32AppPlatform.h"

#include <cstring>

#include "Bitness.h"
#include "Handle.h"
#include "SingleCopy.h"
#include "TrayIcon.h"
#include "Vorbix.h"
#include "win32/SystemErrorText.h"

namespace vorbix {

WindowHandle Win32WindowSource::foregroundWindow() { return fromHwnd(GetForegroundWindow()); }

bool Win32WindowSource::isWindow(WindowHandle window) { return IsWindow(toHwnd(window)) != FALSE; }

bool Win32WindowSource::isWindowEnabled(WindowHandle window) { return IsWindowEnabled(toHwnd(window)) != FALSE; }

int Win32WindowSource::windowText(WindowHandle window, char* out, int size) {
    if (size <= 0) return 0;
    out[0] = '\0';
    const int length = GetWindowTextA(toHwnd(window), out, size);
    if (length <= 0) {
        out[0] = '\0';
        return 0;
    }
    return length;
}

Bitness Win32WindowSource::windowBitness(WindowHandle window) { return bitnessOfWindow(toHwnd(window)); }

bool Win32WindowSource::otherBuildRuns() {
    // Opened, never created: a mutex made here would tell the other build,
    // when it starts, that another copy of it runs. Its tray window would not
    // tell either: both builds' windows have the same class and caption.
    const HANDLE mutex = OpenMutexA(SYNCHRONIZE, FALSE, otherBuildMutex_);
    const DWORD error = GetLastError();
    const win32::UniqueHandle owner(mutex);
    return otherBuildMutexExists(mutex != nullptr, error);
}

std::size_t Win32WindowSource::errorText(std::uint32_t error, char* out, std::size_t size) {
    if (size == 0) return 0;
    out[0] = '\0';
    if (error != 0) systemErrorText(error, out, size);
    return std::strlen(out);
}

HookResult Win32HookLibrary::hook(WindowHandle window, std::int32_t mode) {
    const bool installed = GST_HOOK(toHwnd(window), mode) != 0;
    // GST_HOOK leaves its reason as the last error, after its own log lines.
    const DWORD error = GetLastError();
    return HookResult{installed, installed ? 0u : static_cast<std::uint32_t>(error)};
}

std::int32_t Win32HookLibrary::unhook() { return GST_UNHOOK(); }

void Win32HookLibrary::keyTrace(bool on) { exports_.KeyTrace(on); }

void Win32HookLibrary::pravikon(bool on) { exports_.Pravikon(on); }

void Win32HookLibrary::setScanMap(const ScanMap& table) {
    exports_.SetScanMap(reinterpret_cast<const int*>(&table));
}

void Win32HookLibrary::logLine(const char* text) { exports_.LogPrintf(1, "%s", text); }

void Win32HookLibrary::logWithoutWaits() { exports_.LogWithoutWaits(); }

void Win32TrayView::changeIcon(int iconId) { trayIcon_.ChangeIcon(iconId); }

void Win32TrayView::setTooltip(const char* text) { trayIcon_.setTooltip(text); }

void Win32TrayView::showBalloon(const char* title, const char* text, BalloonIcon icon) {
    trayIcon_.showBalloon(title, text, icon);
}

}  // namespace vorbix
