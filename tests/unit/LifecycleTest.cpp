// Process attach and detach and the exported class's logic against the
// recording fake: one Lifecycle per simulated process, all on one shared block.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "FakeHookPlatform.h"
#include "Lifecycle.h"
#include "SharedHookState.h"

namespace vorbix {
namespace {

using Lines = std::vector<std::string>;

constexpr ModuleHandle kModule = 0x10000000;
// Attach takes the address as a number and logs it; the expected line below repeats it as
// 0x1000a2b0.
constexpr std::uintptr_t kKeyProc = 0x1000a2b0;
// The fake's clock is a Friday: weekday 6.
const std::string kLogFile = "C:\\Hanetoki\\log\\log#06.txt";

const std::string kStars(80, '*');
// Padded to the 80 columns of the star line: 12 characters of text, 67 spaces and the closing
// star. The STOP line has 10 characters of text and so needs 69 spaces.
const std::string kStart = "*  S T A R T" + std::string(67, ' ') + "*";
const std::string kStop = "*  S T O P" + std::string(69, ' ') + "*";

// The brackets make empty messages visible, which the end of the stop banner consists of.
std::string joined(const Lines& lines) {
    std::string text;
    for (const std::string& line : lines) text += "  [" + line + "]\n";
    return text;
}

// A fresh shared block, value-initialised like the DLL's (61 KB: not on the stack).
std::unique_ptr<SharedHookState> freshBlock() { return std::unique_ptr<SharedHookState>(new SharedHookState()); }

// One process that maps the library.
struct Process {
    // Declaration order matters: library is constructed with references to state and fake, so both
    // must come before it, and they are destroyed after it.
    FakeHookPlatform fake;
    HookProcessState state;
    Lifecycle library;

