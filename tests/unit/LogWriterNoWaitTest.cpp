// Once the exit is decided the log never holds up the end: a line makes one
// attempt, waits for no retry and no box, waits for the lock that another
// write holds only for a moment (and not at all for one of the same thread,
// inside its own box), and what cannot be written then goes to the console.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "FakeLogPlatform.h"
#include "LogWriter.h"

namespace vorbix {
namespace {

using Answer = LogPlatform::BoxAnswer;

constexpr char kDirectory[] = "C:\\x\\log";
constexpr char kFile[] = "C:\\x\\log\\log#06.txt";
constexpr char kStamp[] = "2003-02-14 09:05:07.045 01A4-0F2C> ";
constexpr char kEndLine[] = "WM_ENDSESSION -> SHUT DOWN";

// Runs a test's step where the writer waits: in the box or in a retry's sleep.
class WaitingPlatform : public FakeLogPlatform {
public:
    std::function<void()> inBox;
    std::function<void()> inSleep;
    BoxAnswer askYesNoCancel(const char* text, const char* caption) override {
        if (inBox) inBox();
        return FakeLogPlatform::askYesNoCancel(text, caption);
    }
    void sleepMilliseconds(unsigned milliseconds) override {
        FakeLogPlatform::sleepMilliseconds(milliseconds);
        if (inSleep) inSleep();
    }
};

std::size_t count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST(LogNoWait, AfterTheExitIsDecidedAnUnwritableLogCostsOneAttemptAndTheConsole) {
    struct Row {
        const char* name;
        std::function<void(FakeLogPlatform&)> setUp;
    };
    const Row rows[] = {
        {"a log file another program holds",
         [](FakeLogPlatform& f) {
             f.directories.insert(kDirectory);
             f.files[kFile] = {};
             f.unopenable.insert(kFile);
         }},
        {"a read-only log file",
         [](FakeLogPlatform& f) {
             f.directories.insert(kDirectory);
             f.files[kFile] = {};
             f.readOnlyFiles.insert(kFile);
             f.unopenable.insert(kFile);
             f.unopenableError = syserr::kAccessDenied;
         }},
        {"a file named log in the folder's place",
         [](FakeLogPlatform& f) {
             f.requireDirectories = true;
             f.files[kDirectory] = {};
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FakeLogPlatform fake;
        row.setUp(fake);
        fake.answers = {Answer::Yes, Answer::Yes};
        LogWriter writer(fake);
        writer.configure(DateRotated, kDirectory, DayOfWeek);
        writer.stopWaiting();
        writer.write(1, "%s", kEndLine);
        writer.write(1, "%s", "WINDOW WATCH THREAD STOP");

        EXPECT_TRUE(fake.sleeps.empty()) << "no retry";
        EXPECT_TRUE(fake.boxes.empty()) << "no question";
        EXPECT_TRUE(fake.notices.empty()) << "no folder box";
        EXPECT_EQ(count(fake.console, "< Logfile open error"), 2u) << "one attempt each";
        EXPECT_EQ(count(fake.console, std::string(kStamp) + kEndLine + "\n"), 1u);
        EXPECT_EQ(count(fake.console, std::string(kStamp) + "WINDOW WATCH THREAD STOP\n"), 1u);
    }
}

// A line written inside the writer's own question box: the box's message loop
// runs on the thread that holds the lock (WM_ENDSESSION arrives there), and on
// another thread while the box is open.
TEST(LogNoWait, ALockHeldByAWriteInItsBoxIsNotWaitedForAndNotEnteredAgain) {
    struct Row {
        const char* name;
        bool otherThread;
    };
    const Row rows[] = {{"the thread of the box", false}, {"another thread", true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        WaitingPlatform fake;
        fake.directories.insert(kDirectory);
        fake.files[kFile] = {};
        fake.unopenable.insert(kFile);
        fake.answers = {Answer::No};
        LogWriter writer(fake);
        writer.configure(DateRotated, kDirectory, DayOfWeek);
        bool ended = false;
        fake.inBox = [&] {
            if (ended) return;
            ended = true;
            const auto endLine = [&] {
                writer.stopWaiting();
                writer.write(1, "%s", kEndLine);
            };
            if (row.otherThread) {
                std::thread other(endLine);
                other.join();
            } else {
                endLine();
            }
        };
        writer.write(1, "%s", "before the end");

        ASSERT_EQ(fake.boxes.size(), 1u);
        EXPECT_NE(fake.boxes[0].find(std::string(kStamp) + "before the end"), std::string::npos)
            << "the box's line is not overwritten by the line written inside it";
        EXPECT_EQ(count(fake.console, "< Logfile open error"), 6u) << "the end line tried no file";
        EXPECT_EQ(count(fake.console, std::string("> ") + kEndLine + "\n"), 1u);
        EXPECT_NE(fake.console.find(" Skip\n"), std::string::npos) << "the write in the box went on";
        EXPECT_EQ(fake.sleeps.size(), 5u);
    }
}

// The exit is decided while another thread's line waits between its retries:
// that line waits no more, and no box follows.
TEST(LogNoWait, ARetryUnderWayWhenTheExitIsDecidedStops) {
    WaitingPlatform fake;
    fake.directories.insert(kDirectory);
    fake.files[kFile] = {};
    fake.unopenable.insert(kFile);
    fake.answers = {Answer::Yes};
    LogWriter writer(fake);
    writer.configure(DateRotated, kDirectory, DayOfWeek);
    fake.inSleep = [&] { writer.stopWaiting(); };
    writer.write(1, "%s", "TARGET WINDOW -> INACTIVE *STOP*");

    EXPECT_EQ(fake.sleeps.size(), 1u);
    EXPECT_TRUE(fake.boxes.empty());
    EXPECT_EQ(count(fake.console, "< Logfile open error"), 2u);
    EXPECT_EQ(count(fake.console, std::string(kStamp) + "TARGET WINDOW -> INACTIVE *STOP*\n"), 1u);
    EXPECT_EQ(writer.destination(), DateRotated);
}

// Two threads that end together: the end line waits out another thread's
// ordinary line, which holds the lock only while it is appended, and both
// reach the file.
TEST(LogNoWait, AnotherThreadsOrdinaryLineIsWaitedOutAndBothReachTheFile) {
    struct SlowAppend : FakeLogPlatform {
        std::function<void()> inAppend;
        int appendToFile(const char* path, const char* bytes, std::size_t length, const LogDate* keep) override {
            if (inAppend) inAppend();
            return FakeLogPlatform::appendToFile(path, bytes, length, keep);
        }
    } fake;
    LogWriter writer(fake);
    writer.configure(DateRotated, kDirectory, DayOfWeek);
    writer.stopWaiting();
    std::thread ender;
    bool first = true;
    fake.inAppend = [&] {
        if (!first) return;
        first = false;
        // The end line starts while this line holds the lock, and finds it
        // taken; it is given the moment this append takes.
        ender = std::thread([&] { writer.write(1, "%s", kEndLine); });
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    };
    writer.write(1, "%s", "WINDOW WATCH THREAD STOP");
    ender.join();
    EXPECT_EQ(fake.files[kFile].bytes, std::string(kStamp) + "WINDOW WATCH THREAD STOP\r\n" + kStamp + kEndLine + "\r\n");
    EXPECT_TRUE(fake.console.empty()) << fake.console;
}

TEST(LogNoWait, AWritableLogStillGetsTheLine) {
    FakeLogPlatform fake;
    LogWriter writer(fake);
    writer.configure(DateRotated, kDirectory, DayOfWeek);
    writer.stopWaiting();
    writer.write(1, "%s", kEndLine);
    EXPECT_EQ(fake.files[kFile].bytes, std::string(kStamp) + kEndLine + "\r\n");
    EXPECT_TRUE(fake.console.empty());
}

}  // namespace
}  // namespace vorbix
