// The tray icon window's decisions, apart from Win32: its texts, its caches
// of loaded resources, what the notification area holds, and what a click on
// the icon does while a popup menu may be open. app/win32/tray/TrayIcon.cpp is the
// glue that carries these out with real calls.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

#include "Cp932.h"

namespace vorbix {
namespace tray {

// Class names: 63 bytes and the terminator. The tooltip's and the
// balloon's room are TrayStatus.h's.
constexpr std::size_t kTextBytes = 64;

// Copies text (nullptr counts as empty) into out, cut to at most limit bytes
// (below N) without leaving half of a double-byte character at the end.
// Reads no further than limit + 1 bytes of text.
template <std::size_t N>
void copyText(char (&out)[N], const char* text, std::size_t limit = N - 1) {
    out[0] = 0;
    if (limit > N - 1) limit = N - 1;
    if (text != nullptr) cp932::append(out, limit + 1, 0, text, strnlen(text, limit + 1));
}

// ---------------------------------------------------------------------------
// Resource caches: singly linked, newest first. Entry has the fields
// `next`, `handle` (Entry::Handle, null when the load failed) and `id`.

// The handle cached for id, loaded with load(id) and put at the front when
// there is none; only this adds entries, so an id has at most one. A failed
// load is tried again at the next request in the entry it left, so a missing
// resource does not grow the list at every request. Null when nothing could
// be loaded or allocated.
template <typename Entry, typename Load>
typename Entry::Handle cachedHandle(Entry*& first, std::uint32_t id, Load&& load) noexcept {
    for (Entry* entry = first; entry != nullptr; entry = entry->next) {
        if (entry->id != id) continue;
        if (entry->handle == nullptr) entry->handle = load(id);
        return entry->handle;
    }
    Entry* entry = new (std::nothrow) Entry{};
    if (entry == nullptr) return nullptr;
    entry->handle = load(id);
    entry->id = id;
    entry->next = first;
    first = entry;
    return entry->handle;
}

// Releases every entry, with destroy(handle) for each loaded handle.
template <typename Entry, typename Destroy>
void freeCache(Entry*& first, Destroy&& destroy) noexcept {
    while (first != nullptr) {
        Entry* entry = first;
        first = entry->next;
        if (entry->handle != nullptr) destroy(entry->handle);
        delete entry;
    }
}

// One cache as its object owns it: the entries and their loaded handles,
// released with it (or by clear(), where the order of the object's end
// matters), each handle with Destroy. Not locked: its owner serialises the
// uses.
template <typename Entry, typename Destroy>
class ResourceCache {
public:
    using Handle = typename Entry::Handle;

    ResourceCache() = default;
    ~ResourceCache() { clear(); }
    ResourceCache(const ResourceCache&) = delete;
    ResourceCache& operator=(const ResourceCache&) = delete;

    template <typename Load>
    Handle handle(std::uint32_t id, Load&& load) noexcept {
        return cachedHandle(first_, id, load);
    }
    void clear() noexcept { freeCache(first_, Destroy{}); }

private:
    Entry* first_ = nullptr;
};

// ---------------------------------------------------------------------------
// The notification icon.

enum class NotifyOp : std::uint8_t { Add, Modify, Delete };

// What the notification area holds of one object's icon. `iconShown` is 1
// only once the shell has taken the icon, so a failed add is tried again at
// the next change of picture and when the taskbar is created anew; `picture`
// is the icon last shown, which a new taskbar gets again.
// notify(op, picture) makes the shell call and returns whether it succeeded.
template <typename Icon>
class NotifyIconState {
public:
    std::uint8_t iconShown() const { return iconShown_; }
    Icon picture() const { return picture_; }

    template <typename Notify>
    void show(Icon picture, Notify&& notify) {
        picture_ = picture;
        if (iconShown_ == 1) {
            notify(NotifyOp::Modify, picture_);
        } else {
            add(notify);
        }
    }

    template <typename Notify>
    void hide(Notify&& notify) {
        picture_ = nullptr;
        if (iconShown_ == 1) notify(NotifyOp::Delete, picture_);
        iconShown_ = 0;
    }