    Process(SharedHookState& shared, const char* libraryFile = "C:\\Hanetoki\\Vorbix.dll")
        : library(shared, state, fake) {
        fake.libraryFile = libraryFile;
    }
    // Attaches as the library's entry point does, with its module and hook procedure.
    bool attach() { return library.attach(kModule, kKeyProc); }
    // The messages this process wrote to the log file.
    Lines lines() const {
        auto it = fake.files.find(kLogFile);
        return it == fake.files.end() ? Lines{} : FakeLogPlatform::messagesOf(it->second.bytes);
    }
    // Every file's messages: a process that attaches while the first one is
    // still building the directory text may log elsewhere.
    Lines allLines() const {
        Lines out;
        for (const auto& file : fake.files) {
            Lines some = FakeLogPlatform::messagesOf(file.second.bytes);
            out.insert(out.end(), some.begin(), some.end());
        }
        return out;
    }
    std::string raw() const {
        auto it = fake.files.find(kLogFile);
        return it == fake.files.end() ? std::string() : it->second.bytes;
    }
};

// The process under test on a fresh block: the first one to attach, or a
// later one beside another that attached before it and stays. It is not
// attached yet, so that a test can set up its fake first.
struct Processes {
    explicit Processes(bool first) : otherAttached(first || other.attach()) {}
    std::unique_ptr<SharedHookState> shared = freshBlock();
    Process other{*shared};
    Process p{*shared};
    const bool otherAttached;
};

// Attach installs a new handler for the whole test program: put the old one back.
class LifecycleTest : public ::testing::Test {
protected:
    // gtest also runs this after a failed ASSERT has left the test body early, so the handler
    // cannot leak into later tests.
    void TearDown() override { std::set_new_handler(savedHandler_); }

private:
    // Initialised when gtest constructs the fixture, before the test body can attach.
    std::new_handler savedHandler_ = std::get_new_handler();
};

// The attribute lets the compiler check the arguments against the format: the format is parameter
// 3 and its arguments start at 4. The wrapper exists because logPrintfV takes a va_list, which
// only a variadic function can build.
__attribute__((format(printf, 3, 4))) void logPrintf(Lifecycle& library, std::int32_t level, const char* format, ...) {
    va_list args;
    va_start(args, format);
    library.logPrintfV(level, format, args);
    va_end(args);
}

TEST_F(LifecycleTest, FirstProcessWritesTheStartBannerAndItsAttachLinesInOrder) {
    struct Row {
        const char* name;
        AtokBinding atok;
        std::string atokLine;
    };
    const Row rows[] = {
        {"without ATOK", AtokBinding{}, "[VorbixDll]: ATOLLIB.DLL NOT FOUND"},
        {"with ATOK", AtokBinding{0x7700, reinterpret_cast<void*>(1), reinterpret_cast<void*>(2), reinterpret_cast<void*>(3)},
         "[VorbixDll]: ATOLLIB.DLL LOADED"},
        {"ATOK without one entry point", AtokBinding{0x7700, reinterpret_cast<void*>(1), nullptr, reinterpret_cast<void*>(3)},
         "[VorbixDll]: ATOLLIB.DLL LOADED"},
        {"a library of that name without any entry point", AtokBinding{0x7700, nullptr, nullptr, nullptr},
         "[VorbixDll]: ATOLLIB.DLL NOT FOUND"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto shared = freshBlock();
        Process p(*shared);
        p.fake.atokToBind = row.atok;

        ASSERT_TRUE(p.attach());

        const Lines expected = {kStars,
                                kStart,
                                kStars,
                                "[VorbixDll]: START",
                                "[VorbixDll]: PROCESS ATTACH, REFERNCE COUNT = 1",
                                "[VorbixDll]: LOG OUTPUT LEVEL = 1",
                                "[VorbixDll]: DLL KEYPROC ADDR = 0x1000a2b0",
                                row.atokLine};
        EXPECT_EQ(p.lines(), expected) << joined(p.lines());
        EXPECT_EQ(p.fake.files.size(), 1u);
        EXPECT_EQ(shared->referenceCount, 1);
        EXPECT_EQ(p.library.referenceCount(), 1);
        EXPECT_EQ(p.state.module, kModule);
        ASSERT_NE(p.state.log, nullptr);
        EXPECT_EQ(p.state.log, p.library.log());
        EXPECT_EQ(p.state.log->level(), 1);
        const bool bound = row.atokLine == "[VorbixDll]: ATOLLIB.DLL LOADED";
        EXPECT_EQ(p.state.atok.module, bound ? row.atok.module : 0u);
        EXPECT_EQ(p.state.atok.getKanjiOn, row.atok.getKanjiOn);
        EXPECT_EQ(p.state.atok.setKanjiOn, row.atok.setKanjiOn);
        EXPECT_EQ(p.state.atok.setInputModeEx, row.atok.setInputModeEx);
        // One lookup at attach; a module that is not ATOK is given back at once.
        const std::vector<std::string> expectedCalls =
            row.atok.module != 0 && !bound ? std::vector<std::string>{"bindAtok", "freeAtok"}
                                           : std::vector<std::string>{"bindAtok"};
        EXPECT_EQ(p.fake.events, expectedCalls);
    }
}

// A 64-bit build's hook procedure lies above 4 GB: its whole address is
// logged, in eight digits at least as in a 32-bit build.
TEST_F(LifecycleTest, AttachLogsTheWholeHookProcedureAddress) {
    struct Row {
        const char* name;
        // 64 bits wide whatever the size of uintptr_t, so that the second literal fits; the cast
        // happens at the call.
        std::uint64_t address;
        const char* line;
    };
    // Eight digits are a minimum and not a fixed width: 0xa2b0 gains four zeros, while the second
    // address keeps all twelve of its digits.
    const Row rows[] = {
        {"below 4 GB, padded to eight digits", 0xa2b0, "[VorbixDll]: DLL KEYPROC ADDR = 0x0000a2b0"},
        {"above 4 GB (x86-64)", 0x7ff61000a2b0ull, "[VorbixDll]: DLL KEYPROC ADDR = 0x7ff61000a2b0"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto shared = freshBlock();
        Process p(*shared);
        ASSERT_TRUE(p.library.attach(kModule, static_cast<std::uintptr_t>(row.address)));
        const Lines lines = p.lines();
        // Searches by content and not by position, as only this one of the eight lines matters
        // here.
        EXPECT_NE(std::find(lines.begin(), lines.end(), row.line), lines.end()) << joined(lines);
    }
}

// Whatever process attaches first, the program or a hooked emulator in a
// folder of its own (the fake's executable for every row), the log lives
// beside the library's file.
TEST_F(LifecycleTest, FirstProcessBuildsTheLogDirectoryFromTheLibrarysFile) {
    struct Row {
        const char* name;
        std::string libraryFile;
        std::string directory;
    };
    const Row rows[] = {
        {"program directory", "C:\\Hanetoki\\Vorbix.dll", "C:\\Hanetoki\\log"},
        {"the 64-bit build's library", "C:\\Hanetoki\\Vorbix64.dll", "C:\\Hanetoki\\log"},
        {"cut at the last backslash", "C:\\a\\b\\c\\Vorbix.dll", "C:\\a\\b\\c\\log"},
        {"path ending in a backslash", "C:\\a\\", "C:\\a\\log"},
        {"drive root", "C:\\Vorbix.dll", "C:\\log"},
        {"network share", "\\\\server\\tools\\Vorbix.dll", "\\\\server\\tools\\log"},
        {"no backslash: the whole path stays", "Vorbix.dll", "Vorbix.dll\\log"},
        {"empty path", "", "\\log"},
        // "表" is 0x95 0x5C and "ソ" 0x83 0x5C in code page 932: their second
        // byte is no separator.
        {"double-byte character ending in 0x5C", "C:\\Hane\\\x95\x5C.dll", "C:\\Hane\\log"},
        {"directory with such a character", "C:\\\x95\x5C\\Vorbix.dll", "C:\\\x95\x5C\\log"},
        {"directory ending in such a character", "C:\\\x83\x5C\x83\x74\x83\x67\\\x83\x5C\\Vorbix.dll",
         "C:\\\x83\x5C\x83\x74\x83\x67\\\x83\x5C\\log"},
        {"such a character and no backslash: the whole path stays", "\x95\x5C.dll", "\x95\x5C.dll\\log"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto shared = freshBlock();
        Process p(*shared, row.libraryFile.c_str());
        ASSERT_TRUE(p.attach());
        EXPECT_EQ(p.fake.pathModule, kModule) << "not the library's own module";
        EXPECT_EQ(std::string(shared->logDirectory), row.directory);
        // The writer was configured with it: kind 2, weekday files in that directory.
        EXPECT_EQ(std::string(p.state.log->currentFile() ? p.state.log->currentFile() : ""),
                  row.directory + "\\log#06.txt");
    }
}

// Calls the free function directly. No attach means no new handler to restore, so the fixture is
// not needed.
TEST(LogDirectory, AnOverlongDirectoryIsCutInsideTheBuffer) {
    struct Row {
        const char* name;
        std::string path;
        // Size of the whole buffer, terminator included, so at most size - 1 characters of text
        // fit.
        std::size_t size;
        std::string expected;
    };
    const std::string longDirectory = "C:\\" + std::string(258, 'x');  // 261 bytes
    // "C:\ab" has 5 characters and "\log" adds 4, so with the terminator 10 bytes fit exactly; 9
    // bytes lose the "g". The long directory has 261 characters and would need 265, so 263 remain
    // and the text ends in "\l".
    const Row rows[] = {
        {"fits exactly", "C:\\ab\\V.exe", 10, "C:\\ab\\log"},
        {"one byte short: cut", "C:\\ab\\V.exe", 9, "C:\\ab\\lo"},
        {"directory alone fills the text", longDirectory + "\\V.exe", 264, (longDirectory + "\\log").substr(0, 263)},
        {"a one-byte buffer holds the terminator", "C:\\V.exe", 1, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The 16 bytes beyond the announced size act as a guard zone. As the buffer contains no
        // zero byte at the start, the terminator has to come from buildLogDirectory.
        std::vector<char> buffer(row.size + 16, '#');
        buildLogDirectory(row.path.c_str(), buffer.data(), row.size);
        EXPECT_EQ(std::string(buffer.data()), row.expected);
        // Starts at the first byte after the announced size; one changed '#' there means a write
        // past the end.
        for (std::size_t i = row.size; i < buffer.size(); ++i) EXPECT_EQ(buffer[i], '#') << "written past the end at " << i;
    }
}

TEST_F(LifecycleTest, AnOverlongLibraryPathGivesACutLogDirectory) {
    auto shared = freshBlock();
    // As GetModuleFileNameA cuts it: 263 bytes, the last backslash at 261.
    const std::string path = "C:\\" + std::string(258, 'x') + "\\V";
    Process p(*shared, path.c_str());
    ASSERT_TRUE(p.attach());
    EXPECT_EQ(std::string(shared->logDirectory), ("C:\\" + std::string(258, 'x') + "\\log").substr(0, 263));
}

TEST_F(LifecycleTest, FirstProcessMarksEveryEntryUndefinedAndLeavesTheRest) {
    auto shared = freshBlock();
    for (ScanMapEntry& entry : shared->scanMap.entries) {
        entry.defined = 1;
        entry.flagMask = 8;
        entry.columns[4].pravikonChars[3] = 0x1234;
    }
    Process p(*shared);
    ASSERT_TRUE(p.attach());
    for (int i = 0; i < 256; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(shared->scanMap.entries[i].defined, 0);
        EXPECT_EQ(shared->scanMap.entries[i].flagMask, 8);
        EXPECT_EQ(shared->scanMap.entries[i].columns[4].pravikonChars[3], 0x1234);
    }
}

TEST_F(LifecycleTest, LaterProcessUsesTheFirstOnesDirectoryAndTableAndWritesNoBanner) {
    auto shared = freshBlock();
    Process first(*shared);
    ASSERT_TRUE(first.attach());
    shared->scanMap.entries[0x1E].defined = 1;  // set by the tray program's settings loader
    shared->traceFlag = 1;

    Process second(*shared, "D:\\Elsewhere\\Vorbix.dll");
    second.fake.libraryModule = 0x20000000;
    ASSERT_TRUE(second.library.attach(0x20000000, 0x2000a2b0));

    EXPECT_EQ(std::string(shared->logDirectory), "C:\\Hanetoki\\log");
    EXPECT_EQ(shared->scanMap.entries[0x1E].defined, 1);
    EXPECT_EQ(shared->traceFlag, 1);
    const Lines expected = {"[VorbixDll]: PROCESS ATTACH, REFERNCE COUNT = 2", "[VorbixDll]: LOG OUTPUT LEVEL = 1",
                            "[VorbixDll]: DLL KEYPROC ADDR = 0x2000a2b0", "[VorbixDll]: ATOLLIB.DLL NOT FOUND"};
    EXPECT_EQ(second.lines(), expected) << joined(second.lines());
    EXPECT_EQ(second.library.referenceCount(), 2);
    EXPECT_EQ(first.library.referenceCount(), 2);
}

TEST_F(LifecycleTest, DetachWritesItsCountAndOnlyTheLastProcessTheStopBanner) {
    struct Row {
        const char* name;
        bool atok;
        bool last;
        Lines lines;
        bool processEnding = false;
    };
    const std::string unloaded = "[VorbixDll]: ATOLLIB.DLL UNLOADED";
    const Lines stop = {"[VorbixDll]: PROCESS DETACH, REFERNCE COUNT = 0", "[VorbixDll]: STOP", kStars, kStop, kStars,
                        "", "", ""};
    Lines stopWithAtok = stop;
    stopWithAtok.insert(stopWithAtok.begin(), unloaded);
    const Row rows[] = {
        {"another process stays", false, false, {"[VorbixDll]: PROCESS DETACH, REFERNCE COUNT = 1"}},
        {"another process stays, ATOK loaded", true, false, {unloaded, "[VorbixDll]: PROCESS DETACH, REFERNCE COUNT = 1"}},
        {"the last process", false, true, stop},
        {"the last process, ATOK loaded", true, true, stopWithAtok},
        {"the process ends: ATOK is left to the system", true, false,
         {unloaded, "[VorbixDll]: PROCESS DETACH, REFERNCE COUNT = 1"}, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The last process to detach is the one that attached alone.
        Processes run(row.last);
        ASSERT_TRUE(run.otherAttached);
        Process& p = run.p;
        if (row.atok) p.fake.atokToBind = AtokBinding{0x7700, nullptr, reinterpret_cast<void*>(2), nullptr};
        ASSERT_TRUE(p.attach());
        const std::size_t attachLines = p.lines().size();

        p.library.detach(row.processEnding);

        const Lines all = p.lines();
        const Lines detachLines(all.begin() + static_cast<std::ptrdiff_t>(attachLines), all.end());
        EXPECT_EQ(detachLines, row.lines) << joined(detachLines);
        if (row.last) {
            // The three empty messages are whole lines that end in "> ".
            const std::string raw = p.raw();
            EXPECT_EQ(raw.substr(raw.size() - 3 * 37), std::string(
                "2003-02-14 09:05:07.045 01A4-0F2C> \r\n"
                "2003-02-14 09:05:07.045 01A4-0F2C> \r\n"
                "2003-02-14 09:05:07.045 01A4-0F2C> \r\n"));
        }
        int frees = 0;
        for (const std::string& e : p.fake.events) frees += e == "freeAtok" ? 1 : 0;
        EXPECT_EQ(frees, row.atok && !row.processEnding ? 1 : 0);
        EXPECT_EQ(p.state.atok.module, 0u);
        EXPECT_EQ(p.state.atok.getKanjiOn, nullptr);
        EXPECT_EQ(p.state.log, nullptr);
        EXPECT_EQ(p.library.log(), nullptr);
        EXPECT_EQ(p.state.module, 0u);
        EXPECT_EQ(run.shared->referenceCount, row.last ? 0 : 1);
    }
}

// The entry point runs under the loader lock inside the hooked program: a log
// file it cannot open costs one attempt per line, no wait and no box, and
// each such line goes to the console. The program's own lines through the
// exported class still retry and ask.
TEST_F(LifecycleTest, AnUnopenableLogAtAttachAndDetachNeitherWaitsNorAsks) {
    struct Row {
        const char* name;
        bool first;  // the first process (banner) or a later one
        bool last;   // its detach is the last one (STOP banner)
        int lines;   // lines of attach and detach together
    };
    const Row rows[] = {
        {"the first process, also the last", true, true, 8 + 8},
        {"a later process, another stays", false, false, 4 + 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Processes run(row.first);
        ASSERT_TRUE(run.otherAttached);
        Process& p = run.p;
        p.fake.unopenable.insert(kLogFile);
        ASSERT_TRUE(p.attach());
        EXPECT_EQ(run.shared->referenceCount, row.first ? 1 : 2);
        p.library.detach();
        EXPECT_EQ(run.shared->referenceCount, row.first ? 0 : 1);

        EXPECT_TRUE(p.fake.sleeps.empty());
        EXPECT_TRUE(p.fake.boxes.empty());
        EXPECT_EQ(p.fake.files.count(kLogFile), 0u);
        // Each line: the open error, then the line itself.
        const Lines console = FakeLogPlatform::messagesOf(p.fake.console);
        ASSERT_EQ(console.size(), static_cast<std::size_t>(2 * row.lines)) << joined(console);
        for (std::size_t i = 0; i < console.size(); i += 2)
            EXPECT_EQ(console[i], "< Logfile open error : errno = 13 >");
        EXPECT_EQ(console[1], row.first ? kStars : "[VorbixDll]: PROCESS ATTACH, REFERNCE COUNT = 2");
        EXPECT_EQ(console.back(), row.last ? "" : "[VorbixDll]: PROCESS DETACH, REFERNCE COUNT = 1");
    }
}

TEST_F(LifecycleTest, AfterAQuietAttachTheProgramsLinesStillRetryAndAsk) {
    auto shared = freshBlock();
    Process p(*shared);
    p.fake.unopenable.insert(kLogFile);
    ASSERT_TRUE(p.attach());
    ASSERT_TRUE(p.fake.sleeps.empty());
    p.fake.console.clear();
    p.fake.answers = {LogPlatform::BoxAnswer::No};
    logPrintf(p.library, 1, "%s", "from the program");
    EXPECT_EQ(p.fake.sleeps, std::vector<unsigned>(5, 1000u));
    ASSERT_EQ(p.fake.boxes.size(), 1u);
    EXPECT_NE(p.fake.boxes[0].find("> from the program"), std::string::npos);
    EXPECT_EQ(p.library.log()->destination(), DateRotated);
    // The file opens again: the next line reaches it.
    p.fake.unopenable.clear();
    logPrintf(p.library, 1, "%s", "again");
    EXPECT_EQ(p.lines(), Lines{"again"});
}

// A process that attaches between the first one's increment and its log
// directory text waits for the text instead of logging elsewhere.
struct SlowFirstProcess : FakeHookPlatform {
    // Set after construction; the sleep below writes through it, so it must be set before attach
    // runs.
    SharedHookState* shared = nullptr;
    unsigned fillAfter = 0;  // sleeps before the first process "finishes"; 0 never
    // Plays the first process inside the waiting one's sleep, so the test needs no second thread.
    // The base call records the sleep first, so the size includes the current one: with 3 the text
    // appears during the third wait. The size is never 0 here, so 0 never matches.
    void sleepMilliseconds(unsigned milliseconds) override {
        FakeHookPlatform::sleepMilliseconds(milliseconds);
        if (sleeps.size() == fillAfter) std::snprintf(shared->logDirectory, sizeof shared->logDirectory, "E:\\Tray\\log");
    }
};

TEST_F(LifecycleTest, LaterProcessWaitsBrieflyForTheFirstOnesLogDirectory) {
    struct Row {
        const char* name;
        unsigned fillAfter;
        // Number of waits expected. The wait ends as soon as the text is there and otherwise after
        // kDirectoryWaitSteps.
        std::size_t sleeps;
        std::string file;
    };
    const Row rows[] = {
        {"text appears after three waits", 3, 3, "E:\\Tray\\log\\log#06.txt"},
        {"text never appears: the writer's default after the last wait", 0, Lifecycle::kDirectoryWaitSteps,
         "log\\log#06.txt"},
    };
    // The fake, state and Lifecycle are built by hand here because Process has a plain
    // FakeHookPlatform inside.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto shared = freshBlock();
        shared->referenceCount = 1;  // the first process has counted itself, no more
        SlowFirstProcess fake;
        fake.shared = shared.get();
        fake.fillAfter = row.fillAfter;
        HookProcessState state;
        Lifecycle library(*shared, state, fake);
        ASSERT_TRUE(library.attach(kModule, kKeyProc));
        // Checks the number of waits and also the length of each one.
        EXPECT_EQ(fake.sleeps, std::vector<unsigned>(row.sleeps, Lifecycle::kDirectoryWaitStepMs));
        ASSERT_EQ(fake.files.size(), 1u);
        // The list has exactly one file, so no line was written before the directory was settled.
        EXPECT_EQ(fake.files.begin()->first, row.file);
        // The count goes from 1 to 2, which marks this process as a later one, and so no banner
        // comes first.
        EXPECT_EQ(FakeLogPlatform::messagesOf(fake.files.begin()->second.bytes).front(),
                  "[VorbixDll]: PROCESS ATTACH, REFERNCE COUNT = 2");
    }
}

TEST_F(LifecycleTest, FailedRegistrationRefusesTheAttachAndCountsAndLogsNothing) {
    auto shared = freshBlock();
    // Stands for another process that is attached. A stray increment or decrement by the refused
    // process would show up against it.
    shared->referenceCount = 1;
    Process p(*shared);
    // A module handle of 0 is what a failed registration looks like to attach; it is turned away
    // before the count, the log and the ATOK lookup.
    EXPECT_FALSE(p.library.attach(0, kKeyProc));
    EXPECT_FALSE(p.library.attached());
    EXPECT_EQ(shared->referenceCount, 1);
    EXPECT_TRUE(p.fake.files.empty());
    EXPECT_TRUE(p.fake.events.empty());
    EXPECT_EQ(p.state.log, nullptr);
    // The detach the loader sends after a refused attach changes nothing either.
    p.library.detach();
    // Without this the refused process would take away the count of the other one, and a later
    // detach would write the stop banner too early.
    EXPECT_EQ(shared->referenceCount, 1);
    EXPECT_TRUE(p.fake.files.empty());
}

TEST_F(LifecycleTest, RepeatedAttachOrDetachCountsOnce) {
    auto shared = freshBlock();
    Process p(*shared);
    ASSERT_TRUE(p.attach());
    ASSERT_TRUE(p.attach());
    EXPECT_EQ(shared->referenceCount, 1);
    p.library.detach();
    p.library.detach();
    EXPECT_EQ(shared->referenceCount, 0);
    Lines lines = p.lines();
    EXPECT_EQ(lines.size(), 8u + 8u) << joined(lines);
}

// Processes attach and detach at the same moment: each decides "first" and
// "last" from its own atomic step, so there is one START and one STOP.
TEST_F(LifecycleTest, ConcurrentProcessesWriteOneStartAndOneStop) {
    constexpr int kProcesses = 16;
    auto shared = freshBlock();
    // Held by pointer because each Lifecycle keeps references into its own Process, which must
    // therefore not move when the vector grows.
    std::vector<std::unique_ptr<Process>> processes;
    for (int i = 0; i < kProcesses; ++i) processes.emplace_back(new Process(*shared));

    // Both counters serve as barriers: this one lets the threads start attaching together, the
    // next one holds them until the last has attached.
    std::atomic<int> ready{0};
    std::atomic<int> attachedCount{0};
    std::vector<std::thread> threads;
    for (auto& process : processes) {
        // The pointer is captured by value because the loop variable changes with each pass. The
        // rest is captured by reference and outlives the threads, which are joined below. Every
        // thread has its own fake, so they share only the block and the two counters.
        threads.emplace_back([&, p = process.get()] {
            ready.fetch_add(1);
            while (ready.load() < kProcesses) std::this_thread::yield();
            p->library.attach(kModule, kKeyProc);
            attachedCount.fetch_add(1);
            // All are attached before any detaches, so the count cannot pass 0 in between.
            while (attachedCount.load() < kProcesses) std::this_thread::yield();
            p->library.detach();
        });
    }
    // From here on the fakes are read without a lock, which is correct only after all threads have
    // ended.
    for (std::thread& t : threads) t.join();

    int starts = 0, stops = 0, firstCounts = 0, lastCounts = 0;
    for (auto& process : processes) {
        // Uses every file of the process: one that attached early may have given up waiting for
        // the directory and logged under the default path.
        for (const std::string& line : process->allLines()) {
            starts += line == "[VorbixDll]: START" ? 1 : 0;
            stops += line == "[VorbixDll]: STOP" ? 1 : 0;
            // Exactly one process may see 1 and exactly one may see 0. A count read again after
            // the increment could show a higher number to the first process.
            firstCounts += line == "[VorbixDll]: PROCESS ATTACH, REFERNCE COUNT = 1" ? 1 : 0;
            lastCounts += line == "[VorbixDll]: PROCESS DETACH, REFERNCE COUNT = 0" ? 1 : 0;
        }
    }
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(firstCounts, 1);
    EXPECT_EQ(lastCounts, 1);
    EXPECT_EQ(shared->referenceCount, 0);
}

TEST_F(LifecycleTest, AttachInstallsTheXallocHandler) {
    std::set_new_handler(nullptr);
    auto shared = freshBlock();
    Process p(*shared);
    ASSERT_TRUE(p.attach());
    const std::new_handler handler = std::get_new_handler();
    ASSERT_NE(handler, nullptr);
    try {
        handler();
        ADD_FAILURE() << "the handler returned";
    } catch (const std::bad_alloc& e) {
        EXPECT_STREQ(e.what(), "xalloc");
        EXPECT_NE(dynamic_cast<const OutOfMemory*>(&e), nullptr);
    }
}

// A seam that fails: nothing leaves attach or detach, and the count stays right.
struct ThrowingPlatform : FakeHookPlatform {
    // All switches start off, and each override then behaves like the plain fake. A test can turn
    // one on between two calls to choose the step that fails.
    bool throwOnBind = false;
    bool throwOnFree = false;
    bool throwOnUnhook = false;
    bool throwOnThreadLookup = false;
    std::uint32_t windowThreadProcessId(WindowHandle window, std::uint32_t& processId) override {
        if (throwOnThreadLookup) throw std::runtime_error("thread lookup");
        return FakeHookPlatform::windowThreadProcessId(window, processId);
    }
    bool unhookKeyboard(HookHandle hook) override {
        if (throwOnUnhook) throw std::runtime_error("unhook");
        return FakeHookPlatform::unhookKeyboard(hook);
    }
    void bindAtok(AtokBinding& out) override {
        if (throwOnBind) throw std::runtime_error("bind");
        FakeHookPlatform::bindAtok(out);
    }
    void freeAtok(AtokBinding& binding) override {
        if (throwOnFree) throw std::runtime_error("free");
        FakeHookPlatform::freeAtok(binding);
    }
};

// An exception must not escape to the caller, and a failure in the ATOK step neither refuses the
// attach nor upsets the count.
TEST_F(LifecycleTest, AFailingSeamLeavesNeitherAttachNorDetach) {
    auto shared = freshBlock();
    ThrowingPlatform fake;
    fake.throwOnBind = true;
    HookProcessState state;
    Lifecycle library(*shared, state, fake);
    // The lookup fails after the process has been counted, so attach still reports success and the
    // matching detach brings the count back to 0.
    EXPECT_TRUE(library.attach(kModule, kKeyProc));
    EXPECT_TRUE(library.attached());
    EXPECT_EQ(shared->referenceCount, 1);
    library.detach();
    EXPECT_EQ(shared->referenceCount, 0);
    EXPECT_EQ(state.log, nullptr);

    ThrowingPlatform fake2;
    // A module without entry points is given back during attach, so the throwing free is already
    // reached there and not only at detach.
    fake2.atokToBind = AtokBinding{0x7700, nullptr, nullptr, nullptr};
    fake2.throwOnFree = true;
    // Uses the same block and state again, which works because the detach before it brought the
    // count to 0 and reset the writer.
    Lifecycle library2(*shared, state, fake2);
    ASSERT_TRUE(library2.attach(kModule, kKeyProc));
    library2.detach();
    EXPECT_FALSE(library2.attached());
    EXPECT_EQ(shared->referenceCount, 0);
}

TEST_F(LifecycleTest, HookAndUnhookKeepASeamFailureInside) {
    auto shared = freshBlock();
    ThrowingPlatform fake;
    HookProcessState state;
    Lifecycle library(*shared, state, fake);
    ASSERT_TRUE(library.attach(kModule, kKeyProc));
    shared->pravikonFlag = 1;
    shared->scanMap.entries[0x70].columns[0].guestKeys[0] = 0x070;
    // One key from each side and of each kind, set as pressed so that the reset can be seen.
    shared->L_Shift = shared->R_Ctrl = 1;
    // This switch belongs to the base fake, unlike the ones that ThrowingPlatform adds.
    fake.throwOnPost = 1;  // the hiragana switch fails on its first key
    fake.throwOnUnhook = true;

    // The hook got in before the switch failed: it is reported as installed.
    EXPECT_TRUE(library.hook(0x0077, GuestKatakana).installed);
    // The handle is stored before the switch runs. If it were lost, the unhook could not name the
    // hook that the system has installed.
    EXPECT_EQ(shared->hookHandle, fake.nextHook);
    EXPECT_EQ(shared->hookInstalled, 1);
    // The mode changes although the key could not be posted, so the mode returned by the unhook
    // below is 2 and not the 3 passed in.
    EXPECT_EQ(shared->GuestMode, GuestHiragana);
    // The modifiers are cleared even though the switch before them threw.
    EXPECT_EQ(shared->L_Shift, 0);
    EXPECT_EQ(shared->R_Ctrl, 0);
    // The mode is handed back even though the system call inside throws.
    EXPECT_EQ(library.unhook(), GuestHiragana);
    // The unhook threw, yet no hook counts as installed any more.
    EXPECT_EQ(shared->hookInstalled, 0);

    // A failure before the installation: the previous hook's handle does not
    // count as this one.
    fake.throwOnThreadLookup = true;
    EXPECT_FALSE(library.hook(0x0078, GuestKatakana).installed);
    // The handle of the first hook was still stored after the unhook; it has to be cleared before
    // the thread lookup, which is the step that throws here.
    EXPECT_EQ(shared->hookHandle, 0u);
    EXPECT_EQ(shared->hookInstalled, 0);
}

TEST_F(LifecycleTest, LogOutputLevelWritesUnderTheOldLevelAndSetsOnlyValidLevels) {
    struct Row {
        const char* name;
        std::int32_t before;
        std::int32_t level;
        bool lineWritten;
        std::int32_t after;
        bool laterLevel1Written;
    };
    const Row rows[] = {
        {"5", 1, 5, true, 5, true},
        {"1000 is ignored", 1, 1000, true, 1, true},
        {"-1 is ignored", 1, -1, true, 1, true},
        {"0 silences the process", 1, 0, true, 0, false},
        {"999", 1, 999, true, 999, true},
        {"from 0: the line is filtered, the level still set", 0, 5, false, 5, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto shared = freshBlock();
        Process p(*shared);
        ASSERT_TRUE(p.attach());
        p.state.log->setLevel(row.before);
        const std::size_t before = p.lines().size();

        p.library.logOutputLevel(row.level);
        logPrintf(p.library, 1, "after %d", 1);

        const Lines all = p.lines();
        Lines added(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
        Lines expected;
        if (row.lineWritten) expected.push_back("[VorbixDll]: LOG OUTPUT LEVEL = " + std::to_string(row.level));
        if (row.laterLevel1Written) expected.push_back("after 1");
        EXPECT_EQ(added, expected) << joined(added);
        EXPECT_EQ(p.state.log->level(), row.after);
    }
}

TEST_F(LifecycleTest, LogPrintfFormatsOnceAndLogNameIsTheCallersCopy) {
    auto shared = freshBlock();
    Process p(*shared);
    char name[64] = "unchanged";
    p.library.logName(name, sizeof name);
    EXPECT_STREQ(name, "");  // no writer before attach

    ASSERT_TRUE(p.attach());
    logPrintf(p.library, 1, "GST[%d] %s 100%%", 1, "50% done");
    EXPECT_EQ(p.lines().back(), "GST[1] 50% done 100%");

    p.library.logName(name, sizeof name);
    EXPECT_EQ(std::string(name), kLogFile);
    char small[8];
    p.library.logName(small, sizeof small);
    EXPECT_EQ(std::string(small), kLogFile.substr(0, 7));
    p.library.logName(nullptr, 0);  // harmless
}

TEST_F(LifecycleTest, SetScanMapReplacesAllEntriesIncludingUndefinedOnes) {
    auto shared = freshBlock();
    Process p(*shared);
    ASSERT_TRUE(p.attach());
    std::memset(&shared->scanMap, 0x55, sizeof shared->scanMap);

    std::vector<std::int32_t> table(Lifecycle::kTableIntegers);
    for (std::size_t i = 0; i < table.size(); ++i) table[i] = static_cast<std::int32_t>(i * 7 + 3);
    for (int entry = 0; entry < 256; ++entry) table[static_cast<std::size_t>(entry) * 60] = entry % 2;

    p.library.setScanMap(table.data());
    EXPECT_EQ(std::memcmp(&shared->scanMap, table.data(), sizeof shared->scanMap), 0);
    EXPECT_EQ(shared->scanMap.entries[255].columns[4].pravikonChars[3], 255 * 60 * 7 + 59 * 7 + 3);
    EXPECT_EQ(shared->scanMap.entries[2].defined, 0);
    EXPECT_EQ(shared->scanMap.entries[2].flagMask, (2 * 60 + 1) * 7 + 3);
    EXPECT_EQ(shared->referenceCount, 1);  // the field after the table is untouched

    p.library.setScanMap(nullptr);  // no table: nothing changes
    EXPECT_EQ(std::memcmp(&shared->scanMap, table.data(), sizeof shared->scanMap), 0);
}

TEST_F(LifecycleTest, SettersStoreFlagsAndMonitorsInTheSharedBlock) {
    auto shared = freshBlock();
    Process p(*shared);
    ASSERT_TRUE(p.attach());
    p.library.keyTrace(true);
    p.library.pravikon(true);
    p.library.setScanOutput(0x11, 0x22, 0x33);
    EXPECT_EQ(shared->traceFlag, 1);
    EXPECT_EQ(shared->pravikonFlag, 1);
    EXPECT_EQ(shared->keystrokeMonitor, 0x11u);
    EXPECT_EQ(shared->modeMonitor, 0x22u);
    EXPECT_EQ(shared->imeMonitor, 0x33u);
    p.library.keyTrace(false);
    p.library.pravikon(false);
    p.library.setScanOutput(0, 0x22, 0);
    EXPECT_EQ(shared->traceFlag, 0);
    EXPECT_EQ(shared->pravikonFlag, 0);
    EXPECT_EQ(shared->keystrokeMonitor, 0u);
    EXPECT_EQ(shared->modeMonitor, 0x22u);
    EXPECT_EQ(shared->imeMonitor, 0u);
}

}  // namespace
}  // namespace vorbix
