// The balloons that Wine's tray shows: each is a tooltip window of the
// balloon style, made by the process that holds the tray about two seconds
// after the program asked for it, whose text WM_GETTEXT gives (the message
// is carried across processes).
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <string>
#include <vector>

#include "WineHarness.h"

namespace apprun {

inline BOOL CALLBACK collectTopWindow(HWND window, LPARAM out) {
    reinterpret_cast<std::vector<HWND>*>(out)->push_back(window);
    return TRUE;
}

// The texts of the balloons now on the screen.
inline std::vector<std::wstring> shownBalloons() {
    std::vector<HWND> all;
    EnumWindows(collectTopWindow, reinterpret_cast<LPARAM>(&all));
    std::vector<std::wstring> texts;
    for (HWND window : all) {
        wchar_t name[64] = {};
        GetClassNameW(window, name, 63);
        if (std::wstring(name) != TOOLTIPS_CLASSW || !IsWindowVisible(window)) continue;
        if ((GetWindowLongW(window, GWL_STYLE) & TTS_BALLOON) == 0) continue;
        wchar_t text[512] = {};
        DWORD_PTR copied = 0;
        if (!SendMessageTimeoutW(window, WM_GETTEXT, 511, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 2000,
                                 &copied))
            continue;
        texts.emplace_back(text);
    }
    return texts;
}

// Waits until a balloon with text (UTF-8) is shown.
inline bool waitForBalloon(const std::string& textUtf8, DWORD timeoutMs = 15000) {
    const std::wstring wanted = harness::utf8ToWide(textUtf8);
    return harness::waitUntil(
        [&] {
            for (const auto& text : shownBalloons())
                if (text == wanted) return true;
            return false;
        },
        timeoutMs);
}

}  // namespace apprun
