#include "WindowWatch.h"

#include <cstdio>

#include "Modes.h"
#include "SettingsLoad.h"
#include "TargetMatch.h"

namespace vorbix {

namespace {

// Window handles as the log has always shown them: eight hexadecimal digits
// (more only where a 64-bit handle needs them).
unsigned long long handleValue(WindowHandle window) { return static_cast<unsigned long long>(window); }

}  // namespace

WindowWatch::WindowWatch(AppState& state, WindowSource& windows, HookLibrary& library, TrayView& tray,
                         ProfileSource& profile, const char* otherBuild, TrayStatus& status)
    : state_(state),
      windows_(windows),
      library_(library),
      tray_(tray),
      profile_(profile),
      otherBuild_(otherBuild),
      status_(status) {}

bool WindowWatch::start() const { return state_.quitRequested.load() == 0; }

bool WindowWatch::pass() {
    released_ = false;
    // Taken and cleared in one step before the load: an OK that lands during
    // the load sets it again and gets a load of its own in the next pass.
    if (state_.reloadRequested.exchange(0) != 0) {
        if (hooked()) {
            log(watchlog::kRestart);
            release();
        }
        // No hook is installed now: the loader may replace the captions,
        // the flags and the key table under the library's feet.
        settingsLoaded(LoadSettings(state_, profile_, library_));
    }

    if (followPause()) {
        showState();
        return state_.quitRequested.load() == 0;
    }

    const WindowHandle foreground = windows_.foregroundWindow();
    frontSeen_ = foreground;
    if (foreground != refusedWindow_) refusedWindow_ = 0;
    if (hooked()) {
        const WindowHandle window = state_.targets.hookedWindow;
        if (foreground != window || !windows_.isWindow(window) || !windows_.isWindowEnabled(window)) {
            release();
            log(watchlog::kInactive);
        }
    } else if (foreground != 0) {
        if (!windows_.isWindow(foreground) || !windows_.isWindowEnabled(foreground)) {
            log(watchlog::kCheckInactive);
        } else if (foreground != refusedWindow_) {
            examine(foreground);
        }
    }
    showState();
    return state_.quitRequested.load() == 0;
}

bool WindowWatch::followPause() {
    const bool paused = state_.pause.paused();
    if (paused == paused_) return paused;
    paused_ = paused;
    if (paused && hooked()) {
        log(watchlog::kPauseRelease);
        release();
    }
    // Resumed: a window refused before is tried again, as the user may
    // have mended the cause meanwhile.
    if (!paused) refusedWindow_ = 0;
    log(paused ? watchlog::kPaused : watchlog::kResumed);
    return paused;
}

void WindowWatch::showState() {
    WatchState shown;
    if (paused_) {
        shown.kind = WatchState::Kind::Paused;
    } else if (hooked()) {
        // text_ is the hooked window's: it is read only while nothing is hooked.
        shown.kind = currentTarget_ != 0 ? WatchState::Kind::Target : WatchState::Kind::Other;
        shown.target = currentTarget_;
        shown.caption = text_;
    }
    if (status_.update(shown)) tray_.setTooltip(status_.tooltip());
}

void WindowWatch::settingsLoaded(const LoadFindings& findings) { balloon(status_.loaded(findings)); }

void WindowWatch::balloon(const Balloon* shown) {
    if (shown == nullptr) return;
    logBalloon(library_, *shown);
    tray_.showBalloon(shown->title, shown->text, shown->icon);
}

void WindowWatch::stop() {
    // The thread ends only once the exit is decided: its last lines must not
    // hold up the end, whether or not the main thread told the log so yet.
    library_.logWithoutWaits();
    if (hooked()) {
        log(watchlog::kStopHooked);
        release();
    }
    log(watchlog::kThreadStop);
}

void WindowWatch::release() {
    released_ = true;
    const std::int32_t mode = library_.unhook();
    if (currentTarget_ >= 1 && currentTarget_ <= kTargetCount) state_.targets.savedMode[currentTarget_ - 1] = mode;
    state_.targets.hookedWindow = 0;
    tray_.changeIcon(kIconIdle);
}

void WindowWatch::examine(WindowHandle window) {
    text_[0] = 0;  // a text the system did not give is empty
    windows_.windowText(window, text_, kTextBytes);
    text_[kTextBytes - 1] = 0;

    const int found = matchTarget(state_.targets, text_);
    const bool other = found == 0 && isOn(state_.PravikonSupport);
    currentTarget_ = found;
    if (found == 0 && !other) return;
    // The library cannot be mapped into a process of the other bitness: a
    // hook there would never be called. Left unhooked, with the idle icon.
    if (otherBitness(window)) return;

    TargetWindowTable& targets = state_.targets;
    targets.hookedWindow = window;
    if (found != 0) {
        std::snprintf(line_, sizeof line_, "GST[%d] WINDOW -> FOUND (hWnd=0x%8.8llx), %s", found,
                      handleValue(window), text_);
    } else {
        std::snprintf(line_, sizeof line_, "OTHER  WINDOW -> FOUND (hWnd=0x%8.8llx)", handleValue(window));
    }
    library_.logLine(line_);

    std::snprintf(line_, sizeof line_, "%s, %s", found == 0 ? watchlog::kOtherActive : watchlog::kTargetActive,
                  text_);
    library_.logLine(line_);
    const HookResult hook =
        library_.hook(targets.hookedWindow, found == 0 ? OtherWindow : targets.savedMode[found - 1]);
    if (!hook.installed) {
        if (hook.error == kHookInvalidWindow && !windows_.isWindow(window)) {
            windowClosed(window);
        } else {
            hookFailed(window, hook.error);
        }
        return;
    }
    tray_.changeIcon(found == 0 ? kIconOtherHooked : kIconTargetHooked);
}

void WindowWatch::hookFailed(WindowHandle window, std::uint32_t error) {
    // Nothing to unhook: the library installed nothing.
    state_.targets.hookedWindow = 0;
    refusedWindow_ = window;
    std::snprintf(line_, sizeof line_, "HOOK FAILED    -> NOT HOOKED (hWnd=0x%8.8llx), %s: error %u%s",
                  handleValue(window), text_, static_cast<unsigned>(error),
                  error == kHookAccessDenied ? watchlog::kAccessDenied : "");
    library_.logLine(line_);
    tray_.changeIcon(kIconIdle);
    reason_[0] = 0;
    windows_.errorText(error, reason_, sizeof reason_);
    reason_[sizeof reason_ - 1] = 0;
    balloon(status_.hookFailed(window, text_, error, reason_));
}

void WindowWatch::windowClosed(WindowHandle window) {
    state_.targets.hookedWindow = 0;
    std::snprintf(line_, sizeof line_, "WINDOW CLOSED  -> NOT HOOKED (hWnd=0x%8.8llx), %s", handleValue(window),
                  text_);
    library_.logLine(line_);
}

bool WindowWatch::otherBitness(WindowHandle window) {
    if (windows_.windowBitness(window) != Bitness::Other) return false;
    if (!reportedOthers_.first(window)) return true;
    // Asked each time: the user may start or end the other program at any moment.
    const bool served = windows_.otherBuildRuns();
    std::snprintf(line_, sizeof line_, "OTHER BITNESS  -> NOT HOOKED (hWnd=0x%8.8llx), %s: served by %s%s",
                  handleValue(window), text_, served ? "the running " : "", otherBuild_);
    library_.logLine(line_);
    // A target is what the user meant to be served; an other window of the
    // other bitness is only logged. Nothing to tell either while the other
    // program runs: it serves the window.
    if (currentTarget_ != 0 && !served) balloon(status_.otherBitness(window, text_));
    return true;
}

void WindowWatch::windowEventsNotReceived(std::uint32_t error) {
    std::snprintf(line_, sizeof line_, "WINDOW EVENTS  -> NOT RECEIVED (error %u), POLLING ONLY",
                  static_cast<unsigned>(error));
    library_.logLine(line_);
}

void WindowWatch::log(const char* text) { library_.logLine(text); }

}  // namespace vorbix
