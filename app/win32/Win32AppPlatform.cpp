#include "Win32AppPlatform.h"

#include <climits>

#include "Bitness.h"
#include "TrayIcon.h"
#include "Vorbix.h"

namespace vorbix {

namespace {
DWORD clampSize(std::size_t size) { return size > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<DWORD>(size); }
}  // namespace

std::size_t Win32ProfileSource::read(const char* path, const char* section, const char* key, char* out,
                                     std::size_t size) {
    if (size == 0) return 0;
    return GetPrivateProfileStringA(section, key, "", out, clampSize(size), path);
}

bool Win32ProfileSource::write(const char* path, const char* section, const char* key, const char* text) {
    return WritePrivateProfileStringA(section, key, text, path) != 0;
}

std::size_t Win32ProfileSource::readStart(const char* path, unsigned char* out, std::size_t size) {
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 0;
    DWORD got = 0;
    if (!ReadFile(file, out, clampSize(size), &got, nullptr)) got = 0;
    CloseHandle(file);
    return got;
}

// Wine's reader hands each line over as "key=value" without the blanks
// around "=" and leaves comment lines out; Windows' may keep both. Neither
// removes quotes here, unlike GetPrivateProfileStringA. The key checks read
// names only, alike in both.
std::size_t Win32ProfileSource::readSection(const char* path, const char* section, char* out, std::size_t size) {
    if (size < 2) return 0;
    out[0] = out[1] = 0;
    return GetPrivateProfileSectionA(section, out, clampSize(size), path);
}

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

std::size_t Win32WindowSource::errorText(std::uint32_t error, char* out, std::size_t size) {
    if (size == 0) return 0;
    out[0] = '\0';
    if (error == 0) return 0;
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
                                  MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), out,
                                  static_cast<DWORD>(size < 0xFFFF ? size : 0xFFFF), nullptr);
    if (length >= size) length = static_cast<DWORD>(size - 1);
    // The system's texts end in a line end.
    while (length > 0 && static_cast<unsigned char>(out[length - 1]) <= 0x20) --length;
    out[length] = '\0';
    return length;
}

void Win32HookLibrary::hook(WindowHandle window, std::int32_t mode) { GST_HOOK(toHwnd(window), mode); }

std::int32_t Win32HookLibrary::unhook() { return GST_UNHOOK(); }

void Win32HookLibrary::keyTrace(bool on) { library_.KeyTrace(on); }

void Win32HookLibrary::pravikon(bool on) { library_.Pravikon(on); }

void Win32HookLibrary::setScanMap(const ScanMap& table) {
    library_.SetScanMap(reinterpret_cast<const int*>(&table));
}

void Win32HookLibrary::logLine(const char* text) { library_.LogPrintf(1, "%s", text); }

void Win32TrayIcon::changeIcon(int iconId) { tray_.ChangeIcon(iconId); }

void Win32TrayIcon::setTooltip(const char* text) { tray_.SetTooltip(text); }

void Win32TrayIcon::showBalloon(const char* title, const char* text) { tray_.ShowBalloon(title, text); }

}  // namespace vorbix
