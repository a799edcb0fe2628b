#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "TrayLogic.h"

namespace vorbix {
namespace tray {
namespace {

// ---------------------------------------------------------------------------
// Texts

TEST(TrayText, IsCutTo63BytesWithoutHalfACharacter) {
    struct Row {
        const char* name;
        std::string text;
        std::size_t limit;
        std::string expected;
    };
    const std::string a63(63, 'a');
    const std::string hiragana = "\x82\xa0";  // あ
    const Row rows[] = {
        {"short text unchanged", "Hanetoki", 63, "Hanetoki"},
        {"empty", "", 63, ""},
        {"exactly 63 bytes", a63, 63, a63},
        {"100 bytes cut to 63", std::string(100, 'b'), 63, std::string(63, 'b')},
        {"double-byte character across the end is left out", std::string(62, 'a') + hiragana + "z", 63,
         std::string(62, 'a')},
        {"double-byte character ending at 63 is kept", std::string(61, 'a') + hiragana + "z", 63,
         std::string(61, 'a') + hiragana},
        {"trail byte 0x5c is not a character start", std::string(60, 'a') + "\x83\x5c" + "\x83\x5c", 63,
         std::string(60, 'a') + "\x83\x5c"},
        {"application name limit", std::string(80, 'n'), 55, std::string(55, 'n')},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        char out[kTextBytes];
        std::memset(out, 'X', sizeof out);
        copyText(out, row.text.c_str(), row.limit);
        EXPECT_EQ(std::string(out), row.expected);
    }
}

TEST(TrayText, NoTextIsEmpty) {
    char out[kTextBytes];
    std::memset(out, 'X', sizeof out);
    copyText(out, nullptr);
    EXPECT_EQ(out[0], 0);
}

// Reads no byte past the 64th of an unterminated text (ASan watches the end).
TEST(TrayText, ReadsNoFurtherThanTheLimitAndTerminator) {
    std::vector<char> unterminated(kTextBytes, 'q');
    char out[kTextBytes];
    copyText(out, unterminated.data());
    EXPECT_EQ(std::string(out), std::string(63, 'q'));
}

// ---------------------------------------------------------------------------
// Caches

struct FakeResource {
    std::uint32_t id;
};

struct FakeEntry {
    using Handle = FakeResource*;
    FakeEntry* next;
    FakeResource* handle;
    std::uint32_t id;
};

// Loads from a fixed set of ids, recording every load and destroy.
struct FakeModule {
    std::vector<std::uint32_t> available;
    std::vector<std::uint32_t> loads;
    std::vector<std::uint32_t> destroyed;
    std::vector<FakeResource> resources = std::vector<FakeResource>(16);

