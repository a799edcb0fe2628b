// Lines that wait for the end of a batch (the hook procedure's lines of one
// call): the file holds the same bytes as when each line is appended on its
// own, with one append per batch, whole lines per append and the date rules
// of every line kept.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <string>
#include <thread>
#include <vector>

#include "FakeLogPlatform.h"
#include "LogWriter.h"

namespace vorbix {
namespace {

using Lines = std::vector<std::string>;
constexpr char kDir[] = "C:\\x";
constexpr char kFriday[] = "C:\\x\\log#06.txt";
constexpr char kSaturday[] = "C:\\x\\log#07.txt";

void write(LogWriter& writer, LogWriter::Flush flush, const char* format, ...) __attribute__((format(printf, 3, 4)));
void write(LogWriter& writer, LogWriter::Flush flush, const char* format, ...) {
    va_list args;
    va_start(args, format);
    writer.writeV(1, format, args, {LogWriter::Attempts::Once, flush});
    va_end(args);
}

void held(LogWriter& writer, const std::string& message) {
    write(writer, LogWriter::Flush::AtBatchEnd, "%s", message.c_str());
}

// Whether text is whole lines: it begins with a stamp and ends in CR LF.
bool wholeLines(const std::string& text) {
    return text.size() >= 37 && text.compare(0, 5, "2003-") == 0 && text.compare(23, 12, " 01A4-0F2C> ") == 0 &&
           text.compare(text.size() - 2, 2, "\r\n") == 0;
}

TEST(LogWriterBatch, ABatchHoldsTheBytesOfItsLinesWrittenOneByOneInOneAppend) {
    struct Row {
        const char* name;
        Lines messages;
    };
    const Row rows[] = {
        {"one line", {"[sccsa] code=0x0000, wParam=0x00000041, lParam=0x001e0001"}},
        {"the lines of a rewritten key",
         {"[sccsa] code=0x0000, wParam=0x00000051, lParam=0x00100001",
          "*KeyDw* code=------, wParam=0x00000000, lParam=0x001e0001",
          "*KeyUp* code=------, wParam=0x00000000, lParam=0xc01e0001"}},
        {"line ends inside a message and an empty message", {"two\nlines, \r\n and a CR\r", "", "last"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FakeLogPlatform single, batched;
        single.tickMilliseconds = batched.tickMilliseconds = 1;  // every line its own stamp
        LogWriter one(single), batch(batched);
        one.configure(DateRotated, kDir, DayOfWeek);
        batch.configure(DateRotated, kDir, DayOfWeek);
        for (const std::string& message : row.messages) {
            write(one, LogWriter::Flush::Now, "%s", message.c_str());
            held(batch, message);
        }
        EXPECT_TRUE(batched.appends.empty()) << "the lines wait";
        batch.endBatch();
        EXPECT_EQ(batched.files[kFriday].bytes, single.files[kFriday].bytes);
        EXPECT_EQ(single.appends.size(), row.messages.size());
        EXPECT_EQ(batched.appends.size(), 1u);
        EXPECT_EQ(batched.calls, (Lines{"mkdir C:", "mkdir C:\\x", std::string("append ") + kFriday}));
        batch.endBatch();
        EXPECT_EQ(batched.appends.size(), 1u) << "an empty batch writes nothing";
    }

    // The stamps are each line's own, as when it was written.
    FakeLogPlatform fake;
    LogWriter writer(fake);
    writer.configure(DateRotated, kDir, DayOfWeek);
    fake.tickMilliseconds = 1;
    held(writer, "*KeyDw* code=------, wParam=0x00000000, lParam=0x001e0001");
    held(writer, "*KeyUp* code=------, wParam=0x00000000, lParam=0xc01e0001");
    writer.endBatch();
    EXPECT_EQ(fake.appends, Lines{"2003-02-14 09:05:07.045 01A4-0F2C> *KeyDw* code=------, wParam=0x00000000, "
                                  "lParam=0x001e0001\r\n"
                                  "2003-02-14 09:05:07.046 01A4-0F2C> *KeyUp* code=------, wParam=0x00000000, "
                                  "lParam=0xc01e0001\r\n"});
}

// Another caller's line (the tray program's threads) does not wait: it goes
// at once, behind the lines that waited, in the same append.
TEST(LogWriterBatch, ALineThatDoesNotWaitTakesTheWaitingLinesAlong) {
    FakeLogPlatform fake;
    LogWriter writer(fake);
    writer.configure(DateRotated, kDir, DayOfWeek);
    held(writer, "first");
    held(writer, "second");
    writer.write(1, "%s", "not waiting");
    ASSERT_EQ(fake.appends.size(), 1u);
    EXPECT_EQ(FakeLogPlatform::messagesOf(fake.appends[0]), (Lines{"first", "second", "not waiting"}));
    writer.endBatch();
    EXPECT_EQ(fake.appends.size(), 1u);
}

TEST(LogWriterBatch, AFullBufferIsWrittenEarlyInWholeLines) {
    struct Row {
        const char* name;
        Lines messages;
        std::size_t earlyAppends;  // before the batch ends
    };
    const std::string kilobyte(1000, 'k');
    const std::string longest(LogWriter::kMessageBytes - 1, '\n');  // the most bytes a line takes in the file
    const Row rows[] = {
        {"twenty lines of a kilobyte", Lines(20, kilobyte), 2},
        {"a short line and the longest fit together", {"short", longest}, 0},
        {"the longest line twice", {longest, longest}, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FakeLogPlatform single, batched;
        LogWriter one(single), batch(batched);
        one.configure(DateRotated, kDir, DayOfWeek);
        batch.configure(DateRotated, kDir, DayOfWeek);
        for (const std::string& message : row.messages) {
            one.write(1, "%s", message.c_str());
            held(batch, message);
        }
        EXPECT_EQ(batched.appends.size(), row.earlyAppends);
        batch.endBatch();
        EXPECT_EQ(batched.appends.size(), row.earlyAppends + 1);
        for (const std::string& append : batched.appends) {
            EXPECT_LE(append.size(), LogWriter::kBatchBytes);
            EXPECT_TRUE(wholeLines(append)) << append.substr(0, 80);
        }
        EXPECT_EQ(batched.files[kFriday].bytes, single.files[kFriday].bytes);
    }
}

// Midnight inside a call: the night's lines go to their own file first, and
// the new day's lines empty the stale file of their weekday as a line of a
// new day always does.
TEST(LogWriterBatch, ANewDayInsideABatchGoesToItsOwnFileWithItsOwnCheck) {
    FakeLogPlatform fake;
    fake.files[kSaturday].bytes = "2003-02-08 12:00:00.000 0001-0001> a week ago\r\n";
    fake.files[kSaturday].modified = LogStamp{2003, 2, 8, 12, 0, 0, 0, 7, 1, 1};
    LogWriter writer(fake);
    writer.configure(DateRotated, kDir, DayOfWeek);
    fake.clock = LogStamp{2003, 2, 14, 23, 59, 59, 999, 6, 0x1A4, 0xF2C};
    held(writer, "Friday night");
    fake.clock = LogStamp{2003, 2, 15, 0, 0, 0, 0, 7, 0x1A4, 0xF2C};
    held(writer, "Saturday morning");
    EXPECT_EQ(fake.appends.size(), 1u) << "the night's line went when the new day's came";
    held(writer, "and on");
    writer.endBatch();
    EXPECT_EQ(fake.calls, (Lines{"mkdir C:", "mkdir C:\\x", std::string("append ") + kFriday, "mkdir C:",
                                 "mkdir C:\\x", std::string("append ") + kSaturday,
                                 std::string("empty ") + kSaturday}));
    EXPECT_EQ(FakeLogPlatform::messagesOf(fake.files[kFriday].bytes), Lines{"Friday night"});
    EXPECT_EQ(FakeLogPlatform::messagesOf(fake.files[kSaturday].bytes), (Lines{"Saturday morning", "and on"}));
    EXPECT_EQ(fake.console, "");
}

// Each append is one step under the lock every writer's append takes: a line
// of another process falls before or after a batch, never inside it.
TEST(LogWriterBatch, AnotherProcessNeverTearsABatch) {
    int cut = 0;
    for (;; ++cut) {
        FakeLogPlatform disk;
        SharedDiskPlatform first(disk), second(disk);
        second.clock.processId = 0x2B8;
        LogWriter a(first), b(second);
        a.configure(DateRotated, kDir, DayOfWeek);
        b.configure(DateRotated, kDir, DayOfWeek);
        first.cutInAt = cut;
        first.cutIn = [&] { b.write(1, "%s", "B"); };
        held(a, "A1");
        held(a, "A2");
        held(a, "A3");
        a.endBatch();
        if (!first.cutInRan) break;  // every file system call of A's batch was cut into
        SCOPED_TRACE("B's line before A's file system call " + std::to_string(cut));
        const Lines lines = FakeLogPlatform::messagesOf(disk.files[kFriday].bytes);
        EXPECT_TRUE(lines == (Lines{"B", "A1", "A2", "A3"}) || lines == (Lines{"A1", "A2", "A3", "B"}))
            << ::testing::PrintToString(lines);
    }
    EXPECT_GE(cut, 3) << "directories and the append were cut into";
}

// The writer's lock guards the batch: a thread whose lines wait and one whose
// lines do not, on the same writer, leave whole lines in each one's order.
TEST(LogWriterBatch, ThreadsOfOneProcessLeaveWholeLinesInOrder) {
    FakeLogPlatform fake;
    LogWriter writer(fake);
    writer.configure(DateRotated, kDir, DayOfWeek);
    constexpr int kCount = 300;
    std::thread hooked([&] {
        for (int i = 0; i < kCount; ++i) {
            write(writer, LogWriter::Flush::AtBatchEnd, "hooked %d a", i);
            write(writer, LogWriter::Flush::AtBatchEnd, "hooked %d b", i);
            writer.endBatch();
        }
    });
    std::thread other([&] {
        for (int i = 0; i < kCount; ++i) writer.write(1, "other %d", i);
    });
    hooked.join();
    other.join();
    const std::string& bytes = fake.files[kFriday].bytes;
    EXPECT_TRUE(wholeLines(bytes));
    Lines hookedLines, otherLines, expectedHooked, expectedOther;
    for (const std::string& message : FakeLogPlatform::messagesOf(bytes))
        (message.rfind("hooked", 0) == 0 ? hookedLines : otherLines).push_back(message);
    for (int i = 0; i < kCount; ++i) {
        expectedHooked.push_back("hooked " + std::to_string(i) + " a");
        expectedHooked.push_back("hooked " + std::to_string(i) + " b");
        expectedOther.push_back("other " + std::to_string(i));
    }
    EXPECT_EQ(hookedLines, expectedHooked);
    EXPECT_EQ(otherLines, expectedOther);
}

// A batch whose file cannot be opened goes to the console after the one
// failed attempt, in the form each line has there.
TEST(LogWriterBatch, ABatchThatCannotBeWrittenGoesToTheConsoleOnce) {
    FakeLogPlatform fake;
    fake.unopenable.insert(kFriday);
    LogWriter writer(fake);
    writer.configure(DateRotated, kDir, DayOfWeek);
    held(writer, "first");
    held(writer, "two\nlines");
    writer.endBatch();
    EXPECT_EQ(fake.console,
              "< Logfile open error : errno = 13 >\n"
              "2003-02-14 09:05:07.045 01A4-0F2C> first\n"
              "2003-02-14 09:05:07.045 01A4-0F2C> two\nlines\n");
    EXPECT_TRUE(fake.sleeps.empty());
    EXPECT_TRUE(fake.boxes.empty());
    EXPECT_EQ(writer.destination(), DateRotated);
}

}  // namespace
}  // namespace vorbix
