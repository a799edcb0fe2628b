// An unwritable log file (retries, the question box and its answers, the
// switch to the console), overlong texts, and failures raised by the seam.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <stdexcept>
#include <string>
#include <vector>

#include "FakeLogPlatform.h"
#include "LogWriter.h"
#include "TextCodes.h"

namespace vorbix {
namespace {

using Lines = std::vector<std::string>;
using Answer = LogPlatform::BoxAnswer;

constexpr char kFile[] = "C:\\x\\log#06.txt";
constexpr char kStamp[] = "2003-02-14 09:05:07.045 01A4-0F2C> ";
const std::string kOpenError = "< Logfile open error : errno = 13 >";
const std::string kWait = kOpenError + " Retry, Wait 1 second\n";
const std::string kFiveWaits = kWait + kWait + kWait + kWait + kWait;

// The box texts as a reader sees them.
using textcodes::cp932;

// The question names the file and the system's reason (the fake's text of
// the code): by default a file another program holds.
std::string boxText(const std::string& line, const std::string& file = kFile,
                    const std::string& reason = "text of 32 (error 32)") {
    return cp932("次のログが出力できませんでした。リトライしますか？\r\n\r\n内容 : ") + line +
           cp932("\r\nファイル : ") + file + cp932("\r\n理由 : ") + reason +
           cp932("\r\n\r\n処理を選択してください。\r\n[はい]\t : 再度リトライします。\r\n[いいえ]\t : "
                 "上記のログの出力をスキップします。\r\n[キャンセル]\t : "
                 "以後の出力先をファイルから標準出力に変更します。\r\n");
}

// Opens fail until the box has been answered Yes a given number of times.
class HealingPlatform : public FakeLogPlatform {
public:
    int healAfterYes = -1;  // -1: never heals
    BoxAnswer askYesNoCancel(const char* text, const char* caption) override {
        BoxAnswer a = FakeLogPlatform::askYesNoCancel(text, caption);
        if ((a == BoxAnswer::Yes || a == BoxAnswer::Other) && healAfterYes > 0 && --healAfterYes == 0)
            unopenable.clear();
        return a;
    }
};

void logPrintf(LogWriter& writer, std::int32_t level, const char* format, ...) {
    va_list args;
    va_start(args, format);
    writer.logPrintfV(level, format, args);
    va_end(args);
}

TEST(LogWriterRetries, FiveWaitsThenTheBoxAndTheAnswerDecides) {
    struct Row {
        const char* name;
        std::vector<Answer> answers;
        int healAfterYes;
        std::string console;  // of the one message "abc"
        std::size_t boxes;
        bool inFile;
        std::int32_t destination;
    };
    const std::string line = std::string(kStamp) + "abc";
    const Row rows[] = {
        {"No skips the line", {Answer::No}, -1, kFiveWaits + kOpenError + " Skip\n", 1, false, DateRotated},
        {"Yes retries at once, then No", {Answer::Yes, Answer::No}, -1,
         kFiveWaits + kOpenError + " Retry\n" + kOpenError + " Skip\n", 2, false, DateRotated},
        {"Yes retries and the open succeeds", {Answer::Yes}, 1, kFiveWaits + kOpenError + " Retry\n", 1, true,
         DateRotated},
        {"any other answer counts as Yes", {Answer::Other}, 1, kFiveWaits + kOpenError + " Retry\n", 1, true,
         DateRotated},
        {"Cancel switches to the console", {Answer::Cancel}, -1,
         kFiveWaits + kOpenError + " Output mode change : CONSOLE\n" + line + "\n", 1, false, Console},
        {"Yes twice, then Cancel", {Answer::Yes, Answer::Yes, Answer::Cancel}, -1,
         kFiveWaits + kOpenError + " Retry\n" + kOpenError + " Retry\n" + kOpenError +
             " Output mode change : CONSOLE\n" + line + "\n",
         3, false, Console},
        {"a box that cannot be shown counts as Cancel", {}, -1,
         kFiveWaits + kOpenError + " Output mode change : CONSOLE\n" + line + "\n", 1, false, Console},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        HealingPlatform fake;
        fake.healAfterYes = row.healAfterYes;
        fake.unopenable.insert(kFile);
        fake.answers.assign(row.answers.begin(), row.answers.end());
        LogWriter writer(fake);
        writer.configure(DateRotated, "C:\\x", DayOfWeek);
        writer.write(1, "%s", "abc");

        EXPECT_EQ(fake.console, row.console);
        EXPECT_EQ(fake.sleeps, std::vector<unsigned>(5, 1000u)) << "waits only before the first box";
        ASSERT_EQ(fake.boxes.size(), row.boxes);
        for (const std::string& box : fake.boxes) EXPECT_EQ(box, "Logging Error|" + boxText(line));
        const auto file = fake.files.find(kFile);
        EXPECT_EQ(file != fake.files.end(), row.inFile);
        if (row.inFile) {
            EXPECT_EQ(file->second.bytes, line + "\r\n");
        }
        EXPECT_EQ(writer.destination(), row.destination);
        EXPECT_TRUE(fake.answers.empty()) << "every scripted answer was asked for";
    }
}

// Lines of the entry point and the hook procedure (writeOnce, or writeV with
// Attempts::Once): one attempt, no wait, no box, the line on the console, and
// the destination stays the file for the next line.
TEST(LogWriterOnce, AnUnopenableFileCostsOneAttemptAndTheLineGoesToTheConsole) {
    struct Row {
        const char* name;
        std::vector<std::string> unopenable;
        Lines file;
        std::string console;
    };
    const std::string line = std::string(kStamp) + "abc";
    const Row rows[] = {
        {"unopenable: the error and the line on the console", {kFile}, {}, kOpenError + "\n" + line + "\n"},
        {"openable: the file as always", {}, {"abc"}, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FakeLogPlatform fake;
        for (const std::string& u : row.unopenable) fake.unopenable.insert(u);
        fake.answers = {Answer::Yes};
        LogWriter writer(fake);
        writer.configure(DateRotated, "C:\\x", DayOfWeek);
        writer.writeOnce(1, "%s", "abc");
        EXPECT_EQ(fake.console, row.console);
        EXPECT_TRUE(fake.sleeps.empty());
        EXPECT_TRUE(fake.boxes.empty());
        EXPECT_EQ(fake.answers.size(), 1u) << "nothing was asked";
        EXPECT_EQ(writer.destination(), DateRotated);
        const auto file = fake.files.find(kFile);
        EXPECT_EQ(file == fake.files.end() ? Lines{} : FakeLogPlatform::messagesOf(file->second.bytes), row.file);
        int appends = 0;
        for (const std::string& call : fake.calls) appends += call.rfind("append ", 0) == 0;
        EXPECT_EQ(appends, 1);
    }
}

TEST(LogWriterOnce, TheNextOrdinaryLineStillRetriesAndAsks) {
    FakeLogPlatform fake;
    fake.unopenable.insert(kFile);
    fake.answers = {Answer::No};
    LogWriter writer(fake);
    writer.configure(DateRotated, "C:\\x", DayOfWeek);
    writer.writeOnce(1, "%s", "quiet");
    writer.writeOnce(1, "%s", "quiet again");
    EXPECT_TRUE(fake.sleeps.empty());
    fake.console.clear();
    writer.write(1, "%s", "asks");
    EXPECT_EQ(fake.sleeps, std::vector<unsigned>(5, 1000u));
    EXPECT_EQ(fake.boxes.size(), 1u);
    EXPECT_EQ(fake.console, kFiveWaits + kOpenError + " Skip\n");
    // Once the file opens again, a quiet line reaches it.
    fake.unopenable.clear();
    writer.writeOnce(1, "%s", "back");
    EXPECT_EQ(FakeLogPlatform::messagesOf(fake.files[kFile].bytes), Lines{"back"});
}

TEST(LogWriterRetries, AfterNoTheNextMessageStartsAFreshCountAndReachesTheFile) {
    FakeLogPlatform fake;
    fake.unopenable.insert(kFile);
    fake.answers = {Answer::No, Answer::No};
    LogWriter writer(fake);
    writer.configure(DateRotated, "C:\\x", DayOfWeek);
    writer.write(1, "%s", "first");
    writer.write(1, "%s", "second");
    EXPECT_EQ(fake.sleeps, std::vector<unsigned>(10, 1000u));
    EXPECT_EQ(fake.console, kFiveWaits + kOpenError + " Skip\n" + kFiveWaits + kOpenError + " Skip\n");
    EXPECT_EQ(fake.boxes.size(), 2u);

    fake.unopenable.clear();
    writer.write(1, "%s", "third");
    EXPECT_EQ(FakeLogPlatform::messagesOf(fake.files[kFile].bytes), Lines{"third"});
    char name[64];
    writer.logName(name, sizeof name);
    EXPECT_STREQ(name, kFile);
}

TEST(LogWriterRetries, AfterCancelEveryLaterLineGoesToTheConsoleWithoutAsking) {
    struct Row {
        const char* name;
        std::vector<Answer> answers;
    };
    const Row rows[] = {{"Cancel", {Answer::Cancel}}, {"no desktop", {}}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FakeLogPlatform fake;
        fake.unopenable.insert(kFile);
        fake.answers.assign(row.answers.begin(), row.answers.end());
        LogWriter writer(fake);
        writer.configure(DateRotated, "C:\\x", DayOfWeek);
        writer.write(1, "%s", "one");
        fake.unopenable.clear();  // even a file that became writable stays unused
        fake.console.clear();
        fake.calls.clear();
        writer.write(1, "%s", "two");
        writer.write(1, "%s", "three");
        EXPECT_EQ(FakeLogPlatform::messagesOf(fake.console), (Lines{"two", "three"}));
        EXPECT_EQ(fake.console.substr(0, 35), kStamp);
        EXPECT_TRUE(fake.calls.empty());
        EXPECT_EQ(fake.sleeps.size(), 5u);
        EXPECT_EQ(fake.boxes.size(), 1u);
        char name[64] = "unchanged";
        writer.logName(name, sizeof name);
        EXPECT_STREQ(name, "");
        EXPECT_EQ(fake.files.count(kFile), 0u);
    }
}

TEST(LogWriterRetries, ABoxTextOverTheBufferIsCutInTheLineAndKeepsTheButtonHelp) {
    struct Row {
        const char* name;
        std::string message;
        std::size_t lineShown;  // bytes of the line in the box
    };
    const std::size_t fixed = boxText("").size();  // head and tail
    const std::size_t room = LogWriter::kBoxBytes - 1 - fixed;
    const Row rows[] = {
        {"a short line is shown whole", "abc", 35 + 3},
        {"format directives in the line stay text", "%s%n%d%%", 35 + 8},
        {"a line of exactly the room", std::string(room - 35, 'a'), room},
        {"the longest message", std::string(4095, 'a'), room},
        // "\x82\xa0" is one double-byte character; the cut must not split it.
        {"no half character at the cut", std::string(room - 35 - 1, 'a') + "\x82\xa0" + "zz", room - 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FakeLogPlatform fake;
        fake.unopenable.insert(kFile);
        fake.answers = {Answer::No};
        LogWriter writer(fake);
        writer.configure(DateRotated, "C:\\x", DayOfWeek);
        writer.writeText(1, row.message.c_str());
        ASSERT_EQ(fake.boxes.size(), 1u);
        const std::string box = fake.boxes[0].substr(std::string("Logging Error|").size());
        const std::string line = (std::string(kStamp) + row.message).substr(0, row.lineShown);
        EXPECT_EQ(box, boxText(line));
        EXPECT_LE(box.size(), LogWriter::kBoxBytes - 1);
    }
}

TEST(LogWriterOverlong, MessagesAreCutAt4095BytesWithoutHalfCharacters) {
    struct Row {
        const char* name;
        std::string text;
        std::string kept;
    };
    const std::string a4095(4095, 'a');
    const Row rows[] = {
        {"4095 bytes stay whole", a4095, a4095},
        {"longer texts are cut", a4095 + "bbbbbbbbbb", a4095},
        {"a character ending at byte 4095 stays", std::string(4093, 'a') + "\x82\xa0" + "b",
         std::string(4093, 'a') + "\x82\xa0"},
        {"a character across the cut goes whole", std::string(4094, 'a') + "\x82\xa0",
         std::string(4094, 'a')},
        {"trail bytes that look like lead bytes", std::string(1, 'a') + [] {
             std::string s;
             for (int i = 0; i < 2100; ++i) s += "\x88\x9f";  // trail 0x9F is also a lead value
             return s;
         }(),
         std::string(1, 'a') + [] {
             std::string s;
             for (int i = 0; i < 2047; ++i) s += "\x88\x9f";
             return s;
         }()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        using Send = void (*)(LogWriter&, const std::string&);
        const Send sends[] = {
            [](LogWriter& w, const std::string& t) { w.write(1, "%s", t.c_str()); },
            [](LogWriter& w, const std::string& t) { w.writeText(1, t.c_str()); },
            [](LogWriter& w, const std::string& t) {
                w.write(1, "%.*s%s", static_cast<int>(t.size() / 2), t.c_str(), t.c_str() + t.size() / 2);
            },
            [](LogWriter& w, const std::string& t) { logPrintf(w, 1, "%s", t.c_str()); },
        };
        for (Send send : sends) {
            FakeLogPlatform fake;
            LogWriter writer(fake);
            writer.configure(DateRotated, "C:\\x", DayOfWeek);
            send(writer, row.text);
            EXPECT_EQ(fake.files[kFile].bytes, kStamp + row.kept + "\r\n");
        }
    }
}

TEST(LogWriterOverlong, AFullMessageWithEightDigitIdsFitsTheLine) {
    FakeLogPlatform fake;
    fake.clock.processId = 0x12345678;
    fake.clock.threadId = 0x9ABCDEF0;
    LogWriter writer(fake);
    const std::string message(4095, 'm');
    writer.writeText(1, message.c_str());
    EXPECT_EQ(fake.console, "2003-02-14 09:05:07.045 12345678-9ABCDEF0> " + message + "\n");
}

// A seam that raises where the test says.
class ThrowingPlatform : public FakeLogPlatform {
public:
    bool throwOnNow = false;
    bool throwOnAppend = false;
    bool throwOnConsole = false;
    bool throwOnMkdir = false;
    void now(LogStamp& out) override {
        if (throwOnNow) throw std::runtime_error("clock");
        FakeLogPlatform::now(out);
    }
    int appendToFile(const char* path, const char* bytes, std::size_t length, const LogDate* keep) override {
        if (throwOnAppend) throw std::runtime_error("append");
        return FakeLogPlatform::appendToFile(path, bytes, length, keep);
    }
    DirResult createDirectory(const char* path) override {
        if (throwOnMkdir) throw std::bad_alloc();
        return FakeLogPlatform::createDirectory(path);
    }
    void consoleWrite(const char* text) override {
        if (throwOnConsole) throw std::runtime_error("console");
        FakeLogPlatform::consoleWrite(text);
    }
};

TEST(LogWriterExceptions, AFailureInsideTheWriterBecomesOneConsoleLineAndFreesTheLock) {
    struct Row {
        const char* name;
        bool onNow, onAppend, onMkdir, onConsole;
        bool toFile;
        std::string console;
    };
    const std::string exception = "< Exception occurrence at the time of message writing ! >\n";
    const Row rows[] = {
        {"the clock", true, false, false, false, true, exception},
        {"the append", false, true, false, false, true, exception},
        {"directory creation", false, false, true, false, true, exception},
        {"the console line itself", false, false, false, true, false, ""},
        {"the console and the fallback fail too", false, true, false, true, true, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ThrowingPlatform fake;
        LogWriter writer(fake);
        if (row.toFile) writer.configure(DateRotated, "C:\\x", DayOfWeek);
        fake.throwOnNow = row.onNow;
        fake.throwOnAppend = row.onAppend;
        fake.throwOnMkdir = row.onMkdir;
        fake.throwOnConsole = row.onConsole;
        EXPECT_NO_THROW(writer.write(1, "%s", "lost"));
        EXPECT_NO_THROW(writer.writeText(1, "lost"));
        EXPECT_EQ(fake.console, row.console + row.console);
        EXPECT_EQ(fake.files.count(kFile), 0u);

        // The lock was released: the same thread takes it again at once.
        fake.throwOnNow = fake.throwOnAppend = fake.throwOnMkdir = fake.throwOnConsole = false;
        fake.console.clear();
        writer.write(1, "%s", "after");
        const std::string& out = row.toFile ? fake.files[kFile].bytes : fake.console;
        EXPECT_EQ(FakeLogPlatform::messagesOf(out), Lines{"after"});
        char name[64];
        writer.logName(name, sizeof name);
        EXPECT_STREQ(name, row.toFile ? kFile : "");
    }
}

TEST(LogWriterExceptions, AFileThatOpensButTakesNoBytesIsAWriteFailureNotAnOpenError) {
    FakeLogPlatform fake;
    LogWriter writer(fake);
    writer.configure(DateRotated, "C:\\x", DayOfWeek);
    writer.setLevel(1);
    fake.unwritable.insert(kFile);
    writer.write(1, "%s", "lost");
    // One attempt, no waits, no box: retrying could append part of the line twice.
    EXPECT_EQ(fake.console, "< Exception occurrence at the time of message writing ! >\n");
    EXPECT_TRUE(fake.sleeps.empty());
    EXPECT_TRUE(fake.boxes.empty());
    EXPECT_EQ(std::count(fake.calls.begin(), fake.calls.end(), std::string("append ") + kFile), 1);

    fake.unwritable.clear();
    fake.console.clear();
    writer.write(1, "%s", "next");
    EXPECT_EQ(fake.console, "");
    EXPECT_EQ(FakeLogPlatform::messagesOf(fake.files[kFile].bytes), Lines{"next"});
}

}  // namespace
}  // namespace vorbix