    FakeResource* load(std::uint32_t id) {
        loads.push_back(id);
        for (std::size_t i = 0; i < available.size(); ++i)
            if (available[i] == id) return &resources[i];
        return nullptr;
    }
};

std::vector<std::uint32_t> idsOf(const FakeEntry* first) {
    std::vector<std::uint32_t> ids;
    for (; first != nullptr; first = first->next) ids.push_back(first->id);
    return ids;
}

TEST(TrayCache, LoadsOnceAndKeepsNewestFirst) {
    struct Row {
        const char* name;
        std::vector<std::uint32_t> requests;
        std::vector<std::uint32_t> loads;
        std::vector<std::uint32_t> list;  // newest first
        std::vector<bool> found;
    };
    const Row rows[] = {
        {"one id loaded once", {143, 143, 143}, {143}, {143}, {true, true, true}},
        {"three ids, newest first", {143, 144, 145, 144}, {143, 144, 145}, {145, 144, 143}, {true, true, true, true}},
        {"a missing id is tried at every request in one entry", {999, 143, 999, 999}, {999, 143, 999, 999}, {143, 999},
         {false, true, false, false}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FakeModule module;
        module.available = {143, 144, 145};
        for (std::size_t i = 0; i < module.available.size(); ++i) module.resources[i].id = module.available[i];
        FakeEntry* cache = nullptr;
        std::vector<bool> found;
        for (std::uint32_t id : row.requests) {
            FakeResource* handle = cachedHandle(cache, id, [&](std::uint32_t asked) { return module.load(asked); });
            found.push_back(handle != nullptr);
            if (handle != nullptr) {
                EXPECT_EQ(handle->id, id) << "another resource than the one asked for";
            }
        }
        EXPECT_EQ(module.loads, row.loads);
        EXPECT_EQ(idsOf(cache), row.list);
        EXPECT_EQ(found, row.found);
        freeCache(cache, [&](FakeResource* resource) { module.destroyed.push_back(resource->id); });
        EXPECT_EQ(cache, nullptr);
    }
}

TEST(TrayCache, AResourceThatAppearsLaterIsFoundByTheRetry) {
    FakeModule module;
    FakeEntry* cache = nullptr;
    auto load = [&](std::uint32_t id) { return module.load(id); };
    EXPECT_EQ(cachedHandle(cache, 103, load), nullptr);
    module.available = {103};
    FakeResource* menu = cachedHandle(cache, 103, load);
    EXPECT_NE(menu, nullptr);
    EXPECT_EQ(cachedHandle(cache, 103, load), menu);
    EXPECT_EQ(module.loads, (std::vector<std::uint32_t>{103, 103}));
    EXPECT_EQ(idsOf(cache), (std::vector<std::uint32_t>{103}));
    freeCache(cache, [](FakeResource*) {});
}

TEST(TrayCache, FreeDestroysOnlyLoadedHandles) {
    FakeModule module;
    module.available = {143, 145};
    for (std::size_t i = 0; i < module.available.size(); ++i) module.resources[i].id = module.available[i];
    FakeEntry* cache = nullptr;
    auto load = [&](std::uint32_t id) { return module.load(id); };
    cachedHandle(cache, 143, load);
    cachedHandle(cache, 144, load);
    cachedHandle(cache, 145, load);
    std::vector<std::uint32_t> destroyed;
    freeCache(cache, [&](FakeResource* resource) { destroyed.push_back(resource->id); });
    EXPECT_EQ(destroyed, (std::vector<std::uint32_t>{145, 143}));
    EXPECT_EQ(cache, nullptr);
}

// ---------------------------------------------------------------------------
// The notification icon

struct Picture {
    int id;
};

// Records every shell call as "add 1", "modify 2", "delete"; the shell
// answers from a script, true when the script has run out.
struct FakeShell {
    std::vector<std::string> calls;
    std::vector<bool> answers;
    std::size_t next = 0;

    bool operator()(NotifyOp op, Picture* picture) {
        const char* name = op == NotifyOp::Add ? "add" : op == NotifyOp::Modify ? "modify" : "delete";
        calls.push_back(op == NotifyOp::Delete ? std::string(name)
                                               : std::string(name) + " " + std::to_string(picture->id));
        return next < answers.size() ? answers[next++] : true;
    }
};

TEST(TrayNotifyIcon, ShownOnlyWhenTheShellTookIt) {
    Picture idle{143}, other{144}, target{145};
    enum Step { ShowIdle, ShowOther, ShowTarget, Hide, TaskbarCreated };
    struct Row {
        const char* name;
        std::vector<Step> steps;
        std::vector<bool> answers;
        std::vector<std::string> calls;
        std::uint8_t shownAfter;
    };
    const Row rows[] = {
        {"add, then modify", {ShowIdle, ShowTarget}, {}, {"add 143", "modify 145"}, 1},
        {"hide deletes once", {ShowIdle, Hide, Hide}, {}, {"add 143", "delete"}, 0},
        {"hide before any show calls nothing", {Hide}, {}, {}, 0},
        {"failed add and modify: not shown, the next change adds again",
         {ShowIdle, ShowOther},
         {false, false},
         {"add 143", "modify 143", "add 144"},
         1},
        {"failed add of an icon that is there: modify takes it", {ShowIdle, ShowOther}, {false, true},
         {"add 143", "modify 143", "modify 144"}, 1},
        {"new taskbar: the shown picture is added again", {ShowIdle, ShowTarget, TaskbarCreated}, {},
         {"add 143", "modify 145", "add 145"}, 1},
        {"new taskbar after a failed add: added now", {ShowOther, TaskbarCreated}, {false, false},
         {"add 144", "modify 144", "add 144"}, 1},
        {"new taskbar after hide: nothing", {ShowIdle, Hide, TaskbarCreated}, {}, {"add 143", "delete"}, 0},
        {"new taskbar before any show: nothing", {TaskbarCreated}, {}, {}, 0},
        {"new taskbar that kept the icon: modify", {ShowIdle, TaskbarCreated}, {true, false, true},
         {"add 143", "add 143", "modify 143"}, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        NotifyIconState<Picture*> state;
        FakeShell shell;
        shell.answers = row.answers;
        for (Step step : row.steps) {
            switch (step) {
            case ShowIdle: state.show(&idle, shell); break;
            case ShowOther: state.show(&other, shell); break;
            case ShowTarget: state.show(&target, shell); break;
            case Hide: state.hide(shell); break;
            case TaskbarCreated: state.taskbarCreated(shell); break;
            }
        }
        EXPECT_EQ(shell.calls, row.calls);
        EXPECT_EQ(state.iconShown(), row.shownAfter);
    }
}

// ---------------------------------------------------------------------------
// Clicks and the popup

constexpr std::uintptr_t kA = 0xA0, kB = 0xB0, kC = 0xC0;
constexpr std::uint32_t kRight = 0x0204;

Click clickOn(std::uintptr_t window, std::uint32_t lParam = kRight) {
    Click click;
    click.window = window;
    click.lParam = lParam;
    return click;
}

TEST(TrayClicks, WhatAClickDoesWhileAPopupIsOpen) {
    struct Row {
        const char* name;
        std::uintptr_t open;  // window whose popup is open, 0 for none
        std::uintptr_t held;  // window of a click held already, 0 for none
        std::uintptr_t clicked;
        ClickAction action;
        std::uintptr_t heldAfter;
    };
    const Row rows[] = {
        {"no popup: open it", 0, 0, kA, ClickAction::OpenPopup, 0},
        {"own popup open: dropped", kA, 0, kA, ClickAction::Ignore, 0},
        {"another popup open: held", kA, 0, kB, ClickAction::StartRepost, kB},
        {"another popup open, a click held: dropped", kA, kB, kC, ClickAction::Ignore, kB},
        {"own popup open, another click held: dropped", kA, kB, kA, ClickAction::Ignore, kB},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ClickState state;
        if (row.held != 0) {
            state.popupOpening(kC + 1);
            ASSERT_EQ(state.onClick(clickOn(row.held)), ClickAction::StartRepost);
        }
        state.popupOpening(row.open);
        EXPECT_EQ(state.onClick(clickOn(row.clicked)), row.action);
        EXPECT_EQ(state.repostWaiting(), row.heldAfter != 0);
        EXPECT_EQ(state.takeRepost().window, row.heldAfter);
    }
}

TEST(TrayClicks, AHeldClickIsPostedOnceThePopupHasClosed) {
    ClickState state;
    state.popupOpening(kA);
    Click click = clickOn(kB, 0x0201);
    click.wParam = 7;
    ASSERT_EQ(state.onClick(click), ClickAction::StartRepost);
    EXPECT_TRUE(state.repostWaiting());
    state.popupClosed();
    EXPECT_FALSE(state.repostWaiting());
    EXPECT_EQ(state.onClick(clickOn(kC)), ClickAction::OpenPopup) << "the popup is still taken for open";
    const Click posted = state.takeRepost();
    EXPECT_EQ(posted.window, kB);
    EXPECT_EQ(posted.wParam, 7u);
    EXPECT_EQ(posted.lParam, 0x0201u);
    // Released: the next click for another window can be held again.
    EXPECT_EQ(state.takeRepost().window, 0u);
    state.popupOpening(kA);
    EXPECT_EQ(state.onClick(clickOn(kC)), ClickAction::StartRepost);
}

TEST(TrayClicks, AFailedPopupIsTriedAgainUnlessAnotherClickIsHeld) {
    {
        SCOPED_TRACE("nothing held: the failed click is held");
        ClickState state;
        ASSERT_EQ(state.onClick(clickOn(kA)), ClickAction::OpenPopup);
        state.popupOpening(kA);
        EXPECT_TRUE(state.popupFailed(clickOn(kA)));
        state.popupClosed();
        EXPECT_EQ(state.takeRepost().window, kA);
    }
    {
        SCOPED_TRACE("a click for B held: it is kept, the failed one dropped");
        ClickState state;
        state.popupOpening(kC);
        ASSERT_EQ(state.onClick(clickOn(kB)), ClickAction::StartRepost);
        state.popupClosed();
        // The repost thread has not posted yet when A's popup fails.
        ASSERT_EQ(state.onClick(clickOn(kA)), ClickAction::OpenPopup);
        state.popupOpening(kA);
        EXPECT_FALSE(state.popupFailed(clickOn(kA)));
        state.popupClosed();
        EXPECT_EQ(state.takeRepost().window, kB);
        EXPECT_EQ(state.takeRepost().window, 0u) << "a second post for a lost click";
    }
}

TEST(TrayClicks, OnlyAFailedCallWithAnErrorIsAFailedPopup) {
    struct Row {
        const char* name;
        bool returned;
        std::uint32_t lastError;
        bool failed;
    };
    const Row rows[] = {
        {"closed normally", true, 0, false},
        {"returned TRUE with a stale error", true, 1400, false},
        {"returned FALSE with an error", false, 1400, true},
        {"returned FALSE without an error", false, 0, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(trackingFailed(row.returned, row.lastError), row.failed);
    }
}

TEST(TrayClicks, ARepostThreadThatDidNotStartReleasesTheClick) {
    ClickState state;
    state.popupOpening(kA);
    ASSERT_EQ(state.onClick(clickOn(kB)), ClickAction::StartRepost);
    state.repostNotStarted();
    EXPECT_EQ(state.takeRepost().window, 0u);
    EXPECT_FALSE(state.repostWaiting());
    EXPECT_EQ(state.onClick(clickOn(kC)), ClickAction::StartRepost);
}

TEST(TrayClicks, ResetDropsTheHeldClickButKeepsTheOpenPopup) {
    ClickState state;
    state.popupOpening(kA);
    ASSERT_EQ(state.onClick(clickOn(kB)), ClickAction::StartRepost);
    state.reset();
    EXPECT_FALSE(state.repostWaiting());
    EXPECT_EQ(state.takeRepost().window, 0u);
    // A's popup is still open: its own click is dropped, another is held.
    EXPECT_EQ(state.onClick(clickOn(kA)), ClickAction::Ignore);
    EXPECT_EQ(state.onClick(clickOn(kC)), ClickAction::StartRepost);
}

}  // namespace
}  // namespace tray
}  // namespace vorbix
