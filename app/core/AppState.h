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
#include "Settings.h"

namespace vorbix {

constexpr std::size_t kDirectoryBytes = 260;  // programDirectory

// The three configured target windows as the watch thread matches them, and
// its hook. Arrays are indexed by target number - 1.
struct TargetWindowTable {
    // The last load's captions and comparisons, copied by the settings
    // loader, which runs where the watch thread reads them (on that thread,
    // or before it exists): the watch pass needs no lock for them.
    char caption[kTargetCount][kCaptionBytes] = {};
    bool prefixMatch[kTargetCount] = {};
    // GuestMode handed to GST_HOOK for the target: 2 for all three right
    // after the first load, then written by the watch thread alone (the result
    // of GST_UNHOOK). A settings reload leaves it.
    std::int32_t savedMode[kTargetCount] = {};
    // The window the watch thread has hooked; 0 when none. Watch thread only.
    WindowHandle hookedWindow = 0;
};

// The menu's pause: set and cleared by the menu command on the user
// interface thread, read by the watch thread in every pass.
class PauseSwitch {
public:
    bool paused() const { return paused_.load() != 0; }
    // Returns the new state.
    bool toggle() { return (paused_.fetch_xor(1) ^ 1) != 0; }

private:
    std::atomic<std::uint8_t> paused_{0};
};

// About 63 KB with the key table: one static instance, not on a stack.
class AppState {
public:
    // The program file's directory without a trailing backslash (set once by
    // the entry, before any other thread exists).
    char programDirectory[kDirectoryBytes] = {};

    TargetWindowTable targets;
    // The last load's PravikonSupport as the watch pass reads it: copied by
    // the loader, as the captions are.
    bool PravikonSupport = false;
    // The program's own copy of the last load's key table (the library keeps
    // the one SetScanMap handed over). Written by the loader alone.
    ScanMap keyTable = {};

    // Set by the exit command, polled by the message loop and the watch thread.
    std::atomic<std::uint8_t> quitRequested{0};
    // Set by the settings dialog, taken and cleared by the watch thread in one
    // exchange before the reload, so a request made during a load is not lost.
    std::atomic<std::uint8_t> reloadRequested{0};
    // Switched by the menu's pause command, read by the watch thread.
    PauseSwitch pause;

    // A copy of the last load's value, whole: a dialog opened while a load
    // runs sees the load before it, never half of one. Small: the key table
    // is not part of it.
    Settings settings() const {
        std::lock_guard<std::mutex> guard(settingsLock_);
        return settings_;
    }
    // The loader's last step: the new value replaces the old one whole.
    void storeSettings(const Settings& value) {
        std::lock_guard<std::mutex> guard(settingsLock_);
        settings_ = value;
    }

private:
    mutable std::mutex settingsLock_;
    Settings settings_;
};

// Right after the first settings load at start-up: every target starts in
// hiragana. Later loads leave the saved modes as the watch thread stored them.
inline void setStartModes(TargetWindowTable& targets) {
    for (std::int32_t& mode : targets.savedMode) mode = GuestHiragana;
}

}  // namespace vorbix
