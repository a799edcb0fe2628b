// GST_HOOK and GST_UNHOOK against the recording fake: the fields they set,
// the lines they log, the hiragana switch and the modifier reset.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "HookEngineRig.h"

namespace vorbix {
namespace {

// The expected setKeyboardHook event below spells this handle as the text 0x0b00, so the two must
// change together.
constexpr ModuleHandle kModule = 0x0B00;
constexpr WindowHandle kWindow = 0x0077;
// A scan code, used both as the index into the scan map and as bits 16 to 23 of the keystroke
// lParam values such as 0x00700001.
constexpr int kKanaKey = 0x70;

using Lines = std::vector<std::string>;

// Used on the right of << after an expectation, which gtest evaluates only when the expectation
// fails.
std::string joined(const Lines& lines) {
    std::string text;
    for (const std::string& line : lines) text += "  " + line + "\n";
    return text;
}

// Each row of a test builds its own rig, so state left by one row cannot help or hinder the next.
// The constructor deliberately fills the shared block with leftovers, so a field that install
// forgets to set shows up as a wrong value.
struct HookInstallRig : HookEngineRig {
    HookInstallRig() {
        process.module = kModule;
        // The katakana/hiragana key's column 1 switches the guest to hiragana.
        ScanMapEntry& kana = shared.scanMap.entries[kKanaKey];
        // Has to come before the assignments below, because it also overwrites defined, flagMask
        // and flagValue.
        std::memset(&kana, 0xFF, sizeof kana);  // every key and code -1
        kana.defined = 1;
        kana.flagMask = kana.flagValue = 0;
        // The column called 1 above has index 0. Its key is the scan code 0x70, which is where the
        // 70 in the expected posts comes from.
        kana.columns[0].guestKeys[0] = 0x070;
        // The column of another modifier must not be posted.
        kana.columns[1].guestKeys[0] = 0x01E;
        // Left over from the previous hook.
        shared.hookHandle = 0x0BAD;
        shared.hookInstalled = 1;
        // All four start as pressed, so the zeros checked after install prove a reset and not just
        // an initial value.
        shared.L_Shift = shared.L_Ctrl = shared.R_Shift = shared.R_Ctrl = 1;
    }
};

TEST(HookInstall, RecordsTheWindowInstallsTheHookAndSetsTheStartingMode) {
    struct Row {
        const char* name;
        std::uint8_t pravikon;
        std::int32_t mode;
        std::uint32_t threadId;   // what GetWindowThreadProcessId yields
        HookHandle hookResult;    // what SetWindowsHookExA yields
        std::uint32_t error;      // GetLastError after the failing call
        // Kept apart from installed: a refused installation was called but is not installed, while
        // thread id 0 must not even reach the call.
        bool hookCalled;
        bool installed;           // what GST_HOOK reports
        std::int32_t modeAfter;
        Lines lines;
        std::vector<std::string> posts;
    };
    // Ends before the thread id, which each row appends in eight hex digits. The process id is the
    // fake's and is checked again as 0x01A4 in the shared block.
    const std::string pid = "[VorbixDll]: PROCESS-ID = 0x000001a4, THREAD-ID = ";
    const std::string succeed = "[VorbixDll]: KEY HOOK SUCCEED (ADDR=0x00c0ffee)";
    const std::string hiragana = "[VorbixDll]: GST - SET HIRAGANA MODE";
    // In a keystroke lParam the low word is the repeat count and bits 16 to 23 are the scan code,
    // so 0x00700001 is key 0x70 once. The release adds bits 30 and 31: 0x00700001 + 0xc0000000 =
    // 0xc0700001.
    const std::vector<std::string> kanaPosts = {"post KEYDOWN 0x00700001", "post KEYUP 0xc0700001"};
    // The switch needs flag exactly 1 and a guest window, that is a mode other than 0. In the row
    // with flag 2 the mode is 2 before and after, so only the absent log line and the empty posts
    // show that no switch ran.
    const Row rows[] = {
        {"mode 3, Pravikon on: switched to hiragana", 1, 3, 0x0F2C, 0x00C0FFEE, 0, true, true, 2,
         {pid + "0x00000f2c", succeed, hiragana}, kanaPosts},
        {"mode 1, Pravikon on: switched to hiragana", 1, 1, 0x0F2C, 0x00C0FFEE, 0, true, true, 2,
         {pid + "0x00000f2c", succeed, hiragana}, kanaPosts},
        {"mode 3, Pravikon off: mode kept, nothing posted", 0, 3, 0x0F2C, 0x00C0FFEE, 0, true, true, 3,
         {pid + "0x00000f2c", succeed}, {}},
        {"mode 0, Pravikon on: an other window is not switched", 1, 0, 0x0F2C, 0x00C0FFEE, 0, true, true, 0,
         {pid + "0x00000f2c", succeed}, {}},
        {"Pravikon flag 2 counts as off", 2, 2, 0x0F2C, 0x00C0FFEE, 0, true, true, 2,
         {pid + "0x00000f2c", succeed}, {}},
        {"installation fails: error line, the switch still runs", 1, 3, 0x0F2C, 0, 5, true, false, 2,
         {pid + "0x00000f2c", "[VorbixDll]: KEY HOOK ERROR(5)", hiragana}, kanaPosts},
        {"thread id 0: no desktop-wide hook", 0, 1, 0, 0x00C0FFEE, 1400, false, false, 1,
         {pid + "0x00000000", "[VorbixDll]: KEY HOOK ERROR - NO WINDOW THREAD(1400)"}, {}},
        {"thread id 0 in Pravikon mode: treated as a failed installation", 1, 3, 0, 0x00C0FFEE, 1400, false, false, 2,
         {pid + "0x00000000", "[VorbixDll]: KEY HOOK ERROR - NO WINDOW THREAD(1400)", hiragana}, kanaPosts},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        HookInstallRig rig;
        rig.shared.pravikonFlag = row.pravikon;
        rig.fake.windowThread = row.threadId;
        // The rows with thread id 0 still offer a valid handle here. If install asked for a hook
        // anyway, it would get one and the handle check below would fail.
        rig.fake.nextHook = row.hookResult;
        rig.fake.error = row.error;

        const InstallResult result = rig.engine.install(kWindow, row.mode);

        EXPECT_EQ(result.installed, row.installed);
        // The system's reason for a failure; none for a success.
        EXPECT_EQ(result.error, row.installed ? 0u : row.error);
        EXPECT_EQ(rig.lines(), row.lines) << joined(rig.lines());
        EXPECT_EQ(rig.fake.postEvents(), row.posts) << joined(rig.fake.postEvents());
        // Checks only the target of each post; their number and order are settled by the
        // comparison before it.
        for (const auto& post : rig.fake.posted) EXPECT_EQ(post.window, kWindow);
        // For thread 0x0F2C the text is "setKeyboardHook 0x0b00 0x0f2c". Module and thread are
        // compared together, so a hook for a different thread does not count as the call.
        const std::string hookCall = "setKeyboardHook 0x0b00 " + FakeHookPlatform::hex(row.threadId, 4);
        bool called = false;
        for (const std::string& e : rig.fake.events) called = called || e == hookCall;
        EXPECT_EQ(called, row.hookCalled) << joined(rig.fake.events);
        EXPECT_EQ(rig.shared.targetWindow, kWindow);
        // The target is recorded even when no hook results, so a thread id of 0 is stored as 0.
        EXPECT_EQ(rig.shared.targetThreadId, row.threadId);
        EXPECT_EQ(rig.shared.targetProcessId, 0x01A4u);
        // The rig's 0x0BAD must be gone in every row: a successful call stores the new handle,
        // while a refused or skipped one leaves 0.
        EXPECT_EQ(rig.shared.hookHandle, row.hookCalled ? row.hookResult : 0u);
        // A failed installation leaves no flag of the previous hook set.
        EXPECT_EQ(rig.shared.hookInstalled, row.installed ? 1 : 0);
        EXPECT_EQ(rig.shared.GuestMode, row.modeAfter);
        // The reset is expected in the failing rows as well, as it does not depend on the hook
        // getting in.
        EXPECT_EQ(rig.shared.L_Shift, 0);
        EXPECT_EQ(rig.shared.L_Ctrl, 0);
        EXPECT_EQ(rig.shared.R_Shift, 0);
        EXPECT_EQ(rig.shared.R_Ctrl, 0);
    }
}

TEST(HookInstall, UnhookHandsBackTheModeAndClearsOnlyTheInstalledFlag) {
    struct Row {
        const char* name;
        std::int32_t mode;
        bool unhookSucceeds;
        Lines lines;
    };
    const std::string ok = "[VorbixDll]: KEY UNHOOK SUCCEED";
    // Modes 3, 2 and 1 each have a save line; 0 and 7 have none but are still returned unchanged.
    // The save line follows the unhook line whether the unhook succeeded or not.
    const Row rows[] = {
        {"katakana", 3, true, {ok, "[VorbixDll]: GST - SAVE KATAKANA MODE"}},
        {"hiragana", 2, true, {ok, "[VorbixDll]: GST - SAVE HIRAGANA MODE"}},
        {"alphanumeric", 1, true, {ok, "[VorbixDll]: GST - SAVE ALPHANUMERIC MODE"}},
        {"other window: no mode line", 0, true, {ok}},
        {"a mode no operation stores: no mode line", 7, true, {ok}},
        {"unhook fails: its error, still the mode", 3,
         false, {"[VorbixDll]: KEY UNHOOK ERROR - (1404)", "[VorbixDll]: GST - SAVE KATAKANA MODE"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        HookInstallRig rig;
        // The hooked state is written straight into the shared block instead of through install,
        // so a row can hold a mode such as 7.
        rig.shared.targetWindow = kWindow;
        rig.shared.targetThreadId = 0x0F2C;
        rig.shared.hookHandle = 0x00C0FFEE;
        rig.shared.hookInstalled = 1;
        rig.shared.GuestMode = row.mode;
        rig.fake.unhookSucceeds = row.unhookSucceeds;
        // Set for every row, so the rows that succeed also show that a pending error code does not
        // reach their log lines.
        rig.fake.error = 1404;

        EXPECT_EQ(rig.engine.uninstall(), row.mode);

        EXPECT_EQ(rig.lines(), row.lines) << joined(rig.lines());
        // The unhook is the first platform event and uses the handle stored in the shared block.
        EXPECT_EQ(rig.fake.events.front(), "unhookKeyboard 0x00c0ffee");
        EXPECT_TRUE(rig.fake.posted.empty());
        // The handle and target outlive the unhook. Code that wants to know whether a hook is
        // active must therefore read hookInstalled and not test the handle for 0.
        EXPECT_EQ(rig.shared.hookHandle, 0x00C0FFEEu);
        EXPECT_EQ(rig.shared.targetWindow, kWindow);
        EXPECT_EQ(rig.shared.targetThreadId, 0x0F2Cu);
        EXPECT_EQ(rig.shared.GuestMode, row.mode);
        // Also when the system refused: the program counts no hook from here on.
        EXPECT_EQ(rig.shared.hookInstalled, 0);
    }
}

// The installed flag along the calls the watch thread makes (a pause, a
// switch, a window that went away), and what a hook procedure still called
// on the last target's thread then does with a key that its table rewrites.
TEST(HookInstall, TheInstalledFlagFollowsHookAndUnhookAndGatesTheHookProcedure) {
    // HookFails has a window thread but gets handle 0 from the system; HookNoThread already finds
    // no thread. Both must end with the flag at 0.
    enum Step { Hook, HookFails, HookNoThread, Unhook, UnhookFails };
    struct Row {
        const char* name;
        std::vector<Step> steps;
        std::uint8_t installed;
        bool rewritten;
    };
    const Row rows[] = {
        {"hooked", {Hook}, 1, true},
        {"the hook failed", {HookFails}, 0, false},
        {"the window went away before the hook", {HookNoThread}, 0, false},
        {"unhooked: a pause", {Hook, Unhook}, 0, false},
        {"unhooked, the system refused the unhook", {Hook, UnhookFails}, 0, false},
        {"paused and resumed", {Hook, Unhook, Hook}, 1, true},
        {"a switch to a window whose hook fails", {Hook, Unhook, HookFails}, 0, false},
        {"a switch to a window that went away", {Hook, Unhook, HookNoThread}, 0, false},
    };
    // Scan code 0x10 in bits 16 to 23 with repeat count 1 and no release bits, so it selects entry
    // 0x10 set up below.
    constexpr std::uint32_t kQDown = 0x00100001;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        HookInstallRig rig;
        // The rig starts with 1. From 0, a final 1 can only come from a Hook step.
        rig.shared.hookInstalled = 0;
        // Q's press is rewritten to A.
        ScanMapEntry& q = rig.shared.scanMap.entries[0x10];
        std::memset(&q, 0xFF, sizeof q);
        q.defined = 1;
        q.flagMask = q.flagValue = 0;
        q.columns[0].guestKeys[0] = 0x01E;
        for (Step step : row.steps) {
            // All three answers are set again for each step, so a failure does not carry over. In
            // {Hook, Unhook, HookFails} the last step has thread 0x0F2C again but handle 0.
            rig.fake.windowThread = step == HookNoThread ? 0 : 0x0F2C;
            rig.fake.nextHook = step == HookFails ? 0 : 0x00C0FFEE;
            rig.fake.unhookSucceeds = step != UnhookFails;
            if (step == Unhook || step == UnhookFails)
                rig.engine.uninstall();
            else
                rig.engine.install(kWindow, GuestHiragana);
        }
        EXPECT_EQ(rig.shared.hookInstalled, row.installed);

        // Called on the thread of the last window hooked, with the trace on.
        rig.shared.traceFlag = 1;
        // Taken after the steps, so that posts and log lines made by install and uninstall are not
        // counted as the key's.
        const std::size_t postsBefore = rig.fake.posted.size();
        const std::size_t linesBefore = rig.lines().size();
        EXPECT_EQ(rig.key(kQDown), row.rewritten);
        // One rewritten press makes two posts; a key that is passed on makes none.
        EXPECT_EQ(rig.fake.posted.size() - postsBefore, row.rewritten ? 2u : 0u) << joined(rig.fake.postEvents());
        if (!row.rewritten) {
            // Passed on without a trace of it.
            EXPECT_EQ(rig.lines().size(), linesBefore) << joined(rig.lines());
            EXPECT_EQ(rig.process.lastPassedLParam, 0u);
        }
    }
}

// The circle of the guest mode: what the keystrokes left comes back from the
// unhook, and a hook that could not be installed is followed by an unhook
// that reports its own failure.
TEST(HookInstall, GuestModeTravelsFromHookThroughKeystrokesToUnhook) {
    struct Row {
        const char* name;
        HookHandle hookResult;
        // lParam values fed to the hook procedure in this order between install and uninstall.
        std::vector<std::uint32_t> keys;
        std::int32_t expected;
        std::string unhookLine;
    };
    // Install turns mode 3 into 2 first, so each result starts from hiragana. In the first row
    // Shift (0x2a) goes down, key 0x70 is pressed and released, and Shift goes up, which brings 3
    // back. With no keys, 2 is returned.
    const Row rows[] = {
        {"Shift + katakana key in the guest", 0x00C0FFEE, {0x002a0001, 0x00700001, 0xc0700001, 0xc02a0001}, 3,
         "[VorbixDll]: KEY UNHOOK SUCCEED"},
        {"alphanumeric key in the guest", 0x00C0FFEE, {0x003a0001, 0xc03a0001}, 1, "[VorbixDll]: KEY UNHOOK SUCCEED"},
        {"failed hook, then a failed unhook", 0, {}, 2, "[VorbixDll]: KEY UNHOOK ERROR - (1404)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        HookInstallRig rig;
        rig.shared.pravikonFlag = 1;
        rig.fake.nextHook = row.hookResult;
        // Ties the two failures together: a row whose hook got handle 0 also has its unhook
        // refused.
        rig.fake.unhookSucceeds = row.hookResult != 0;
        rig.fake.error = 1404;
        rig.engine.install(kWindow, GuestKatakana);
        for (std::uint32_t lParam : row.keys) rig.key(lParam);
        EXPECT_EQ(rig.engine.uninstall(), row.expected);
        const Lines lines = rig.lines();
        // Stops the test before the index size() - 2 could wrap around on a shorter list.
        ASSERT_GE(lines.size(), 2u);
        // The last line is the one that saves the mode, as each expected mode is 1, 2 or 3; the
        // unhook's own result stands just before it.
        EXPECT_EQ(lines[lines.size() - 2], row.unhookLine) << joined(lines);
        const std::string unhookCall = "unhookKeyboard " + FakeHookPlatform::hex(row.hookResult, 8);
        int calls = 0;
        for (const std::string& e : rig.fake.events) calls += e == unhookCall ? 1 : 0;
        // Exactly one call, and also for handle 0: uninstall does not skip the system call when
        // the hook had failed.
        EXPECT_EQ(calls, 1) << joined(rig.fake.events);
    }
}

}  // namespace
}  // namespace vorbix
