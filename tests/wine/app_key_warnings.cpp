// Key warnings over the system's own initialization-file reader, through the
// program's own Win32ProfileSource: the warning tables give under it what
// they give natively, and the real tray program logs the warnings of its
// settings file at its load.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "FakeAppSeams.h"
#include "KeyLine.h"
#include "KeyLineCases.h"
#include "Settings.h"
#include "Win32ProfileSource.h"
#include "WineHarness.h"
#include "app_run.h"

namespace vorbix {
namespace {

using cases::keyOf;
using cases::listOf;

class KeyWarningsReader : public ::testing::Test {
protected:
    void SetUp() override {
        directory_ = harness::makeRunDirectory("keywarn");
        ASSERT_FALSE(directory_.empty());
    }
    void TearDown() override { harness::removeTree(directory_); }

    // The file's warnings, as the load logs them, and their number as it
    // returns it.
    std::vector<std::string> warningsOf(const std::string& file, std::size_t& count) {
        EXPECT_TRUE(harness::writeWholeFile(directory_ + "\\Vorbix.ini", file));
        FakeHookLibrary library;
        const std::unique_ptr<SettingsRead> read(new SettingsRead(readSettings(profile_, directory_.c_str())));
        count = BuildScanMap(read->keyLines, false, table_, library);
        return library.logLines();
    }

    std::string directory_;
    Win32ProfileSource profile_;
    ScanMap table_{};
};

TEST_F(KeyWarningsReader, TheLineRowsGiveTheirWarningsInKeyOrder) {
    std::string file = "[ScanCode]\r\n";
    std::vector<std::string> expected;
    for (int s = 0; s < 256; ++s) {
        for (const cases::KeyWarningCase& row : cases::kKeyWarningCases) {
            if (row.scanCode != s) continue;
            file += keyOf(s) + "=" + row.value + "\r\n";
            for (const std::string& warning : listOf(row.warnings)) expected.push_back(warning);
        }
    }
    std::size_t count = 0;
    EXPECT_EQ(warningsOf(file, count), expected);
    EXPECT_EQ(count, expected.size());
}

TEST_F(KeyWarningsReader, TheSectionRowsGiveTheirWarnings) {
    for (const cases::KeySectionCase& row : cases::kKeySectionCases) {
        SCOPED_TRACE(row.name);
        std::size_t count = 0;
        EXPECT_EQ(warningsOf(std::string("[ScanCode]\r\n") + row.lines + "[Other]\r\n0x21=\r\n", count),
                  listOf(row.warnings));
        EXPECT_EQ(count, listOf(row.warnings).size());
    }
}

// How the reader lists a section. Wine's drops the blanks around "=" and
// the comment lines and keeps quotes; Windows' is not pinned here (it may
// keep the blanks and the comments), and the key checks read both alike.
TEST_F(KeyWarningsReader, HowTheSystemListsASection) {
    ASSERT_TRUE(harness::writeWholeFile(directory_ + "\\Vorbix.ini",
                                        "[ScanCode]\r\n; a comment\r\n0x01e = \"80\"\r\n0x051\r\n\r\n0x21=1\r\n"));
    char section[256];
    std::memset(section, 'Q', sizeof section);
    const DWORD length =
        GetPrivateProfileSectionA("ScanCode", section, sizeof section, (directory_ + "\\Vorbix.ini").c_str());
    const std::string listed(section, length + 1);
    if (harness::runningUnderWine()) {
        EXPECT_EQ(listed, std::string("0x01e=\"80\"\0" "0x051\0" "0x21=1\0", 25));
    } else {
        std::printf("Windows lists the section as: ");
        for (char c : listed) std::printf("%s", c == 0 ? "\\0" : std::string(1, c).c_str());
        std::printf("\n");
    }
    EXPECT_EQ(section[length], 0);
    std::size_t count = 0;
    const std::vector<std::string> expected = {
        "KEY DEFINE WARNING 0x051: a line without \"=\", never read as a definition",
        "KEY DEFINE WARNING 0x21: a key name that is never read (the keys are 0x000 to 0x0ff)"};
    EXPECT_EQ(warningsOf(harness::readWholeFile(directory_ + "\\Vorbix.ini"), count), expected);
}

// A key's line after a line of the key without "=": Wine's value reader
// takes the line without "=" (the key reads as empty); Windows' may skip it,
// as its key listing does. The warning follows what the reader did.
TEST_F(KeyWarningsReader, ALineHiddenByALineWithoutEqualsSign) {
    std::size_t count = 0;
    const std::vector<std::string> warned = warningsOf("[ScanCode]\r\n0x052\r\n0x052=80,01e000000:\r\n", count);
    std::vector<std::string> expected = {"KEY DEFINE WARNING 0x052: a line without \"=\", never read as a definition"};
    if (table_.entries[0x52].defined == 0) {
        expected.push_back(
            "KEY DEFINE WARNING 0x052: line 2 of this key, never read (the reader took the line without \"=\" "
            "before it)");
    }
    if (harness::runningUnderWine()) {
        EXPECT_EQ(table_.entries[0x52].defined, 0) << "Wine takes the line without =";
    }
    EXPECT_EQ(warned, expected);
    EXPECT_EQ(count, expected.size());
}

// The real program: a key code with a capital letter, a name it never reads
// and a second line of a key, each named in the log at the load, right after
// the settings' own lines.
class AppKeyWarnings : public apprun::ProgramTest {
protected:
    AppKeyWarnings() : ProgramTest("keywarn") {}
};

TEST_F(AppKeyWarnings, TheProgramLogsTheWarningsOfItsSettingsFile) {
    ASSERT_TRUE(run.copyProgram());
    ASSERT_TRUE(run.writeSettings(
        "[Settings]\r\n"
        "VirtualPC_WindowCaption1=Hanetoki fixture\r\n"
        "[ScanCode]\r\n"
        "; Q as A, with a capital letter\r\n"
        "0x010=80,01E000000:\r\n"
        "0x21=80,01e000000:\r\n"
        "0x010=80,01e000000:\r\n"
        "0x011 = 80,01e000000:\r\n"));
    ASSERT_TRUE(run.startProgram()) << "no tray window";
    const int pravikon = run.waitFor("Pravikon MODE  = OFF");
    ASSERT_GE(pravikon, 0);
    const std::vector<std::string> expected = {
        "KEY DEFINE WARNING 0x010: the key code \"01E\" at positions 3-5 (Normal) has a capital letter 'E' at "
        "position 5: read as no key",
        "KEY DEFINE WARNING 0x21: a key name that is never read (the keys are 0x000 to 0x0ff)",
        "KEY DEFINE WARNING 0x010: line 2 of this key, never read (only its first line with \"=\" counts)",
    };
    ASSERT_GE(run.waitFor(expected.back(), static_cast<std::size_t>(pravikon)), 0);
    std::vector<std::string> warned;
    for (const std::string& line : run.programMessages())
        if (line.rfind(kKeyWarningHead, 0) == 0) warned.push_back(line);
    EXPECT_EQ(warned, expected);
    const std::vector<std::string> messages = run.programMessages();
    const std::size_t first = static_cast<std::size_t>(pravikon) + 1;
    ASSERT_GE(messages.size(), first + expected.size());
    EXPECT_EQ(std::vector<std::string>(messages.begin() + first, messages.begin() + first + expected.size()), expected);

    ASSERT_TRUE(run.exitProgram());
    EXPECT_EQ(run.program().exitCode(), 0u);
}

}  // namespace
}  // namespace vorbix
