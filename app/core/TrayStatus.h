// What the tray says beyond its picture: the tooltip for the watch thread's
// state, a balloon for each cause that keeps a key from being rewritten
// (shown once, and the same text in the log).
// All texts are code page 932, cut on whole characters to the shell's room.
// Nothing here allocates: the watch pass uses it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "AppPlatform.h"
#include "RecentWindows.h"

namespace vorbix {

struct LoadFindings;

// The tooltip's and the balloon's room in the notification record from its
// second form on (Windows 2000): 127, 63 and 255 bytes and the terminator.
constexpr std::size_t kTooltipBytes = 128;
constexpr std::size_t kBalloonTitleBytes = 64;
constexpr std::size_t kBalloonTextBytes = 256;

enum class BuildBits : std::uint8_t { Bits32, Bits64 };
constexpr BuildBits kThisBuild = sizeof(void*) == 8 ? BuildBits::Bits64 : BuildBits::Bits32;

// What the watch thread is doing, as the tooltip tells it.
struct WatchState {
    enum class Kind : std::uint8_t { Idle, Target, Other, Paused };
    Kind kind = Kind::Idle;
    int target = 0;            // 1..3 with Target
    const char* caption = "";  // the hooked window's text with Target
};

// "Hanetoki (32ビット版)" and the state: " ゲスト(1): <caption>",
// " その他のウィンドウ", " 一時停止中", nothing when idle.
void tooltipText(BuildBits bits, const WatchState& state, char (&out)[kTooltipBytes]);

// One balloon: the title is the program and its build, the text one line
// per cause ('\n' between them). Each cause here asks the user to act, so
// the warning sign is the default; one that only informs says so.
struct Balloon {
    char title[kBalloonTitleBytes] = {};
    char text[kBalloonTextBytes] = {};
    BalloonIcon icon = BalloonIcon::Warning;
};

// The running copy's balloon when another start was made, "Hanetokiは既に起動
// しています。" under the heading of its build. A second copy that cannot
// reach the running one shows the same in a box.
void alreadyRunning(BuildBits bits, Balloon& out);

// The log line of each line of a balloon's text: "TRAY BALLOON   -> <line>".
void logBalloon(HookLibrary& library, const Balloon& balloon);

// The tooltip last shown and the balloons already shown. Used by one thread
// at a time: the entry before the watch thread starts, then that thread.
class TrayStatus {
public:
    static constexpr int kRemembered = 8;  // windows per cause

    // otherBuild: the program that serves the other bitness, e.g.
    // "Vorbix64.exe" in the 32-bit build.
    TrayStatus(BuildBits bits, const char* otherBuild);

    // The tooltip for state into tooltip(); false when it is the text shown
    // already (no call to the shell needed).
    bool update(const WatchState& state);
    const char* tooltip() const { return tooltip_; }

    // A target of the other bitness is in front. The balloon the first time
    // for this window; nullptr after that.
    const Balloon* otherBitness(WindowHandle window, const char* caption);
    // GST_HOOK failed on window with the library's error (0: none known)
    // and the system's text for it. The balloon the first time for this
    // window; nullptr after that.
    const Balloon* hookFailed(WindowHandle window, const char* caption, std::uint32_t error, const char* reason);
    // A settings load: one balloon naming each cause found, nullptr for a
    // file that reads as written. Every load is asked anew.
    const Balloon* loaded(const LoadFindings& findings);

private:
    void startBalloon();

    BuildBits bits_;
    const char* otherBuild_;
    char tooltip_[kTooltipBytes] = {};
    // Windows already told of, per cause.
    RecentWindows<kRemembered> otherBitness_;
    RecentWindows<kRemembered> hookFailed_;
    Balloon balloon_;
};

// Texts of the tray, code page 932.
namespace traytext {
constexpr char kBalloonLogPrefix[] = "TRAY BALLOON   -> ";
}  // namespace traytext

}  // namespace vorbix
