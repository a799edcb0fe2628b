// The hook procedure runs on a foreign program's input thread for every
// keystroke: it must not allocate.
#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <memory>

#include "AllocationCount.h"
#include "HookEngine.h"
#include "KeyCases.h"
#include "LogWriter.h"
#include "NullHookPlatform.h"

namespace vorbix {
namespace {

// Counts the appends of the log's file.
struct CountingPlatform : NullHookPlatform {
    unsigned long appends = 0;
    int appendToFile(const char*, const char*, std::size_t, const LogDate*) override { return ++appends, 0; }
};

struct Quiet {
    CountingPlatform platform;
    std::unique_ptr<SharedHookState> shared{new SharedHookState()};
    HookProcessState process;
    LogWriter log{platform};
    HookEngine engine{*shared, process, platform};

    // destination: where the log writes, the console or a file.
    explicit Quiet(std::int32_t destination) {
        log.configure(destination, "C:\\x", DayOfWeek);
        log.setLevel(1);
        process.log = &log;
        shared->targetWindow = 0x42;
        shared->targetThreadId = platform.currentThreadId();  // installed on the calling thread
        shared->hookHandle = 1;
        shared->hookInstalled = 1;
        shared->traceFlag = 1;  // every trace line is written too
        shared->keystrokeMonitor = 1;
        shared->modeMonitor = 2;
        shared->imeMonitor = 3;
        process.atok.module = 1;
        process.atok.getKanjiOn = process.atok.setKanjiOn = process.atok.setInputModeEx = &platform;
    }

    // Every guest-window row of the shared table, then the other window with
    // every input-method state and rule, with and without ATOK.
    void typeEverything() {
        for (const cases::KeyCase& row : cases::kKeyCases) {
            cases::fillScanMap(row, shared->scanMap);
            shared->pravikonFlag = row.pravikonFlag;
            shared->GuestMode = row.startMode;
            for (int i = 0; i < cases::keystrokeCount(row); ++i) engine.keyProc(0, 0x41, row.script[i].lParam);
            engine.keyProc(-1, 0, 0x001e0001);
        }
        cases::KeyDef def{0x10, 1, 0, 0, {cases::chars(0xa082, 0xdeb6, 0x4183, 0xdeb6), cases::chars(-1, -1, -1, -1)}};
        def.columns[1] = cases::chars(-1, 0xff78, -1, -1);
        cases::fillEntry(def, shared->scanMap);
        shared->GuestMode = OtherWindow;
        shared->pravikonFlag = 1;
        static const std::uint32_t conversions[] = {0x00, 0x09, 0x01, 0x0B, 0x03};
        static const std::uint32_t strokes[] = {0x00700001, 0xc0700001, 0x003a0001, 0x00100001, 0x002a0001,
                                                0x00100001, 0xc0100001, 0xc02a0001, 0x401e0001};
        for (const char* description : {"ATOK30", "MS-IME"}) {
            platform.description = description;
            for (std::uint32_t conversion : conversions) {
                for (int open = 0; open < 2; ++open) {
                    platform.open = open != 0;
                    platform.conversion = conversion;
                    platform.kanjiOn = open;
                    for (std::uint32_t lParam : strokes) engine.keyProc(0, 0x41, lParam);
                }
            }
        }
    }
};

TEST(HookEngineAllocations, TheCounterSeesAnAllocation) {
    AllocationCount counter;
    void* volatile p = std::malloc(16);
    std::free(p);
    std::unique_ptr<int> q(new int(3));
    EXPECT_GE(counter.stop(), 2);
}

TEST(HookEngineAllocations, NoKeystrokeOfAnyKindAllocates) {
    // The trace's lines to the console, and to a file in one batch per keystroke.
    for (const std::int32_t destination : {Console, DateRotated}) {
        SCOPED_TRACE(destination == Console ? "console" : "file");
        Quiet quiet(destination);
        quiet.typeEverything();  // warm-up: first-use initialisation is not per keystroke
        const unsigned long postsBefore = quiet.platform.posts;
        const unsigned long writesBefore = quiet.platform.consoleWrites + quiet.platform.appends;
        AllocationCount counter;
        for (int round = 0; round < 50; ++round) quiet.typeEverything();
        EXPECT_EQ(counter.stop(), 0);
        // The rounds did real work: keys were posted, texts set, the IME asked, lines written.
        EXPECT_GT(quiet.platform.posts, postsBefore + 1000);
        EXPECT_GT(quiet.platform.texts, 1000u);
        EXPECT_GT(quiet.platform.immCalls, 1000u);
        EXPECT_GT(quiet.platform.consoleWrites + quiet.platform.appends, writesBefore + 1000);
    }
}

}  // namespace
}  // namespace vorbix
