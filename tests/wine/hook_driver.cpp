// The driver: a process of ours that uses Vorbix.dll the way the tray program
// does. It hooks the fixture window of another process, types at it with
// SendInput and compares what the fixture receives with the hook engine's
// keystroke tables. Started by hook_processes.exe (which checks the log once
// every process has ended):
//
//   hook_driver.exe --fixture-pid=N [--keep-fixture] [gtest options]
//
// Before it returns, the driver closes the fixture and waits for it to end,
// so that this process is the last to detach from the library; with
// --keep-fixture it leaves the fixture (and its mapping of the library) to a
// later driver.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>

#include "KeyCases.h"
#include "Vorbix.h"
#include "WineHarness.h"

// After <windows.h> (through the headers above), which it needs.
#include <imm.h>

namespace {

using vorbix::cases::KeyCase;

constexpr DWORD kStartTimeoutMs = 15000;
constexpr DWORD kKeysTimeoutMs = 5000;
// The rows' separator key, typed after each script: its release reaching the
// fixture proves that everything before it was fetched, and it leaves the
// hook a last passed lParam that no row uses.
static_assert(static_cast<std::uint32_t>(harness::kSentinelScan) == vorbix::cases::kSeparatorScan &&
                  harness::kSentinelUp == vorbix::cases::up(vorbix::cases::kSeparatorScan),
              "the harness's sentinel is the rows' separator");

DWORD fixtureProcessId = 0;
harness::FixtureView fixture;

std::uint32_t keyCodeOf(std::uint32_t lParam) { return (lParam >> 16) & 0x1FF; }
bool isRelease(std::uint32_t lParam) { return (lParam & 0x80000000u) != 0; }

// Types the keystrokes one by one; a repeat is a second press of a key that
// is still down, which Wine marks with the previous-state bit as Windows does.
void typeKeystrokes(const std::vector<std::uint32_t>& lParams) {
    for (std::uint32_t lParam : lParams)
        ASSERT_TRUE(harness::sendKey(static_cast<int>(keyCodeOf(lParam)), isRelease(lParam)));
}

// GST_HOOK now, GST_UNHOOK at the latest when the scope ends, so that a
// failed assertion does not leave the fixture hooked for the next test.
// GST_HOOK's result and the last error it leaves are kept for the test.
class ScopedHook {
public:
    ScopedHook(HWND window, int mode) : result_(GST_HOOK(window, mode)), error_(GetLastError()) {}
    ScopedHook(const ScopedHook&) = delete;
    ScopedHook& operator=(const ScopedHook&) = delete;
    ~ScopedHook() {
        if (hooked_) GST_UNHOOK();
    }
    int unhook() {
        hooked_ = false;
        return GST_UNHOOK();
    }
    int result() const { return result_; }
    DWORD error() const { return error_; }

private:
    bool hooked_ = true;
    int result_;
    DWORD error_;
};

// The key messages received, in order, against (wParam, lParam) pairs.
using KeyMessages = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
void expectReceived(const std::vector<harness::KeyRecord>& received, const KeyMessages& expected) {
    ASSERT_EQ(received.size(), expected.size()) << harness::describe(received);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(received[i].wParam, expected[i].first) << i << "\n" << harness::describe(received);
        EXPECT_EQ(received[i].lParam, expected[i].second) << i << "\n" << harness::describe(received);
    }
}

struct HookRun {
    std::vector<harness::KeyRecord> received;  // without the sentinel
    int mode = -1;                             // GST_UNHOOK's result
    bool complete = false;
};

// Hooks the fixture with mode, types, waits for the sentinel and unhooks.
// setFlags runs after GST_HOOK and before the first key.
HookRun hookAndType(int mode, const std::vector<std::uint32_t>& keystrokes, const std::function<void()>& setFlags) {
    HookRun run;
    EXPECT_TRUE(harness::bringToFront(fixture.window(), fixture.threadId(), kStartTimeoutMs))
        << "the fixture is not the focused foreground window";
    const std::uint32_t before = fixture.count();
    ScopedHook hook(fixture.window(), mode);
    // The fixture's window lives in another process: the hook goes in.
    EXPECT_NE(hook.result(), 0) << "GST_HOOK reported no hook, last error " << hook.error();
    EXPECT_EQ(hook.error(), 0u) << "GST_HOOK left a last error after installing";
    if (setFlags) setFlags();
    typeKeystrokes(keystrokes);
    run.complete = harness::typeSentinel(fixture, before, kKeysTimeoutMs);
    run.mode = hook.unhook();
    EXPECT_FALSE(fixture.overflowed()) << "the fixture's record is full";
    run.received = fixture.since(before);
    if (run.complete) run.received.resize(run.received.size() - 2);
    return run;
}

// What the hook posted carries wParam 0; a typed key that was passed on
// carries its virtual key.
std::vector<harness::KeyRecord> postedRecords(const std::vector<harness::KeyRecord>& records, bool posted = true) {
    std::vector<harness::KeyRecord> out;
    for (const auto& record : records)
        if ((record.wParam == 0) == posted) out.push_back(record);
    return out;
}
std::vector<harness::KeyRecord> passedRecords(const std::vector<harness::KeyRecord>& records) {
    return postedRecords(records, false);
}

