// The tray menu's commands against a platform that records every call and
// answers the exit question as the row says.
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "TrayMenu.h"

namespace {

using vorbix::TrayDialog;
using vorbix::TrayMenu;

class RecordingMenuPlatform : public vorbix::TrayMenuPlatform {
public:
    void setRightButtonMenu(std::uint32_t menuId) override { calls.push_back("menu " + std::to_string(menuId)); }
    bool startDialogThread(TrayDialog dialog) override {
        calls.push_back(dialog == TrayDialog::Settings ? "start settings" : "start about");
        return threadStarts;
    }
    bool confirmExit() override {
        calls.push_back("ask exit");
        if (whileAsking) whileAsking();
        return answerYes;
    }
    void shutDownNow() override { calls.push_back("shut down"); }
    void closeDialog() override { calls.push_back("close dialog"); }
    bool waitForDialogThread(std::uint32_t waitMs) override {
        calls.push_back("wait dialog thread " + std::to_string(waitMs));
        return true;
    }
    void bringDialogForward() override { calls.push_back("bring dialog forward"); }
    void repostClose() override { calls.push_back("repost close"); }
    void switchStartup() override { calls.push_back("switch startup"); }
    void log(const char* text) override {
        calls.push_back(std::string("log ") + text);
        if (whileLogging) whileLogging();
    }

