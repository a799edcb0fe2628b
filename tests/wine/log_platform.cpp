// The log writer on the real Win32 seam within one process: local time and
// ids in the line, the time zone of the C run time, directories, date and
// size rotation on real files, sizes and error numbers.
#include <windows.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "LogWriter.h"
#include "Win32LogPlatform.h"
#include "WineHarness.h"

namespace {

void writeFile(const std::string& path, const std::string& bytes) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
}

class LogPlatformTest : public testing::Test {
protected:
    void SetUp() override {
        char base[MAX_PATH] = {};
        GetTempPathA(sizeof base, base);
        dir_ = std::string(base) + "vorbix-logp-" + std::to_string(GetCurrentProcessId());
        harness::removeTree(dir_);
        CreateDirectoryA(dir_.c_str(), nullptr);
    }
    void TearDown() override { harness::removeTree(dir_); }

    std::string dir_;
    Win32LogPlatform platform_;
};

std::string weekdayFile(const std::string& directory) {
    const std::time_t now = std::time(nullptr);
    const std::tm* local = std::localtime(&now);
    char name[16];
    std::snprintf(name, sizeof name, "log#%2.2d.txt", local->tm_wday + 1);
    return directory + "\\" + name;
}

TEST_F(LogPlatformTest, ALineCarriesTheLocalDateAndTheIdsAndItsDirectoriesAreMade) {
    vorbix::LogWriter writer(platform_);
    const std::string directory = dir_ + "\\a\\b";
    writer.configure(vorbix::DateRotated, directory.c_str(), vorbix::DayOfWeek);
    writer.setLevel(1);
    writer.write(1, "%s", "hello");

    const std::string file = weekdayFile(directory);
    char name[vorbix::LogWriter::kNameBytes];
    writer.logName(name, sizeof name);
    EXPECT_EQ(std::string(name), file);
    const std::string bytes = harness::readWholeFile(file);
    ASSERT_NE(bytes, "<absent>");

    const std::time_t now = std::time(nullptr);
    const std::tm* local = std::localtime(&now);
    char date[16];
    std::snprintf(date, sizeof date, "%4.4d-%2.2d-%2.2d ", local->tm_year + 1900, local->tm_mon + 1,
                  local->tm_mday);
    char ids[32];
    std::snprintf(ids, sizeof ids, " %4.4lX-%4.4lX> ", GetCurrentProcessId(), GetCurrentThreadId());
    EXPECT_EQ(bytes.substr(0, 11), date) << bytes;
    EXPECT_EQ(bytes[13], ':');
    EXPECT_EQ(bytes[19], '.');
    EXPECT_NE(bytes.find(std::string(ids) + "hello\r\n"), std::string::npos) << bytes;
    EXPECT_EQ(bytes.size(), 23 + std::string(ids).size() + 7);
}

TEST_F(LogPlatformTest, TheStampFollowsTheTimeZoneOfTheRunTime) {
    struct Row {
        const char* name;
        const char* tz;
        int offsetHours;
    };
    const Row rows[] = {{"Japan", "TZ=JST-9", 9}, {"UTC", "TZ=UTC0", 0}, {"five hours west", "TZ=EST5", -5}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        _putenv(row.tz);
        _tzset();
        vorbix::LogStamp stamp;
        SYSTEMTIME utc;
        GetSystemTime(&utc);
        stamp.now(platform_);
        SYSTEMTIME after;
        GetSystemTime(&after);
        if (after.wHour != utc.wHour) {
            stamp.now(platform_);  // an hour turned between the readings: read again
            GetSystemTime(&utc);
        }
        EXPECT_EQ(stamp.hour, (utc.wHour + row.offsetHours + 24) % 24);
        EXPECT_GE(stamp.millisecond, 0);
        EXPECT_LE(stamp.millisecond, 999);
        EXPECT_EQ(stamp.processId, GetCurrentProcessId());
        EXPECT_EQ(stamp.threadId, GetCurrentThreadId());
    }
    _putenv("TZ=");
    _tzset();
}