// The kana key in Pravikon mode in an other window, whose input method is
// closed, by whether the window has an input context: each row types the
// kana key and A and names what reaches the window (with its virtual key,
// nothing posted) and the open state each key finds there. The marks, when
// a row has them, bracket the run in the log for hook_processes.
struct KanaKeyRow {
    const char* name;
    bool context;
    std::vector<std::uint32_t> received;
    std::uint32_t imeOpen;
    const char* mark;
};
enum KanaKeyRowIndex { kWithAContext, kWithoutAContext };
const KanaKeyRow& kanaKeyRow(KanaKeyRowIndex index) {
    using namespace vorbix::cases;
    static const KanaKeyRow rows[] = {
        {"with an input context: the key opens the input method and is swallowed", true,
         {up(kKana), down(kA), up(kA)}, 1, nullptr},
        {"without an input context: the key passes", false, {down(kKana), up(kKana), down(kA), up(kA)}, 0,
         "no context"},
    };
    return rows[index];
}

class HookedFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fixture.ready()) << "no fixture";
        // Each test starts with the fixture's input method closed.
        ASSERT_TRUE(harness::setFixtureInputMethod(fixture.window(), false));
        library.KeyTrace(true);
        library.Pravikon(false);
        library.SetScanOutput(nullptr, nullptr, nullptr);
    }
    void TearDown() override { library.SetScanOutput(nullptr, nullptr, nullptr); }

    void setTable(const KeyCase& row) {
        vorbix::ScanMap map;
        vorbix::cases::fillScanMap(row, map);
        library.SetScanMap(reinterpret_cast<const int*>(&map));
    }

    // One row; a fatal failure ends only this row.
    void replay(const KeyCase& row) {
        setTable(row);
        std::vector<std::uint32_t> script;
        std::vector<std::uint32_t> expectedPassed;
        for (int i = 0; i < vorbix::cases::keystrokeCount(row); ++i) {
            script.push_back(row.script[i].lParam);
            if (row.script[i].result == vorbix::cases::Result::Pass) expectedPassed.push_back(row.script[i].lParam);
        }
        // The row's start mode is where the hook procedure begins: Pravikon
        // is switched on only after GST_HOOK, whose hiragana switch has a
        // test of its own.
        library.Pravikon(false);
        const HookRun run = hookAndType(row.startMode, script, [&] { library.Pravikon(row.pravikonFlag == 1); });
        ASSERT_TRUE(run.complete) << "received:\n" << harness::describe(run.received);

        const auto passed = passedRecords(run.received);
        const auto posted = postedRecords(run.received);
        std::string expectedText;
        for (std::uint32_t lParam : expectedPassed) expectedText += "  typed " + harness::hex8(lParam) + "\n";
        for (int i = 0; i < vorbix::cases::postedCount(row); ++i)
            expectedText += std::string("  posted ") + (row.posted[i].message == WM_KEYDOWN ? "down " : "up ") +
                            harness::hex8(row.posted[i].lParam) + "\n";
        const std::string context = "expected:\n" + expectedText + "received:\n" + harness::describe(run.received);

        EXPECT_EQ(run.mode, row.endMode) << "GST_UNHOOK";
        ASSERT_EQ(passed.size(), expectedPassed.size()) << context;
        for (std::size_t i = 0; i < passed.size(); ++i) {
            EXPECT_EQ(passed[i].lParam, expectedPassed[i]) << "typed keystroke " << i << "\n" << context;
            EXPECT_EQ(passed[i].message, static_cast<std::uint32_t>(isRelease(expectedPassed[i]) ? WM_KEYUP : WM_KEYDOWN))
                << "typed keystroke " << i << "\n" << context;
        }
        ASSERT_EQ(posted.size(), static_cast<std::size_t>(vorbix::cases::postedCount(row))) << context;
        for (std::size_t i = 0; i < posted.size(); ++i) {
            EXPECT_EQ(posted[i].message, row.posted[i].message) << "posted " << i << "\n" << context;
            EXPECT_EQ(posted[i].lParam, row.posted[i].lParam) << "posted " << i << "\n" << context;
        }
    }

    // Types one kana key row; the fixture gets its input context back
    // before the row's checks, so that a failure leaves it as it was.
    void typeKanaKey(const KanaKeyRow& row) {
        using namespace vorbix::cases;
        SCOPED_TRACE(row.name);
        const KeyCase table{"nothing defined", 0, 0, 0, {}, {}, {}};
        setTable(table);
        if (!row.context) {
            ASSERT_TRUE(harness::setFixtureContext(fixture.window(), false)) << "the fixture kept its input context";
        }
        if (row.mark) library.LogPrintf(1, "hook_driver: %s", row.mark);
        const HookRun run = hookAndType(vorbix::OtherWindow, {down(kKana), up(kKana), down(kA), up(kA)},
                                        [&] { library.Pravikon(true); });
        if (row.mark) library.LogPrintf(1, "hook_driver: %s end", row.mark);
        if (!row.context) {
            EXPECT_TRUE(harness::setFixtureContext(fixture.window(), true));
        }
        ASSERT_TRUE(run.complete) << harness::describe(run.received);
        ASSERT_EQ(run.received.size(), row.received.size()) << harness::describe(run.received);
        for (std::size_t i = 0; i < run.received.size(); ++i) {
            EXPECT_NE(run.received[i].wParam, 0u) << harness::describe(run.received);
            EXPECT_EQ(run.received[i].lParam, row.received[i]) << harness::describe(run.received);
            EXPECT_EQ(run.received[i].imeOpen, row.imeOpen) << harness::describe(run.received);
        }
        EXPECT_EQ(run.mode, vorbix::OtherWindow);
    }

    CVorbix library;
};

