#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "KeyLine.h"
#include "KeyLineCases.h"
#include "WatchRig.h"

namespace vorbix {
namespace {

void expectEntry(const cases::KeyLineCase& row, const ScanMapEntry& e) {
    EXPECT_EQ(e.defined, row.defined);
    EXPECT_EQ(e.flagMask, row.flagMask);
    EXPECT_EQ(e.flagValue, row.flagValue);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(e.reserved[i], 0);
    for (int c = 0; c < 5; ++c) {
        SCOPED_TRACE("column " + std::to_string(c + 1));
        const ScanMapColumn& col = e.columns[c];
        const std::int32_t got[10] = {col.guestKeys[0],     col.guestKeys[1],     col.guestKeys[2],
                                      col.pravikonGuest[0], col.pravikonGuest[1], col.pravikonGuest[2],
                                      col.pravikonChars[0], col.pravikonChars[1], col.pravikonChars[2],
                                      col.pravikonChars[3]};
        for (int i = 0; i < 10; ++i) EXPECT_EQ(got[i], row.columns[c].v[i]) << "field " << i;
    }
}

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

bool isWarning(const std::string& line) { return line.rfind(kKeyWarningHead, 0) == 0; }

std::vector<std::string> withoutWarnings(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const std::string& line : lines)
        if (!isWarning(line)) out.push_back(line);
    return out;
}

std::vector<std::string> warningsOf(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const std::string& line : lines)
        if (isWarning(line)) out.push_back(line);
    return out;
}

using cases::keyOf;
using cases::listOf;

std::string iniOfAllRows() {
    std::string ini = "[Settings]\r\nKeyDefineList=on\r\n[ScanCode]\r\n";
    for (const cases::KeyLineCase& row : cases::kKeyLineCases) {
        if (row.value == nullptr) continue;
        ini += keyOf(row.scanCode) + "=" + row.value + "\r\n";
    }
    return ini;
}

TEST(BuildScanMap, AllLinesOfOneFileWithTheListingInScanCodeOrder) {
    WatchRig rig(nullptr);
    rig.profile.files[kTestIniPath] = iniOfAllRows();
    LoadSettings(*rig.state, rig.profile, rig.library);
    const Settings loaded = rig.state->settings();

    std::vector<const cases::KeyLineCase*> rows;
    for (const cases::KeyLineCase& row : cases::kKeyLineCases) rows.push_back(&row);
    std::sort(rows.begin(), rows.end(), [](auto* a, auto* b) { return a->scanCode < b->scanCode; });

    std::vector<std::string> expected = {kListingHeader1, kListingHeader2};
    bool inRows[256] = {};
    for (const cases::KeyLineCase* row : rows) {
        SCOPED_TRACE(row->name);
        inRows[row->scanCode] = true;
        expectEntry(*row, loaded.keyTable.entries[row->scanCode]);
        if (row->listing != nullptr) expected.push_back(row->listing);
    }
    for (int s = 0; s < 256; ++s) {
        if (inRows[s]) continue;
        const ScanMapEntry& e = loaded.keyTable.entries[s];
        const ScanMapEntry zero{};
        EXPECT_EQ(std::memcmp(&e, &zero, sizeof e), 0) << "scan code " << s;
    }

    // The warnings of these rows are the warning table's business.
    std::vector<std::string> lines = withoutWarnings(rig.library.logLines());
    const auto first = std::find(lines.begin(), lines.end(), std::string(kListingHeader1));
    ASSERT_NE(first, lines.end());
    EXPECT_EQ(std::vector<std::string>(first, lines.end()), expected);
    // The library gets the very table the program keeps.
    EXPECT_EQ(std::memcmp(&rig.library.table, &loaded.keyTable, sizeof(ScanMap)), 0);
}

TEST(BuildScanMap, WithoutTheListingNoHeaderAndNoListingLine) {
    WatchRig rig(nullptr);
    std::string ini = iniOfAllRows();
    ini.replace(ini.find("KeyDefineList=on"), 16, "KeyDefineList=ON");
    rig.profile.files[kTestIniPath] = ini;
    LoadSettings(*rig.state, rig.profile, rig.library);
    const Settings loaded = rig.state->settings();
    EXPECT_EQ(loaded.KeyDefineList, 0);
    for (const std::string& line : rig.library.logLines()) {
        EXPECT_EQ(line.find("MapData"), std::string::npos) << line;
        EXPECT_NE(line, kListingHeader1);
        EXPECT_NE(line, kListingHeader2);
    }
    EXPECT_EQ(loaded.keyTable.entries[0x70].defined, 1);
}