    // A new taskbar knows no icons: the one that was shown is added again.
    template <typename Notify>
    void taskbarCreated(Notify&& notify) {
        if (picture_ == nullptr) return;
        iconShown_ = 0;
        add(notify);
    }

private:
    // An add fails when the icon is there already (a taskbar that was not
    // new after all): then it is changed instead.
    template <typename Notify>
    void add(Notify& notify) {
        iconShown_ = notify(NotifyOp::Add, picture_) || notify(NotifyOp::Modify, picture_) ? 1 : 0;
    }

    std::uint8_t iconShown_ = 0;
    Icon picture_ = nullptr;
};

// ---------------------------------------------------------------------------
// Clicks on tray icons and the popup menu, class-wide: while one window's
// popup is open, its own clicks are dropped and one click for another window
// is held back, to be posted again once the popup has closed. The holder is
// a short-lived repost thread that owns the held click from claim to post, so
// at most one such thread exists and no click is overwritten under it.
//
// Fields are atomics: the user interface thread and a repost thread share them.

// A click as the icon's callback message carries it.
struct Click {
    std::uintptr_t window = 0;
    std::uint32_t wParam = 0;
    std::uint32_t lParam = 0;
};

// Whether opening the popup failed, from TrackPopupMenuEx's result and the
// thread's last error (cleared before the call). A popup closed with Escape
// or by a click elsewhere is no failure, and a call that succeeded may leave
// an error of some inner call behind: retrying then would open the menu again
// and again. Only FALSE with an error counts.
constexpr bool trackingFailed(bool returned, std::uint32_t lastError) { return !returned && lastError != 0; }

enum class ClickAction : std::uint8_t {
    Ignore,       // drop the click
    StartRepost,  // the click is held: start a repost thread
    OpenPopup,    // no popup is open: open this window's popup
};

class ClickState {
public:
    // Clears the held click and the waiting flag (each tray object does at
    // construction); the open popup is left alone.
    void reset() {
        repostWaiting_ = 0;
        repostWParam_ = 0;
        repostLParam_ = 0;
        repostWindow_ = 0;
    }

    ClickAction onClick(const Click& click) {
        const std::uintptr_t open = popupWindow_.load();
        if (open == 0) return ClickAction::OpenPopup;
        if (open == click.window) return ClickAction::Ignore;
        return hold(click) ? ClickAction::StartRepost : ClickAction::Ignore;
    }

    void popupOpening(std::uintptr_t window) { popupWindow_ = window; }

    // The popup could not be opened: the click is tried again shortly, unless
    // another click is held already (that one is not overwritten). True when
    // a repost thread must be started.
    bool popupFailed(const Click& click) { return hold(click); }

    void popupClosed() {
        popupWindow_ = 0;
        repostWaiting_ = 0;
    }

    // The repost thread could not be started: the held click is dropped.
    void repostNotStarted() { release(); }

    // For the repost thread.
    bool repostWaiting() const { return repostWaiting_.load() == 1; }
    Click takeRepost() {
        Click click;
        click.wParam = repostWParam_.load();
        click.lParam = repostLParam_.load();
        click.window = repostWindow_.load();
        release();
        return click;
    }

private:
    bool hold(const Click& click) {
        std::uintptr_t none = 0;
        if (click.window == 0 || !repostWindow_.compare_exchange_strong(none, click.window)) return false;
        repostWParam_ = click.wParam;
        repostLParam_ = click.lParam;
        repostWaiting_ = 1;
        return true;
    }
    void release() {
        repostWaiting_ = 0;
        repostWParam_ = 0;
        repostLParam_ = 0;
        repostWindow_ = 0;  // last: a new claim may follow at once
    }

    std::atomic<std::uintptr_t> popupWindow_{0};
    std::atomic<std::uintptr_t> repostWindow_{0};
    std::atomic<std::uint32_t> repostWParam_{0};
    std::atomic<std::uint32_t> repostLParam_{0};
    std::atomic<std::uint8_t> repostWaiting_{0};
};

}  // namespace tray
}  // namespace vorbix