// Every row of the engine's table, for real: what the fixture receives is
// the passed keystrokes with their own lParams (wParam the virtual key) and
// the posted ones (wParam 0), each kind in the order of the table.
TEST_F(HookedFixture, KeyTablesRunThroughTheRealHook) {
    for (const KeyCase& row : vorbix::cases::kKeyCases) {
        SCOPED_TRACE(row.name);
        replay(row);
    }
}

// A rewritten key's posted sequence is fetched before the next typed key, and
// a passed key reaches the window before what its own keystroke posted.
TEST_F(HookedFixture, PostedKeysFollowTheKeystrokeThatCausedThem) {
    using namespace vorbix::cases;
    const KeyCase row{"Q press rewritten to A, B passes", 0, vorbix::GuestHiragana, vorbix::GuestHiragana,
                      {{kQ, 1, kPresses, 0, {keys(kA, -1, -1)}}}, {}, {}};
    setTable(row);
    const HookRun run = hookAndType(vorbix::GuestHiragana, {down(kQ), up(kQ), down(kB), up(kB)}, nullptr);
    ASSERT_TRUE(run.complete);
    expectReceived(run.received, {
        {0, pressed(kA).lParam}, {0, released(kA).lParam}, {'Q', up(kQ)}, {'B', down(kB)}, {'B', up(kB)}});
    EXPECT_EQ(run.mode, vorbix::GuestHiragana);
}

// The hook procedure called on a thread that is not the hooked one (here the
// driver's own, while the fixture is hooked) passes the keys on and posts
// nothing into the hooked window, where on the hooked thread the same keys
// are rewritten.
TEST_F(HookedFixture, HookProcedureOnAnotherThreadPassesKeysUnchanged) {
    using namespace vorbix::cases;
    using KeyProc = LRESULT(CALLBACK*)(int, WPARAM, LPARAM);
    const auto keyProc = reinterpret_cast<KeyProc>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA(VORBIX_DLL_FILE), "GST_KeyProc")));
    ASSERT_NE(keyProc, nullptr);
    const KeyCase row{"Q rewritten to A", 0, vorbix::GuestHiragana, vorbix::GuestHiragana,
                      {{kQ, 1, kPresses, 0, {keys(kA, -1, -1)}}}, {}, {}};
    setTable(row);
    LRESULT results[2] = {-1, -1};
    const HookRun offThread = hookAndType(vorbix::GuestHiragana, {}, [&] {
        results[0] = keyProc(HC_ACTION, 'Q', static_cast<LPARAM>(down(kQ)));
        results[1] = keyProc(HC_ACTION, 'Q', static_cast<LPARAM>(up(kQ)));
    });
    ASSERT_TRUE(offThread.complete) << harness::describe(offThread.received);
    EXPECT_EQ(results[0], 0) << "a key of another thread was swallowed";
    EXPECT_EQ(results[1], 0) << "a key of another thread was swallowed";
    EXPECT_TRUE(offThread.received.empty()) << harness::describe(offThread.received);

    // The same keys typed at the hooked thread are rewritten.
    const HookRun onThread = hookAndType(vorbix::GuestHiragana, {down(kQ), up(kQ)}, nullptr);
    ASSERT_TRUE(onThread.complete);
    expectReceived(onThread.received, {{0, pressed(kA).lParam}, {0, released(kA).lParam}, {'Q', up(kQ)}});
}

// A hook left behind on the target's thread, as Wine keeps a killed
// program's: here one of this process's own with the library's procedure,
// which GST_UNHOOK does not remove. While GST_HOOK's hook is in, the hook
// procedure runs twice for each key that passes, once for each hook (the
// Q release's two "*nextp*" lines, which hook_processes counts). After the
// unhook, as after a pause, the old hook is still called on that thread and
// the key reaches the fixture unchanged, without a line of the fixture's.
TEST_F(HookedFixture, AHookLeftBehindOnTheTargetsThreadActsOnNothingAfterTheUnhook) {
    using namespace vorbix::cases;
    const auto keyProc = reinterpret_cast<HOOKPROC>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA(VORBIX_DLL_FILE), "GST_KeyProc")));
    ASSERT_NE(keyProc, nullptr);
    const KeyCase row{"Q press rewritten to A", 0, vorbix::GuestHiragana, vorbix::GuestHiragana,
                      {{kQ, 1, kPresses, 0, {keys(kA, -1, -1)}}}, {}, {}};
    setTable(row);
    library.LogPrintf(1, "hook_driver: %s", "hook left behind");
    struct LeftBehind {
        HHOOK hook;
        ~LeftBehind() {
            if (hook != nullptr) UnhookWindowsHookEx(hook);
        }
    } leftBehind{SetWindowsHookExA(WH_KEYBOARD, keyProc, GetModuleHandleA(VORBIX_DLL_FILE), fixture.threadId())};
    ASSERT_NE(leftBehind.hook, nullptr) << GetLastError();

    const HookRun hooked = hookAndType(vorbix::GuestHiragana, {down(kQ), up(kQ)}, nullptr);
    library.LogPrintf(1, "hook_driver: %s", "paused");
    ASSERT_TRUE(hooked.complete) << harness::describe(hooked.received);
    expectReceived(hooked.received, {{0, pressed(kA).lParam}, {0, released(kA).lParam}, {'Q', up(kQ)}});

    ASSERT_TRUE(harness::bringToFront(fixture.window(), fixture.threadId(), kStartTimeoutMs));
    const std::uint32_t before = fixture.count();
    typeKeystrokes({down(kQ), up(kQ)});
    const bool complete = harness::typeSentinel(fixture, before, kKeysTimeoutMs);
    library.LogPrintf(1, "hook_driver: %s", "pause end");
    auto paused = fixture.since(before);
    ASSERT_TRUE(complete) << harness::describe(paused);
    paused.resize(paused.size() - 2);
    expectReceived(paused, {{'Q', down(kQ)}, {'Q', up(kQ)}});

    // It was in place all along.
    EXPECT_TRUE(UnhookWindowsHookEx(leftBehind.hook));
    leftBehind.hook = nullptr;
}