    std::vector<std::string> calls;
    bool answerYes = false;
    bool threadStarts = true;
    // What reaches the menu while the question is open (its box runs a
    // message loop).
    std::function<void()> whileAsking;
    // What happens on another thread while a line is logged.
    std::function<void()> whileLogging;
};

constexpr std::uintptr_t menuCommand(std::uint32_t id) { return id; }
constexpr std::uintptr_t acceleratorCommand(std::uint32_t id) { return (1u << 16) | id; }

struct CommandRow {
    const char* name;
    std::uintptr_t wParam;
    bool answerYes;
    bool threadStarts;
    std::vector<std::string> calls;
    TrayMenu::State after;
    std::uint8_t quit;
    bool paused = false;
};

const CommandRow kCommandRows[] = {
    {"settings opens its dialog without the menu", menuCommand(40001), false, true,
     {"menu 0", "start settings"}, TrayMenu::State::DialogOpen, 0},
    {"about opens its dialog without the menu", menuCommand(40002), false, true,
     {"menu 0", "start about"}, TrayMenu::State::DialogOpen, 0},
    {"exit answered no: menu back, program goes on", menuCommand(40004), false, true,
     {"menu 0", "ask exit", "menu 103"}, TrayMenu::State::Ready, 0},
    {"exit answered yes: menu back, quit requested", menuCommand(40004), true, true,
     {"menu 0", "ask exit", "menu 103"}, TrayMenu::State::Ready, 1},
    {"accelerator settings ignored", acceleratorCommand(40001), false, true, {}, TrayMenu::State::Ready, 0},
    {"accelerator exit ignored", acceleratorCommand(40004), true, true, {}, TrayMenu::State::Ready, 0},
    {"another id ignored", menuCommand(40006), true, true, {}, TrayMenu::State::Ready, 0},
    {"startup makes or removes the shortcut and leaves the menu", menuCommand(40005), false, true,
     {"switch startup"}, TrayMenu::State::Ready, 0},
    {"accelerator startup ignored", acceleratorCommand(40005), false, true, {}, TrayMenu::State::Ready, 0},
    {"pause switches at once and leaves the menu", menuCommand(40003), false, true, {}, TrayMenu::State::Ready, 0,
     true},
    {"accelerator pause ignored", acceleratorCommand(40003), false, true, {}, TrayMenu::State::Ready, 0},
    {"a dialog thread that cannot start gives the menu back", menuCommand(40002), false, false,
     {"menu 0", "start about", "menu 103"}, TrayMenu::State::Ready, 0},
};

TEST(TrayMenu, EachCommandFromReady) {
    for (const auto& row : kCommandRows) {
        SCOPED_TRACE(row.name);
        RecordingMenuPlatform platform;
        platform.answerYes = row.answerYes;
        platform.threadStarts = row.threadStarts;
        std::atomic<std::uint8_t> quit{0}, reload{0};
        vorbix::PauseSwitch pause;
        TrayMenu menu(platform, quit, reload, pause);
        menu.command(row.wParam);
        EXPECT_EQ(platform.calls, row.calls);
        EXPECT_EQ(menu.state(), row.after);
        EXPECT_EQ(quit.load(), row.quit);
        EXPECT_EQ(reload.load(), 0);
        EXPECT_EQ(pause.paused(), row.paused);
        EXPECT_EQ(menu.pauseChecked(), row.paused);
    }
}

// Chosen again, the pause ends; the check mark follows the switch. While a
// dialog is open a posted pause does nothing, as every other command.
TEST(TrayMenu, PauseTogglesAndItsCheckMarkFollows) {
    RecordingMenuPlatform platform;
    std::atomic<std::uint8_t> quit{0}, reload{0};
    vorbix::PauseSwitch pause;
    TrayMenu menu(platform, quit, reload, pause);
    const struct {
        const char* name;
        std::uint32_t command;
        bool paused;
    } steps[] = {
        {"pause", 40003, true},
        {"resume", 40003, false},
        {"pause again", 40003, true},
        {"settings opened", 40001, true},
        {"posted pause while the dialog is open", 40003, true},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        menu.command(menuCommand(step.command));
        EXPECT_EQ(pause.paused(), step.paused);
        EXPECT_EQ(menu.pauseChecked(), step.paused);
    }
    menu.dialogEnded(TrayDialog::Settings, false);
    menu.command(menuCommand(40003));
    EXPECT_FALSE(menu.pauseChecked());
    EXPECT_EQ(platform.calls, (std::vector<std::string>{"menu 0", "start settings", "menu 103"}));
}

struct DialogEndRow {
    const char* name;
    std::uint32_t command;
    bool confirmed;
    std::uint8_t reload;
};

const DialogEndRow kDialogEndRows[] = {
    {"settings OK asks for one reload", 40001, true, 1},
    {"settings Cancel asks for nothing", 40001, false, 0},
    {"about OK asks for nothing", 40002, true, 0},
};

TEST(TrayMenu, DialogEndRestoresTheMenu) {
    for (const auto& row : kDialogEndRows) {
        SCOPED_TRACE(row.name);
        RecordingMenuPlatform platform;
        std::atomic<std::uint8_t> quit{0}, reload{0};
        vorbix::PauseSwitch pause;
        TrayMenu menu(platform, quit, reload, pause);
        menu.command(menuCommand(row.command));
        platform.calls.clear();
        menu.dialogEnded(row.command == 40001 ? TrayDialog::Settings : TrayDialog::About, row.confirmed);
        EXPECT_EQ(platform.calls, std::vector<std::string>{"menu 103"});
        EXPECT_EQ(menu.state(), TrayMenu::State::Ready);
        EXPECT_EQ(reload.load(), row.reload);
        EXPECT_EQ(quit.load(), 0);
    }
}

// While a dialog is open no command acts, not even one posted by another
// program: a second dialog would read and write the settings beside the first.
TEST(TrayMenu, CommandsWhileADialogIsOpenDoNothing) {
    RecordingMenuPlatform platform;
    platform.answerYes = true;
    std::atomic<std::uint8_t> quit{0}, reload{0};
    vorbix::PauseSwitch pause;
    TrayMenu menu(platform, quit, reload, pause);
    menu.command(menuCommand(40001));
    platform.calls.clear();
    for (std::uint32_t id : {40001u, 40002u, 40004u, 40005u}) menu.command(menuCommand(id));
    EXPECT_TRUE(platform.calls.empty());
    EXPECT_EQ(menu.state(), TrayMenu::State::DialogOpen);
    EXPECT_EQ(quit.load(), 0);

    menu.dialogEnded(TrayDialog::Settings, false);
    platform.calls.clear();
    menu.command(menuCommand(40002));
    EXPECT_EQ(platform.calls, (std::vector<std::string>{"menu 0", "start about"}));
}

// The question is asked with the menu away, and a command that reaches the
// window while it is open (the box runs a message loop) does nothing.
TEST(TrayMenu, CommandsWhileTheExitQuestionIsOpenDoNothing) {
    RecordingMenuPlatform platform;
    std::atomic<std::uint8_t> quit{0}, reload{0};
    vorbix::PauseSwitch pause;
    TrayMenu menu(platform, quit, reload, pause);
    platform.whileAsking = [&menu] {
        menu.command(menuCommand(40001));
        menu.command(menuCommand(40004));
    };
    menu.command(menuCommand(40004));
    EXPECT_EQ(platform.calls, (std::vector<std::string>{"menu 0", "ask exit", "menu 103"}));
    EXPECT_EQ(menu.state(), TrayMenu::State::Ready);
}

// The roads out that are not the menu: the tray window closed (the same
// question as Exit, under the same conditions) and the session's end (the
// shut-down at once, whatever is open).
enum class Road { Close, EndSession, SessionNotEnding };

struct RoadRow {
    const char* name;
    std::vector<std::uint32_t> before;  // menu commands first
    Road road;
    bool answerYes;
    std::vector<std::string> calls;
    TrayMenu::State after;
    std::uint8_t quit;
};

const RoadRow kRoadRows[] = {
    {"close answered no: menu back, program goes on", {}, Road::Close, false,
     {"menu 0", "ask exit", "menu 103"}, TrayMenu::State::Ready, 0},
    {"close answered yes: menu back, quit requested", {}, Road::Close, true,
     {"menu 0", "ask exit", "menu 103"}, TrayMenu::State::Ready, 1},
    {"close while a dialog is open is logged and waits for it", {40001}, Road::Close, true,
     {"log WM_CLOSE       -> ASKED WHEN THE DIALOG CLOSES"}, TrayMenu::State::DialogOpen, 0},
    {"session end shuts down without the question", {}, Road::EndSession, false, {"shut down"},
     TrayMenu::State::Ended, 1},
    {"session end while a dialog is open shuts down", {40002}, Road::EndSession, false, {"shut down"},
     TrayMenu::State::Ended, 1},
    {"an end of session that was called off does nothing", {}, Road::SessionNotEnding, true, {},
     TrayMenu::State::Ready, 0},
};

TEST(TrayMenu, CloseAndEndOfSession) {
    for (const auto& row : kRoadRows) {
        SCOPED_TRACE(row.name);
        RecordingMenuPlatform platform;
        platform.answerYes = row.answerYes;
        std::atomic<std::uint8_t> quit{0}, reload{0};
        vorbix::PauseSwitch pause;
        TrayMenu menu(platform, quit, reload, pause);
        for (std::uint32_t id : row.before) menu.command(menuCommand(id));
        platform.calls.clear();
        switch (row.road) {
            case Road::Close: menu.close(); break;
            case Road::EndSession: menu.endSession(true); break;
            case Road::SessionNotEnding: menu.endSession(false); break;
        }
        EXPECT_EQ(platform.calls, row.calls);
        EXPECT_EQ(menu.state(), row.after);
        EXPECT_EQ(quit.load(), row.quit);
    }
}

// A close that came while a dialog was open is never lost: the dialog's end
// gives the menu back, then posts the close again, which asks the question
// on the user interface thread. Several closes make one question.
struct WaitingCloseRow {
    const char* name;
    std::uint32_t dialogCommand;
    bool confirmed;
    int closes;  // while the dialog is open
    bool answerYes;
    std::uint8_t quit, reload;
};

const WaitingCloseRow kWaitingCloseRows[] = {
    {"settings cancelled, then no", 40001, false, 1, false, 0, 0},
    {"settings OK, then yes: the reload stays asked for", 40001, true, 1, true, 1, 1},
    {"about, two closes, then yes", 40002, false, 2, true, 1, 0},
};

TEST(TrayMenu, ACloseDuringADialogIsAskedWhenTheDialogCloses) {
    const std::string waits = "log WM_CLOSE       -> ASKED WHEN THE DIALOG CLOSES";
    for (const auto& row : kWaitingCloseRows) {
        SCOPED_TRACE(row.name);
        RecordingMenuPlatform platform;
        platform.answerYes = row.answerYes;
        std::atomic<std::uint8_t> quit{0}, reload{0};
        vorbix::PauseSwitch pause;
        TrayMenu menu(platform, quit, reload, pause);
        menu.command(menuCommand(row.dialogCommand));
        platform.calls.clear();
        for (int i = 0; i < row.closes; ++i) menu.close();
        EXPECT_EQ(platform.calls, std::vector<std::string>(static_cast<std::size_t>(row.closes), waits))
            << "each logged at once";
        EXPECT_EQ(quit.load(), 0);

        platform.calls.clear();
        menu.dialogEnded(row.dialogCommand == 40001 ? TrayDialog::Settings : TrayDialog::About, row.confirmed);
        EXPECT_EQ(platform.calls, (std::vector<std::string>{"menu 103", "repost close"}));
        // The posted close arrives.
        platform.calls.clear();
        menu.close();
        EXPECT_EQ(platform.calls, (std::vector<std::string>{"menu 0", "ask exit", "menu 103"}));
        EXPECT_EQ(quit.load(), row.quit);
        EXPECT_EQ(reload.load(), row.reload);
        EXPECT_EQ(menu.state(), TrayMenu::State::Ready);

        // Asked once: a later dialog's end posts nothing.
        menu.command(menuCommand(40002));
        platform.calls.clear();
        menu.dialogEnded(TrayDialog::About, false);
        EXPECT_EQ(platform.calls, std::vector<std::string>{"menu 103"});
    }
}

// The dialog ends while the close is being noted (on its own thread, between
// the close's test of the state and its flag): the close asks itself, once.
TEST(TrayMenu, ACloseWhoseDialogEndsMeanwhileIsAskedAtOnce) {
    RecordingMenuPlatform platform;
    std::atomic<std::uint8_t> quit{0}, reload{0};
    vorbix::PauseSwitch pause;
    TrayMenu menu(platform, quit, reload, pause);
    menu.command(menuCommand(40001));
    platform.calls.clear();
    platform.whileLogging = [&menu] { menu.dialogEnded(TrayDialog::Settings, false); };
    menu.close();
    EXPECT_EQ(platform.calls, (std::vector<std::string>{"log WM_CLOSE       -> ASKED WHEN THE DIALOG CLOSES",
                                                        "menu 103", "menu 0", "ask exit", "menu 103"}));
    EXPECT_EQ(menu.state(), TrayMenu::State::Ready);
}

// A click on the icon: while a dialog is open it brings the dialog forward
// (its menu is away); otherwise the menu's own procedure has the click.
TEST(TrayMenu, AClickOnTheIconBringsAnOpenDialogForward) {
    const struct {
        const char* name;
        std::vector<std::uint32_t> before;
        bool ended;
        std::vector<std::string> calls;
    } rows[] = {
        {"ready", {}, false, {}},
        {"settings open", {40001}, false, {"bring dialog forward"}},
        {"about open", {40002}, false, {"bring dialog forward"}},
        {"paused", {40003}, false, {}},
        {"after the program's end, a dialog open", {40001}, true, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        RecordingMenuPlatform platform;
        std::atomic<std::uint8_t> quit{0}, reload{0};
        vorbix::PauseSwitch pause;
        TrayMenu menu(platform, quit, reload, pause);
        for (std::uint32_t id : row.before) menu.command(menuCommand(id));
        if (row.ended) menu.end(0);
        platform.calls.clear();
        menu.iconClicked();
        EXPECT_EQ(platform.calls, row.calls);
    }
    // While the exit question is open (its box runs the message loop that
    // delivers the click): nothing.
    RecordingMenuPlatform platform;
    std::atomic<std::uint8_t> quit{0}, reload{0};
    vorbix::PauseSwitch pause;
    TrayMenu menu(platform, quit, reload, pause);
    platform.whileAsking = [&menu] { menu.iconClicked(); };
    menu.command(menuCommand(40004));
    EXPECT_EQ(platform.calls, (std::vector<std::string>{"menu 0", "ask exit", "menu 103"}));
}

// After the session's end nothing acts on the tray any more, not even the
// answer to a question that was open (its box ran the message loop that
// delivered the end) or a dialog thread that ends late.
TEST(TrayMenu, NothingTouchesTheTrayAfterTheSessionEnded) {
    RecordingMenuPlatform platform;
    platform.answerYes = true;
    std::atomic<std::uint8_t> quit{0}, reload{0};
    vorbix::PauseSwitch pause;
    TrayMenu menu(platform, quit, reload, pause);
    platform.whileAsking = [&menu] {
        menu.endSession(true);
        menu.endSession(true);
    };
    menu.close();
    EXPECT_EQ(platform.calls, (std::vector<std::string>{"menu 0", "ask exit", "shut down"}));
    EXPECT_EQ(menu.state(), TrayMenu::State::Ended);
    EXPECT_EQ(quit.load(), 1);

    platform.calls.clear();
    menu.dialogEnded(TrayDialog::Settings, true);
    for (std::uint32_t id : {40001u, 40002u, 40004u}) menu.command(menuCommand(id));
    menu.close();
    EXPECT_TRUE(platform.calls.empty());
    EXPECT_EQ(reload.load(), 1) << "an OK that was given is still a request";
}

// The program's end from every state of the menu but a dialog's: nothing to
// close, the thread waited for all the same (one may still be returning), and
// nothing gives the menu back afterwards.
TEST(TrayMenu, EndWithoutADialogClosesNothing) {
    const struct {
        const char* name;
        std::vector<std::uint32_t> before;
    } rows[] = {
        {"never opened", {}},
        {"settings ended before", {40001}},
        {"about ended before", {40002}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        RecordingMenuPlatform platform;
        std::atomic<std::uint8_t> quit{0}, reload{0};
        vorbix::PauseSwitch pause;
        TrayMenu menu(platform, quit, reload, pause);
        for (std::uint32_t id : row.before) {
            menu.command(menuCommand(id));
            menu.dialogEnded(id == 40001 ? TrayDialog::Settings : TrayDialog::About, false);
        }
        platform.calls.clear();
        EXPECT_TRUE(menu.end(5000));
        EXPECT_EQ(platform.calls, std::vector<std::string>{"wait dialog thread 5000"});
        EXPECT_EQ(menu.state(), TrayMenu::State::Ended);
        platform.calls.clear();
        menu.command(menuCommand(40001));
        menu.close();
        EXPECT_TRUE(platform.calls.empty());
    }
}

// A dialog held open on a thread of its own until it is closed; then, as the
// dialog threads do, it ends as by Cancel and gives its end to the menu. The
// end of the program waits for it by joining the thread, unless the row's
// dialog does not answer the close.
class HeldDialogPlatform : public vorbix::TrayMenuPlatform {
public:
    ~HeldDialogPlatform() override {
        letGo();
        if (thread_.joinable()) thread_.join();
    }

    void setRightButtonMenu(std::uint32_t menuId) override { record("menu " + std::to_string(menuId)); }
    bool startDialogThread(TrayDialog dialog) override {
        record(dialog == TrayDialog::Settings ? "start settings" : "start about");
        thread_ = std::thread([this, dialog] {
            {
                std::unique_lock<std::mutex> held(lock_);
                open_ = true;
                changed_.notify_all();
                changed_.wait(held, [this] { return closed_ && (answersClose || letGo_); });
            }
            menu->dialogEnded(dialog, false);
            std::lock_guard<std::mutex> held(lock_);
            returned_ = true;
        });
        return true;
    }
    bool confirmExit() override { return false; }
    void bringDialogForward() override { record("bring dialog forward"); }
    void repostClose() override { record("repost close"); }
    void switchStartup() override { record("switch startup"); }
    void log(const char* text) override { record(std::string("log ") + text); }
    // As the program's exitNow: the one shut-down.
    void shutDownNow() override {
        record("shut down");
        ended = menu->end(5000);
    }
    void closeDialog() override {
        record("close dialog");
        std::lock_guard<std::mutex> held(lock_);
        closed_ = true;
        changed_.notify_all();
    }
    bool waitForDialogThread(std::uint32_t waitMs) override {
        record("wait dialog thread " + std::to_string(waitMs));
        if (!thread_.joinable()) return true;
        {
            // A dialog left open, or one that does not answer, would never end.
            std::lock_guard<std::mutex> held(lock_);
            if (!closed_ || !answersClose) return false;
        }
        thread_.join();
        return true;
    }

    void waitUntilOpen() {
        std::unique_lock<std::mutex> held(lock_);
        changed_.wait(held, [this] { return open_; });
    }
    // A dialog that did not answer the close, or was never asked, ends late
    // after all.
    void letGo() {
        std::lock_guard<std::mutex> held(lock_);
        closed_ = letGo_ = true;
        changed_.notify_all();
    }
    void join() {
        if (thread_.joinable()) thread_.join();
    }
    bool returned() {
        std::lock_guard<std::mutex> held(lock_);
        return returned_;
    }
    std::vector<std::string> calls() {
        std::lock_guard<std::mutex> held(lock_);
        return calls_;
    }

    TrayMenu* menu = nullptr;
    bool answersClose = true;
    bool ended = false;  // shutDownNow's result of the end

private:
    void record(const std::string& call) {
        std::lock_guard<std::mutex> held(lock_);
        calls_.push_back(call);
    }

    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<std::string> calls_;
    bool open_ = false, closed_ = false, letGo_ = false, returned_ = false;
    std::thread thread_;
};

// The four ends of the program. Three leave the message loop, after which the
// program's shut-down ends the menu; the session's end comes inside the tray
// window's procedure and shuts down from there.
enum class End { Quit, GetMessageFailed, TrayWindowDestroyed, EndOfSession };

struct EndRow {
    const char* name;
    End end;
};

const EndRow kEndRows[] = {
    {"WM_QUIT", End::Quit},
    {"GetMessageA -1", End::GetMessageFailed},
    {"the tray window destroyed", End::TrayWindowDestroyed},
    {"WM_ENDSESSION", End::EndOfSession},
};

// Whatever the end: the dialog is closed before anything else happens, its
// thread has returned when the end does, and the menu is never given back;
// the menu can then go (the sanitizers see any later use of it).
TEST(TrayMenu, EachEndClosesAnOpenDialogAndWaitsForItsThread) {
    for (const auto& row : kEndRows) {
        for (const std::uint32_t command : {40001u, 40002u}) {
            SCOPED_TRACE(std::string(row.name) + (command == 40001 ? ", settings open" : ", about open"));
            HeldDialogPlatform platform;
            std::atomic<std::uint8_t> quit{0}, reload{0};
            vorbix::PauseSwitch pause;
            auto menu = std::make_unique<TrayMenu>(platform, quit, reload, pause);
            platform.menu = menu.get();
            menu->command(menuCommand(command));
            platform.waitUntilOpen();

            bool ended = false;
            std::vector<std::string> calls{"menu 0", command == 40001 ? "start settings" : "start about"};
            if (row.end == End::EndOfSession) {
                menu->endSession(true);
                ended = platform.ended;
                calls.push_back("shut down");
            } else {
                ended = menu->end(5000);
            }
            EXPECT_TRUE(ended);
            EXPECT_TRUE(platform.returned()) << "the end came back before the dialog's thread";
            calls.push_back("close dialog");
            calls.push_back("wait dialog thread 5000");
            EXPECT_EQ(platform.calls(), calls);
            EXPECT_EQ(menu->state(), TrayMenu::State::Ended);
            menu.reset();
        }
    }
}

// A dialog whose thread does not end in time: the end says so, and when the
// thread ends later it still leaves the menu alone.
TEST(TrayMenu, ADialogThreadThatDoesNotEndInTimeIsReported) {
    for (const auto& row : kEndRows) {
        SCOPED_TRACE(row.name);
        HeldDialogPlatform platform;
        platform.answersClose = false;
        std::atomic<std::uint8_t> quit{0}, reload{0};
        vorbix::PauseSwitch pause;
        TrayMenu menu(platform, quit, reload, pause);
        platform.menu = &menu;
        menu.command(menuCommand(40001));
        platform.waitUntilOpen();
        if (row.end == End::EndOfSession) {
            menu.endSession(true);
            EXPECT_FALSE(platform.ended);
        } else {
            EXPECT_FALSE(menu.end(5000));
        }
        EXPECT_FALSE(platform.returned());
        platform.letGo();
        platform.join();
        const std::vector<std::string> calls = platform.calls();
        EXPECT_EQ(calls.back(), "wait dialog thread 5000");
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "menu 103"), 0);
        EXPECT_EQ(menu.state(), TrayMenu::State::Ended);
    }
}

}  // namespace
