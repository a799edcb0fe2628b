// The log writer's configuration and naming: kinds and values, the name table,
// trailing blanks, names by date basis, directories, level, size and stamps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FakeLogPlatform.h"
#include "LogWriter.h"

namespace vorbix {
namespace {

std::string orEmpty(const char* text) { return text ? text : "<none>"; }

// Each row configures a fresh writer and reads the result back through its accessors. Kind 1 gives
// size rotation, 2 date rotation, and the other kinds tried (0, 7, -1) give the console.
TEST(LogWriterConfigure, KindsValuesAndPathsGiveTheNameTable) {
    struct Row {
        const char* name;
        std::int32_t kind;
        const char* path;
        std::int32_t value;
        std::int32_t destination;
        // The unit depends on the destination. For size rotation it is a limit in bytes, the value
        // times 1024: 101 gives 103424, and values outside 100 to 10000 count as 100, giving
        // 102400. For date rotation it is the basis: 0 is day of month, 2 is month, and the other
        // values tried are day of week. For the console it is 0.
        std::uint32_t rotation;
        // With size rotation the path is a file stem: "log" is added only after a separator or for
        // an empty path, and "#" only if the stem does not end in one. With date rotation the path
        // is a directory, so "\log#" follows even a path ending in "#", and an empty path becomes
        // the directory "log".
        const char* prefix;  // nullptr: none
        // The prefix plus a number plus ".txt". Size rotation starts at 1 with a single digit,
        // while date rotation pads to two digits, so weekday 6 gives "log#06.txt".
        const char* current;  // fileNames(false); "" for no file
        // Only size rotation keeps a pair of files, so only its rows name a second one.
        const char* previous;  // nullptr: none
    };
    // The clock is Friday 2003-02-14: weekday 6, day 14, month 2.
    const Row rows[] = {
        {"size, value 50 falls back", 1, "C:\\x\\app", 50, SizeRotated, 102400, "C:\\x\\app#", "C:\\x\\app#1.txt",
         "C:\\x\\app#2.txt"},
        {"size, value 100 is the lowest limit", 1, "C:\\x\\", 100, SizeRotated, 102400, "C:\\x\\log#",
         "C:\\x\\log#1.txt", "C:\\x\\log#2.txt"},
        {"size, value 101 in KiB", 1, "C:\\x\\app#", 101, SizeRotated, 103424, "C:\\x\\app#", "C:\\x\\app#1.txt",
         "C:\\x\\app#2.txt"},
        {"size, value 10000 is the highest limit", 1, "C:\\x\\app#", 10000, SizeRotated, 10240000, "C:\\x\\app#",
         "C:\\x\\app#1.txt", "C:\\x\\app#2.txt"},
        {"size, value 10001 falls back", 1, "", 10001, SizeRotated, 102400, "log#", "log#1.txt", "log#2.txt"},
        {"size, value 0 and no path", 1, nullptr, 0, SizeRotated, 102400, "log#", "log#1.txt", "log#2.txt"},
        {"size, negative value", 1, "a", -100, SizeRotated, 102400, "a#", "a#1.txt", "a#2.txt"},
        {"date, day of week", 2, "C:\\x", 1, DateRotated, DayOfWeek, "C:\\x\\log#", "C:\\x\\log#06.txt", nullptr},
        {"date, value 3 is day of week", 2, "C:\\x\\", 3, DateRotated, DayOfWeek, "C:\\x\\log#",
         "C:\\x\\log#06.txt", nullptr},
        {"date, value -1 is day of week", 2, "C:\\x", -1, DateRotated, DayOfWeek, "C:\\x\\log#",
         "C:\\x\\log#06.txt", nullptr},
        {"date, empty path", 2, "", 1, DateRotated, DayOfWeek, "log\\log#", "log\\log#06.txt", nullptr},
        // "表" (0x95 0x5C) ends the path: a character, not a separator.
        {"date, path ending in a double-byte 0x5C", 2, "C:\\\x95\x5C", 1, DateRotated, DayOfWeek,
         "C:\\\x95\x5C\\log#", "C:\\\x95\x5C\\log#06.txt", nullptr},
        {"size, path ending in a double-byte 0x5C", 1, "C:\\\x95\x5C", 0, SizeRotated, 102400,
         "C:\\\x95\x5C#", "C:\\\x95\x5C#1.txt", "C:\\\x95\x5C#2.txt"},
        {"date, no path", 2, nullptr, 1, DateRotated, DayOfWeek, "log\\log#", "log\\log#06.txt", nullptr},
        {"date, path of blanks only", 2, " \t ", 1, DateRotated, DayOfWeek, "log\\log#", "log\\log#06.txt",
         nullptr},
        {"date, day of month", 2, "C:\\x", 0, DateRotated, DayOfMonth, "C:\\x\\log#", "C:\\x\\log#14.txt",
         nullptr},
        {"date, month", 2, "C:\\x", 2, DateRotated, Month, "C:\\x\\log#", "C:\\x\\log#02.txt", nullptr},
        {"date, a path ending in # is still a directory", 2, "C:\\x#", 1, DateRotated, DayOfWeek,
         "C:\\x#\\log#", "C:\\x#\\log#06.txt", nullptr},
        {"console ignores the path", 0, "C:\\x", 5, Console, 0, nullptr, "", nullptr},
        {"unknown kind writes to the console", 7, "C:\\x", 1, Console, 0, nullptr, "", nullptr},
        {"negative kind writes to the console", -1, "C:\\x", 1, Console, 0, nullptr, "", nullptr},
        {"trailing blanks", 2, "C:\\x   ", 1, DateRotated, DayOfWeek, "C:\\x\\log#", "C:\\x\\log#06.txt", nullptr},
        {"trailing tab", 2, "C:\\x\t", 1, DateRotated, DayOfWeek, "C:\\x\\log#", "C:\\x\\log#06.txt", nullptr},
        {"trailing CR LF and blanks mixed", 2, "C:\\x\\ \t\r\n ", 1, DateRotated, DayOfWeek, "C:\\x\\log#",
         "C:\\x\\log#06.txt", nullptr},
        {"size, trailing tab after the stem", 1, "C:\\x\\app\t", 100, SizeRotated, 102400, "C:\\x\\app#",
         "C:\\x\\app#1.txt", "C:\\x\\app#2.txt"},
        {"inner blanks stay", 2, "C:\\my logs ", 1, DateRotated, DayOfWeek, "C:\\my logs\\log#",
         "C:\\my logs\\log#06.txt", nullptr},
        {"format directives in the path are plain text", 2, "C:\\%s%n%d", 1, DateRotated, DayOfWeek,
         "C:\\%s%n%d\\log#", "C:\\%s%n%d\\log#06.txt", nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FakeLogPlatform fake;
        LogWriter writer(fake);
        writer.configure(row.kind, row.path, row.value);
        EXPECT_EQ(writer.destination(), row.destination);
        EXPECT_EQ(writer.rotation(), row.rotation);
        // Both sides go through orEmpty, so the comparison is by content and a null prefix matches
        // only a null expectation.
        EXPECT_EQ(orEmpty(writer.namePrefix()), orEmpty(row.prefix));
        // No orEmpty here: for the console fileNames gives an empty string, not null, as the "" in
        // those rows requires.
        EXPECT_EQ(std::string(writer.fileNames(false)), row.current);
        EXPECT_EQ(orEmpty(writer.previousFile()), orEmpty(row.previous));
        EXPECT_TRUE(fake.calls.empty()) << "configure and fileNames touch no file";
    }
}

// The limit applies to the configured path, not to the finished name, which may be longer. Each
// row is tried as a directory and then as a stem.
TEST(LogWriterConfigure, APathOver255BytesIsCutAndStillNamesAFile) {
    struct Row {
        const char* name;
        std::string path;
        std::string expectedDirectory;
    };
    // Exactly the number of bytes that is kept, so whatever a row appends to it must vanish.
    const std::string a255(255, 'a');
    // A double-byte character (0x82 0xA0) straddling byte 255 is dropped whole.
    const std::string straddling = std::string(254, 'b') + "\x82\xa0" + "tail";
    // In the straddling row the lead byte is byte 255 and its trail byte is 256. Keeping the lead
    // alone would let it pair with the separator added next, so the cut falls back to 254 bytes.
    const Row rows[] = {
        {"plain bytes", a255 + "bbbb", a255},
        {"blanks beyond the cut are not seen", a255 + "   ", a255},
        {"no half character at the cut", straddling, std::string(254, 'b')},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FakeLogPlatform fake;
        LogWriter writer(fake);
        writer.configure(DateRotated, row.path.c_str(), DayOfWeek);
        // With 255 bytes of directory the name comes to 266 bytes, as "\log#06.txt" adds 11. The
        // ending must survive whole, or the weekday would be lost from the name.
        EXPECT_EQ(std::string(writer.fileNames(false)), row.expectedDirectory + "\\log#06.txt");
        // The same writer is configured again, so the stem must be cut afresh from the full path
        // and not built on the directory prefix just made.
        writer.configure(SizeRotated, row.path.c_str(), 100);
        EXPECT_EQ(std::string(writer.fileNames(false)), row.expectedDirectory + "#1.txt");
        EXPECT_EQ(orEmpty(writer.previousFile()), row.expectedDirectory + "#2.txt");
    }
}

TEST(LogWriterConfigure, ReconfiguringReplacesThePrefixAndConsoleDropsIt) {
    FakeLogPlatform fake;
    LogWriter writer(fake);
    writer.configure(SizeRotated, "C:\\a\\", 100);
    // The second path differs in drive and directory, so anything left of the first prefix would
    // show in the names below.
    writer.configure(DateRotated, "D:\\b", Month);
    EXPECT_EQ(orEmpty(writer.namePrefix()), "D:\\b\\log#");
    EXPECT_EQ(std::string(writer.fileNames(false)), "D:\\b\\log#02.txt");
    // The size rotation before had a second file; the change to date rotation must drop it.
    EXPECT_EQ(writer.previousFile(), nullptr);
    writer.configure(Console, "D:\\b", 0);
    EXPECT_EQ(writer.namePrefix(), nullptr);
    EXPECT_STREQ(writer.fileNames(false), "");
    // With no file the two accessors differ: currentFile gives null where fileNames gives an empty
    // string. Callers must test for the one they use.
    EXPECT_EQ(writer.currentFile(), nullptr);
}

TEST(LogWriterFileNames, DateBasisPicksDayWeekdayOrMonthOfTheStamp) {
    struct Row {
        const char* name;
        std::int32_t basis;
        std::int32_t month;
        std::int32_t day;
        std::int32_t weekday;
        const char* expected;
    };
    // Month, day and weekday differ within each row, so picking the wrong field gives another
    // name. Weekdays count from Sunday as 1 to Saturday as 7. No expected number equals the one
    // from the construction stamp (06, 14 or 02), which the first check in the loop relies on.
    const Row rows[] = {
        {"Sunday", DayOfWeek, 2, 16, 1, "C:\\x\\log#01.txt"},
        {"Saturday", DayOfWeek, 2, 15, 7, "C:\\x\\log#07.txt"},
        {"October", Month, 10, 3, 6, "C:\\x\\log#10.txt"},
        {"January", Month, 1, 31, 6, "C:\\x\\log#01.txt"},
        {"December", Month, 12, 31, 4, "C:\\x\\log#12.txt"},
        {"the 5th", DayOfMonth, 3, 5, 4, "C:\\x\\log#05.txt"},
        {"the 31st", DayOfMonth, 1, 31, 6, "C:\\x\\log#31.txt"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FakeLogPlatform fake;
        LogWriter writer(fake);
        writer.configure(DateRotated, "C:\\x", row.basis);
        // The clock moves only after the writer has been built and configured, so the writer still
        // holds the old stamp at this point.
        fake.clock.month = row.month;
        fake.clock.day = row.day;
        fake.clock.weekday = row.weekday;
        // Without refresh the name follows the stamp of construction.
        EXPECT_STRNE(writer.fileNames(false), row.expected);
        // Passing true takes a new stamp from the clock before the name is built.
        EXPECT_STREQ(writer.fileNames(true), row.expected);
        EXPECT_EQ(writer.stamp().weekday, row.weekday);
        // The refresh is kept in the writer: a later call without it gives the new name, not the
        // one from construction.
        EXPECT_STREQ(writer.fileNames(false), row.expected);
    }
}

TEST(LogWriterFileNames, BeforeConfigurationThereIsNoFileAndLogNameIsEmpty) {
    FakeLogPlatform fake;
    LogWriter writer(fake);
    EXPECT_EQ(writer.destination(), Console);
    // The default is the highest level that setLevel accepts.
    EXPECT_EQ(writer.level(), 999);
    EXPECT_EQ(writer.rotation(), 0u);
    EXPECT_EQ(writer.stamp().year, 2003);  // stamped at construction
    EXPECT_STREQ(writer.fileNames(true), "");
    // Filled beforehand, so the check shows that logName writes an empty string and does not just
    // leave the buffer alone.
    char name[16] = "unchanged";
    writer.logName(name, sizeof name);
    EXPECT_STREQ(name, "");
}

TEST(LogWriterFileNames, LogNameIsACopyCutToTheCallersBuffer) {
    FakeLogPlatform fake;
    LogWriter writer(fake);
    writer.configure(DateRotated, "C:\\x", DayOfWeek);
    char name[LogWriter::kNameBytes];
    writer.logName(name, sizeof name);
    EXPECT_STREQ(name, "C:\\x\\log#06.txt");
    fake.clock.weekday = 7;
    // Writing a line takes a new stamp, so the writer's file name moves from 06 to 07 without any
    // call to fileNames(true).
    writer.write(1, "%s", "Saturday");
    EXPECT_STREQ(name, "C:\\x\\log#06.txt") << "the caller's copy does not follow later lines";
    writer.logName(name, sizeof name);
    EXPECT_STREQ(name, "C:\\x\\log#07.txt");
    // Six bytes hold five characters and the terminator, so the name is cut to "C:\x\" and stays
    // terminated.
    char small[6];
    writer.logName(small, sizeof small);
    EXPECT_STREQ(small, "C:\\x\\");
    // A null buffer of length zero must be accepted; the test only asks that the call returns.
    writer.logName(nullptr, 0);
}

TEST(LogWriterSetLevel, OnlyLevelsFrom0To999AreTaken) {
    struct Row {
        const char* name;
        std::int32_t level;
        std::int32_t expected;
    };
    const Row rows[] = {
        {"0", 0, 0}, {"999", 999, 999}, {"1", 1, 1}, {"1000", 1000, 5}, {"-1", -1, 5}, {"minimum", INT32_MIN, 5},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FakeLogPlatform fake;
        LogWriter writer(fake);
        // A starting level other than the default 999 makes both outcomes visible: a refused level
        // leaves 5, and the row for 999 has to change something to pass.
        writer.setLevel(5);
        writer.setLevel(row.level);
        EXPECT_EQ(writer.level(), row.expected);
    }
}

TEST(LogWriterMakeDirectories, CreatesEveryDirectoryAlongThePathButNotTheFile) {
    struct Row {
        const char* name;
        const char* path;
        std::vector<std::string> existing;
        std::vector<std::string> failing;
        bool result;
        // The attempts in order, including those on directories that exist already and the one
        // that fails. The walk asks for each directory in turn and does not look first whether it
        // is there.
        std::vector<std::string> calls;
    };
    // A directory is asked for only when a further piece follows it, as the last piece counts as
    // the file name. So "C:\a\b\c.txt" asks for C:, C:\a and C:\a\b, while "C:\a\" asks for C:
    // alone.
    const Row rows[] = {
        {"drive, two directories, file", "C:\\a\\b\\c.txt", {}, {}, true,
         {"mkdir C:", "mkdir C:\\a", "mkdir C:\\a\\b"}},
        {"existing directories are walked through", "C:\\a\\b\\c.txt", {"C:", "C:\\a"}, {}, true,
         {"mkdir C:", "mkdir C:\\a", "mkdir C:\\a\\b"}},
        {"doubled separators are skipped", "C:\\\\a\\\\\\b\\c.txt", {}, {}, true,
         {"mkdir C:", "mkdir C:\\a", "mkdir C:\\a\\b"}},
        {"relative path", "log\\log#01.txt", {}, {}, true, {"mkdir log"}},
        {"a bare file name creates nothing", "c.txt", {}, {}, true, {}},
        {"a trailing separator: the last piece is the name", "C:\\a\\", {}, {}, true, {"mkdir C:"}},
        {"root-relative path keeps its root", "\\top\\f.txt", {}, {}, true, {"mkdir \\top"}},
        // Neither a server nor a share can be created: the walk starts after them.
        {"a network path starts after server and share", "\\\\srv\\share\\a\\log\\f.txt", {}, {}, true,
         {"mkdir \\\\srv\\share\\a", "mkdir \\\\srv\\share\\a\\log"}},
        {"a file at a share's root creates nothing", "\\\\srv\\share\\f.txt", {}, {}, true, {}},
        {"the first failure stops the walk", "C:\\a\\b\\c.txt", {}, {"C:\\a"}, false, {"mkdir C:", "mkdir C:\\a"}},
        {"no path", nullptr, {}, {}, false, {}},
        {"empty path", "", {}, {}, true, {}},
        // "ソフト" is 0x83 0x5C 0x83 0x74 0x83 0x67: its first trail byte is no separator.
        {"a double-byte character ending in 0x5C", "C:\\\x83\x5C\x83\x74\x83\x67\\log\\f.txt", {}, {}, true,
         {"mkdir C:", "mkdir C:\\\x83\x5C\x83\x74\x83\x67", "mkdir C:\\\x83\x5C\x83\x74\x83\x67\\log"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FakeLogPlatform fake;
        for (const std::string& d : row.existing) fake.directories.insert(d);
        for (const std::string& d : row.failing) fake.uncreatableDirectories.insert(d);
        LogWriter writer(fake);
        EXPECT_EQ(writer.makeDirectories(row.path), row.result);
        // Comparing the whole list checks the order too: a parent must come before its children,
        // and nothing may follow a failure.
        EXPECT_EQ(fake.calls, row.calls);
    }
}

TEST(LogWriterMakeDirectories, AnOverlongPathStopsWithoutWritingPastTheBuffer) {
    FakeLogPlatform fake;
    LogWriter writer(fake);
    // The drive fits and is attempted, but the piece of 400 characters does not, so the walk
    // returns false before asking for it.
    const std::string path = "C:\\" + std::string(400, 'd') + "\\f.txt";
    EXPECT_FALSE(writer.makeDirectories(path.c_str()));
    EXPECT_EQ(fake.calls, std::vector<std::string>{"mkdir C:"});
}

TEST(LogWriterFileSize, AbsentFilesHaveAllBitsSet) {
    FakeLogPlatform fake;
    fake.files["C:\\f.txt"].bytes = std::string(1234, 'x');
    // Indexing the map is enough to create an entry with no bytes, which stands for an existing
    // empty file.
    fake.files["C:\\empty.txt"];
    LogWriter writer(fake);
    EXPECT_EQ(writer.fileSize("C:\\f.txt"), 1234u);
    EXPECT_EQ(writer.fileSize("C:\\empty.txt"), 0u);
    // An absent file must differ from an empty one, whose size is 0. A caller has to check for
    // this value before doing sums with the size, since it would count as nearly 4 GiB.
    EXPECT_EQ(writer.fileSize("C:\\none.txt"), 0xFFFFFFFFu);
    EXPECT_EQ(writer.fileSize(nullptr), 0xFFFFFFFFu);
}

}  // namespace
}  // namespace vorbix