// GST_HOOK in Pravikon mode switches the guest to hiragana by posting column
// 1 of entry 0x70, whatever mode it was given; an other window is left alone.
TEST_F(HookedFixture, PravikonHookSwitchesTheGuestToHiragana) {
    using namespace vorbix::cases;
    struct Row {
        const char* name;
        bool pravikon;
        int mode;
        int returned;
        std::vector<std::uint32_t> posted;
    };
    const Row rows[] = {
        {"katakana given, Pravikon on", true, vorbix::GuestKatakana, vorbix::GuestHiragana,
         {pressed(kKana).lParam, released(kKana).lParam}},
        {"katakana given, Pravikon off", false, vorbix::GuestKatakana, vorbix::GuestKatakana, {}},
        {"other window, Pravikon on", true, vorbix::OtherWindow, vorbix::OtherWindow, {}},
    };
    const KeyCase table{"kana switch", 0, 0, 0, {kKanaSwitch}, {}, {}};
    setTable(table);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        library.Pravikon(row.pravikon);
        const HookRun run = hookAndType(row.mode, {}, nullptr);
        ASSERT_TRUE(run.complete) << harness::describe(run.received);
        const auto posted = postedRecords(run.received);
        ASSERT_EQ(posted.size(), row.posted.size()) << harness::describe(run.received);
        for (std::size_t i = 0; i < posted.size(); ++i) EXPECT_EQ(posted[i].lParam, row.posted[i]);
        EXPECT_EQ(run.mode, row.returned);
    }
}

// The mode travels: katakana typed in the guest with Pravikon on is what
// GST_UNHOOK hands back (and logs as "GST - SAVE KATAKANA MODE").
TEST_F(HookedFixture, UnhookHandsBackTheModeTheKeystrokesLeft) {
    using namespace vorbix::cases;
    const KeyCase table{"mode switches", 0, 0, 0, {kAlnumSwitch, kKanaSwitch}, {}, {}};
    setTable(table);
    library.Pravikon(true);
    const HookRun katakana = hookAndType(vorbix::GuestAlphanumeric,
                                     {down(kShiftL), down(kKana), up(kKana), up(kShiftL)}, nullptr);
    ASSERT_TRUE(katakana.complete) << harness::describe(katakana.received);
    EXPECT_EQ(katakana.mode, vorbix::GuestKatakana);
    const HookRun alphanumeric = hookAndType(katakana.mode, {down(kAlnum), up(kAlnum)}, nullptr);
    ASSERT_TRUE(alphanumeric.complete) << harness::describe(alphanumeric.received);
    EXPECT_EQ(alphanumeric.mode, vorbix::GuestAlphanumeric);
}

// The monitor: edit windows of this process get the texts by WM_SETTEXT from
// the hooked process while this thread pumps its messages.
TEST_F(HookedFixture, MonitorWindowsShowTheLastKeystroke) {
    using namespace vorbix::cases;
    HWND edits[3];
    for (HWND& edit : edits) {
        edit = CreateWindowExA(0, "EDIT", "", WS_POPUP | ES_MULTILINE, 0, 0, 200, 100, nullptr, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(edit, nullptr);
    }
    // The hook reads the description of the layout's input method only in
    // an other window in Pravikon mode; the fixture's layout is the desktop's.
    char description[16] = {};
    ImmGetDescriptionA(GetKeyboardLayout(0), description, sizeof description);
    struct Row {
        const char* name;
        bool pravikon;
        int mode;
        bool imeOpen;    // the fixture's input method
        LONG conversion; // its conversion mode, -1 as it is
        const char* modeText;  // UTF-8
        std::string imeText;
    };
    constexpr LONG native = IME_CMODE_NATIVE;
    constexpr LONG katakana = IME_CMODE_KATAKANA;
    constexpr LONG fullShape = IME_CMODE_FULLSHAPE;
    const Row rows[] = {
        {"guest without Pravikon", false, vorbix::GuestHiragana, false, -1, "補正(GST)", ""},
        {"guest in Pravikon hiragana", true, vorbix::GuestHiragana, false, -1, "Pravかな(GST)", ""},
        {"other window without Pravikon", false, vorbix::OtherWindow, true, native | fullShape, "無変換", ""},
        {"other window in Pravikon, input method closed", true, vorbix::OtherWindow, false, -1, "無変換",
         description},
        {"Pravikon, full-width hiragana", true, vorbix::OtherWindow, true, native | fullShape, "Prav全かな(WIN)",
         description},
        {"Pravikon, half-width hiragana", true, vorbix::OtherWindow, true, native, "Prav半かな(WIN)", description},
        {"Pravikon, full-width katakana", true, vorbix::OtherWindow, true, native | katakana | fullShape,
         "Prav全カナ(WIN)", description},
        {"Pravikon, half-width katakana", true, vorbix::OtherWindow, true, native | katakana, "Prav半カナ(WIN)",
         description},
        {"Pravikon, input method open without the native bit", true, vorbix::OtherWindow, true, fullShape,
         "無変換", description},
    };
    const KeyCase table{"nothing defined", 0, 0, 0, {}, {}, {}};
    setTable(table);
    library.SetScanOutput(edits[0], edits[1], edits[2]);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        for (HWND edit : edits) SetWindowTextA(edit, "-");
        ASSERT_TRUE(harness::setFixtureInputMethod(fixture.window(), row.imeOpen, row.conversion));
        const std::uint32_t before = fixture.count();
        ASSERT_TRUE(harness::bringToFront(fixture.window(), fixture.threadId(), kStartTimeoutMs));
        ScopedHook hook(fixture.window(), row.mode);
        library.Pravikon(row.pravikon);
        ASSERT_TRUE(harness::sendKey(kA, false));
        // The key reaches the fixture only after the hook's SendMessage
        // calls returned, so the texts are set once it is recorded.
        ASSERT_TRUE(harness::waitUntil([&] { return fixture.count() >= before + 1; }, kKeysTimeoutMs));
        harness::pumpMessages();
        EXPECT_EQ(harness::windowText(edits[0]), "code\t= 0x0000\r\nwParam\t= 0x00000041\r\nlParam\t= 0x001e0001");
        EXPECT_EQ(harness::windowText(edits[1]), harness::utf8ToAnsi(row.modeText));
        EXPECT_EQ(harness::windowText(edits[2]), row.imeText);
        ASSERT_TRUE(harness::sendKey(kA, true));
        ASSERT_TRUE(harness::waitUntil([&] { return fixture.count() >= before + 2; }, kKeysTimeoutMs));
        harness::pumpMessages();
        EXPECT_EQ(harness::windowText(edits[0]), "code\t= 0x0000\r\nwParam\t= 0x00000041\r\nlParam\t= 0xc01e0001");
    }
    library.SetScanOutput(nullptr, nullptr, nullptr);
    for (HWND edit : edits) DestroyWindow(edit);
}