// Exactly the 256 keys "0x000" to "0x0ff" of section "ScanCode" are read, in
// ascending order, each on the full path; then the whole section, on the
// same path, for the names that are never read.
TEST(BuildScanMap, ReadsTheKeysOfEveryScanCodeInOrder) {
    FakeProfile profile;
    FakeHookLibrary library;
    static ScanMap table;
    profile.files[kTestIniPath] = "[ScanCode]\r\n0x100=80\r\n0x1e=80\r\n";
    EXPECT_EQ(BuildScanMap(table, 0, profile, kTestDirectory, library), 2u);
    ASSERT_EQ(profile.calls.size(), 256u);
    char expected[96];
    for (int s = 0; s < 256; ++s) {
        std::snprintf(expected, sizeof expected, "read %s [ScanCode] 0x%3.3x", kTestIniPath, static_cast<unsigned>(s));
        EXPECT_EQ(profile.calls[s], expected);
    }
    EXPECT_EQ(profile.sectionCalls, std::vector<std::string>{std::string("section ") + kTestIniPath + " [ScanCode]"});
    for (const ScanMapEntry& e : table.entries) EXPECT_EQ(e.defined, 0) << "only three-digit keys count";
    const std::vector<std::string> warned = {
        "log KEY DEFINE WARNING 0x100: a key name that is never read (the keys are 0x000 to 0x0ff)",
        "log KEY DEFINE WARNING 0x1e: a key name that is never read (the keys are 0x000 to 0x0ff)"};
    EXPECT_EQ(library.calls, warned);
}

const ScanMap kNoTable{};

class CollectedWarnings : public KeyWarnings {
public:
    std::vector<std::string> lines;
    void add(const char* line) override { lines.push_back(line); }
};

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

// The table is built as ever; the load logs each key's warnings after its
// listing line, returns their number, and builds the table as without them.
TEST(BuildScanMap, AllWarningRowsOfOneFileAfterTheirListingLines) {
    std::string ini = "[ScanCode]\r\n";
    std::vector<const cases::KeyWarningCase*> rows;
    for (const cases::KeyWarningCase& row : cases::kKeyWarningCases) {
        ini += keyOf(row.scanCode) + "=" + row.value + "\r\n";
        rows.push_back(&row);
    }
    std::sort(rows.begin(), rows.end(), [](auto* a, auto* b) { return a->scanCode < b->scanCode; });
    FakeProfile profile;
    profile.files[kTestIniPath] = ini;
    FakeHookLibrary library;
    static ScanMap table;
    const std::size_t count = BuildScanMap(table, 1, profile, kTestDirectory, library);

    std::vector<std::string> expected = {kListingHeader1, kListingHeader2};
    for (const cases::KeyWarningCase* row : rows) {
        ScanMapEntry entry;
        parseKeyLine(row->value, entry);
        EXPECT_EQ(std::memcmp(&entry, &table.entries[row->scanCode], sizeof entry), 0) << row->name;
        char line[kListingLineBytes];
        listingLine(row->scanCode, entry, line, sizeof line);
        expected.push_back(line);
        for (const std::string& warning : listOf(row->warnings)) expected.push_back(warning);
    }
    EXPECT_EQ(library.logLines(), expected);
    EXPECT_EQ(count, warningsOf(expected).size());
}

// The names as either reader lists them: Wine's, and the lines as they stand
// (comments, blanks around "=") as Windows' may.
TEST(KeyWarnings, EachSectionGivesItsWarningsAsEitherReaderListsIt) {
    for (const bool asWritten : {false, true}) {
        for (const cases::KeySectionCase& row : cases::kKeySectionCases) {
            SCOPED_TRACE(std::string(row.name) + (asWritten ? ", lines as written" : ", lines as Wine lists them"));
            FakeProfile profile;
            profile.linesAsWritten = asWritten;
            profile.files[kTestIniPath] = std::string("[Settings]\r\n[ScanCode]\r\n") + row.lines + "[Other]\r\n0x21=\r\n";
            FakeHookLibrary library;
            static ScanMap table;
            const std::size_t count = BuildScanMap(table, 0, profile, kTestDirectory, library);
            EXPECT_EQ(warningsOf(library.logLines()), listOf(row.warnings));
            EXPECT_EQ(count, listOf(row.warnings).size());
        }
    }
    // An empty name, which only a reader that lists lines as written hands over.
    CollectedWarnings got;
    const char section[] = "=80\0 0x030 =80,\0";
    EXPECT_EQ(keySectionWarnings(section, sizeof section - 1, false, kNoTable, got), 1u);
    EXPECT_EQ(got.lines, std::vector<std::string>{
                             "KEY DEFINE WARNING \"\": a key name that is never read (the keys are 0x000 to 0x0ff)"});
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

    FakeProfile profile;
    profile.files[kTestIniPath] = "[ScanCode]\r\n0x052\r\n0x052=80,01e000000:\r\n";
    FakeHookLibrary library;
    EXPECT_EQ(BuildScanMap(table, 0, profile, kTestDirectory, library), 1u);
    EXPECT_EQ(table.entries[0x52].defined, 1);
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
TEST(BuildScanMap, RebuildsTheTableFromNothing) {
    FakeProfile profile;
    FakeHookLibrary library;
    static ScanMap table;
    std::memset(&table, 0x11, sizeof table);
    profile.files[kTestIniPath] = "[ScanCode]\r\n0x070=80,070000000:\r\n";
    BuildScanMap(table, 0, profile, kTestDirectory, library);
    EXPECT_EQ(table.entries[0x70].defined, 1);
    profile.files[kTestIniPath] = "[ScanCode]\r\n0x03a=80,03a000000:\r\n";
    BuildScanMap(table, 0, profile, kTestDirectory, library);
    const ScanMapEntry zero{};
    EXPECT_EQ(std::memcmp(&table.entries[0x70], &zero, sizeof zero), 0);
    EXPECT_EQ(table.entries[0x3a].columns[0].guestKeys[0], 0x03a);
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
