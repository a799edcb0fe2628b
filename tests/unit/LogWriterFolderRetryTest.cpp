// A log folder that cannot take the log (a file named log in its place, a
// folder that cannot be made or refuses files, a read-only medium) or that is
// away: the lines go to the console, the file is tried again at most once a
// minute, and the first line that reaches it again says so, as does a notice.
// A Cancel in the question box stays final for the run.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "FakeLogPlatform.h"
#include "LogFile.h"
#include "LogLine.h"
#include "LogWriter.h"
#include "TextCodes.h"

namespace vorbix {
namespace {

using Lines = std::vector<std::string>;

constexpr char kDirectory[] = "C:\\x\\log";
constexpr char kFile[] = "C:\\x\\log\\log#06.txt";
constexpr char kWrittenAgain[] = "LOG FILE       -> WRITTEN AGAIN";

std::string nameOf(LogWriter& writer) {
    char name[LogWriter::kNameBytes] = "unchanged";
    writer.logName(name, sizeof name);
    return name;
}

// The notices the program would show, "(i) " before an information.
struct Shown {
    std::vector<std::string> notices;
    static void record(void* context, const char* title, const char* text, bool information) {
        static_cast<Shown*>(context)->notices.push_back(std::string(information ? "(i) " : "") + title + "|" + text);
    }
};

const std::string kResumedNotice = "(i) Hanetoki|" + textcodes::cp932("ログの記録を再開しました。");

struct Fault {
    const char* name;
    std::function<void(FakeLogPlatform&)> make;
    std::function<void(FakeLogPlatform&)> mend;
};

const Fault kFaults[] = {
    {"a file named log where the folder should be",
     [](FakeLogPlatform& f) {
         f.requireDirectories = true;
         f.files[kDirectory] = {};
     },
     [](FakeLogPlatform& f) { f.files.erase(kDirectory); }},
    {"a folder that cannot be made",
     [](FakeLogPlatform& f) {
         f.requireDirectories = true;
         f.uncreatableDirectories.insert(kDirectory);
     },
     [](FakeLogPlatform& f) { f.uncreatableDirectories.clear(); }},
    {"a folder that refuses new files", [](FakeLogPlatform& f) { f.refusingDirectories.insert(kDirectory); },
     [](FakeLogPlatform& f) { f.refusingDirectories.clear(); }},
    {"a read-only medium",
     [](FakeLogPlatform& f) {
         f.unopenable.insert(kFile);
         f.unopenableError = syserr::kWriteProtect;
     },
     [](FakeLogPlatform& f) { f.unopenable.clear(); }},
    {"a folder that is away",
     [](FakeLogPlatform& f) {
         f.unopenable.insert(kFile);
         f.unopenableError = syserr::kBadNetPath;
     },
     [](FakeLogPlatform& f) { f.unopenable.clear(); }},
};

TEST(LogFolderRetry, EveryFolderFaultIsTriedAgainOnceAMinuteAndTheFirstLineBackSaysSo) {
    for (const Fault& fault : kFaults) {
        SCOPED_TRACE(fault.name);
        FakeLogPlatform fake;
        fault.make(fake);
        LogWriter writer(fake);
        writer.configure(DateRotated, kDirectory, DayOfWeek);
        Shown shown;
        writer.setNotice(&Shown::record, &shown);

        writer.write(1, "%s", "fault");
        ASSERT_EQ(shown.notices.size(), 1u);
        EXPECT_EQ(shown.notices[0].rfind("Logging Error|", 0), 0u) << "a warning: " << shown.notices[0];
        EXPECT_NE(shown.notices[0].find(textcodes::cp932("なくなれば記録を自動で再開します。")), std::string::npos)
            << "the fault says that the log comes back by itself";
        EXPECT_EQ(nameOf(writer), "") << "no file is written";
        std::size_t tried = fake.appendsTried();

        // Within the minute: no attempt.
        fake.secondsAfterStart(59);
        writer.write(1, "%s", "held");
        EXPECT_EQ(fake.appendsTried(), tried);
        // A minute on: one attempt, which fails, and nothing more is told.
        fake.secondsAfterStart(60);
        writer.write(1, "%s", "still");
        EXPECT_EQ(fake.appendsTried(), tried + 1);
        tried = fake.appendsTried();
        EXPECT_EQ(shown.notices.size(), 1u);
        EXPECT_EQ(nameOf(writer), "");

        // Mended: the minute counts from the last attempt.
        fault.mend(fake);
        fake.secondsAfterStart(119);
        writer.write(1, "%s", "mended, too soon");
        EXPECT_EQ(fake.appendsTried(), tried);
        EXPECT_EQ(nameOf(writer), "");
        fake.secondsAfterStart(120);
        writer.write(1, "%s", "back");
        writer.write(1, "%s", "next");

        EXPECT_EQ(FakeLogPlatform::messagesOf(fake.files[kFile].bytes), (Lines{kWrittenAgain, "back", "next"}));
        EXPECT_EQ(fake.files[kFile].bytes.substr(0, 35), "2003-02-14 09:07:07.045 01A4-0F2C> ");
        EXPECT_EQ(shown.notices, (Lines{shown.notices[0], kResumedNotice}));
        EXPECT_EQ(nameOf(writer), kFile);
        EXPECT_EQ(writer.destination(), DateRotated);
        const Lines console = FakeLogPlatform::messagesOf(fake.console);
        for (const char* line : {"fault", "held", "still", "mended, too soon"})
            EXPECT_NE(std::find(console.begin(), console.end(), line), console.end()) << line;
        EXPECT_EQ(std::find(console.begin(), console.end(), "back"), console.end());
        EXPECT_TRUE(fake.boxes.empty()) << "no question";
        EXPECT_TRUE(fake.sleeps.empty()) << "no wait";
    }
}

// A line of a hooked program (one attempt) keeps the minute that the
// program's line began: a retry of its that fails holds the file another
// minute, and it may be the first line back.
TEST(LogFolderRetry, QuietLinesKeepTheMinuteOfAHeldFolder) {
    FakeLogPlatform fake;
    kFaults[0].make(fake);
    LogWriter writer(fake);
    writer.configure(DateRotated, kDirectory, DayOfWeek);
    Shown shown;
    writer.setNotice(&Shown::record, &shown);
    writer.write(1, "%s", "fault");
    std::size_t tried = fake.appendsTried();

    fake.secondsAfterStart(30);
    writer.writeOnce(1, "%s", "key");
    EXPECT_EQ(fake.appendsTried(), tried) << "held: the console has it";
    fake.secondsAfterStart(60);
    writer.writeOnce(1, "%s", "key, a minute on");
    EXPECT_EQ(fake.appendsTried(), tried + 1);
    fake.secondsAfterStart(90);
    writer.writeOnce(1, "%s", "key");
    EXPECT_EQ(fake.appendsTried(), tried + 1) << "the minute counts from the quiet line's attempt";
    fake.secondsAfterStart(120);
    writer.writeOnce(1, "%s", "key, tried");
    EXPECT_EQ(fake.appendsTried(), tried + 2);
    fake.secondsAfterStart(150);
    writer.writeOnce(1, "%s", "key");
    EXPECT_EQ(fake.appendsTried(), tried + 2) << "the minute counts from the last attempt";
    EXPECT_EQ(shown.notices.size(), 1u) << "quiet lines tell nothing";

    kFaults[0].mend(fake);
    fake.secondsAfterStart(180);
    writer.writeOnce(1, "%s", "hooked");
    EXPECT_EQ(FakeLogPlatform::messagesOf(fake.files[kFile].bytes), (Lines{kWrittenAgain, "hooked"}));
    ASSERT_EQ(shown.notices.size(), 2u);
    EXPECT_EQ(shown.notices[1], kResumedNotice);
}

// The drain appends with a file of its own: while the folder is at fault,
// its lines are left in the ring (Hold) or go to the console (Once), a held
// file is tried again once a minute, and it tells nothing itself.
TEST(LogFolderRetry, TheDrainsFileHoldsItsLinesAndTellsNothing) {
    FakeLogPlatform fake;
    kFaults[0].make(fake);
    LogWriter writer(fake);
    writer.configure(DateRotated, kDirectory, DayOfWeek);
    Shown shown;
    writer.setNotice(&Shown::record, &shown);
    writer.write(1, "%s", "fault");
    LogFile drainFile(fake, &writer.faultTeller());
    drainFile.configure(DateRotated, kDirectory, DayOfWeek);
    std::size_t tried = fake.appendsTried();

    // Drained lines of a hooked program, as the ring holds them (the
    // console's form is made in place).
    const std::uint32_t date = packDate(2003, 2, 14, 6);
    const auto drain = [&](Attempts attempts) {
        std::string drained = "2003-02-14 09:05:30.000 0BAD-0001> hooked\r\n";
        return drainFile.appendOfDate(&drained[0], drained.size(), date, attempts);
    };

    fake.secondsAfterStart(30);
    EXPECT_EQ(drain(Attempts::Hold), LogFile::Appended::Held) << "tried, and left to the drain";
    EXPECT_EQ(fake.appendsTried(), tried + 1);
    EXPECT_EQ(drain(Attempts::Once), LogFile::Appended::Console);
    EXPECT_EQ(fake.appendsTried(), tried + 2);
    EXPECT_EQ(shown.notices.size(), 1u) << "the drain's file tells nothing";

    kFaults[0].mend(fake);
    fake.secondsAfterStart(60);
    EXPECT_EQ(drain(Attempts::Hold), LogFile::Appended::Written);
    EXPECT_EQ(FakeLogPlatform::messagesOf(fake.files[kFile].bytes), (Lines{"hooked"}));
    EXPECT_EQ(shown.notices.size(), 1u) << "the fault's end is told by the file that told it";
    writer.write(1, "%s", "back");
    EXPECT_EQ(FakeLogPlatform::messagesOf(fake.files[kFile].bytes), (Lines{"hooked", kWrittenAgain, "back"}));
    ASSERT_EQ(shown.notices.size(), 2u);
    EXPECT_EQ(shown.notices[1], kResumedNotice);
}

// One process, two log files (the writer's and the drain's): a fault of the
// folder is told once, not once per file; without the shared teller each
// file would tell it.
TEST(LogFolderRetry, AProcessTellsAFaultOnceHoweverManyFilesMeetIt) {
    for (const bool shared : {true, false}) {
        SCOPED_TRACE(shared ? "one teller" : "a teller each");
        FakeLogPlatform fake;
        kFaults[0].make(fake);
        FaultTeller teller;
        Shown shown;
        teller.setNotice(&Shown::record, &shown);
        FaultTeller other;
        other.setNotice(&Shown::record, &shown);
        LogFile first(fake, &teller);
        LogFile second(fake, shared ? &teller : &other);
        LogStamp stamp;
        fake.now(stamp);
        const auto line = [&](LogFile& file, const char* text) {
            file.fileNames(stamp);
            std::string bytes = std::string("2003-02-14 09:05:07.045 01A4-0F2C> ") + text + "\r\n";
            return file.append(&bytes[0], bytes.size(), file.begin(stamp, bytes.size()), Attempts::RetryAndAsk);
        };
        for (LogFile* file : {&first, &second}) {
            file->configure(DateRotated, kDirectory, DayOfWeek);
            EXPECT_EQ(line(*file, "fault"), LogFile::Appended::Console);
        }
        EXPECT_EQ(shown.notices.size(), shared ? 1u : 2u);
        EXPECT_TRUE(fake.boxes.empty());
    }
}

// The end of a fault is said by the notice, only where the fault was said:
// in the notice, or in the box at start-up before the notice was there.
// A fault that only a hooked program's lines met (they hold the lines for a
// folder that is away; any other fault they try again line by line) was said
// to no one.
TEST(LogFolderRetry, TheEndOfAFaultIsSaidWhereTheFaultWasSaid) {
    struct Row {
        const char* name;
        const Fault& fault;
        bool noticeFirst;  // registered before the fault, or only after it
        bool quiet;        // the fault met by lines of one attempt only
        std::size_t boxes;
        Lines notices;
    };
    const Row rows[] = {
        {"said by the notice", kFaults[0], true, false, 0, {"fault", kResumedNotice}},
        {"said by the box at start-up", kFaults[0], false, false, 1, {kResumedNotice}},
        {"met by a hooked program's lines", kFaults[4], true, true, 0, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FakeLogPlatform fake;
        row.fault.make(fake);
        LogWriter writer(fake);
        writer.configure(DateRotated, kDirectory, DayOfWeek);
        Shown shown;
        if (row.noticeFirst) writer.setNotice(&Shown::record, &shown);
        if (row.quiet)
            writer.writeOnce(1, "%s", "one");
        else
            writer.write(1, "%s", "one");
        writer.setNotice(&Shown::record, &shown);
        row.fault.mend(fake);
        fake.secondsAfterStart(60);
        if (row.quiet)
            writer.writeOnce(1, "%s", "two");
        else
            writer.write(1, "%s", "two");

        EXPECT_EQ(FakeLogPlatform::messagesOf(fake.files[kFile].bytes), (Lines{kWrittenAgain, "two"}));
        EXPECT_EQ(fake.notices.size(), row.boxes);
        Lines notices = shown.notices;
        if (!notices.empty() && notices[0].rfind("Logging Error|", 0) == 0) notices[0] = "fault";
        EXPECT_EQ(notices, row.notices);
    }
}

// A file that is only held keeps the question; its Cancel sends this run's
// lines to the console for good, even once the file is free.
TEST(LogFolderRetry, ACancelInTheQuestionStaysFinalForTheRun) {
    FakeLogPlatform fake;
    fake.directories.insert(kDirectory);
    fake.files[kFile] = {};
    fake.unopenable.insert(kFile);
    fake.answers = {LogPlatform::BoxAnswer::Cancel};
    LogWriter writer(fake);
    writer.configure(DateRotated, kDirectory, DayOfWeek);
    Shown shown;
    writer.setNotice(&Shown::record, &shown);
    writer.write(1, "%s", "one");
    ASSERT_EQ(fake.boxes.size(), 1u);
    const std::size_t tried = fake.appendsTried();

    fake.unopenable.clear();
    fake.secondsAfterStart(600);
    writer.write(1, "%s", "later");
    EXPECT_EQ(fake.appendsTried(), tried) << "no attempt";
    EXPECT_EQ(writer.destination(), Console);
    EXPECT_EQ(nameOf(writer), "");
    EXPECT_EQ(fake.files[kFile].bytes, "");
    EXPECT_TRUE(shown.notices.empty());
    const Lines console = FakeLogPlatform::messagesOf(fake.console);
    EXPECT_NE(std::find(console.begin(), console.end(), "later"), console.end());
    EXPECT_EQ(std::find(console.begin(), console.end(), kWrittenAgain), console.end());
}

}  // namespace
}  // namespace vorbix
