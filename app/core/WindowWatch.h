// The watch thread's decisions, one pass at a time: the foreground window's
// facts come in through the seams, hook / unhook / icon / log lines go out.
// When a pass runs is WatchSchedule's decision; the thread (app/win32)
// waits for it and runs the pass:
//
//     WindowWatch watch(...);
//     if (watch.start()) {
//         do { wait for the schedule; } while (watch.pass());
//     }
//     watch.stop();
//
// Nothing here allocates: the window text and the log lines live in the
// object's fixed buffers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "AppPlatform.h"
#include "AppState.h"
#include "RecentWindows.h"
#include "TrayStatus.h"

namespace vorbix {

class WindowWatch {
public:
    static constexpr int kTextBytes = 80;  // GetWindowTextA reads at most 79 bytes
    static constexpr int kRememberedOthers = 4;

    // All references outlive the object. otherBuild names the program that
    // serves windows of the other bitness (for the log line), e.g.
    // "Vorbix64.exe" in the 32-bit build. status: the tooltip and the
    // balloons, this thread's from start() on.
    WindowWatch(AppState& state, WindowSource& windows, HookLibrary& library, TrayView& tray,
                ProfileSource& profile, const char* otherBuild, TrayStatus& status);
    WindowWatch(const WindowWatch&) = delete;
    WindowWatch& operator=(const WindowWatch&) = delete;

    // At the thread's start: false when the quit was requested before it;
    // the thread then goes straight to stop().
    bool start() const;
    // One pass after the sleep (reload, then the foreground window). true
    // while no quit has been requested: sleep and pass again.
    bool pass();
    // At the thread's end: releases a hook that is still installed, logs the end.
    void stop();
    // After a settings load (the entry's first one, and each reload in a
    // pass): the balloon and its log lines for what the user must be told.
    void settingsLoaded(const LoadFindings& findings);

    bool hooked() const { return state_.targets.hookedWindow != 0; }
    // Whether the last pass removed a hook and left nothing hooked: the
    // window now in front is looked at by the next pass, which need not
    // wait for the period.
    bool releasedInPass() const { return released_ && !hooked(); }
    // The window in front as the last pass that looked read it (0 for none);
    // a paused pass does not look and leaves it as it was.
    WindowHandle frontSeen() const { return frontSeen_; }
    // The thread's window events could not be registered (error: the
    // system's code): its one line, and the passes go on by the period.
    void windowEventsNotReceived(std::uint32_t error);

private:
    // GST_UNHOOK, its mode kept for a target, the idle icon.
    void release();
    void examine(WindowHandle window);
    // The one place where a hook that GST_HOOK did not install is decided:
    // the window counts as not hooked, its line is logged, the idle icon
    // shows, and the window is not tried again while it stays in front.
    void hookFailed(WindowHandle window, std::uint32_t error);
    // GST_HOOK found no window because it closed during the pass: one line,
    // nothing to tell the user and nothing to remember.
    void windowClosed(WindowHandle window);
    bool otherBitness(WindowHandle window);
    // The pause as the menu set it: a hook is released when it begins, and
    // nothing is hooked while it lasts. true while paused.
    bool followPause();
    // The tooltip for what the pass left: paused, hooked or idle.
    void showState();
    void balloon(const Balloon* shown);
    void log(const char* text);

    AppState& state_;
    WindowSource& windows_;
    HookLibrary& library_;
    TrayView& tray_;
    ProfileSource& profile_;
    const char* otherBuild_;
    TrayStatus& status_;

    int currentTarget_ = 0;  // 1..3, or 0 for none / an other window
    char text_[kTextBytes] = {};
    char line_[384] = {};
    char reason_[kBalloonTextBytes] = {};  // the system's text of a failed hook's error
    // Windows of the other bitness already named in the log, so that one
    // left in front is named once and not in every pass.
    RecentWindows<kRememberedOthers> reportedOthers_;
    // The window whose hook failed, while it stays in front; 0 once another
    // window (or none) was in front, so that it is tried again when it returns.
    WindowHandle refusedWindow_ = 0;
    WindowHandle frontSeen_ = 0;
    bool paused_ = false;  // the pause this thread last acted on
    bool released_ = false;  // the pass in progress (or the last) called GST_UNHOOK
};

// Log texts of the watch thread.
namespace watchlog {
constexpr char kRestart[] = "TARGET WINDOW -> INACTIVE *RESTART*";
constexpr char kInactive[] = "TARGET WINDOW -> INACTIVE";
constexpr char kCheckInactive[] = "WINDOW CHECK  -> INACTIVE";
constexpr char kTargetActive[] = "GST    WINDOW -> ACTIVE";
constexpr char kOtherActive[] = "OTHER  WINDOW -> ACTIVE";
constexpr char kStopHooked[] = "TARGET WINDOW -> INACTIVE *STOP*";
constexpr char kThreadStop[] = "WINDOW WATCH THREAD STOP";
constexpr char kPauseRelease[] = "TARGET WINDOW -> INACTIVE *PAUSE*";
constexpr char kPaused[] = "WINDOW WATCH   -> PAUSED";
constexpr char kResumed[] = "WINDOW WATCH   -> RESUMED";
// "GST[%d] WINDOW -> FOUND (hWnd=0x%8.8x), %s" and "OTHER  WINDOW -> FOUND
// (hWnd=0x%8.8x)" are formatted in the pass. A window of the other bitness:
// "OTHER BITNESS  -> NOT HOOKED (hWnd=0x%8.8x), %s: served by %s", or "...:
// served by the running %s" while the other build's program runs.
// A hook the library did not install: "HOOK FAILED    -> NOT HOOKED
// (hWnd=0x%8.8x), %s: error %u", for error 5 followed by kAccessDenied. A
// window that closed during the pass, which is no refusal: "WINDOW CLOSED  ->
// NOT HOOKED (hWnd=0x%8.8x), %s". Window events the thread could not
// register: "WINDOW EVENTS  -> NOT RECEIVED (error %u), POLLING ONLY".
constexpr char kAccessDenied[] =
    " (access denied): the emulator probably runs as administrator; exit the running Hanetoki, then start it as "
    "administrator";
}  // namespace watchlog

}  // namespace vorbix
