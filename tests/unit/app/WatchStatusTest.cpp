// What the watch pass tells through the tray beyond its table rows: the
// balloons of a settings load (each load is asked anew, each cause named
// once in it), and the tooltip's caption of a long Japanese title.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "WatchCases.h"
#include "WatchRig.h"

namespace vorbix {
namespace {

constexpr char kBalloonPrefix[] = "log TRAY BALLOON   -> ";
// 設定ファイル Vorbix.ini がUTF-8で保存されています。Shift_JIS(コードページ932)で保存し直してください。
constexpr char kUtf8Text[] =
    "\x90\xdd\x92\xe8\x83\x74\x83\x40\x83\x43\x83\x8b Vorbix.ini \x82\xaaUTF-8\x82\xc5\x95\xdb\x91\xb6\x82\xb3\x82"
    "\xea\x82\xc4\x82\xa2\x82\xdc\x82\xb7\x81\x42Shift_JIS(\x83\x52\x81\x5b\x83\x68\x83\x79\x81\x5b\x83\x57"
    "932)\x82\xc5\x95\xdb\x91\xb6\x82\xb5\x92\xbc\x82\xb5\x82\xc4\x82\xad\x82\xbe\x82\xb3\x82\xa2\x81\x42";
// 設定ファイル Vorbix.ini が見つからないか空です。設定 → 編集... で見本から作れます。
constexpr char kMissingText[] =
    "\x90\xdd\x92\xe8\x83t\x83@\x83" "C\x83\x8b Vorbix.ini \x82\xaa\x8c\xa9\x82\xc2\x82\xa9\x82\xe7\x82\xc8\x82\xa2"
    "\x82\xa9\x8b\xf3\x82\xc5\x82\xb7\x81" "B\x90\xdd\x92\xe8 \x81\xa8 \x95\xd2\x8fW... \x82\xc5\x8c\xa9\x96{\x82\xa9"
    "\x82\xe7\x8d\xec\x82\xea\x82\xdc\x82\xb7\x81" "B";
// A caption saved as UTF-8: "仮想マシン" in UTF-8 bytes.
constexpr char kUtf8Ini[] =
    "[Settings]\r\nVirtualPC_WindowCaption1=\xe4\xbb\xae\xe6\x83\xb3\xe3\x83\x9e\xe3\x82\xb7\xe3\x83\xb3\r\n"
    VORBIX_WATCH_KEY_LINE;

std::vector<std::string> balloonLines(const std::vector<std::string>& calls) {
    std::vector<std::string> out;
    for (const std::string& call : calls)
        if (call.rfind(kBalloonPrefix, 0) == 0) out.push_back(call.substr(sizeof kBalloonPrefix - 1));
    return out;
}

// A key code with a capital letter, and a flag digit that is none.
constexpr char kWarningsIni[] =
    "[Settings]\r\nVirtualPC_WindowCaption1=Virtual PC\r\n[ScanCode]\r\n0x010=80,02B------:---------\r\n"
    "0x011=8G,01e------:---------\r\n";
// "キー定義に読めない箇所が " n " 件あります。ログの KEY DEFINE WARNING の行がその箇所を示します。"
std::string keyWarningsText(std::size_t n) {
    return "\x83\x4c\x81\x5b\x92\xe8\x8b\x60\x82\xc9\x93\xc7\x82\xdf\x82\xc8\x82\xa2\x89\xd3\x8f\x8a\x82\xaa " +
           std::to_string(n) +
           " \x8c\x8f\x82\xa0\x82\xe8\x82\xdc\x82\xb7\x81\x42\x83\x8d\x83\x4f\x82\xcc KEY DEFINE WARNING \x82\xcc\x8d\x73"
           "\x82\xaa\x82\xbb\x82\xcc\x89\xd3\x8f\x8a\x82\xf0\x8e\xa6\x82\xb5\x82\xdc\x82\xb7\x81\x42";
}

std::size_t warningLines(const std::vector<std::string>& calls) {
    std::size_t n = 0;
    for (const std::string& call : calls) n += call.rfind("log KEY DEFINE WARNING ", 0) == 0 ? 1 : 0;
    return n;
}

// The balloon counts the warning lines of its load, and comes after them.
TEST(WatchStatus, KeyDefinitionWarningsAreCountedInTheLoadsBalloon) {
    WatchRig rig(cases::kIni);
    rig.profile.files[kTestIniPath] = kWarningsIni;
    rig.state->reloadRequested = 1;
    rig.watch.pass();
    const std::size_t warnings = warningLines(rig.library.calls);
    ASSERT_GE(warnings, 2u);
    EXPECT_EQ(balloonLines(rig.library.calls), std::vector<std::string>{keyWarningsText(warnings)});
    EXPECT_EQ(rig.library.calls.back().rfind(kBalloonPrefix, 0), 0u) << "the balloon's line ends the load";
}

// Each reload is a load of its own: its causes are told again, once each; a
// file that reads as written is told nothing.
TEST(WatchStatus, EachLoadTellsItsCausesOnce) {
    struct Step {
        const char* name;
        const char* ini;  // nullptr: no file
        std::vector<std::string> balloons;
        std::uint32_t held = 0;  // the file is there, held by another program with this error
    };
    // キー定義（[ScanCode]）がありません。設定 → 編集... で見本のキー定義を追加できます。
    const std::string noKeys =
        "\x83L\x81[\x92\xe8\x8b`\x81i[ScanCode]\x81j\x82\xaa\x82\xa0\x82\xe8\x82\xdc\x82\xb9\x82\xf1\x81" "B"
        "\x90\xdd\x92\xe8 \x81\xa8 \x95\xd2\x8fW... \x82\xc5\x8c\xa9\x96{\x82\xcc\x83L\x81[\x92\xe8\x8b`\x82\xf0"
        "\x92\xc7\x89\xc1\x82\xc5\x82\xab\x82\xdc\x82\xb7\x81" "B";
    // 設定ファイル Vorbix.ini を読み込めませんでした。エラー 32: <the system's text>
    const std::string held = "\x90\xdd\x92\xe8\x83t\x83@\x83" "C\x83\x8b Vorbix.ini \x82\xf0\x93\xc7\x82\xdd\x8d\x9e"
                             "\x82\xdf\x82\xdc\x82\xb9\x82\xf1\x82\xc5\x82\xb5\x82\xbd\x81" "B\x83G\x83\x89\x81[ 32: system text 32";
    const Step steps[] = {
        {"a UTF-8 file", kUtf8Ini, {kUtf8Text}},
        {"the same file loaded again", kUtf8Ini, {kUtf8Text}},
        {"a file in code page 932", cases::kIni, {}},
        {"no file", nullptr, {kMissingText}},
        {"an empty file", "", {kMissingText}},
        {"a key section misspelled", "[Settings]\r\nVirtualPC_WindowCaption1=Virtual PC\r\n[ScanCodes]\r\n0x01e=80,\r\n",
         {noKeys}},
        {"a key section missing", "[Settings]\r\nVirtualPC_WindowCaption1=Virtual PC\r\n", {noKeys}},
        {"a file held by another program: not missing", cases::kIni, {held}, 32},
        {"the same file let go", cases::kIni, {}},
    };
    WatchRig rig(cases::kIni);
    std::size_t shown = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        if (step.ini != nullptr) {
            rig.profile.files[kTestIniPath] = step.ini;
        } else {
            rig.profile.files.erase(kTestIniPath);
        }
        rig.profile.heldFiles.clear();
        if (step.held != 0) rig.profile.heldFiles[kTestIniPath] = step.held;
        rig.state->reloadRequested = 1;
        rig.watch.pass();
        rig.watch.pass();  // a pass without a load tells nothing
        EXPECT_EQ(balloonLines(rig.library.calls), step.balloons);
        rig.library.calls.clear();
        shown += step.balloons.empty() ? 0 : 1;
        ASSERT_EQ(rig.tray.balloons.size(), shown);
        if (!step.balloons.empty()) {
            EXPECT_EQ(rig.tray.balloons.back(), "Hanetoki (32\x83\x72\x83\x62\x83\x67\x94\xc5)|" + step.balloons[0]);
        }
    }
}

// The load at start-up is the entry's: its findings reach the balloon
// through settingsLoaded, before the thread's first pass.
TEST(WatchStatus, TheFirstLoadIsToldThroughSettingsLoaded) {
    WatchRig rig(nullptr);
    const LoadFindings findings = LoadSettings(*rig.state, rig.profile, rig.library);
    EXPECT_TRUE(findings.missing);
    EXPECT_FALSE(findings.utf8);
    rig.library.calls.clear();
    rig.watch.settingsLoaded(findings);
    EXPECT_EQ(balloonLines(rig.library.calls), std::vector<std::string>{kMissingText});
    EXPECT_EQ(rig.tray.balloons.size(), 1u);
}

// A hooked target with a Japanese title: the tooltip names its number and
// the title read, and changes only when the state does.
TEST(WatchStatus, TheTooltipNamesTheHookedTargetAndChangesWithTheState) {
    // 仮想マシン, by the beginning of the title
    const std::string caption = "\x89\xbc\x91\x7a\x83\x7d\x83\x56\x83\x93";
    WatchRig rig(("[Settings]\r\nVirtualPC_WindowCaption3=" + caption + "\r\nForwardCompareMode3=on\r\n").c_str());
    const std::string title = caption + " - Windows 2000";
    rig.windows.windows[0x42].text = title;
    rig.windows.foreground = 0x42;
    rig.watch.pass();
    ASSERT_TRUE(rig.watch.hooked());
    const std::string head = "Hanetoki (32\x83\x72\x83\x62\x83\x67\x94\xc5) \x83\x51\x83\x58\x83\x67(3): ";
    EXPECT_EQ(rig.tray.tooltip, head + title);
    const int changes = rig.tray.tooltipChanges;
    rig.watch.pass();
    rig.watch.pass();
    EXPECT_EQ(rig.tray.tooltipChanges, changes) << "no change, no call";

    rig.windows.foreground = 0;
    rig.watch.pass();
    EXPECT_EQ(rig.tray.tooltip, "Hanetoki (32\x83\x72\x83\x62\x83\x67\x94\xc5)");
    EXPECT_EQ(rig.tray.tooltipChanges, changes + 1);
}

}  // namespace
}  // namespace vorbix
