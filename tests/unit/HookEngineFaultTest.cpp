// Bad input and failures around the hook procedure: any lParam, any table
// contents, any GuestMode and imemode, a throwing seam, a missing log writer.
// The unit tests run under ASan and UBSan, so a read outside the table or an
// overflow fails the run.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "HookEngineRig.h"
#include "KeyCaseTable.h"

namespace vorbix {
namespace {

using cases::chars;
using cases::down;
using cases::keys;
using cases::up;

// Small deterministic generator, so a failure can be replayed.
struct Random {
    std::uint32_t state;
    std::uint32_t next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    // Mostly the values a table holds, sometimes anything.
    std::int32_t tableValue() {
        static const std::int32_t typical[] = {-1, -1, -1, 0, 1, 2, 3, 4, 5, 0x1e, 0x2a, 0x11d, 0xff78, 0xdeb6, 0xa082};
        const std::uint32_t pick = next() % 20;
        if (pick < sizeof typical / sizeof typical[0]) return typical[pick];
        return static_cast<std::int32_t>(next());
    }
};

// Every message the engine posts is a well-formed key message to the target.
void expectWellFormedPosts(const FakeHookPlatform& fake) {
    for (const auto& p : fake.posted) {
        EXPECT_EQ(p.window, HookEngineRig::kTarget);
        EXPECT_EQ(p.wParam, 0u);
        EXPECT_EQ(p.lParam & 0xFFFFu, 1u);
        if (p.message == 0x0100)
            EXPECT_EQ(p.lParam & 0xF0000000u, 0u) << std::hex << p.lParam;
        else if (p.message == 0x0101)
            EXPECT_EQ(p.lParam & 0xF0000000u, 0xC0000000u) << std::hex << p.lParam;
        else
            ADD_FAILURE() << "message " << p.message;
    }
}

int count(const std::vector<std::string>& events, const std::string& prefix) {
    int n = 0;
    for (const std::string& e : events) n += e.compare(0, prefix.size(), prefix) == 0;
    return n;
}

TEST(HookEngineFaults, AnyTableAnyStateAnyLParam) {
    static const std::int32_t guestModes[] = {INT_MIN, -1, 0, 0, 1, 2, 3, 4, 7, INT_MAX};
    static const std::int32_t imemodes[] = {INT_MIN, -7, -1, 0, 1, 2, 3, 4, 5, 99, INT_MAX};
    Random random{0x2468ACEu};
    for (int table = 0; table < 40; ++table) {
        SCOPED_TRACE("table " + std::to_string(table));
        HookEngineRig rig;
        auto* words = reinterpret_cast<std::int32_t*>(&rig.shared.scanMap);
        for (std::size_t i = 0; i < sizeof rig.shared.scanMap / sizeof(std::int32_t); ++i) words[i] = random.tableValue();
        // Many entries defined, so that rewriting runs often.
        for (auto& entry : rig.shared.scanMap.entries) {
            if (random.next() % 4 != 0) entry.defined = 1;
            if (random.next() % 2 != 0) entry.flagMask = entry.flagValue = 0;
        }
        rig.shared.traceFlag = static_cast<std::uint8_t>(random.next() % 3);
        rig.shared.keystrokeMonitor = random.next() % 2;
        rig.shared.modeMonitor = random.next() % 2 ? 2 : 0;
        rig.shared.imeMonitor = random.next() % 2 ? 3 : 0;
        for (int stroke = 0; stroke < 300; ++stroke) {
            rig.shared.GuestMode = guestModes[random.next() % (sizeof guestModes / sizeof guestModes[0])];
            rig.process.imemode = imemodes[random.next() % (sizeof imemodes / sizeof imemodes[0])];
            rig.shared.pravikonFlag = static_cast<std::uint8_t>(random.next() % 3);
            rig.fake.ime.open = random.next() % 2 != 0;
            rig.fake.ime.conversion = random.next() & 0xFF;
            rig.fake.ime.kanjiOn = static_cast<std::int32_t>(random.next() % 3);
            rig.fake.ime.description = random.next() % 2 ? "ATOK30" : "MS-IME";
            rig.process.atok.module = random.next() % 2;
            rig.process.atok.getKanjiOn = rig.process.atok.setKanjiOn = rig.process.atok.setInputModeEx =
                random.next() % 2 ? &rig : nullptr;
            const std::uint32_t lParam = random.next();
            const std::int32_t code = static_cast<std::int32_t>(random.next() % 8) - 2;

            rig.fake.events.clear();
            rig.fake.posted.clear();
            rig.fake.console.clear();
            rig.engine.keyProc(code, random.next(), lParam);
            expectWellFormedPosts(rig.fake);
            EXPECT_EQ(count(rig.fake.events, "imm getContext"), count(rig.fake.events, "imm releaseContext"));
            if (HasFailure()) return;  // one replayable failure is enough
        }
    }
}

// The hook procedure runs on the hooked program's input thread: a log file
// it cannot open must cost no wait and no question box, for the trace lines
// and for the guest action's line alike. GST_HOOK, in the tray program, keeps
// the retries and the question.
TEST(HookEngineFaults, AnUnopenableLogNeitherStallsNorAsksInTheHookProcedure) {
    HookEngineRig rig;
    rig.log.configure(DateRotated, "C:\\x", DayOfWeek);
    rig.fake.unopenable.insert("C:\\x\\log#06.txt");
    rig.fake.answers.assign(40, LogPlatform::BoxAnswer::No);
    rig.shared.GuestMode = GuestHiragana;
    rig.shared.pravikonFlag = 1;
    rig.shared.traceFlag = 1;
    rig.define({{0x10, 1, 8, 0, {cases::action(3, 0x1e, -1)}}});
    EXPECT_TRUE(rig.key(down(0x10)));
    EXPECT_FALSE(rig.key(up(0x10)));
    EXPECT_TRUE(rig.fake.sleeps.empty());
    EXPECT_TRUE(rig.fake.boxes.empty());
    EXPECT_EQ(rig.fake.posted.size(), 2u);
    EXPECT_EQ(rig.log.destination(), DateRotated);
    // Each keystroke's lines reached the console after their one failed attempt.
    const std::string failure = "< Logfile open error : errno = 13 >";
    EXPECT_EQ(rig.lines(), (std::vector<std::string>{
                               failure,
                               "[sccsa] code=0x0000, wParam=0x00000000, lParam=0x00100001",
                               "**** imemode = 3",
                               "*KeyDw* code=------, wParam=0x00000000, lParam=0x001e0001",
                               "*KeyUp* code=------, wParam=0x00000000, lParam=0xc01e0001",
                               failure,
                               "[sccsa] code=0x0000, wParam=0x00000000, lParam=0xc0100001",
                               "*nextp* code=0x0000, wParam=0x00000000, lParam=0xc0100001",
                           }));

    rig.engine.install(HookEngineRig::kTarget, GuestHiragana);
    EXPECT_GE(rig.fake.sleeps.size(), 5u);
    EXPECT_GE(rig.fake.boxes.size(), 1u);
    rig.fake.sleeps.clear();
    rig.fake.boxes.clear();
    rig.engine.uninstall();
    EXPECT_GE(rig.fake.sleeps.size(), 5u);
    EXPECT_GE(rig.fake.boxes.size(), 1u);

    // The keystrokes after them are quiet again.
    rig.fake.sleeps.clear();
    rig.fake.boxes.clear();
    EXPECT_FALSE(rig.key(down(0x1e)));
    EXPECT_TRUE(rig.fake.sleeps.empty());
    EXPECT_TRUE(rig.fake.boxes.empty());
}

TEST(HookEngineFaults, AnAllZeroTablePassesEveryKeystroke) {
    HookEngineRig rig;
    rig.shared.GuestMode = GuestHiragana;
    Random random{0x13579BDu};
    for (int i = 0; i < 2000; ++i) {
        std::uint32_t lParam = random.next();
        if (lParam == rig.process.lastPassedLParam) continue;
        ASSERT_FALSE(rig.key(lParam)) << std::hex << lParam;
    }
    EXPECT_TRUE(rig.fake.posted.empty());
}

// The injection picks pravikonChars[imemode - 1]; other values must select
// nothing, not the neighbouring column that follows in memory.
TEST(HookEngineFaults, ImemodeOutsideOneToFourNeverIndexesTheCharacters) {
    struct Row {
        const char* name;
        std::int32_t imemode;
        bool modifiersPosted;  // the group runs only for imemode above 0
    };
    const Row rows[] = {
        {"5", 5, true}, {"9", 9, true}, {"INT_MAX", INT_MAX, true},
        {"0", 0, false}, {"-1", -1, false}, {"INT_MIN", INT_MIN, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        HookEngineRig rig;
        rig.shared.pravikonFlag = 1;
        rig.shared.L_Shift = 1;
        // Column 2 has characters; column 3 right after it holds values that
        // would be set if the index ran past the four.
        rig.define({{0x10, 1, 0, 0, {{}, chars(0xa082, 0xb1ff, 0x4183, 0xb1ff), chars(0x4141, 0x4141, 0x4141, 0x4141)}}});
        rig.process.imemode = row.imemode;
        EXPECT_FALSE(rig.engine.rewriteKeystroke(0x10, down(0x10), KeyCallState{}));
        EXPECT_EQ(count(rig.fake.events, "imm set"), 0);
        EXPECT_EQ(rig.fake.posted.size(), row.modifiersPosted ? 2u : 0u);
    }
}

TEST(HookEngineFaults, PostColumnKeysTakesAnyScanCodeAndColumn) {
    HookEngineRig rig;
    rig.define({{0x3a, 0, 0, 0, {keys(0x1e, -1, -1), keys(0x30, -1, -1), {}, {}, keys(0x2c, -1, -1)}},
                {0xff, 0, 0, 0, {keys(0x1f, -1, -1)}}});
    struct Row {
        const char* name;
        int scanCode, column;
        std::vector<std::uint32_t> lParams;
    };
    const std::vector<Row> rows = {
        {"column 1", 0x3a, 1, {0x001e0001, 0xc01e0001}},
        {"column 5", 0x3a, 5, {0x002c0001, 0xc02c0001}},
        {"column 0 posts nothing", 0x3a, 0, {}},
        {"column 6 posts nothing", 0x3a, 6, {}},
        {"column -1 posts nothing", 0x3a, -1, {}},
        {"column INT_MAX posts nothing", 0x3a, INT_MAX, {}},
        {"scan code 0x13A is entry 0x3A", 0x13a, 2, {0x00300001, 0xc0300001}},
        {"scan code -1 is entry 0xFF", -1, 1, {0x001f0001, 0xc01f0001}},
        {"an undefined entry posts nothing", 0x70, 1, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        rig.fake.posted.clear();
        rig.engine.postColumnKeys(row.scanCode, row.column);
        std::vector<std::uint32_t> got;
        for (const auto& p : rig.fake.posted) got.push_back(p.lParam);
        EXPECT_EQ(got, row.lParams);
    }
}

TEST(HookEngineFaults, RewriteTakesAnyScanCodeModuloTheTable) {
    struct Row {
        const char* name;
        int scanCode;
        std::uint32_t posted;  // the press of the entry's key
    };
    const Row rows[] = {
        {"0x10", 0x10, 0x001e0001}, {"0x110 is entry 0x10", 0x110, 0x001e0001},
        {"-1 is entry 0xFF", -1, 0x00300001}, {"INT_MIN is entry 0x00", INT_MIN, 0x002c0001},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        HookEngineRig rig;
        rig.shared.GuestMode = GuestHiragana;
        rig.define({{0x10, 1, 0, 0, {keys(0x1e, -1, -1)}}, {0xff, 1, 0, 0, {keys(0x30, -1, -1)}},
                    {0x00, 1, 0, 0, {keys(0x2c, -1, -1)}}});
        EXPECT_TRUE(rig.engine.rewriteKeystroke(row.scanCode, 0x00000001, KeyCallState{}));
        ASSERT_EQ(rig.fake.posted.size(), 2u);
        EXPECT_EQ(rig.fake.posted[0].lParam, row.posted);
    }
}

// No operation stores a GuestMode outside 0..3; should one appear, the window
// counts as the guest window and a switching action has no mode to go back to.
TEST(HookEngineFaults, AGuestModeNoOperationStoresSwitchesWithoutRestoring) {
    HookEngineRig rig;
    rig.shared.GuestMode = 7;
    rig.shared.pravikonFlag = 1;
    rig.define({{0x3a, 1, 0, 0, {keys(0x3a, -1, -1)}}, {0x70, 1, 0, 0, {keys(0x70, -1, -1)}},
                {0x10, 1, 8, 0, {keys(0x30, -1, -1)}}});
    rig.shared.scanMap.entries[0x10].columns[0].pravikonGuest[0] = 1;
    rig.shared.scanMap.entries[0x10].columns[0].pravikonGuest[1] = 0x1e;
    EXPECT_TRUE(rig.key(down(0x10)));
    std::vector<std::uint32_t> got;
    for (const auto& p : rig.fake.posted) got.push_back(p.lParam);
    EXPECT_EQ(got, (std::vector<std::uint32_t>{0x00300001, 0xc0300001, 0x003a0001, 0xc03a0001, 0x001e0001, 0xc01e0001}));
    EXPECT_EQ(rig.shared.GuestMode, 7);
}

TEST(HookEngineFaults, KeyCodesWiderThanTwelveBitsDoNotReachTheStateBits) {
    struct Row {
        const char* name;
        std::int32_t keyCode;
        std::uint32_t press, release;
    };
    const Row rows[] = {
        {"0x11D as it is", 0x11d, 0x011d0001, 0xc11d0001},
        {"bits 9 to 11 land in 25 to 27", 0xe2a, 0x0e2a0001, 0xce2a0001},
        {"bit 12 and above are dropped", 0xf12a, 0x012a0001, 0xc12a0001},
        {"a negative code other than -1", -2, 0x0ffe0001, 0xcffe0001},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        HookEngineRig rig;
        rig.shared.GuestMode = GuestHiragana;
        rig.define({{0x10, 1, 0, 0, {keys(row.keyCode, -1, -1)}}});
        EXPECT_TRUE(rig.key(down(0x10)));
        ASSERT_EQ(rig.fake.posted.size(), 2u);
        EXPECT_EQ(rig.fake.posted[0].lParam, row.press);
        EXPECT_EQ(rig.fake.posted[1].lParam, row.release);
    }
}

TEST(HookEngineFaults, AThrowingSeamNeitherEscapesNorKeepsTheContext) {
    HookEngineRig rig;
    rig.shared.pravikonFlag = 1;
    rig.shared.L_Shift = 1;
    rig.fake.ime.open = true;
    rig.fake.ime.conversion = 0x09;
    rig.define({{0x10, 1, 0, 0, {{}, chars(0xa082, -1, -1, -1)}}});
    rig.fake.throwOnPost = 1;  // the release of left Shift before the characters
    bool result = true;
    EXPECT_NO_THROW(result = rig.key(down(0x10)));
    EXPECT_FALSE(result);
    ASSERT_FALSE(rig.fake.events.empty());
    EXPECT_EQ(rig.fake.events.back(), "imm releaseContext 0x0042 0x5a5a");
    EXPECT_EQ(count(rig.fake.events, "imm releaseContext"), 1);
}

TEST(HookEngineFaults, WithoutALogWriterNothingIsWrittenAndKeysStillWork) {
    HookEngineRig rig;
    rig.process.log = nullptr;
    rig.shared.GuestMode = GuestKatakana;
    rig.shared.pravikonFlag = 1;
    rig.shared.traceFlag = 1;
    rig.define({{0x10, 1, 8, 0, {cases::keysAndAction(0x1e, -1, -1, 3, 0x30, -1)}}});
    EXPECT_TRUE(rig.key(down(0x10)));
    EXPECT_FALSE(rig.key(up(0x10)));
    EXPECT_TRUE(rig.fake.console.empty());
    EXPECT_EQ(rig.fake.posted.size(), 4u);
}

}  // namespace
}  // namespace vorbix