// One conversion mode of the fixture's open input method, and what the last
// reading string holds after Q is typed in it.
struct ReadingRow {
    const char* name;
    LONG conversion;
    std::vector<std::uint8_t> reading;  // what the last reading string holds
};

// Types Q (its characters in the table already) into the fixture in
// Pravikon mode once for each row: the keystroke is swallowed, its release
// passes, and the release finds the row's reading string.
void typeQInEachMode(CVorbix& library, const std::vector<ReadingRow>& rows) {
    using namespace vorbix::cases;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(harness::setFixtureInputMethod(fixture.window(), true, row.conversion));
        const HookRun run = hookAndType(vorbix::OtherWindow, {down(kQ), up(kQ)}, [&] { library.Pravikon(true); });
        ASSERT_TRUE(run.complete) << harness::describe(run.received);
        ASSERT_EQ(run.received.size(), 1u) << harness::describe(run.received);
        const harness::KeyRecord& release = run.received[0];
        EXPECT_EQ(release.lParam, up(kQ));
        if (harness::runningUnderWine()) {
            // Wine's input method accepts a reading-only SCS_SETSTR (the call
            // succeeds) but keeps no reading string: only the swallowed
            // keystroke and the fixture's trace lines show the injection.
            EXPECT_EQ(release.readingLength, 0u);
        } else {
            ASSERT_EQ(release.readingLength, row.reading.size());
            for (std::size_t i = 0; i < row.reading.size(); ++i) EXPECT_EQ(release.reading[i], row.reading[i]);
        }
    }
}

// An other window in Pravikon mode: the kana key opens the closed input
// method and is swallowed; its release then finds the input method open and
// passes, as do ordinary keys, with their own lParams.
TEST_F(HookedFixture, PravikonInAnOtherWindowOpensTheInputMethod) { typeKanaKey(kanaKeyRow(kWithAContext)); }

// The trace flag set here takes effect in the hooked process: the driver
// marks the log around a run without and a run with it, and hook_processes
// finds the fixture's trace lines only in the second stretch.
TEST_F(HookedFixture, TraceFlagReachesTheHookedProcess) {
    using namespace vorbix::cases;
    const KeyCase table{"nothing defined", 0, 0, 0, {}, {}, {}};
    setTable(table);
    library.LogPrintf(1, "hook_driver: %s", "trace off");
    library.KeyTrace(false);
    const HookRun quiet = hookAndType(vorbix::GuestHiragana, {down(kA), up(kA)}, nullptr);
    library.LogPrintf(1, "hook_driver: %s", "trace on");
    library.KeyTrace(true);
    const HookRun traced = hookAndType(vorbix::GuestHiragana, {down(kA), up(kA)}, nullptr);
    library.LogPrintf(1, "hook_driver: %s", "trace end");
    ASSERT_TRUE(quiet.complete) << harness::describe(quiet.received);
    ASSERT_TRUE(traced.complete) << harness::describe(traced.received);
    EXPECT_EQ(quiet.received.size(), 2u) << harness::describe(quiet.received);
    EXPECT_EQ(traced.received.size(), 2u) << harness::describe(traced.received);
}