TEST_F(LogPlatformTest, AFileOfAnEarlierWeekIsReplacedAndOneOfTodayIsAppendedTo) {
    struct Row {
        const char* name;
        int daysAgo;
        bool kept;
    };
    const Row rows[] = {{"a week ago", 7, false}, {"today", 0, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        vorbix::LogWriter writer(platform_);
        writer.configure(vorbix::DateRotated, dir_.c_str(), vorbix::DayOfWeek);
        const std::string file = weekdayFile(dir_);
        const std::string old = "2000-01-01 00:00:00.000 0001-0001> old\r\n";
        writeFile(file, old);
        ASSERT_TRUE(harness::setModifiedDaysAgo(file, row.daysAgo));
        writer.write(1, "%s", "new");
        const std::string bytes = harness::readWholeFile(file);
        EXPECT_EQ(bytes.substr(0, old.size()) == old, row.kept) << bytes;
        EXPECT_EQ(bytes.substr(bytes.size() - 7), "> new\r\n") << bytes;
        DeleteFileA(file.c_str());
    }
}

TEST_F(LogPlatformTest, SizeRotationRenamesTheFullFileOverTheOlderOne) {
    vorbix::LogWriter writer(platform_);
    const std::string stem = dir_ + "\\s";
    writer.configure(vorbix::SizeRotated, stem.c_str(), 100);
    const std::string current = stem + "#1.txt";
    const std::string previous = stem + "#2.txt";
    writeFile(current, std::string(102300, 'c'));
    writeFile(previous, "older");
    writer.write(1, "%s", std::string(64, 'm').c_str());  // a line of 35 + 64 = 99 bytes
    EXPECT_EQ(harness::readWholeFile(previous).size(), 102300u);
    const std::string line = harness::readWholeFile(current);
    EXPECT_EQ(line.size(), 101u);
    EXPECT_EQ(line.substr(35), std::string(64, 'm') + "\r\n");

    writer.write(1, "%s", "second");  // far below the limit now
    EXPECT_EQ(harness::readWholeFile(current).size(), 101u + 35u + 8u);
    EXPECT_EQ(harness::readWholeFile(previous).size(), 102300u);
}

TEST_F(LogPlatformTest, SizesAndErrorNumbersOfRealFiles) {
    const std::string file = dir_ + "\\f.txt";
    writeFile(file, std::string(1234, 'x'));
    EXPECT_EQ(platform_.fileSize(file.c_str()), 1234u);
    EXPECT_EQ(platform_.fileSize((dir_ + "\\none.txt").c_str()), 0xFFFFFFFFu);

    struct Row {
        const char* name;
        std::string path;
        int error;
    };
    const Row rows[] = {
        {"a directory as the file", dir_, EACCES},
        {"a missing directory", dir_ + "\\missing\\f.txt", ENOENT},
        {"a good file", file, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(platform_.appendToFile(row.path.c_str(), "x\r\n", 3, nullptr), row.error);
    }
    EXPECT_EQ(platform_.removeFile((dir_ + "\\none.txt").c_str()), ENOENT);
    EXPECT_EQ(platform_.renameFile((dir_ + "\\none.txt").c_str(), (dir_ + "\\other.txt").c_str()), ENOENT);
    EXPECT_EQ(platform_.createDirectory(dir_.c_str()), vorbix::LogPlatform::DirResult::Exists);
    EXPECT_EQ(platform_.createDirectory("C:"), vorbix::LogPlatform::DirResult::Exists);
    EXPECT_EQ(platform_.createDirectory((dir_ + "\\new").c_str()), vorbix::LogPlatform::DirResult::Created);
    EXPECT_EQ(platform_.createDirectory((dir_ + "\\missing\\deeper").c_str()),
              vorbix::LogPlatform::DirResult::Failed);

    // A file another process holds without sharing cannot be measured.
    HANDLE held = CreateFileA(file.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_EQ(platform_.fileSize(file.c_str()), 0xFFFFFFFFu);
    EXPECT_EQ(platform_.appendToFile(file.c_str(), "x\r\n", 3, nullptr), EACCES);
    CloseHandle(held);
}

// The stale check of the append reads the date from the opened file: a file
// last modified on another date is emptied before the bytes are written; one
// of the kept date, or any file when no date is given, is appended to.
TEST_F(LogPlatformTest, AppendEmptiesAFileOfAnotherDateOnItsOwnHandle) {
    const std::time_t now = std::time(nullptr);
    const std::tm local = *std::localtime(&now);
    const vorbix::LogDate today{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
    const vorbix::LogDate thisMonth{today.year, today.month, 0};
    struct Row {
        const char* name;
        int daysAgo;
        const vorbix::LogDate* keep;
        std::string after;
    };
    const Row rows[] = {
        {"a week old, kept for today: emptied", 7, &today, "new\r\n"},
        {"a year old, kept for this month: emptied", 366, &thisMonth, "new\r\n"},
        {"modified today, kept for today: appended to", 0, &today, "old\r\nnew\r\n"},
        {"a week old, no date: appended to", 7, nullptr, "old\r\nnew\r\n"},
    };
    const std::string file = dir_ + "\\day.txt";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        writeFile(file, "old\r\n");
        ASSERT_TRUE(harness::setModifiedDaysAgo(file, row.daysAgo));
        EXPECT_EQ(platform_.appendToFile(file.c_str(), "new\r\n", 5, row.keep), 0);
        EXPECT_EQ(harness::readWholeFile(file), row.after);
    }
    // An absent file is created, whatever the date.
    const std::string absent = dir_ + "\\absent.txt";
    EXPECT_EQ(platform_.appendToFile(absent.c_str(), "new\r\n", 5, &today), 0);
    EXPECT_EQ(harness::readWholeFile(absent), "new\r\n");
}

// What the real system says about a log that cannot be opened, and how the
// writer reads it: each case with its error code, what is at the file's
// directory and at its name, and the fault the writer makes of it.
TEST_F(LogPlatformTest, TheSystemsCodesTellAFolderInTheWayFromAHeldFile) {
    using Kind = vorbix::LogPlatform::PathKind;
    const std::string inTheWay = dir_ + "\\log";
    writeFile(inTheWay, "a file, not a directory");
    const std::string held = dir_ + "\\held.txt";
    writeFile(held, "");
    HANDLE holder = CreateFileA(held.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    const std::string readOnly = dir_ + "\\read-only.txt";
    writeFile(readOnly, "");
    ASSERT_TRUE(SetFileAttributesA(readOnly.c_str(), FILE_ATTRIBUTE_READONLY));
    struct Row {
        const char* name;
        std::string file;
        DWORD error;
        Kind directory;
        Kind kind;
        vorbix::OpenFault fault;
        bool wineOpens;  // Wine keeps the read-only attribute as the Unix mode, which root writes through
    };
    const Row rows[] = {
        {"a file named log where the directory should be", inTheWay + "\\log#01.txt", ERROR_PATH_NOT_FOUND,
         Kind::File, Kind::Absent, vorbix::OpenFault::Folder, false},
        {"a directory that is not there", dir_ + "\\missing\\log#01.txt", ERROR_PATH_NOT_FOUND, Kind::Absent,
         Kind::Absent, vorbix::OpenFault::Folder, false},
        {"a file another program holds", held, ERROR_SHARING_VIOLATION, Kind::Directory, Kind::File,
         vorbix::OpenFault::File, false},
        {"a read-only file", readOnly, ERROR_ACCESS_DENIED, Kind::Directory, Kind::ReadOnlyFile,
         vorbix::OpenFault::File, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::uint32_t error = row.error;
        const int result = platform_.appendToFile(row.file.c_str(), "x\r\n", 3, nullptr);
        // Where Wine opens it, the code Windows gives is classified below.
        if (result != 0 || !(row.wineOpens && harness::runningUnderWine())) {
            EXPECT_NE(result, 0);
            error = platform_.lastFileError();
            EXPECT_EQ(error, row.error);
        }
        const std::string directory = row.file.substr(0, row.file.rfind('\\'));
        EXPECT_EQ(platform_.pathKind(directory.c_str()), row.directory);
        EXPECT_EQ(platform_.pathKind(row.file.c_str()), row.kind);
        EXPECT_EQ(vorbix::classifyOpenFailure(error, row.directory, row.kind), row.fault);
    }
    CloseHandle(holder);
    SetFileAttributesA(readOnly.c_str(), FILE_ATTRIBUTE_NORMAL);
    // A directory that cannot be made under the file in the way.
    EXPECT_EQ(platform_.createDirectory((inTheWay + "\\deeper").c_str()), vorbix::LogPlatform::DirResult::Failed);
    EXPECT_NE(platform_.lastFileError(), 0u);
}

TEST_F(LogPlatformTest, TheSystemsTextOfAnErrorIsOneLine) {
    for (DWORD code : {ERROR_ACCESS_DENIED, ERROR_PATH_NOT_FOUND, ERROR_SHARING_VIOLATION, ERROR_ALREADY_EXISTS}) {
        SCOPED_TRACE(code);
        char text[256] = "unchanged";
        platform_.systemErrorText(code, text, sizeof text);
        const std::string line(text);
        EXPECT_FALSE(line.empty());
        EXPECT_NE(line, "unchanged");
        EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << line;
        EXPECT_NE(line.back(), ' ');
    }
    char small[8] = "";
    platform_.systemErrorText(ERROR_ACCESS_DENIED, small, sizeof small);
    EXPECT_LE(std::string(small).size(), 7u);
}

// The writer on the real file system with a file named log where its
// directory should be; only the boxes are recorded instead of shown.
class QuietBoxes : public Win32LogPlatform {
public:
    std::vector<std::string> notices, questions;
    void tell(const char* text, const char* caption) override { notices.push_back(std::string(caption) + "|" + text); }
    BoxAnswer askYesNoCancel(const char* text, const char* caption) override {
        questions.push_back(std::string(caption) + "|" + text);
        return BoxAnswer::No;
    }
};

TEST_F(LogPlatformTest, AFileNamedLogInTheWayIsSaidOnceNamingTheFolder) {
    const std::string folder = dir_ + "\\log";
    writeFile(folder, "");
    QuietBoxes platform;
    vorbix::LogWriter writer(platform);
    writer.configure(vorbix::DateRotated, folder.c_str(), vorbix::DayOfWeek);
    writer.writeOnce(1, "%s", "attach");
    writer.write(1, "%s", "one");
    writer.write(1, "%s", "two");
    ASSERT_EQ(platform.notices.size(), 1u);
    EXPECT_TRUE(platform.questions.empty());
    EXPECT_EQ(platform.notices[0].rfind("Logging Error|", 0), 0u);
    EXPECT_NE(platform.notices[0].find(folder + "\r\n"), std::string::npos) << platform.notices[0];
    EXPECT_NE(platform.notices[0].find("(error 183)"), std::string::npos) << platform.notices[0];
    // Held on the console, to be tried again in a minute: no file is named.
    EXPECT_EQ(writer.destination(), vorbix::DateRotated);
    char name[vorbix::LogWriter::kNameBytes] = "unchanged";
    writer.logName(name, sizeof name);
    EXPECT_STREQ(name, "");
    EXPECT_EQ(harness::readWholeFile(folder), "");
}

TEST(Win32LogPlatformErrors, Win32ErrorsBecomeTheRunTimesErrorNumbers) {
    struct Row {
        const char* name;
        DWORD win32;
        int error;
    };
    const Row rows[] = {
        {"file not found", ERROR_FILE_NOT_FOUND, ENOENT},  {"path not found", ERROR_PATH_NOT_FOUND, ENOENT},
        {"access denied", ERROR_ACCESS_DENIED, EACCES},     {"sharing violation", ERROR_SHARING_VIOLATION, EACCES},
        {"lock violation", ERROR_LOCK_VIOLATION, EACCES},   {"too many files", ERROR_TOO_MANY_OPEN_FILES, EMFILE},
        {"disk full", ERROR_DISK_FULL, ENOSPC},             {"name too long", ERROR_FILENAME_EXCED_RANGE, ENOENT},
        {"write protect to sharing buffer: access", ERROR_GEN_FAILURE, EACCES},
        {"bad name", ERROR_INVALID_NAME, EINVAL},           {"anything else", ERROR_INVALID_FLAGS, EINVAL},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Win32LogPlatform::errnoOf(row.win32), row.error);
    }
}

}  // namespace
