// Shows one dialog as a user sees it, for scripts/screenshots:
//
//   dialog_screens.exe settings|about|traymenu <marker-file>
//
// The settings dialog gets a few settings and a live monitor: a fixture
// window of another process is hooked through Vorbix.dll and a key is typed
// into it. Once the dialog is ready, its window rectangle ("x y width
// height") is written to the marker file; the dialog closes when the script
// deletes the file (or after a minute). "traymenu" opens the menu of the
// tray program running on the same desktop and marks the corner of the
// screen with the icon and the menu.
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "AppState.h"
#include "DialogAbout.h"
#include "DialogSettings.h"
#include "Modes.h"
#include "QuietAppSeams.h"
#include "Vorbix.h"
#include "WineHarness.h"

namespace {

constexpr DWORD kTimeoutMs = 15000;

class FileProfile : public vorbix::QuietFileCalls {
public:
    std::size_t read(const char* path, const char* section, const char* key, char* out, std::size_t size) override {
        return GetPrivateProfileStringA(section, key, "", out, static_cast<DWORD>(size), path);
    }
    // The screenshots change nothing.
    bool write(const char*, const char*, const char*, const char*) override { return true; }
};

bool writeMarker(const std::string& path, HWND window) {
    RECT rect{};
    GetWindowRect(window, &rect);
    char text[64];
    std::snprintf(text, sizeof text, "%ld %ld %ld %ld\n", static_cast<long>(rect.left), static_cast<long>(rect.top),
                  static_cast<long>(rect.right - rect.left), static_cast<long>(rect.bottom - rect.top));
    return harness::writeWholeFile(path, text);
}

HWND waitForDialog(const char* utf8Title) { return harness::waitForDialog(harness::utf8ToAnsi(utf8Title), kTimeoutMs); }

void waitForMarkerGone(const std::string& marker) {
    harness::waitUntil([&] { return !harness::fileExists(marker); }, 60000);
}

// Marks the shown dialog's rectangle and waits until the script has taken
// its picture and deleted the marker: 0, or 4 when no dialog showed, 5 when
// the marker could not be written.
int markUntilTaken(HWND dialog, const std::string& marker) {
    if (!dialog) return 4;
    if (!writeMarker(marker, dialog)) return 5;
    waitForMarkerGone(marker);
    return 0;
}

// Cancels the dialog, again every 200 ms, until its thread has left
// DoModal; then joins the thread.
void closeDialog(HWND dialog, const std::atomic<bool>& done, std::thread& thread) {
    while (!done) {
        if (dialog) PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        harness::waitUntil([&] { return done.load(); }, 200);
    }
    thread.join();
}

int showSettings(const std::string& marker) {
    auto state = std::make_unique<vorbix::AppState>();
    std::snprintf(state->programDirectory, vorbix::kDirectoryBytes, "%s", harness::moduleDirectory().c_str());
    auto shown = std::make_unique<vorbix::Settings>();
    std::snprintf(shown->caption[0], vorbix::kCaptionBytes, "%s", "Virtual PC - Windows 98");
    std::snprintf(shown->caption[1], vorbix::kCaptionBytes, "%s", "Virtual PC - Windows Me");
    shown->prefixMatch[0] = true;
    shown->prefixMatch[1] = true;
    shown->KeyDefineList = true;
    state->storeSettings(*shown);
    FileProfile profile;
    CVorbix library;
    const std::vector<int> table(15360, 0);
    library.SetScanMap(table.data());
    library.KeyTrace(false);
    library.Pravikon(false);

    harness::ChildProcess fixtureProcess;
    harness::FixtureView fixture;
    if (!fixtureProcess.start(harness::moduleDirectory() + "\\fixture_window.exe", "90", "")) return 2;
    if (!harness::waitForFixture(fixture, fixtureProcess, kTimeoutMs)) return 3;

    std::atomic<bool> done{false};
    std::thread thread([&] {
        vorbix::win32::SettingsDialog dialog(*state, profile, library);
        dialog.DoModal();
        done = true;
    });
    HWND dialog = waitForDialog("Hanetokiの設定");
    if (dialog) {
        harness::bringToFront(fixture.window(), fixture.threadId(), kTimeoutMs);
        GST_HOOK(fixture.window(), vorbix::GuestHiragana);
        const std::uint32_t before = fixture.count();
        harness::sendKey(0x1E, false);
        harness::waitUntil([&] { return fixture.count() > before; }, kTimeoutMs);
        GST_UNHOOK();
        // The dialog in front again, as the user would look at it.
        SetForegroundWindow(dialog);
        harness::waitUntil([&] { return false; }, 300);
        harness::sendKey(0x1E, true);
    }
    const int result = markUntilTaken(dialog, marker);
    closeDialog(dialog, done, thread);
    PostMessageA(fixture.window(), WM_CLOSE, 0, 0);
    fixtureProcess.wait(kTimeoutMs, true);
    return result;
}

int showAbout(const std::string& marker) {
    const std::string directory = harness::moduleDirectory();
    std::atomic<bool> done{false};
    std::thread thread([&] {
        vorbix::win32::AboutDialog dialog(directory.c_str());
        dialog.DoModal();
        done = true;
    });
    HWND dialog = waitForDialog("Hanetokiのバージョン情報");
    const int result = markUntilTaken(dialog, marker);
    closeDialog(dialog, done, thread);
    return result;
}

// The tray program's icon with its menu open: the program runs on the same
// desktop; its menu is opened as a right click on the icon opens it.
int showTrayMenu(const std::string& marker) {
    HWND tray = nullptr;
    if (!harness::waitUntil([&] { return (tray = FindWindowA("Vorbix", nullptr)) != nullptr; }, kTimeoutMs)) return 6;
    // The menu opens where the pointer is: beside the icon at the right end
    // of the taskbar (not on it, where its tooltip would cover the menu).
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
    const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
    SetCursorPos(screenWidth - 40, screenHeight - 10);
    HWND menu = nullptr;
    const bool opened = harness::waitUntil(
        [&] {
            menu = FindWindowA("#32768", nullptr);
            if (menu != nullptr && IsWindowVisible(menu)) return true;
            PostMessageA(tray, WM_USER + 1, 0, WM_RBUTTONDOWN);
            harness::waitUntil([] { return false; }, 300);
            return false;
        },
        kTimeoutMs);
    if (!opened) return 7;
    RECT menuRect{};
    GetWindowRect(menu, &menuRect);
    harness::waitUntil([] { return false; }, 500);
    RECT bar{};
    HWND taskbar = FindWindowA("Shell_TrayWnd", nullptr);
    if (taskbar) GetWindowRect(taskbar, &bar);
    const long screenRight = screenWidth;
    const long screenBottom = screenHeight;
    long left = menuRect.left - 16;
    if (left > screenRight - 240) left = screenRight - 240;
    if (left < 0) left = 0;
    long top = menuRect.top - 16;
    if (taskbar && bar.top < top) top = bar.top;
    if (top < 0) top = 0;
    char text[64];
    std::snprintf(text, sizeof text, "%ld %ld %ld %ld\n", left, top, screenRight - left, screenBottom - top);
    if (!harness::writeWholeFile(marker, text)) return 5;
    waitForMarkerGone(marker);
    PostMessageA(menu, WM_KEYDOWN, VK_ESCAPE, 0);
    return 0;
}

}  // namespace

// A window program, so that no console shows on the desktop being taken.
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    if (__argc != 3) return 1;
    const std::string which = __argv[1];
    if (which == "settings") return showSettings(__argv[2]);
    if (which == "about") return showAbout(__argv[2]);
    if (which == "traymenu") return showTrayMenu(__argv[2]);
    return 1;
}