// The alphanumeric key with the input method open clears only the native
// bit of the fixture's conversion mode (katakana and full shape stay), and
// is swallowed, its release as well (the input method is still open).
TEST_F(HookedFixture, PravikonAlphanumericKeyClearsOnlyTheNativeBit) {
    using namespace vorbix::cases;
    const KeyCase table{"nothing defined", 0, 0, 0, {}, {}, {}};
    setTable(table);
    const LONG before = IME_CMODE_NATIVE | IME_CMODE_KATAKANA | IME_CMODE_FULLSHAPE;
    ASSERT_TRUE(harness::setFixtureInputMethod(fixture.window(), true, before));
    const HookRun run = hookAndType(vorbix::OtherWindow, {down(kAlnum), up(kAlnum), down(kA), up(kA)},
                                    [&] { library.Pravikon(true); });
    ASSERT_TRUE(run.complete) << harness::describe(run.received);
    const std::uint32_t expected[] = {down(kA), up(kA)};
    ASSERT_EQ(run.received.size(), std::size(expected)) << harness::describe(run.received);
    for (std::size_t i = 0; i < run.received.size(); ++i) {
        EXPECT_EQ(run.received[i].lParam, expected[i]) << harness::describe(run.received);
        EXPECT_EQ(run.received[i].imeOpen, 1u) << harness::describe(run.received);
        EXPECT_EQ(run.received[i].imeConversion, static_cast<std::uint32_t>(IME_CMODE_KATAKANA | IME_CMODE_FULLSHAPE))
            << harness::describe(run.received);
    }
}

// Characters of the key table go into the fixture's input context as
// reading strings, chosen by the input method's real state in the hooked
// process; the keystroke is swallowed. hook_processes finds the fixture's
// "*imset*" trace lines for each mode.
TEST_F(HookedFixture, PravikonCharactersGoToTheInputContext) {
    using namespace vorbix::cases;
    // あ (0x82 0xa0), ｱ alone, ア (0x83 0x41), ｳ with the voicing mark ﾞ.
    const KeyCase table{"Q types characters", 0, 0, 0,
                        {{kQ, 1, kPresses, 0, {chars(0xA082, 0xFFB1, 0x4183, 0xDEB3)}}}, {}, {}};
    setTable(table);
    const std::vector<ReadingRow> rows = {
        {"full-width hiragana", IME_CMODE_NATIVE | IME_CMODE_FULLSHAPE, {0x82, 0xa0}},
        {"half-width hiragana", IME_CMODE_NATIVE, {0xb1}},
        {"full-width katakana", IME_CMODE_NATIVE | IME_CMODE_KATAKANA | IME_CMODE_FULLSHAPE, {0x83, 0x41}},
        {"half-width katakana: two one-byte readings, the second last", IME_CMODE_NATIVE | IME_CMODE_KATAKANA, {0xde}},
    };
    typeQInEachMode(library, rows);
}

// Single-byte characters are stored with 0xFF beside them, and a half-width
// column may hold a double-byte character: neither 0xFF nor half of a
// character reaches the input context. hook_processes finds the fixture's
// "*imset*" lines with the one byte of x and with both bytes of い.
TEST_F(HookedFixture, PravikonCharactersCarryNoStrayBytes) {
    using namespace vorbix::cases;
    const KeyCase table{"Q types x full-width, い half-width", 0, 0, 0,
                        {{kQ, 1, kPresses, 0, {chars(0xFF78, 0xA282, -1, -1)}}}, {}, {}};
    setTable(table);
    const std::vector<ReadingRow> rows = {
        {"full-width hiragana: x without the 0xFF", IME_CMODE_NATIVE | IME_CMODE_FULLSHAPE, {0x78}},
        {"half-width hiragana: い whole", IME_CMODE_NATIVE, {0x82, 0xa2}},
    };
    typeQInEachMode(library, rows);
}

// A window without an input context: there is no input method to open, so
// in Pravikon mode the kana key reaches the window like any other key, and
// hook_processes finds no "*imset* IME ON" between the marks.
TEST_F(HookedFixture, PravikonWithoutAnInputContextPassesTheKanaKey) { typeKanaKey(kanaKeyRow(kWithoutAContext)); }

// The hooked program's input thread never waits for the log: with trace on
// and the log file held by another process, the keys arrive within the
// usual wait, without a "Logging Error" box. The fixture's trace lines wait
// in the ring meanwhile; hook_processes finds them between the marks.
TEST_F(HookedFixture, AnUnopenableLogDoesNotStallTheHookedProgram) {
    using namespace vorbix::cases;
    const KeyCase table{"Q press rewritten to A", 0, 0, 0, {{kQ, 1, kPresses, 0, {keys(kA, -1, -1)}}}, {}, {}};
    setTable(table);
    library.KeyTrace(true);
    library.LogPrintf(1, "hook_driver: %s", "log held");
    const std::string logFile = library.GetLogName();
    ASSERT_FALSE(logFile.empty());
    ASSERT_TRUE(harness::bringToFront(fixture.window(), fixture.threadId(), kStartTimeoutMs));
    const std::uint32_t before = fixture.count();
    bool complete = false;
    bool boxShown = false;
    {
        ScopedHook hook(fixture.window(), vorbix::GuestHiragana);
        {
            // Released before the unhook, whose lines are this program's own.
            harness::ExclusiveHold hold(logFile);
            ASSERT_TRUE(hold.held());
            typeKeystrokes({down(kQ), up(kQ), down(kB), up(kB)});
            complete = harness::typeSentinel(fixture, before, kKeysTimeoutMs);
            boxShown = FindWindowA("#32770", "Logging Error") != nullptr;
        }
        hook.unhook();
    }
    library.LogPrintf(1, "hook_driver: %s", "log released");
    EXPECT_TRUE(complete) << "the hooked program stalled:\n" << harness::describe(fixture.since(before));
    EXPECT_FALSE(boxShown);
    auto got = fixture.since(before);
    ASSERT_GE(got.size(), 2u);
    got.resize(got.size() - 2);
    expectReceived(got, {{0, pressed(kA).lParam}, {0, released(kA).lParam}, {'Q', up(kQ)}, {'B', down(kB)},
                         {'B', up(kB)}});
}

