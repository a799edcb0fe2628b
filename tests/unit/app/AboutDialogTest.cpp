// Which build the about dialog names, and what its support button opens.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AboutDialogModel.h"

namespace vorbix {
namespace {

TEST(AboutDialogTest, TheSupportPageIsTheNamedFileBesideTheProgramOrAnAddress) {
    struct Row {
        const char* name;
        const char* directory;
        const char* page;
        std::size_t size;
        std::string expected;
        bool file;
    };
    const Row rows[] = {
        {"the README beside the program", "C:\\Hanetoki", kReadmePage, 300, "C:\\Hanetoki\\README.md", true},
        {"the guide beside the program", "C:\\Hanetoki", kGuidePage, 300, "C:\\Hanetoki\\guide-ja.txt", true},
        {"a directory with a trail byte 0x5C", "C:\\\x83\\\x83t\x83g", "README.md", 300,
         "C:\\\x83\\\x83t\x83g\\README.md", true},
        {"an address as it is", "C:\\Hanetoki", "https://example.org/hanetoki", 300, "https://example.org/hanetoki", false},
        {"cut to the room without a half character", "C:\\\x83\\", "README.md", 4, "C:\\", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<char> out(row.size, '#');
        EXPECT_EQ(SupportPageTarget(row.directory, row.page, out.data(), out.size()), row.file);
        EXPECT_EQ(std::string(out.data()), row.expected);
    }
}

// A Japanese user is sent to the Japanese guide where it came with the
// program, and to the README only without it; the button shows the name.
TEST(AboutDialogTest, TheSupportButtonNamesTheGuideWhenItIsBesideTheProgram) {
    EXPECT_STREQ(SupportPage(true), "guide-ja.txt");
    EXPECT_STREQ(SupportPage(false), "README.md");
}

// Both builds' dialogs look alike: the second line tells them apart, by the
// build and its files. Anything that is not 8-byte pointers is the 32-bit build.
TEST(AboutDialogTest, TheSecondLineNamesTheBuildAndItsFiles) {
    struct Row {
        std::size_t pointerBytes;
        const char* expected;  // code page 932
    };
    const Row rows[] = {
        // 32ビット版 (Vorbix.exe, Vorbix.dll)
        {4, "32\x83\x72\x83\x62\x83\x67\x94\xc5 (Vorbix.exe, Vorbix.dll)"},
        // 64ビット版 (Vorbix64.exe, Vorbix64.dll)
        {8, "64\x83\x72\x83\x62\x83\x67\x94\xc5 (Vorbix64.exe, Vorbix64.dll)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.pointerBytes);
        EXPECT_STREQ(AboutBuildText(row.pointerBytes), row.expected);
    }
}

}  // namespace
}  // namespace vorbix
