// The shared keystroke scenarios (tests/cases/KeyCases.h) through the engine
// and the recording fake: each row on its own, and all rows one after another
// in one process as the Wine harness replays them.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "HookEngineRig.h"
#include "KeyCases.h"

namespace vorbix {
namespace {

using cases::KeyCase;

std::vector<std::string> expectedPosts(const KeyCase& row) {
    std::vector<std::string> out;
    for (int i = 0; i < cases::postedCount(row); ++i) {
        const cases::Posted& p = row.posted[i];
        out.push_back(std::string(p.message == cases::kKeyDown ? "post KEYDOWN " : "post KEYUP ") +
                      FakeHookPlatform::hex(p.lParam, 8));
    }
    return out;
}

void start(HookEngineRig& rig, const KeyCase& row) {
    rig.define(row);
    rig.shared.pravikonFlag = row.pravikonFlag;
    rig.shared.GuestMode = row.startMode;
}

void runScript(HookEngineRig& rig, const KeyCase& row) {
    for (int i = 0; i < cases::keystrokeCount(row); ++i) {
        const cases::Keystroke& k = row.script[i];
        char step[48];
        std::snprintf(step, sizeof step, "keystroke %d, lParam 0x%08x", i, k.lParam);
        SCOPED_TRACE(step);
        EXPECT_EQ(rig.key(k.lParam), k.result == cases::Result::Swallow);
    }
}

void checkOutcome(const HookEngineRig& rig, const KeyCase& row, const std::vector<std::string>& posts) {
    EXPECT_EQ(posts, expectedPosts(row));
    EXPECT_EQ(rig.shared.GuestMode, row.endMode);
    // Rows release what they press, so that a replay leaves no modifier held.
    EXPECT_EQ(rig.shared.L_Shift + rig.shared.L_Ctrl + rig.shared.R_Shift + rig.shared.R_Ctrl, 0);
}

TEST(KeyCases, EachRowOnItsOwn) {
    for (const KeyCase& row : cases::kKeyCases) {
        SCOPED_TRACE(row.name);
        HookEngineRig rig;
        start(rig, row);
        runScript(rig, row);
        checkOutcome(rig, row, rig.fake.postEvents());
        for (const auto& p : rig.fake.posted) {
            EXPECT_EQ(p.window, HookEngineRig::kTarget);
            EXPECT_EQ(p.wParam, 0u);
        }
    }
}

TEST(KeyCases, AllRowsInOneProcessWithTheSeparatorBetween) {
    HookEngineRig rig;
    for (const KeyCase& row : cases::kKeyCases) {
        SCOPED_TRACE(row.name);
        start(rig, row);
        EXPECT_FALSE(rig.key(cases::down(cases::kSeparatorScan)));
        EXPECT_FALSE(rig.key(cases::up(cases::kSeparatorScan)));
        const std::size_t before = rig.fake.postEvents().size();
        runScript(rig, row);
        const std::vector<std::string> all = rig.fake.postEvents();
        checkOutcome(rig, row, std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(before), all.end()));
    }
}

// Where the calling thread is not the one the current hook was installed on,
// or no hook is installed, every row's keys pass unchanged and nothing is
// posted, traced, shown or tracked, with trace and monitors on. After
// GST_UNHOOK the target's thread and the old handle stay in the block: only
// the installed flag tells that a hook still called there is left behind.
TEST(KeyCases, NoRowActsOffTheHookedThread) {
    struct Situation {
        const char* name;
        HookHandle hook;
        std::uint8_t installed;
        std::uint32_t callingThread;
    };
    const Situation situations[] = {
        {"another thread", 0x00C0FFEE, 1, 0x0F2D},
        {"the hooked thread, but no hook installed", 0, 0, 0x0F2C},
        {"the last target's thread after the unhook, its handle kept", 0x00C0FFEE, 0, 0x0F2C},
        {"an installed flag of 2 counts as off", 0x00C0FFEE, 2, 0x0F2C},
    };
    for (const Situation& at : situations) {
        SCOPED_TRACE(at.name);
        for (const KeyCase& row : cases::kKeyCases) {
            SCOPED_TRACE(row.name);
            HookEngineRig rig;
            start(rig, row);
            rig.shared.traceFlag = 1;
            rig.shared.keystrokeMonitor = 0x0001;
            rig.shared.modeMonitor = 0x0002;
            rig.shared.imeMonitor = 0x0003;
            rig.shared.hookHandle = at.hook;
            rig.shared.hookInstalled = at.installed;
            rig.fake.callingThread = at.callingThread;
            const std::size_t linesBefore = rig.lines().size();
            for (int i = 0; i < cases::keystrokeCount(row); ++i) {
                EXPECT_FALSE(rig.key(row.script[i].lParam)) << "keystroke " << i;
                EXPECT_EQ(rig.shared.L_Shift + rig.shared.L_Ctrl + rig.shared.R_Shift + rig.shared.R_Ctrl, 0);
            }
            EXPECT_TRUE(rig.fake.events.empty()) << rig.fake.events.front();
            EXPECT_EQ(rig.lines().size(), linesBefore);
            EXPECT_EQ(rig.shared.GuestMode, row.startMode);
        }
    }
}

// With trace and monitors off a passed keystroke takes the engine's short
// path; with a monitor set every keystroke goes the full way. Both must
// decide alike.
TEST(KeyCases, TheShortAndTheFullPathDecideAlike) {
    for (const KeyCase& row : cases::kKeyCases) {
        SCOPED_TRACE(row.name);
        HookEngineRig rig;
        start(rig, row);
        rig.shared.modeMonitor = 0x0002;
        runScript(rig, row);
        checkOutcome(rig, row, rig.fake.postEvents());
        EXPECT_GE(rig.fake.events.size(), static_cast<std::size_t>(cases::keystrokeCount(row)));
    }
}

// The separator only works if no row touches it, and scripts must hold only
// keystrokes a keyboard produces.
TEST(KeyCases, RowsAreReplayable) {
    for (const KeyCase& row : cases::kKeyCases) {
        SCOPED_TRACE(row.name);
        for (int i = 0; i < cases::defCount(row); ++i) EXPECT_NE(row.defs[i].scanCode, static_cast<int>(cases::kSeparatorScan));
        ASSERT_GT(cases::keystrokeCount(row), 0);
        for (int i = 0; i < cases::keystrokeCount(row); ++i) {
            const std::uint32_t lParam = row.script[i].lParam;
            EXPECT_NE((lParam >> 16) & 0xFF, cases::kSeparatorScan);
            const std::uint32_t flags = lParam & 0xFE00FFFFu;
            EXPECT_TRUE(flags == 0x00000001u || flags == 0x40000001u || flags == 0xC0000001u) << std::hex << lParam;
        }
    }
}

}  // namespace
}  // namespace vorbix