// GST_HOOK forgets the modifiers of the previous hook: left Shift went down
// while the fixture was hooked and is still down at the next GST_HOOK, but
// the new hook takes the unmodified column and releases no Shift around it.
TEST_F(HookedFixture, HookForgetsAModifierHeldAcrossTheFocusChange) {
    using namespace vorbix::cases;
    const KeyCase table{"Q: A alone, B with left Shift", 0, 0, 0,
                        {{kQ, 1, kPresses, 0, {keys(kA, -1, -1), keys(kB, -1, -1)}}}, {}, {}};
    setTable(table);
    const HookRun shifted = hookAndType(vorbix::GuestHiragana, {down(kShiftL)}, nullptr);
    ASSERT_TRUE(shifted.complete) << harness::describe(shifted.received);
    const HookRun next = hookAndType(vorbix::GuestHiragana, {down(kQ), up(kQ)}, nullptr);
    ASSERT_TRUE(next.complete) << harness::describe(next.received);
    const std::uint32_t before = fixture.count();
    ASSERT_TRUE(harness::sendKey(kShiftL, true));
    EXPECT_TRUE(harness::waitUntil([&] { return fixture.count() >= before + 1; }, kKeysTimeoutMs));

    ASSERT_EQ(shifted.received.size(), 1u) << harness::describe(shifted.received);
    EXPECT_EQ(shifted.received[0].lParam, down(kShiftL));
    expectReceived(next.received, {
        {0, pressed(kA).lParam}, {0, released(kA).lParam}, {'Q', up(kQ)}});
}

// A window that is gone by the time GST_HOOK runs has no thread; hooking
// thread 0 would put the hook on every thread of the desktop, the fixture's
// included. Nothing is hooked (hook_processes finds no fixture line between
// the marks), and GST_UNHOOK still hands the mode back.
TEST_F(HookedFixture, VanishedWindowHooksNothing) {
    using namespace vorbix::cases;
    HWND gone = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(gone, nullptr);
    ASSERT_TRUE(DestroyWindow(gone));
    const KeyCase table{"Q to A", 0, 0, 0, {{kQ, 1, 0, 0, {keys(kA, -1, -1)}}}, {}, {}};
    setTable(table);
    ASSERT_TRUE(harness::bringToFront(fixture.window(), fixture.threadId(), kStartTimeoutMs));
    library.LogPrintf(1, "hook_driver: %s", "vanished window");
    const std::uint32_t before = fixture.count();
    ScopedHook hook(gone, vorbix::GuestKatakana);
    typeKeystrokes({down(kQ), up(kQ)});
    EXPECT_TRUE(harness::waitUntil([&] { return fixture.count() >= before + 2; }, kKeysTimeoutMs));
    EXPECT_EQ(hook.unhook(), vorbix::GuestKatakana);
    library.LogPrintf(1, "hook_driver: %s", "vanished end");
    const auto got = fixture.since(before);
    ASSERT_EQ(got.size(), 2u) << harness::describe(got);
    EXPECT_EQ(got[0].lParam, down(kQ)) << harness::describe(got);
    EXPECT_EQ(got[1].lParam, up(kQ)) << harness::describe(got);
}

// The library's view of the processes: this one is the first, the hooked
// fixture the second, and both write to the log beside the library's file,
// also where this program was started from another folder.
TEST_F(HookedFixture, TheDriverIsTheFirstProcessAndLogsBesideTheLibrary) {
    // A keystroke in the hooked fixture has mapped the library there.
    const KeyCase table{"nothing defined", 0, 0, 0, {}, {}, {}};
    setTable(table);
    ASSERT_TRUE(hookAndType(vorbix::GuestHiragana, {vorbix::cases::down(vorbix::cases::kA)}, nullptr).complete);
    EXPECT_EQ(library.GetReferenceCount(), 2);
    const std::uint32_t before = fixture.count();
    ASSERT_TRUE(harness::sendKey(vorbix::cases::kA, true));
    ASSERT_TRUE(harness::waitUntil([&] { return fixture.count() > before; }, kKeysTimeoutMs));

    const std::string name = library.GetLogName();
    char library[MAX_PATH] = {};
    ASSERT_GT(GetModuleFileNameA(GetModuleHandleA(VORBIX_DLL_FILE), library, sizeof library), 0u);
    const std::string libraryFile = library;
    const std::string prefix = libraryFile.substr(0, libraryFile.rfind('\\')) + "\\log\\log#0";
    ASSERT_EQ(name.size(), prefix.size() + 5) << name;
    EXPECT_EQ(name.substr(0, prefix.size()), prefix);
    EXPECT_GE(name[prefix.size()], '1');
    EXPECT_LE(name[prefix.size()], '7');
    EXPECT_EQ(name.substr(prefix.size() + 1), ".txt");
}

