// The key table as a load reads it: the lines through the system's reader
// (the fake's, which lists a section as Wine does or as written), then built
// and logged.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "KeyLine.h"
#include "KeyLineCases.h"
#include "KeyLineChecks.h"
#include "KeyLineWarnings.h"
#include "WatchRig.h"

namespace vorbix {
namespace {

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

    std::vector<const cases::KeyLineCase*> rows;
    for (const cases::KeyLineCase& row : cases::kKeyLineCases) rows.push_back(&row);
    std::sort(rows.begin(), rows.end(), [](auto* a, auto* b) { return a->scanCode < b->scanCode; });

    std::vector<std::string> expected = {kListingHeader1, kListingHeader2};
    bool inRows[256] = {};
    for (const cases::KeyLineCase* row : rows) {
        SCOPED_TRACE(row->name);
        inRows[row->scanCode] = true;
        expectEntry(*row, rig.state->keyTable.entries[row->scanCode]);
        if (row->listing != nullptr) expected.push_back(row->listing);
    }
    for (int s = 0; s < 256; ++s) {
        if (inRows[s]) continue;
        const ScanMapEntry& e = rig.state->keyTable.entries[s];
        const ScanMapEntry zero{};
        EXPECT_EQ(std::memcmp(&e, &zero, sizeof e), 0) << "scan code " << s;
    }

    // The warnings of these rows are the warning table's business.
    std::vector<std::string> lines = withoutWarnings(rig.library.logLines());
    const auto first = std::find(lines.begin(), lines.end(), std::string(kListingHeader1));
    ASSERT_NE(first, lines.end());
    EXPECT_EQ(std::vector<std::string>(first, lines.end()), expected);
    // The library gets the very table the program keeps.
    EXPECT_EQ(std::memcmp(&rig.library.table, &rig.state->keyTable, sizeof(ScanMap)), 0);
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
    EXPECT_EQ(rig.state->keyTable.entries[0x70].defined, 1);
}

// Exactly the 256 keys "0x000" to "0x0ff" of section "ScanCode" are read, in
// ascending order, each on the full path; then the whole section, on the
// same path, for the names that are never read.
TEST(BuildScanMap, ReadsTheKeysOfEveryScanCodeInOrder) {
    FakeProfile profile;
    FakeHookLibrary library;
    static ScanMap table;
    profile.files[kTestIniPath] = "[ScanCode]\r\n0x100=80\r\n0x1e=80\r\n";
    EXPECT_EQ(loadKeyTable(profile, false, table, library), 2u);
    // After the nine keys of section Settings.
    ASSERT_EQ(profile.calls.size(), 9u + 256u);
    char expected[96];
    for (int s = 0; s < 256; ++s) {
        std::snprintf(expected, sizeof expected, "read %s [ScanCode] 0x%3.3x", kTestIniPath, static_cast<unsigned>(s));
        EXPECT_EQ(profile.calls[9 + s], expected);
    }
    EXPECT_EQ(profile.sectionCalls, std::vector<std::string>{std::string("section ") + kTestIniPath + " [ScanCode]"});
    for (const ScanMapEntry& e : table.entries) EXPECT_EQ(e.defined, 0) << "only three-digit keys count";
    const std::vector<std::string> warned = {
        "log KEY DEFINE WARNING 0x100: a key name that is never read (the keys are 0x000 to 0x0ff)",
        "log KEY DEFINE WARNING 0x1e: a key name that is never read (the keys are 0x000 to 0x0ff)"};
    EXPECT_EQ(library.calls, warned);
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
    const std::size_t count = loadKeyTable(profile, true, table, library);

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
            const std::size_t count = loadKeyTable(profile, false, table, library);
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

// The reader skips a line of a key without "=" for the line with "=" after
// it (as Windows' key listing does): the key is defined, and only the line
// without "=" is named.
TEST(KeyWarnings, ALineWithoutEqualsSignBeforeTheKeysLine) {
    static ScanMap table;
    FakeProfile profile;
    profile.files[kTestIniPath] = "[ScanCode]\r\n0x052\r\n0x052=80,01e000000:\r\n";
    FakeHookLibrary library;
    EXPECT_EQ(loadKeyTable(profile, false, table, library), 1u);
    EXPECT_EQ(table.entries[0x52].defined, 1);
}

}  // namespace
}  // namespace vorbix
