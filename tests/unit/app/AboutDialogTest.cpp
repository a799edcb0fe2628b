// What the about dialog's support button opens.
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
        {"the README beside the program", "C:\\Hanetoki", kSupportPage, 300, "C:\\Hanetoki\\README.md", true},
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

}  // namespace
}  // namespace vorbix
