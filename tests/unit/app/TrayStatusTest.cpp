// The tray's words: the tooltip of each state, cut on whole characters, the
// balloons of each cause (once per window, once per load) and their log
// lines, and the pause switch.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "AppState.h"
#include "FakeAppSeams.h"
#include "TextCodes.h"
#include "Settings.h"
#include "TrayStatus.h"

namespace vorbix {
namespace {

using textcodes::cp932;
using textcodes::utf8;

using Kind = WatchState::Kind;

// Builds the state that the tooltip tests hand over. The defaults, target 0 and an empty caption,
// serve the kinds whose expected text shows neither: Idle, Other and Paused.
WatchState stateOf(Kind kind, int target = 0, const char* caption = "") {
    WatchState state;
    state.kind = kind;
    state.target = target;
    state.caption = caption;
    return state;
}

// Each row is one kind of state with the whole tooltip expected for it. The heading follows the
// build's bits, and only the Target rows add a number and a caption. An empty caption still leaves
// the colon and the space after the number.
TEST(TrayTooltip, NamesTheBuildAndTheState) {
    struct Row {
        const char* name;
        BuildBits bits;
        Kind kind;
        int target;
        std::string caption;  // UTF-8
        std::string expected;  // UTF-8
    };
    const Row rows[] = {
        {"idle, 32-bit", BuildBits::Bits32, Kind::Idle, 0, "", "Hanetoki (32ビット版)"},
        {"idle, 64-bit", BuildBits::Bits64, Kind::Idle, 0, "", "Hanetoki (64ビット版)"},
        {"target 1", BuildBits::Bits32, Kind::Target, 1, "Windows XP Mode - Windows Virtual PC",
         "Hanetoki (32ビット版) ゲスト(1): Windows XP Mode - Windows Virtual PC"},
        {"target 3 with a Japanese caption", BuildBits::Bits64, Kind::Target, 3,
         "Windows 2000 [実行中] - Oracle VM VirtualBox",
         "Hanetoki (64ビット版) ゲスト(3): Windows 2000 [実行中] - Oracle VM VirtualBox"},
        {"target with an empty caption", BuildBits::Bits32, Kind::Target, 2, "", "Hanetoki (32ビット版) ゲスト(2): "},
        {"other window", BuildBits::Bits32, Kind::Other, 0, "", "Hanetoki (32ビット版) その他のウィンドウ"},
        {"paused", BuildBits::Bits64, Kind::Paused, 0, "", "Hanetoki (64ビット版) 一時停止中"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The rows are written in UTF-8 while tooltipText takes and gives code page 932, so the
        // caption is converted on the way in and the result on the way out.
        const std::string caption = cp932(row.caption);
        char out[kTooltipBytes];
        tooltipText(row.bits, stateOf(row.kind, row.target, caption.c_str()), out);
        EXPECT_EQ(utf8(out), row.expected);
    }
}

// "Hanetoki (32ビット版) ゲスト(1): " takes 33 bytes of the 127: a caption
// has 94.
TEST(TrayTooltip, IsCutOnAWholeCharacterTo127Bytes) {
    const std::string head = cp932("Hanetoki (32ビット版) ゲスト(1): ");
    // Every length in the rows rests on this: 127 - 33 leaves 94 bytes for the caption. If the
    // heading's wording changes, this stops the test before the rows fail for a reason that is
    // hard to see.
    ASSERT_EQ(head.size(), 33u);
    const std::string a = cp932("あ");
    const std::string so = "\x83\x5c";  // ソ: its trail byte is a backslash
    // Unlike the rows of the test above, these hold code page 932 bytes already, so that a length
    // here is the number of bytes taken in the tooltip.
    struct Row {
        const char* name;
        std::string caption;
        std::string expected;  // after the head
    };
    // The double-byte rows differ in where the 94th byte falls. With 92 bytes before it, a
    // character takes bytes 93 and 94 and stays. With 93 before it, it would need bytes 94 and 95,
    // so it goes whole and 93 bytes remain. In the 0x5c row the first pair ends at 91 + 2 = 93,
    // and the second is dropped in the same way.
    const Row rows[] = {
        {"94 bytes fill it", std::string(94, 'x'), std::string(94, 'x')},
        {"95 bytes lose the last", std::string(95, 'x'), std::string(94, 'x')},
        {"a character ending at the last byte stays", std::string(92, 'x') + a + "z", std::string(92, 'x') + a},
        {"a character across the end is left out whole", std::string(93, 'x') + a, std::string(93, 'x')},
        {"trail byte 0x5c is no start of a character", std::string(91, 'x') + so + so, std::string(91, 'x') + so},
        {"double-byte characters after one byte: 93 of the 94 bytes", [&] {
             std::string s = "x";
             // 1 + 60 * 2 = 121 bytes, well past the 94 that fit. The single byte in front puts
             // each character's lead byte on an even place, so the limit falls inside a character.
             for (int i = 0; i < 60; ++i) s += a;
             return s;
         }(),
         [&] {
             std::string s = "x";
             // 1 + 46 * 2 = 93 bytes; a 47th character would need bytes 94 and 95.
             for (int i = 0; i < 46; ++i) s += a;
             return s;
         }()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        char out[kTooltipBytes];
        tooltipText(BuildBits::Bits32, stateOf(Kind::Target, 1, row.caption.c_str()), out);
        EXPECT_EQ(std::string(out), head + row.expected);
        // The buffer's last byte belongs to the terminating null, hence one less than its size.
        EXPECT_LE(std::string(out).size(), kTooltipBytes - 1);
    }
}

// update compares with the text of the call before it, so the steps depend on their order and
// share one TrayStatus.
TEST(TrayTooltip, UpdateSaysWhetherTheTextChanged) {
    TrayStatus status(BuildBits::Bits32, "Vorbix64.exe");
    struct Step {
        WatchState state;
        bool changed;
        std::string tooltip;  // UTF-8
    };
    // The icon starts idle: the text it starts with is no change.
    EXPECT_EQ(utf8(status.tooltip()), "Hanetoki (32ビット版)");
    // A new target number is a change even under the same caption. The last step counts as one
    // too, although the idle text was shown at the start: only the latest text matters, not
    // whether it was ever seen.
    const Step steps[] = {
        {stateOf(Kind::Idle), false, "Hanetoki (32ビット版)"},
        {stateOf(Kind::Target, 1, "VM"), true, "Hanetoki (32ビット版) ゲスト(1): VM"},
        {stateOf(Kind::Target, 1, "VM"), false, "Hanetoki (32ビット版) ゲスト(1): VM"},
        {stateOf(Kind::Target, 2, "VM"), true, "Hanetoki (32ビット版) ゲスト(2): VM"},
        {stateOf(Kind::Paused), true, "Hanetoki (32ビット版) 一時停止中"},
        {stateOf(Kind::Idle), true, "Hanetoki (32ビット版)"},
    };
    int n = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(n++);
        EXPECT_EQ(status.update(step.state), step.changed);
        EXPECT_EQ(utf8(status.tooltip()), step.tooltip);
    }
}

// ---------------------------------------------------------------------------
// Balloons

// Both steps: the running copy ended first, then the start as administrator.
constexpr char kAdmin[] = "実行中のHanetokiを終了してから、エミュレーターと同じく管理者として起動してください。";

// One event after another on one TrayStatus: which show a balloon, and its text.
TEST(TrayBalloon, EachCauseOncePerWindowOrLoad) {
    enum class Event { OtherBitness, HookFailed, Load };
    struct Step {
        const char* name;
        Event event;
        WindowHandle window;
        std::string caption;  // UTF-8
        std::uint32_t error;
        std::string reason;  // UTF-8
        LoadFindings findings;
        std::string expected;  // UTF-8; "" for no balloon
    };
    LoadFindings missing;
    missing.missing = true;
    LoadFindings utf8File;
    utf8File.utf8 = true;
    LoadFindings warnings;
    warnings.keyWarnings = 3;
    LoadFindings both;
    both.utf8 = true;
    both.keyWarnings = 1;
    const LoadFindings clean;
    const std::string start64 = "は64ビットのプログラムのウィンドウです。Vorbix64.exe を起動してください。";
    const std::string missingText =
        "設定ファイル Vorbix.ini が見つからないか空です。設定 → 編集... で見本から作れます。";
    const std::string utf8Text =
        "設定ファイル Vorbix.ini がUTF-8で保存されています。Shift_JIS(コードページ932)で保存し直してください。";
    auto keyText = [](int n) {
        return "キー定義に読めない箇所が " + std::to_string(n) +
               " 件あります。ログの KEY DEFINE WARNING の行がその箇所を示します。";
    };
    const Step steps[] = {
        {"other bitness, first time", Event::OtherBitness, 0x42, "Windows 7 - VM", 0, "", {},
         "「Windows 7 - VM」" + start64},
        {"same window again", Event::OtherBitness, 0x42, "Windows 7 - VM", 0, "", {}, ""},
        {"another window of the other bitness", Event::OtherBitness, 0x43, "仮想マシン", 0, "", {},
         "「仮想マシン」" + start64},
        {"hook failed on the window named for its bitness: another cause", Event::HookFailed, 0x42, "VM", 1428,
         "モジュール ハンドルがないと...", {}, "「VM」をフックできませんでした。エラー 1428: モジュール ハンドルがないと..."},
        {"hook failed, access denied", Event::HookFailed, 0x50, "Windows XP Mode", 5, "アクセスが拒否されました。", {},
         "「Windows XP Mode」をフックできませんでした。エラー 5: アクセスが拒否されました。 " + std::string(kAdmin)},
        {"hook failed again on that window", Event::HookFailed, 0x50, "Windows XP Mode", 5,
         "アクセスが拒否されました。", {}, ""},
        {"hook failed without a known error, on a window without a text", Event::HookFailed, 0x51, "", 0, "", {},
         "このウィンドウをフックできませんでした。"},
        {"access denied without the system's text", Event::HookFailed, 0x52, "VM", 5, "", {},
         "「VM」をフックできませんでした。エラー 5。 " + std::string(kAdmin)},
        {"another error without the system's text", Event::HookFailed, 0x53, "VM", 1400, "", {},
         "「VM」をフックできませんでした。エラー 1400。"},
        {"a clean load", Event::Load, 0, "", 0, "", clean, ""},
        {"a missing file", Event::Load, 0, "", 0, "", missing, missingText},
        {"the next load, still missing: a load of its own", Event::Load, 0, "", 0, "", missing, missingText},
        {"a UTF-8 file", Event::Load, 0, "", 0, "", utf8File, utf8Text},
        {"key lines with warnings", Event::Load, 0, "", 0, "", warnings, keyText(3)},
        {"UTF-8 and a key line: one balloon, a line each", Event::Load, 0, "", 0, "", both,
         utf8Text + "\n" + keyText(1)},
    };
    TrayStatus status(BuildBits::Bits32, "Vorbix64.exe");
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        const std::string caption = cp932(step.caption);
        const std::string reason = cp932(step.reason);
        const Balloon* balloon = nullptr;
        switch (step.event) {
        case Event::OtherBitness:
            balloon = status.otherBitness(step.window, caption.c_str());
            break;
        case Event::HookFailed:
            balloon = status.hookFailed(step.window, caption.c_str(), step.error, reason.c_str());
            break;
        case Event::Load:
            balloon = status.loaded(step.findings);
            break;
        }
        if (step.expected.empty()) {
            EXPECT_EQ(balloon, nullptr);
            continue;
        }
        ASSERT_NE(balloon, nullptr);
        EXPECT_EQ(utf8(balloon->title), "Hanetoki (32ビット版)");
        EXPECT_EQ(utf8(balloon->text), step.expected);
    }
}

// The mirror of the 32-bit cases above: the title carries the running build's own bits, the text
// the opposite bits and the program name given to the constructor.
TEST(TrayBalloon, TheOtherBuildIsNamedByEachBuild) {
    TrayStatus status(BuildBits::Bits64, "Vorbix.exe");
    const Balloon* balloon = status.otherBitness(0x42, "VM");
    ASSERT_NE(balloon, nullptr);
    EXPECT_EQ(utf8(balloon->title), "Hanetoki (64ビット版)");
    EXPECT_EQ(utf8(balloon->text), "「VM」は32ビットのプログラムのウィンドウです。Vorbix.exe を起動してください。");
}

// The running copy's answer to another start, under the heading of its build.
TEST(TrayBalloon, AlreadyRunningNamesTheBuildThatRuns) {
    // alreadyRunning is a free function that fills the caller's Balloon. It needs no TrayStatus,
    // so no memory of earlier balloons can silence it.
    for (const BuildBits bits : {BuildBits::Bits32, BuildBits::Bits64}) {
        Balloon shown;
        alreadyRunning(bits, shown);
        EXPECT_EQ(utf8(shown.title), bits == BuildBits::Bits32 ? "Hanetoki (32ビット版)" : "Hanetoki (64ビット版)");
        EXPECT_EQ(utf8(shown.text), "Hanetokiは既に起動しています。");
    }
}

// A window is remembered among the last few of its cause: one that is
// pushed out by as many others may be told of again.
TEST(TrayBalloon, RemembersTheLastWindowsOfACause) {
    TrayStatus status(BuildBits::Bits32, "Vorbix64.exe");
    for (WindowHandle w = 1; w <= TrayStatus::kRemembered; ++w) EXPECT_NE(status.otherBitness(w, "VM"), nullptr);
    // Asking again in the same order leaves window 1 the oldest, whether a repeat renews a
    // window's place or not.
    for (WindowHandle w = 1; w <= TrayStatus::kRemembered; ++w) EXPECT_EQ(status.otherBitness(w, "VM"), nullptr);
    // 100 has to lie above kRemembered; otherwise it would be one of the windows already told of
    // and give null.
    EXPECT_NE(status.otherBitness(100, "VM"), nullptr);
    EXPECT_NE(status.otherBitness(1, "VM"), nullptr);  // pushed out by 100
}

// The advice for access denied survives a reason too long for the balloon;
// the reason is cut on a whole character.
TEST(TrayBalloon, AccessDeniedKeepsItsAdviceWhenTheReasonIsLong) {
    TrayStatus status(BuildBits::Bits32, "Vorbix64.exe");
    std::string reason;
    // 200 double-byte characters make a reason of 400 bytes, and the long caption below takes up
    // further room.
    for (int i = 0; i < 200; ++i) reason += cp932("拒");
    const Balloon* balloon = status.hookFailed(0x42, std::string(79, 'c').c_str(), 5, reason.c_str());
    ASSERT_NE(balloon, nullptr);
    const std::string text = balloon->text;
    EXPECT_LE(text.size(), kBalloonTextBytes - 1);
    const std::string advice = " " + cp932(kAdmin);
    // Guards the subtraction below: with a text shorter than the advice the unsigned difference
    // would wrap, and substr would throw.
    ASSERT_GE(text.size(), advice.size());
    EXPECT_EQ(text.substr(text.size() - advice.size()), advice);
    utf8(text);  // whole characters only: the conversion fails on half of one
}

TEST(TrayBalloon, EachLineOfTheTextIsALogLine) {
    FakeHookLibrary library;
    TrayStatus status(BuildBits::Bits32, "Vorbix64.exe");
    // Two findings at once, because each brings a line of its own and the test needs a text with a
    // line break in it.
    LoadFindings both;
    both.utf8 = true;
    both.keyWarnings = 2;
    const Balloon* balloon = status.loaded(both);
    ASSERT_NE(balloon, nullptr);
    logBalloon(library, *balloon);
    const std::string text = balloon->text;
    const std::size_t split = text.find('\n');
    // Without a line break, split + 1 would wrap to 0 and the second expected line would be the
    // whole text.
    ASSERT_NE(split, std::string::npos);
    // The text is compared as the bytes of the balloon, with no conversion to UTF-8, and the line
    // break itself is in neither log line.
    EXPECT_EQ(library.logLines(), (std::vector<std::string>{"TRAY BALLOON   -> " + text.substr(0, split),
                                                            "TRAY BALLOON   -> " + text.substr(split + 1)}));
}

// A balloon that only informs carries the information icon; one that asks
// the user to act (start the other build, run as administrator, mend the
// settings file) the warning sign.
TEST(TrayBalloon, OnlyABalloonThatAsksForNothingIsInformation) {
    const auto findings = [](void (*set)(LoadFindings&)) {
        LoadFindings f;
        set(f);
        return f;
    };
    const LoadFindings missing = findings([](LoadFindings& f) { f.missing = true; });
    const LoadFindings noKeys = findings([](LoadFindings& f) { f.noKeys = true; });
    const LoadFindings warnings = findings([](LoadFindings& f) { f.keyWarnings = 2; });
    const LoadFindings unreadable = findings([](LoadFindings& f) { f.readError = 32; });
    Balloon running;
    const struct {
        const char* name;
        std::function<const Balloon*(TrayStatus&)> make;
        BalloonIcon icon;
    } rows[] = {
        {"a target of the other bitness", [](TrayStatus& s) { return s.otherBitness(0x42, "VM"); },
         BalloonIcon::Warning},
        {"another start: this copy runs",
         [&running](TrayStatus&) {
             alreadyRunning(BuildBits::Bits32, running);
             return &running;
         },
         BalloonIcon::Info},
        {"a hook refused", [](TrayStatus& s) { return s.hookFailed(0x43, "VM", 5, "denied"); },
         BalloonIcon::Warning},
        {"a hook failed without a reason", [](TrayStatus& s) { return s.hookFailed(0x44, "VM", 0, ""); },
         BalloonIcon::Warning},
        {"no settings file", [&](TrayStatus& s) { return s.loaded(missing); }, BalloonIcon::Warning},
        {"no key definitions", [&](TrayStatus& s) { return s.loaded(noKeys); }, BalloonIcon::Warning},
        {"key lines not read", [&](TrayStatus& s) { return s.loaded(warnings); }, BalloonIcon::Warning},
        {"a file that cannot be read", [&](TrayStatus& s) { return s.loaded(unreadable); }, BalloonIcon::Warning},
    };
    TrayStatus status(BuildBits::Bits32, "Vorbix64.exe");
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const Balloon* balloon = row.make(status);
        ASSERT_NE(balloon, nullptr);
        EXPECT_EQ(balloon->icon, row.icon);
    }
}

TEST(PauseSwitch, TogglesAndReportsTheNewState) {
    PauseSwitch pause;
    EXPECT_FALSE(pause.paused());
    // toggle's result and paused are checked one after the other, so a result that disagrees with
    // the stored state shows up in both directions.
    EXPECT_TRUE(pause.toggle());
    EXPECT_TRUE(pause.paused());
    EXPECT_FALSE(pause.toggle());
    EXPECT_FALSE(pause.paused());
}

}  // namespace
}  // namespace vorbix
