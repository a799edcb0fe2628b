// A folder that is away for a while (a network path or share): said once,
// the lines meanwhile on the console, the file tried again at most once a
// minute and used again as soon as it opens. And the notice that takes the
// box's place once the program has started.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "FakeLogPlatform.h"
#include "LogWriter.h"
#include "TextCodes.h"

namespace vorbix {
namespace {

using textcodes::cp932;

constexpr char kDirectory[] = "\\\\server\\share\\Hanetoki\\log";
constexpr char kFile[] = "\\\\server\\share\\Hanetoki\\log\\log#06.txt";

std::string unreachableText(std::uint32_t code) {
    return cp932(
               "ログのフォルダーにいま接続できません。\r\n原因がなくなるまでログは標準出力に出力し、なくなれば記録を"
               "自動で再開します。ネットワークの接続を確かめてください。\r\n\r\nフォルダー : ") +
           kDirectory + cp932("\r\n理由 : ") + "text of " + std::to_string(code) + " (error " +
           std::to_string(code) + ")\r\n";
}

TEST(LogPassingFault, AFolderThatIsAwayIsToldOnceAndTriedAgainOnceAMinute) {
    const std::uint32_t codes[] = {syserr::kBadNetPath, syserr::kNetNameDeleted, syserr::kBadNetName};
    for (const std::uint32_t code : codes) {
        SCOPED_TRACE(code);
        FakeLogPlatform fake;
        fake.directories.insert(kDirectory);
        fake.unopenable.insert(kFile);
        fake.unopenableError = code;
        LogWriter writer(fake);
        writer.configure(DateRotated, kDirectory, DayOfWeek);

        writer.write(1, "%s", "away");
        ASSERT_EQ(fake.notices.size(), 1u);
        EXPECT_EQ(textcodes::utf8(fake.notices[0]), textcodes::utf8("Logging Error|" + unreachableText(code)));
        EXPECT_TRUE(fake.boxes.empty()) << "no question";
        EXPECT_TRUE(fake.sleeps.empty()) << "no wait";
        EXPECT_EQ(fake.appendsTried(), 1u);

        // Within the minute: no attempt, the line on the console.
        fake.secondsAfterStart(59);
        writer.write(1, "%s", "within the minute");
        EXPECT_EQ(fake.appendsTried(), 1u);

        // A minute on: one attempt, which fails again, and nothing is told again.
        fake.secondsAfterStart(60);
        writer.write(1, "%s", "a minute on");
        EXPECT_EQ(fake.appendsTried(), 2u);
        EXPECT_EQ(fake.notices.size(), 1u);

        // The folder is back, but the minute counts from the last attempt.
        fake.unopenable.clear();
        fake.secondsAfterStart(119);
        writer.write(1, "%s", "back, too soon");
        EXPECT_EQ(fake.appendsTried(), 2u);
        fake.secondsAfterStart(120);
        writer.write(1, "%s", "back");
        EXPECT_EQ(fake.appendsTried(), 4u) << "the line that says so, then the line";
        writer.write(1, "%s", "at once");
        EXPECT_EQ(fake.appendsTried(), 5u) << "the file is used again line by line";

        EXPECT_EQ(writer.destination(), DateRotated) << "the run does not go to the console for good";
        EXPECT_EQ(FakeLogPlatform::messagesOf(fake.files[kFile].bytes),
                  (std::vector<std::string>{"LOG FILE       -> WRITTEN AGAIN", "back", "at once"}));
        const std::vector<std::string> console = FakeLogPlatform::messagesOf(fake.console);
        for (const char* line : {"away", "within the minute", "a minute on", "back, too soon"})
            EXPECT_NE(std::find(console.begin(), console.end(), line), console.end()) << line;
        std::size_t attempts = 0;
        for (std::size_t at = fake.console.find("< Logfile open error : errno = 13 > Retry in 1 minute\n");
             at != std::string::npos; at = fake.console.find("< Logfile open error", at + 1))
            ++attempts;
        EXPECT_EQ(attempts, 2u);
    }
}

// The library's quiet lines (its entry point, a hooked program's keys) are
// held back as well, without a box; a clock set back does not hold the file
// for as long.
TEST(LogPassingFault, QuietLinesAreHeldBackTooAndAClockSetBackTriesAgain) {
    FakeLogPlatform fake;
    fake.directories.insert(kDirectory);
    fake.unopenable.insert(kFile);
    fake.unopenableError = syserr::kBadNetPath;
    LogWriter writer(fake);
    writer.configure(DateRotated, kDirectory, DayOfWeek);

    fake.secondsAfterStart(600);
    writer.writeOnce(1, "%s", "key");
    fake.secondsAfterStart(630);
    writer.writeOnce(1, "%s", "key");
    EXPECT_EQ(fake.appendsTried(), 1u);
    EXPECT_TRUE(fake.notices.empty());

    fake.secondsAfterStart(0);  // ten minutes back
    writer.writeOnce(1, "%s", "key");
    EXPECT_EQ(fake.appendsTried(), 2u);
}

// Once the program has registered its notice (after its start-up), a folder
// fault shows the notice (a balloon) and writes the same text to the console
// instead of the box that would take the focus.
TEST(LogPassingFault, TheNoticeTakesTheBoxsPlaceWithTheSameTextOnTheConsole) {
    struct Shown {
        std::vector<std::string> notices;
    };
    const auto record = [](void* context, const char* title, const char* text, bool information) {
        static_cast<Shown*>(context)->notices.push_back(std::string(information ? "(i) " : "") + title + "|" + text);
    };
    struct Row {
        const char* name;
        std::uint32_t error;
        const char* console;  // the open error line's end
    };
    const Row rows[] = {
        {"a folder that is away", syserr::kBadNetPath, " Retry in 1 minute\n"},
        {"a folder that refuses", syserr::kWriteProtect, " Retry in 1 minute\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FakeLogPlatform fake;
        fake.directories.insert(kDirectory);
        fake.unopenable.insert(kFile);
        fake.unopenableError = row.error;
        LogWriter writer(fake);
        writer.configure(DateRotated, kDirectory, DayOfWeek);
        Shown shown;
        writer.setNotice(record, &shown);
        writer.write(1, "%s", "one");

        EXPECT_TRUE(fake.notices.empty()) << "no box";
        ASSERT_EQ(shown.notices.size(), 1u);
        const std::string text = shown.notices[0].substr(shown.notices[0].find('|') + 1);
        EXPECT_EQ(shown.notices[0], "Logging Error|" + text);
        EXPECT_NE(text.find(kDirectory), std::string::npos);
        EXPECT_EQ(fake.console, "< Logfile open error : errno = 13 >" + std::string(row.console) + text +
                                    "2003-02-14 09:05:07.045 01A4-0F2C> one\n");

        // Cleared: the box again.
        fake.console.clear();
        writer.setNotice(nullptr, nullptr);
        writer.configure(DateRotated, kDirectory, DayOfWeek);
        writer.write(1, "%s", "two");
        EXPECT_EQ(shown.notices.size(), 1u);
        ASSERT_EQ(fake.notices.size(), 1u);
        EXPECT_EQ(fake.notices[0], "Logging Error|" + text);
    }
}

}  // namespace
}  // namespace vorbix
