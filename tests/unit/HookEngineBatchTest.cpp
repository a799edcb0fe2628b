// The hook procedure's log lines in the file: all lines of one call go with
// one append at the call's end, with the bytes and stamps each line would
// have had on its own; lines written outside a call go at once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HookEngineRig.h"
#include "KeyCaseTable.h"

namespace vorbix {
namespace {

using cases::down;
using cases::keys;
using cases::up;
using Lines = std::vector<std::string>;

constexpr char kFile[] = "C:\\x\\log#06.txt";
constexpr std::uint32_t kQ = 0x10, kA = 0x1E;

// The line as the file holds it, stamped at 09:05:07 and the millisecond.
std::string fileLine(int millisecond, const std::string& message) {
    char stamp[40];
    std::snprintf(stamp, sizeof stamp, "2003-02-14 09:05:07.%03d 01A4-0F2C> ", millisecond);
    return stamp + message + "\r\n";
}

TEST(HookEngineBatch, EachCallsLinesGoWithOneAppendAsTheyWouldOneByOne) {
    struct Row {
        const char* name;
        std::int32_t code;
        std::uint32_t lParam;
        Lines messages;  // of the call, in order
    };
    const Row rows[] = {
        {"a rewritten press", 0, down(kQ),
         {"[sccsa] code=0x0000, wParam=0x00000051, lParam=0x00100001",
          "*KeyDw* code=------, wParam=0x00000000, lParam=0x001e0001",
          "*KeyUp* code=------, wParam=0x00000000, lParam=0xc01e0001"}},
        {"a passed release", 0, up(kQ),
         {"[sccsa] code=0x0000, wParam=0x00000051, lParam=0xc0100001",
          "*nextp* code=0x0000, wParam=0x00000051, lParam=0xc0100001"}},
        {"a negative code", -1, down(kQ), {"*skipp* code=0xffffffff, wParam=0x00000051, lParam=0x00100001"}},
    };
    HookEngineRig rig;
    rig.log.configure(DateRotated, "C:\\x", DayOfWeek);
    rig.shared.GuestMode = GuestHiragana;
    rig.shared.traceFlag = 1;
    rig.define({{static_cast<std::int32_t>(kQ), 1, 8, 0, {keys(kA, -1, -1)}}});
    rig.fake.tickMilliseconds = 1;  // each line its own stamp
    int millisecond = rig.fake.clock.millisecond;
    std::string file;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::size_t appendsBefore = rig.fake.appends.size();
        rig.key(row.lParam, 'Q', row.code);
        std::string expected;
        for (const std::string& message : row.messages) expected += fileLine(millisecond++, message);
        ASSERT_EQ(rig.fake.appends.size(), appendsBefore + 1);
        EXPECT_EQ(rig.fake.appends.back(), expected);
        file += expected;
    }
    EXPECT_EQ(rig.fake.files[kFile].bytes, file);
    EXPECT_EQ(rig.fake.console, "");

    // A line of the library outside a call does not wait for one.
    rig.log.write(1, "%s", "[VorbixDll]: outside");
    EXPECT_EQ(rig.fake.appends.back(), fileLine(millisecond, "[VorbixDll]: outside"));
}

}  // namespace
}  // namespace vorbix
