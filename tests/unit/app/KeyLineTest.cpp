#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "KeyLine.h"
#include "KeyLineCases.h"
#include "KeyLineChecks.h"
#include "KeyLineWarnings.h"
#include "KeyTable.h"

namespace vorbix {
namespace {

// The value as the system's reader returns it: at most 255 bytes.
std::string asRead(const char* value) { return std::string(value).substr(0, 255); }

TEST(KeyLine, EachLineGivesItsEntryAndListingLine) {
    for (const cases::KeyLineCase& row : cases::kKeyLineCases) {
        SCOPED_TRACE(row.name);
        ScanMapEntry e;
        std::memset(&e, 0x5A, sizeof e);  // whatever was there before
        parseKeyLine(row.value == nullptr ? "" : asRead(row.value).c_str(), e);
        expectEntry(row, e);
        if (row.listing != nullptr) {
            char line[kListingLineBytes];
            listingLine(row.scanCode, e, line, sizeof line);
            EXPECT_STREQ(line, row.listing);
        }
    }
}

using cases::keyOf;
using cases::listOf;

TEST(KeyWarnings, EachLineGivesItsWarnings) {
    for (const cases::KeyWarningCase& row : cases::kKeyWarningCases) {
        SCOPED_TRACE(row.name);
        CollectedWarnings got;
        const std::size_t count = keyLineWarnings(row.scanCode, row.value, got);
        EXPECT_EQ(got.lines, listOf(row.warnings));
        EXPECT_EQ(count, got.lines.size());
    }
    CollectedWarnings none;
    EXPECT_EQ(keyLineWarnings(0x1e, "", none), 0u) << "an empty value: the key is left undefined on purpose";
    EXPECT_TRUE(none.lines.empty());
}

// A key's line after a line of the key without "=": the fake reader skips
// the line without "=" and takes it (Windows' key listing leaves such lines
// out); Wine's takes the line without "=" and the entry stays undefined,
// which the warning then says.
TEST(KeyWarnings, ALineHiddenByALineWithoutEqualsSign) {
    const char section[] = "0x052\0" "0x052=80,01e000000:\0" "0x053\0" "0x053=\"\"\0";
    static ScanMap table;
    std::memset(&table, 0, sizeof table);
    CollectedWarnings wine;
    EXPECT_EQ(keySectionWarnings(section, sizeof section - 1, false, table, wine), 3u);
    EXPECT_EQ(wine.lines, (std::vector<std::string>{
                              "KEY DEFINE WARNING 0x052: a line without \"=\", never read as a definition",
                              "KEY DEFINE WARNING 0x052: line 2 of this key, never read (the reader took the line"
                              " without \"=\" before it)",
                              "KEY DEFINE WARNING 0x053: a line without \"=\", never read as a definition"}))
        << "an empty value in quotes is no definition either way";
    table.entries[0x52].defined = 1;
    CollectedWarnings windows;
    EXPECT_EQ(keySectionWarnings(section, sizeof section - 1, false, table, windows), 2u);
    EXPECT_EQ(windows.lines[1], "KEY DEFINE WARNING 0x053: a line without \"=\", never read as a definition");

}

// A section that did not fit: its last text is cut, so its name is not
// judged; a name longer than a warning shows is cut on a whole character.
TEST(KeyWarnings, ACutSectionAndALongName) {
    CollectedWarnings got;
    const char section[] = "0x21=1\0" "0x0f\0";
    EXPECT_EQ(keySectionWarnings(section, sizeof section - 1, true, kNoTable, got), 1u);
    std::string name = std::string(39, 'k') + "\x83\x4c";  // 39 bytes and キ
    const std::string text = name + "=80";
    EXPECT_EQ(keySectionWarnings(text.c_str(), text.size() + 1, false, kNoTable, got), 1u);
    EXPECT_EQ(got.lines, (std::vector<std::string>{
                             "KEY DEFINE WARNING 0x21: a key name that is never read (the keys are 0x000 to 0x0ff)",
                             "KEY DEFINE WARNING " + std::string(39, 'k') +
                                 ": a key name that is never read (the keys are 0x000 to 0x0ff)"}));
}

// Every load starts from an empty table: a line removed from the file leaves
// its entry undefined.
TEST(BuildKeyTable, RebuildsTheTableFromNothing) {
    static KeyLines lines;
    CollectedWarnings warnings;
    static ScanMap table;
    std::memset(&table, 0x11, sizeof table);
    std::snprintf(lines.value[0x70], kKeyLineBytes, "%s", "80,070000000:");
    buildKeyTable(lines, table, warnings);
    EXPECT_EQ(table.entries[0x70].defined, 1);
    lines.value[0x70][0] = 0;
    std::snprintf(lines.value[0x3a], kKeyLineBytes, "%s", "80,03a000000:");
    buildKeyTable(lines, table, warnings);
    const ScanMapEntry zero{};
    EXPECT_EQ(std::memcmp(&table.entries[0x70], &zero, sizeof zero), 0);
    EXPECT_EQ(table.entries[0x3a].columns[0].guestKeys[0], 0x03a);
    EXPECT_TRUE(warnings.lines.empty());
}

TEST(KeyLineFields, Conversions) {
    struct Digit {
        unsigned char c;
        std::int32_t hex, flag;
    };
    const Digit digits[] = {{'0', 0, 0}, {'9', 9, 9}, {'a', 10, 10}, {'f', 15, 15}, {'A', -1, 0}, {'F', -1, 0},
                            {'g', -1, 0}, {' ', -1, 0}, {0xFF, -1, 0}, {0x82, -1, 0}, {'/', -1, 0}, {':', -1, 0}};
    for (const Digit& d : digits) {
        SCOPED_TRACE(d.c);
        EXPECT_EQ(hexDigitValue(d.c), d.hex);
        EXPECT_EQ(flagDigit(d.c), d.flag);
    }

    struct Text {
        const char* name;
        const char* bytes;
        std::int32_t value;
    };
    const Text triplets[] = {{"zeros", "000", 0},           {"right Ctrl", "11d", 0x11d},  {"top", "fff", 0xfff},
                             {"capital", "01E", -1},        {"blank", " 1e", -1},          {"trailing blank", "1e ", -1},
                             {"high byte", "0\x82\xa0", -1}, {"digits past the triplet", "02a9", 0x02a}};
    for (const Text& t : triplets) {
        SCOPED_TRACE(t.name);
        EXPECT_EQ(tripletValue(reinterpret_cast<const unsigned char*>(t.bytes)), t.value);
    }
    const Text codes[] = {{"double-byte character", "\x82\xa0", 0xA082}, {"x and a blank", "x ", 0xFF78},
                          {"blank and x", " x", -1},                     {"two blanks", "  ", -1},
                          {"two single-byte", "\xb6\xde", 0xDEB6},       {"first byte 0xff", "\xff" "a", -1},
                          {"second byte 0xff", "a\xff", 0xFF61}};
    for (const Text& t : codes) {
        SCOPED_TRACE(t.name);
        EXPECT_EQ(codeValue(reinterpret_cast<const unsigned char*>(t.bytes)), t.value);
    }
}

TEST(KeyLineFields, KeyCodeTextShowsTheBytesWithBlanksForNone) {
    struct Case {
        const char* name;
        std::int32_t k[4];
        const char* text;
    };
    const Case cases[] = {
        {"none", {-1, -1, -1, -1}, "        "},
        {"one character and a blank", {0xFF78, -1, -1, -1}, "x       "},
        {"double-byte, two single-byte", {0xA082, 0xDEB6, 0x4A83, 0x6261}, "\x82\xa0\xb6\xde\x83J" "ab"},
        {"0xff in either half", {0x78FF, 0xFFFF, -1, 0x00FF41}, " x    A "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        char out[9];
        std::memset(out, 'Q', sizeof out);
        KeyCodeText(c.k[0], c.k[1], c.k[2], c.k[3], out);
        EXPECT_EQ(std::string(out, 9), std::string(c.text, 8) + '\0');
    }
}

}  // namespace
}  // namespace vorbix
