// The harness on its own, without the library: a fixture process receives
// what SendInput types, with the lParams Windows gives, and the log reader
// takes lines apart. Everything the hook tests build on is proven here.
#include <gtest/gtest.h>

#include "WineHarness.h"

namespace {

// Bounds each slow step: the fixture coming up, its window coming to the front, and its process
// ending after the close.
constexpr DWORD kStartTimeoutMs = 15000;
// Bounds the wait for a test's records to show up in the fixture's view.
constexpr DWORD kKeyTimeoutMs = 5000;

// One fixture process and the view of what it received. The order matters: start, bring the window
// to the front, type, then stop while the view still gives the window.
struct Fixture {
    harness::ChildProcess process;
    harness::FixtureView view;

    // The options follow the fixed first argument, so "peek" makes the command line "60 peek".
    // False means that the process did not start or its view was not ready in time.
    bool start(const std::string& options = "") {
        const std::string exe = harness::moduleDirectory() + "\\fixture_window.exe";
        if (!process.start(exe, "60 " + options, "")) return false;
        return harness::waitForFixture(view, process, kStartTimeoutMs);
    }
    // The close is posted, so this returns from the post at once and then waits for the process.
    // The outcome of the wait is not reported; a test that cares checks running() and exitCode()
    // afterwards.
    void stop() {
        PostMessageA(view.window(), WM_CLOSE, 0, 0);
        process.wait(kStartTimeoutMs, true);
    }
};

// keyCode is the scan code, with 0x100 added for an extended key. pressLParam is that code shifted
// left by 16 bits plus a repeat count of 1: right Ctrl, 0x11D, gives 0x011d0001.
struct TypedKeyRow {
    const char* name;
    int keyCode;
    std::uint32_t pressLParam;
};

// Types one key at a time and checks its two records before the next. The ASSERT macros only leave
// this function, so the caller must wrap the call to stop as well.
void typeEachKey(Fixture& fixture) {
    const TypedKeyRow rows[] = {
        {"A", 0x01E, 0x001e0001},
        {"left Shift", 0x02A, 0x002a0001},
        {"right Shift", 0x036, 0x00360001},
        {"left Ctrl", 0x01D, 0x001d0001},
        {"right Ctrl (extended)", 0x11D, 0x011d0001},
        {"Caps Lock / alphanumeric", 0x03A, 0x003a0001},
        {"katakana/hiragana", 0x070, 0x00700001},
        {"F12", 0x058, 0x00580001},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Records are counted from here, so whatever the window received earlier does not matter.
        const std::uint32_t before = fixture.view.count();
        ASSERT_TRUE(harness::sendKey(row.keyCode, false));
        ASSERT_TRUE(harness::sendKey(row.keyCode, true));
        // Waits for at least two records, while the check below wants exactly two: a key already
        // seen twice fails there.
        ASSERT_TRUE(harness::waitUntil([&] { return fixture.view.count() >= before + 2; }, kKeyTimeoutMs));
        const auto got = fixture.view.since(before);
        ASSERT_EQ(got.size(), 2u) << harness::describe(got);
        EXPECT_EQ(got[0].message, static_cast<std::uint32_t>(WM_KEYDOWN)) << harness::describe(got);
        EXPECT_EQ(got[0].lParam, row.pressLParam) << harness::describe(got);
        // The virtual key depends on the keyboard layout, so it need only be nonzero here and the
        // same on release.
        EXPECT_NE(got[0].wParam, 0u) << harness::describe(got);
        EXPECT_EQ(got[1].message, static_cast<std::uint32_t>(WM_KEYUP)) << harness::describe(got);
        // A release adds bit 30 (the key was down) and bit 31 (it is going up): 0x001e0001 becomes
        // 0xc01e0001.
        EXPECT_EQ(got[1].lParam, row.pressLParam | 0xC0000000u) << harness::describe(got);
        EXPECT_EQ(got[1].wParam, got[0].wParam) << harness::describe(got);
    }
}

// Both ways of taking messages (GetMessage alone, or PeekMessage without
// removing first) see every typed key once.
TEST(Harness, FixtureReceivesTypedKeysWithTheirScanCodes) {
    for (const char* options : {"", "peek"}) {
        SCOPED_TRACE(std::string("fixture options: ") + options);
        Fixture fixture;
        ASSERT_TRUE(fixture.start(options));
        // SendInput types into the foreground window, so nothing may be sent before this succeeds.
        ASSERT_TRUE(harness::bringToFront(fixture.view.window(), fixture.view.threadId(), kStartTimeoutMs));
        ASSERT_NO_FATAL_FAILURE(typeEachKey(fixture));
        fixture.stop();
        EXPECT_FALSE(fixture.process.running());
        EXPECT_EQ(fixture.process.exitCode(), 0u);
    }
}

// A second press of a key that is still down is a repeat: previous-state bit.
TEST(Harness, SecondPressIsTypedAsARepeat) {
    Fixture fixture;
    ASSERT_TRUE(fixture.start());
    ASSERT_TRUE(harness::bringToFront(fixture.view.window(), fixture.view.threadId(), kStartTimeoutMs));
    const std::uint32_t before = fixture.view.count();
    // Three presses with no release between them, then the release.
    for (bool release : {false, false, false, true}) ASSERT_TRUE(harness::sendKey(0x02A, release));
    ASSERT_TRUE(harness::waitUntil([&] { return fixture.view.count() >= before + 4; }, kKeyTimeoutMs));
    const auto got = fixture.view.since(before);
    ASSERT_EQ(got.size(), 4u) << harness::describe(got);
    // Only the first press has bit 30 clear. The repeats set it, and each is a message of its own
    // with a count of 1.
    const std::uint32_t expected[] = {0x002a0001, 0x402a0001, 0x402a0001, 0xc02a0001};
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i].lParam, expected[i]) << harness::describe(got);
    fixture.stop();
}

