// The tray program's state: one instance per process, alive for the whole
// run, zero at start (empty texts, no window, flags 0, an empty key table).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "Modes.h"
#include "Platform.h"
#include "ScanMap.h"
#include "TrayStatus.h"

namespace vorbix {

constexpr int kTargetCount = 3;
constexpr std::size_t kCaptionBytes = 256;       // 255 bytes and the NUL
constexpr std::size_t kDirectoryBytes = 260;     // programDirectory
constexpr std::size_t kSettingsPathBytes = 272;  // the directory, "\\" and "Vorbix.ini"

// The three configured target windows and the watch thread's hook. Arrays
// are indexed by target number - 1.
struct TargetWindowTable {
    // Written by the settings loader only; "" disables the entry.
    char caption[kTargetCount][kCaptionBytes] = {};
    // 1: a window text that begins with the caption matches; otherwise it
    // must equal the caption. Written by the settings loader only.
    std::uint8_t prefixMatch[kTargetCount] = {};
    // GuestMode handed to GST_HOOK for the target: 2 for all three right
    // after the first load, then written by the watch thread alone (the result
    // of GST_UNHOOK). A settings reload leaves it.
    std::int32_t savedMode[kTargetCount] = {};
    // The window the watch thread has hooked; 0 when none. Watch thread only.
    WindowHandle hookedWindow = 0;
};

// About 62 KB with the key table: one static instance, not on a stack.
struct AppState {
    // The program file's directory without a trailing backslash (set once by
    // the entry, before any other thread exists).
    char programDirectory[kDirectoryBytes] = {};

    TargetWindowTable targets;

    // Setting flags: 1 on, 0 off. Written by the settings loader only.
    std::uint8_t KeyDefineList = 0;
    std::uint8_t KeybordTrace = 0;
    std::uint8_t PravikonSupport = 0;

    // The program's own key table; the library gets a copy at every load.
    ScanMap keyTable = {};

    // Set by the exit command, polled by the message loop and the watch thread.
    std::atomic<std::uint8_t> quitRequested{0};
    // Set by the settings dialog's OK, cleared by the watch thread after the reload.
    std::atomic<std::uint8_t> reloadRequested{0};
    // Switched by the menu's pause command, read by the watch thread.
    PauseSwitch pause;

    // Held by LoadSettings for the whole load, and by the settings dialog
    // while it reads the captions and flags for its fields: a dialog opened
    // before the reload of the previous OK has run must not see half a load.
    std::mutex settingsLock;
};

// Right after the first settings load at start-up: every target starts in
// hiragana. Later loads leave the saved modes as the watch thread stored them.
inline void setStartModes(TargetWindowTable& targets) {
    for (std::int32_t& mode : targets.savedMode) mode = GuestHiragana;
}

}  // namespace vorbix
