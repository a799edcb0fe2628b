// Writing lines: the level filter, the line format, the console, the text
// path of LogPrintf, formatting failures, and rotation by date and by size.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <functional>
#include <string>
#include <vector>

#include "FakeLogPlatform.h"
#include "LogWriter.h"

namespace vorbix {
namespace {

using Lines = std::vector<std::string>;

constexpr char kDir[] = "C:\\x";

void logPrintf(LogWriter& writer, std::int32_t level, const char* format, ...) {
    va_list args;
    va_start(args, format);
    writer.logPrintfV(level, format, args);
    va_end(args);
}

LogStamp day(std::int32_t year, std::int32_t month, std::int32_t dayOfMonth, std::int32_t weekday,
             std::int32_t hour = 12) {
    return LogStamp{year, month, dayOfMonth, hour, 0, 0, 0, weekday, 0x1A4, 0xF2C};
}

TEST(LogWriterWrite, TheLevelFilterPassesLevelsUpToTheWritersLevel) {
    struct Row {
        const char* name;
        std::int32_t writerLevel;
        std::int32_t messageLevel;
        bool written;
    };
    const Row rows[] = {
        {"equal", 1, 1, true},          {"above", 1, 2, false},       {"level 0 suppresses 1", 0, 1, false},
        {"level 0 passes 0", 0, 0, true}, {"below", 999, 1, true},     {"negative passes", 1, -5, true},
        {"far above", 999, 1000, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FakeLogPlatform fake;
        LogWriter writer(fake);
        writer.configure(DateRotated, kDir, DayOfWeek);
        writer.setLevel(row.writerLevel);
        fake.clock.second = 30;  // a stamp that differs from the construction's
        writer.write(row.messageLevel, "%s", "m");
        writer.writeText(row.messageLevel, "t");
        logPrintf(writer, row.messageLevel, "%s", "p");
        const Lines expected = row.written ? Lines{"m", "t", "p"} : Lines{};
        const auto it = fake.files.find("C:\\x\\log#06.txt");
        EXPECT_EQ(it == fake.files.end() ? Lines{} : FakeLogPlatform::messagesOf(it->second.bytes), expected);
        EXPECT_EQ(writer.stamp().second, row.written ? 30 : 7) << "a filtered message leaves the stamp";
        if (!row.written) {
            EXPECT_TRUE(fake.calls.empty());
        }
    }
}

TEST(LogWriterWrite, LinesCarryDateTimeAndIdsInTheirExactForm) {
    struct Row {
        const char* name;
        LogStamp clock;
        const char* message;
        std::string file;
    };
    const Row rows[] = {
        {"the documented example", {2003, 2, 14, 9, 5, 7, 45, 6, 0x1A4, 0xF2C}, "abc",
         "2003-02-14 09:05:07.045 01A4-0F2C> abc\r\n"},
        {"five-digit thread id", {2003, 2, 14, 9, 5, 7, 45, 6, 0x1A4, 0x12345}, "abc",
         "2003-02-14 09:05:07.045 01A4-12345> abc\r\n"},
        {"eight-digit ids, last moment of a year", {1999, 12, 31, 23, 59, 59, 999, 6, 0xFFFFFFFF, 0xABCDEF01},
         "x", "1999-12-31 23:59:59.999 FFFFFFFF-ABCDEF01> x\r\n"},
        {"a year beyond four digits takes the general form", {12345, 1, 2, 3, 4, 5, 6, 6, 0x1A4, 0xF2C}, "y",
         "12345-01-02 03:04:05.006 01A4-0F2C> y\r\n"},
        {"a negative field takes the general form", {2003, -1, 14, 9, 5, 7, 45, 6, 0x1A4, 0xF2C}, "z",
         "2003--01-14 09:05:07.045 01A4-0F2C> z\r\n"},
        {"zero ids, midnight", {2003, 2, 14, 0, 0, 0, 0, 6, 0, 0}, "[VorbixDll]: START",
         "2003-02-14 00:00:00.000 0000-0000> [VorbixDll]: START\r\n"},
        {"an empty message ends in the marker", {2003, 2, 14, 9, 5, 7, 45, 6, 0x1A4, 0xF2C}, "",
         "2003-02-14 09:05:07.045 01A4-0F2C> \r\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FakeLogPlatform fake;
        fake.clock = row.clock;
        LogWriter writer(fake);
        writer.configure(DateRotated, kDir, DayOfWeek);
        writer.write(1, "%s", row.message);
        EXPECT_EQ(fake.files["C:\\x\\log#06.txt"].bytes, row.file);

        FakeLogPlatform console;
        console.clock = row.clock;
        LogWriter toConsole(console);
        toConsole.write(1, "%s", row.message);
        std::string expected = row.file;
        expected.replace(expected.size() - 2, 2, "\n");
        EXPECT_EQ(console.console, expected);
        EXPECT_TRUE(console.calls.empty()) << "the console writer touches no file";
    }
}

TEST(LogWriterWrite, TheFileIsWrittenInTextModeAndTheConsoleAsIs) {
    FakeLogPlatform fake;
    LogWriter writer(fake);
    writer.configure(DateRotated, kDir, DayOfWeek);
    writer.write(1, "%s", "two\nlines, \r\n and a CR\r");
    // As a text-mode stream writes it: every LF becomes CR LF, nothing else changes.
    EXPECT_EQ(fake.files["C:\\x\\log#06.txt"].bytes,
              "2003-02-14 09:05:07.045 01A4-0F2C> two\r\nlines, \r\r\n and a CR\r\r\n");

    FakeLogPlatform console;
    LogWriter toConsole(console);
    toConsole.write(1, "%s", "two\nlines");
    EXPECT_EQ(console.console, "2003-02-14 09:05:07.045 01A4-0F2C> two\nlines\n");
}

TEST(LogWriterWrite, ArgumentsAreFormattedOnceAndTextIsNeverFormatted) {
    struct Row {
        const char* name;
        void (*send)(LogWriter&);
        const char* expected;
    };
    const Row rows[] = {
        {"write formats its arguments", [](LogWriter& w) { w.write(1, "GST[%d] %s 0x%8.8x", 1, "abc", 0x1234u); },
         "GST[1] abc 0x00001234"},
        {"a percent in an argument stays", [](LogWriter& w) { w.write(1, "%s", "50% %s %n done"); },
         "50% %s %n done"},
        {"writeText writes the text itself", [](LogWriter& w) { w.writeText(1, "100% %d %s %n"); },
         "100% %d %s %n"},
        {"writeText of no text is an empty message", [](LogWriter& w) { w.writeText(1, nullptr); }, ""},
        {"LogPrintf formats once", [](LogWriter& w) { logPrintf(w, 1, "GST[%d] %s 100%%", 1, "50% done %s"); },
         "GST[1] 50% done %s 100%"},
        {"LogPrintf of a lone percent sign", [](LogWriter& w) { logPrintf(w, 1, "%s", "%"); }, "%"},
        {"write's formatting failure", [](LogWriter& w) { w.write(1, "%ls", L"\u3042"); },
         "< There is an error in the message ! >"},
        {"write without a format", [](LogWriter& w) { w.writeV(1, nullptr, nullptr); },
         "< There is an error in the message ! >"},
        {"LogPrintf's formatting failure", [](LogWriter& w) { logPrintf(w, 1, "%ls", L"\u3042"); },
         "[VorbixDll]: LOG EDIT ERROR!"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FakeLogPlatform fake;
        LogWriter writer(fake);
        row.send(writer);
        EXPECT_EQ(FakeLogPlatform::messagesOf(fake.console), Lines{row.expected});
    }
}

// One line written at each clock reading, with files present beforehand.
struct DateStep {
    LogStamp clock;
    const char* message;
};

TEST(LogWriterDateRotation, AStaleFileIsEmptiedByTheFirstLineOfTheNewDate) {
    struct Existing {
        const char* path;
        LogStamp modified;
        const char* message;
    };
    struct Row {
        const char* name;
        std::int32_t basis;
        std::vector<Existing> existing;
        std::vector<std::string> undeletable;
        std::vector<DateStep> steps;
        std::vector<std::pair<std::string, Lines>> files;  // every file afterwards
        std::string console;
    };
    const Row rows[] = {
        {"a file of today is appended to",
         DayOfWeek,
         {{"C:\\x\\log#06.txt", day(2003, 2, 14, 6, 8), "earlier today"}},
         {},
         {{day(2003, 2, 14, 6), "now"}},
         {{"C:\\x\\log#06.txt", {"earlier today", "now"}}},
         ""},
        {"a file of last Sunday is replaced on Sunday",
         DayOfWeek,
         {{"C:\\x\\log#01.txt", day(2003, 2, 9, 1), "last week"}},
         {},
         {{day(2003, 2, 16, 1), "this week"}, {day(2003, 2, 16, 1, 13), "and again"}},
         {{"C:\\x\\log#01.txt", {"this week", "and again"}}},
         ""},
        {"across midnight the next weekday's old file goes",
         DayOfWeek,
         {{"C:\\x\\log#07.txt", day(2003, 2, 8, 7), "a week ago"}},
         {},
         {{{2003, 2, 14, 23, 59, 59, 999, 6, 0x1A4, 0xF2C}, "Friday night"},
          {{2003, 2, 15, 0, 0, 0, 0, 7, 0x1A4, 0xF2C}, "Saturday morning"}},
         {{"C:\\x\\log#06.txt", {"Friday night"}}, {"C:\\x\\log#07.txt", {"Saturday morning"}}},
         ""},
        {"this writer's own file of last week is replaced",
         DayOfWeek,
         {},
         {},
         {{day(2003, 2, 9, 1), "last Sunday"}, {day(2003, 2, 16, 1), "this Sunday"}},
         {{"C:\\x\\log#01.txt", {"this Sunday"}}},
         ""},
        {"the week wraps from Saturday to Sunday",
         DayOfWeek,
         {{"C:\\x\\log#01.txt", day(2003, 2, 9, 1), "old Sunday"}},
         {},
         {{day(2003, 2, 15, 7), "Saturday"}, {day(2003, 2, 16, 1), "Sunday"}},
         {{"C:\\x\\log#07.txt", {"Saturday"}}, {"C:\\x\\log#01.txt", {"Sunday"}}},
         ""},
        {"same weekday a year ago is stale",
         DayOfWeek,
         {{"C:\\x\\log#06.txt", day(2002, 2, 14, 6), "last year"}},
         {},
         {{day(2003, 2, 14, 6), "this year"}},
         {{"C:\\x\\log#06.txt", {"this year"}}},
         ""},
        {"day of month: the 14th of last month is stale",
         DayOfMonth,
         {{"C:\\x\\log#14.txt", day(2003, 1, 14, 3), "January"}},
         {},
         {{day(2003, 2, 14, 6), "February"}},
         {{"C:\\x\\log#14.txt", {"February"}}},
         ""},
        {"day of month across the month boundary",
         DayOfMonth,
         {{"C:\\x\\log#01.txt", day(2003, 1, 1, 4), "New Year"}},
         {},
         {{{2003, 1, 31, 23, 59, 59, 500, 6, 0x1A4, 0xF2C}, "31st"}, {day(2003, 2, 1, 7), "1st"}},
         {{"C:\\x\\log#31.txt", {"31st"}}, {"C:\\x\\log#01.txt", {"1st"}}},
         ""},
        {"month: any day of the same month is appended to",
         Month,
         {{"C:\\x\\log#02.txt", day(2003, 2, 1, 7), "first of February"}},
         {},
         {{day(2003, 2, 28, 6), "end of February"}},
         {{"C:\\x\\log#02.txt", {"first of February", "end of February"}}},
         ""},
        {"month: the same month a year ago is stale",
         Month,
         {{"C:\\x\\log#02.txt", day(2002, 2, 14, 5), "a year ago"}},
         {},
         {{day(2003, 2, 14, 6), "now"}},
         {{"C:\\x\\log#02.txt", {"now"}}},
         ""},
        {"month across the month boundary",
         Month,
         {{"C:\\x\\log#02.txt", day(2002, 2, 20, 4), "last February"}},
         {},
         {{{2003, 1, 31, 23, 59, 59, 0, 6, 0x1A4, 0xF2C}, "January"}, {day(2003, 2, 1, 7, 0), "February"}},
         {{"C:\\x\\log#01.txt", {"January"}}, {"C:\\x\\log#02.txt", {"February"}}},
         ""},
        {"an absent file is created without a message", DayOfWeek, {}, {}, {{day(2003, 2, 14, 6), "first"}},
         {{"C:\\x\\log#06.txt", {"first"}}}, ""},
        // The stale file is emptied through the append's own handle, not
        // deleted by name: a file that refuses deletion is still renewed.
        {"an undeletable stale file is emptied all the same, without a message",
         DayOfWeek,
         {{"C:\\x\\log#06.txt", day(2003, 2, 7, 6), "stuck"}},
         {"C:\\x\\log#06.txt"},
         {{day(2003, 2, 14, 6), "today"}},
         {{"C:\\x\\log#06.txt", {"today"}}},
         ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FakeLogPlatform fake;
        for (const Existing& e : row.existing) {
            fake.files[e.path].bytes = std::string("2000-01-01 00:00:00.000 0001-0001> ") + e.message + "\r\n";
            fake.files[e.path].modified = e.modified;
        }
        for (const std::string& u : row.undeletable) fake.undeletable.insert(u);
        LogWriter writer(fake);
        writer.configure(DateRotated, kDir, row.basis);
        for (const DateStep& step : row.steps) {
            fake.clock = step.clock;
            writer.write(1, "%s", step.message);
        }
        std::vector<std::pair<std::string, Lines>> files;
        for (const auto& f : fake.files) files.emplace_back(f.first, FakeLogPlatform::messagesOf(f.second.bytes));
        auto expected = row.files;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(files, expected);
        EXPECT_EQ(fake.console, row.console);
    }
}

// The first lines of a new day from two processes: both find last week's
// file. Whichever moment of one writer's line the other's whole line falls
// into, both lines are kept and the old one is gone.
TEST(LogWriterDateRotation, TwoProcessesStartingANewDayLoseNoLine) {
    const char* file = "C:\\x\\log#06.txt";
    int cut = 0;
    for (;; ++cut) {
        FakeLogPlatform disk;
        disk.files[file].bytes = "2003-02-07 12:00:00.000 0001-0001> last week\r\n";
        disk.files[file].modified = day(2003, 2, 7, 6);
        SharedDiskPlatform first(disk), second(disk);
        first.clock = second.clock = day(2003, 2, 14, 6);
        second.clock.processId = 0x2B8;
        LogWriter a(first), b(second);
        a.configure(DateRotated, kDir, DayOfWeek);
        b.configure(DateRotated, kDir, DayOfWeek);
        first.cutInAt = cut;
        first.cutIn = [&] { b.write(1, "%s", "B today"); };

        a.write(1, "%s", "A today");
        if (!first.cutInRan) break;  // every moment of A's line was tried
        SCOPED_TRACE("B's line before A's file system call " + std::to_string(cut));
        a.write(1, "%s", "A again");
        b.write(1, "%s", "B again");
        Lines lines = FakeLogPlatform::messagesOf(disk.files[file].bytes);
        std::sort(lines.begin(), lines.end());
        EXPECT_EQ(lines, (Lines{"A again", "A today", "B again", "B today"}));
        EXPECT_EQ(first.console + second.console, "");
    }
    EXPECT_GE(cut, 3) << "directories and the append were cut into";
}

TEST(LogWriterDateRotation, DirectoriesAndTheStaleCheckRunOncePerFileAndDate) {
    using Calls = std::vector<std::string>;
    FakeLogPlatform fake;
    fake.requireDirectories = true;
    LogWriter writer(fake);
    writer.configure(DateRotated, "C:\\app", DayOfWeek);
    const Calls firstOfTheDay{"mkdir C:", "mkdir C:\\app", "append C:\\app\\log#06.txt"};
    writer.write(1, "%s", "one");
    EXPECT_EQ(fake.calls, firstOfTheDay);

    fake.calls.clear();
    fake.clock.hour = 23;
    writer.write(1, "%s", "two");
    EXPECT_EQ(fake.calls, Calls{"append C:\\app\\log#06.txt"}) << "same file, same date";

    // The same weekday a week later: the file is checked and emptied by the append.
    fake.calls.clear();
    fake.clock.day = 21;
    writer.write(1, "%s", "next week");
    EXPECT_EQ(fake.calls, (Calls{"mkdir C:", "mkdir C:\\app", "append C:\\app\\log#06.txt",
                                 "empty C:\\app\\log#06.txt"}));
    EXPECT_EQ(FakeLogPlatform::messagesOf(fake.files["C:\\app\\log#06.txt"].bytes), Lines{"next week"});

    // A directory removed between lines is made again, without a message.
    fake.calls.clear();
    fake.directories.clear();
    writer.write(1, "%s", "after the directory went");
    EXPECT_EQ(fake.calls, (Calls{"append C:\\app\\log#06.txt", "mkdir C:", "mkdir C:\\app",
                                 "append C:\\app\\log#06.txt"}));
    EXPECT_EQ(FakeLogPlatform::messagesOf(fake.files["C:\\app\\log#06.txt"].bytes),
              (Lines{"next week", "after the directory went"}));
    EXPECT_EQ(fake.console, "");
    EXPECT_TRUE(fake.sleeps.empty());

    // A failed line forgets the file: the next one starts from the directories.
    fake.calls.clear();
    fake.unopenable.insert("C:\\app\\log#06.txt");
    fake.answers = {LogPlatform::BoxAnswer::No};
    writer.write(1, "%s", "skipped");
    fake.unopenable.clear();
    fake.calls.clear();
    writer.write(1, "%s", "after the skip");
    EXPECT_EQ(fake.calls, (Calls{"mkdir C:", "mkdir C:\\app", "append C:\\app\\log#06.txt"}));
}

// A program started from a network share logs beside it: neither the server
// nor the share can be created, and the walk does not try.
TEST(LogWriterDateRotation, ALogOnANetworkShareIsMadeAndWrittenWithoutRetries) {
    using Calls = std::vector<std::string>;
    FakeLogPlatform fake;
    fake.requireDirectories = true;
    fake.uncreatableDirectories = {"\\\\srv", "\\\\srv\\share"};
    fake.directories = {"\\\\srv\\share"};
    LogWriter writer(fake);
    writer.configure(DateRotated, "\\\\srv\\share\\dir\\log", DayOfWeek);
    writer.write(1, "%s", "one");
    EXPECT_EQ(fake.calls, (Calls{"mkdir \\\\srv\\share\\dir", "mkdir \\\\srv\\share\\dir\\log",
                                 "append \\\\srv\\share\\dir\\log\\log#06.txt"}));
    EXPECT_EQ(FakeLogPlatform::messagesOf(fake.files["\\\\srv\\share\\dir\\log\\log#06.txt"].bytes),
              Lines{"one"});
    EXPECT_EQ(fake.console, "");
    EXPECT_TRUE(fake.sleeps.empty());
}

// What the box says is in LogWriterOpenFaultTest.cpp.
TEST(LogWriterDateRotation, ADirectoryThatCannotBeMadeIsSaidOnceAndTheLineGoesToTheConsole) {
    FakeLogPlatform fake;
    fake.requireDirectories = true;
    fake.uncreatableDirectories.insert("C:\\app");
    fake.answers = {LogPlatform::BoxAnswer::No};
    LogWriter writer(fake);
    writer.configure(DateRotated, "C:\\app", DayOfWeek);
    writer.write(1, "%s", "one");
    const std::string failure = "< Logfile open error : errno = 2 >";
    EXPECT_EQ(fake.console, failure + " Retry in 1 minute\n2003-02-14 09:05:07.045 01A4-0F2C> one\n");
    EXPECT_EQ(fake.notices.size(), 1u);
    EXPECT_TRUE(fake.boxes.empty());
    EXPECT_EQ(fake.files.size(), 0u);
}

TEST(LogWriterSizeRotation, TheLimitCountsTheLineAndOneByteMore) {
    struct Row {
        const char* name;
        long currentSize;  // -1: absent
        long previousSize;  // -1: absent
        std::size_t lineLength;  // without the line end
        bool previousUndeletable;
        bool rotated;
        std::string console;
    };
    const Row rows[] = {
        {"102300 + 99 + 1 reaches the limit", 102300, -1, 99, false, true, ""},
        {"102300 + 98 + 1 stays below", 102300, -1, 98, false, false, ""},
        {"an older file is replaced", 102300, 5000, 99, false, true, ""},
        {"an absent current file is never rotated", -1, 5000, 99, false, false, ""},
        {"an empty file below the limit", 0, -1, 99, false, false, ""},
        {"a file above the limit", 200000, -1, 40, false, true, ""},
        {"an undeletable older file: both failures are reported", 102300, 5000, 99, true, false,
         "< Logfile delete error ! : errno = 13 >\n< Logfile rename error ! : errno = 17 >\n"},
    };
    const std::string current = "C:\\x\\app#1.txt";
    const std::string previous = "C:\\x\\app#2.txt";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FakeLogPlatform fake;
        if (row.currentSize >= 0) fake.files[current].bytes = std::string(static_cast<std::size_t>(row.currentSize), 'c');
        if (row.previousSize >= 0) fake.files[previous].bytes = std::string(static_cast<std::size_t>(row.previousSize), 'p');
        if (row.previousUndeletable) fake.undeletable.insert(previous);
        LogWriter writer(fake);
        writer.configure(SizeRotated, "C:\\x\\app", 100);
        const std::size_t prefix = 35;  // "2003-02-14 09:05:07.045 01A4-0F2C> "
        const std::string message(row.lineLength - prefix, 'm');
        writer.write(1, "%s", message.c_str());

        const std::string lineInFile = "2003-02-14 09:05:07.045 01A4-0F2C> " + message + "\r\n";
        ASSERT_EQ(lineInFile.size(), row.lineLength + 2);
        if (row.rotated) {
            EXPECT_EQ(fake.files[current].bytes, lineInFile) << "the line starts the new file";
            EXPECT_EQ(fake.files[previous].bytes.size(), static_cast<std::size_t>(row.currentSize));
        } else {
            const std::size_t before = row.currentSize >= 0 ? static_cast<std::size_t>(row.currentSize) : 0;
            EXPECT_EQ(fake.files[current].bytes.size(), before + lineInFile.size());
            EXPECT_EQ(fake.files[current].bytes.substr(before), lineInFile);
            if (row.previousSize >= 0) {
                EXPECT_EQ(fake.files[previous].bytes.size(), static_cast<std::size_t>(row.previousSize));
            }
        }
        EXPECT_EQ(fake.console, row.console);
    }
}

TEST(LogWriterSizeRotation, RotationDeletesTheOlderFileThenRenames) {
    FakeLogPlatform fake;
    fake.files["log#1.txt"].bytes = std::string(102400, 'c');
    LogWriter writer(fake);
    writer.configure(SizeRotated, "", 0);
    writer.write(1, "%s", "x");
    EXPECT_EQ(fake.calls, (std::vector<std::string>{"remove log#2.txt", "rename log#1.txt log#2.txt",
                                                     "append log#1.txt"}));
    EXPECT_EQ(fake.console, "") << "an absent older file is deleted silently";
}

}  // namespace
}  // namespace vorbix