TEST(Harness, PostedMessagesArriveBeforeQueuedInput) {
    Fixture fixture;
    ASSERT_TRUE(fixture.start());
    ASSERT_TRUE(harness::bringToFront(fixture.view.window(), fixture.view.threadId(), kStartTimeoutMs));
    const std::uint32_t before = fixture.view.count();
    // Posted ahead of the keys to occupy the fixture, so that the typed input and the message
    // posted last can be waiting together. If it took each as it came, the order would prove
    // nothing.
    PostMessageA(fixture.view.window(), harness::kFixtureBusyMessage, 0, 500);
    ASSERT_TRUE(harness::sendKey(0x01E, false));
    ASSERT_TRUE(harness::sendKey(0x01E, true));
    // Sent last but expected first, as GetMessage and PeekMessage take posted messages before
    // input. Its zero wParam and scan code 0x30 tell it from the typed key, 0x1E.
    PostMessageA(fixture.view.window(), WM_KEYDOWN, 0, 0x00300001);
    ASSERT_TRUE(harness::waitUntil([&] { return fixture.view.count() >= before + 3; }, kKeyTimeoutMs));
    const auto got = fixture.view.since(before);
    ASSERT_EQ(got.size(), 3u) << harness::describe(got);
    EXPECT_EQ(got[0].wParam, 0u) << harness::describe(got);
    EXPECT_EQ(got[0].lParam, 0x00300001u) << harness::describe(got);
    EXPECT_EQ(got[1].lParam, 0x001e0001u) << harness::describe(got);
    EXPECT_EQ(got[2].lParam, 0xc01e0001u) << harness::describe(got);
    fixture.stop();
}

TEST(Harness, LogLinesAreTakenApart) {
    // The ids and message count only where wellFormed is true; the other rows just fill them in.
    struct Row {
        const char* name;
        const char* raw;
        bool wellFormed;
        DWORD processId;
        DWORD threadId;
        const char* message;
    };
    // Ids are hexadecimal with at least four digits: "0020" is 0x20, "1A2B3" is accepted, "020" is
    // not. The first "> " ends the head, so "a> b" stays whole, and nothing after it is a valid
    // empty message.
    const Row rows[] = {
        {"four-digit ids", "2026-12-18 10:00:00.123 0020-0024> [VorbixDll]: START", true, 0x20, 0x24,
         "[VorbixDll]: START"},
        {"longer ids", "2026-12-18 10:00:00.123 1A2B3-00C4> x", true, 0x1A2B3, 0xC4, "x"},
        {"empty message", "2026-12-18 10:00:00.123 0020-0024> ", true, 0x20, 0x24, ""},
        {"message with marker", "2026-12-18 10:00:00.123 0020-0024> a> b", true, 0x20, 0x24, "a> b"},
        {"no stamp", "[VorbixDll]: START", false, 0, 0, ""},
        {"short id", "2026-12-18 10:00:00.123 020-0024> x", false, 0, 0, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto line = harness::parseLogLine(row.raw);
        EXPECT_EQ(line.wellFormed, row.wellFormed);
        if (!row.wellFormed) continue;
        EXPECT_EQ(line.processId, row.processId);
        EXPECT_EQ(line.threadId, row.threadId);
        EXPECT_EQ(line.message, row.message);
    }
}

}  // namespace