// A program started while the hooked fixture still maps the library that an
// earlier, ended program loaded first: it is not the first process, and the
// shared block still holds what the earlier program set (its key table,
// which it does not set again here).
TEST(LaterProgram, FindsTheStateTheEndedProgramLeft) {
    using namespace vorbix::cases;
    CVorbix library;
    EXPECT_EQ(library.GetReferenceCount(), 2);
    const HookRun run = hookAndType(vorbix::GuestHiragana, {down(kQ), up(kQ)}, nullptr);
    ASSERT_TRUE(run.complete) << harness::describe(run.received);
    expectReceived(run.received, {
        {0, pressed(kA).lParam}, {0, released(kA).lParam}, {'Q', up(kQ)}});
}

// The library's entry point in the hooked program, with the log file held
// by another process: the fixture attaches on its first hooked keystroke,
// each of its attach lines fails once and goes to its console, and the keys
// still arrive within the usual wait, without a "Logging Error" box; the
// count says two processes. This program's own writer is silenced (level 0)
// meanwhile, since its lines keep the retries and the question.
// hook_processes finds no attach block of the fixture in the file, and its
// detach block at the end.
TEST(QuietAttach, AHeldLogDoesNotStallTheAttachInTheHookedProgram) {
    using namespace vorbix::cases;
    CVorbix library;
    const KeyCase table{"Q press rewritten to A", 0, 0, 0, {{kQ, 1, kPresses, 0, {keys(kA, -1, -1)}}}, {}, {}};
    vorbix::ScanMap map;
    vorbix::cases::fillScanMap(table, map);
    library.SetScanMap(reinterpret_cast<const int*>(&map));
    library.KeyTrace(false);
    library.Pravikon(false);
    const std::string logFile = library.GetLogName();
    ASSERT_FALSE(logFile.empty());
    ASSERT_EQ(library.GetReferenceCount(), 1) << "the fixture attached before";
    library.LogOutputLevel(0);
    ASSERT_TRUE(harness::bringToFront(fixture.window(), fixture.threadId(), kStartTimeoutMs));
    const std::uint32_t before = fixture.count();
    bool complete = false;
    bool boxShown = false;
    int count = 0;
    {
        harness::ExclusiveHold hold(logFile);
        ASSERT_TRUE(hold.held());
        ScopedHook hook(fixture.window(), vorbix::GuestHiragana);
        typeKeystrokes({down(kQ), up(kQ)});
        complete = harness::typeSentinel(fixture, before, kKeysTimeoutMs);
        boxShown = FindWindowA("#32770", "Logging Error") != nullptr;
        count = library.GetReferenceCount();
        hook.unhook();
    }
    library.LogOutputLevel(1);
    EXPECT_TRUE(complete) << "the hooked program stalled:\n" << harness::describe(fixture.since(before));
    EXPECT_FALSE(boxShown);
    EXPECT_EQ(count, 2);
    auto got = fixture.since(before);
    ASSERT_GE(got.size(), 2u);
    got.resize(got.size() - 2);
    expectReceived(got, {{0, pressed(kA).lParam}, {0, released(kA).lParam}, {'Q', up(kQ)}});
}

bool keepFixture = false;
bool holdLogAtClose = false;

bool parseArguments(int argc, char** argv) {
    const char* option = "--fixture-pid=";
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], option, std::strlen(option)) == 0)
            fixtureProcessId = static_cast<DWORD>(std::strtoul(argv[i] + std::strlen(option), nullptr, 10));
        else if (std::strcmp(argv[i], "--keep-fixture") == 0)
            keepFixture = true;
        else if (std::strcmp(argv[i], "--hold-log-at-close") == 0)
            holdLogAtClose = true;
    }
    return fixtureProcessId != 0;
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (!parseArguments(argc, argv)) {
        std::fprintf(stderr, "hook_driver: --fixture-pid=N is required\n");
        return 2;
    }
    HANDLE fixtureProcess = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, fixtureProcessId);
    if (!fixtureProcess || !harness::waitUntil([] { return fixture.open(fixtureProcessId) && fixture.ready(); },
                                               kStartTimeoutMs)) {
        std::fprintf(stderr, "hook_driver: fixture %lu not found\n", static_cast<unsigned long>(fixtureProcessId));
        return 3;
    }
    int result = RUN_ALL_TESTS();
    if (keepFixture) {
        CloseHandle(fixtureProcess);
        fixture.close();
        return result;
    }

    // The fixture ends first, so its detach lines come before ours and the
    // STOP lines of our detach end the log. With --hold-log-at-close the log
    // file is held without sharing while the fixture detaches (this
    // program's own writer silenced meanwhile): the detach must neither wait
    // nor ask, and the count must still go down.
    {
        CVorbix library;
        std::unique_ptr<harness::ExclusiveHold> hold;
        if (holdLogAtClose) {
            library.LogOutputLevel(0);
            hold.reset(new harness::ExclusiveHold(library.GetLogName()));
            if (!hold->held()) result = 6;
        }
        PostMessageA(fixture.window(), WM_CLOSE, 0, 0);
        if (!harness::waitForHandle(fixtureProcess, holdLogAtClose ? kKeysTimeoutMs : kStartTimeoutMs)) {
            std::fprintf(stderr, "hook_driver: the fixture did not end\n");
            result = 4;
        }
        hold.reset();
        if (holdLogAtClose) {
            if (library.GetReferenceCount() != 1) {
                std::fprintf(stderr, "hook_driver: the count is %d after the fixture's detach\n",
                             library.GetReferenceCount());
                result = 5;
            }
            library.LogOutputLevel(1);
        }
    }
    CloseHandle(fixtureProcess);
    fixture.close();
    return result;
}
