// The settings loader against the system's reader (GetPrivateProfileStringA
// and WritePrivateProfileStringA on real files), through the program's own
// Win32ProfileSource: what the native tests show with the fake reader holds
// for the real one.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "AppState.h"
#include "FakeAppSeams.h"
#include "KeyLine.h"
#include "KeyLineCases.h"
#include "Settings.h"
#include "SettingsLoad.h"
#include "Win32ProfileSource.h"
#include "WineHarness.h"

namespace vorbix {
namespace {

class SettingsReader : public ::testing::Test {
protected:
    void SetUp() override {
        directory_ = harness::makeRunDirectory("settings");
        ASSERT_FALSE(directory_.empty());
        std::snprintf(state_->programDirectory, kDirectoryBytes, "%s", directory_.c_str());
    }
    void TearDown() override { harness::removeTree(directory_); }

    void load(const std::string& file) {
        ASSERT_TRUE(harness::writeWholeFile(directory_ + "\\Vorbix.ini", file));
        LoadSettings(*state_, profile_, library_);
    }

    std::string directory_;
    std::unique_ptr<AppState> state_{new AppState()};
    Win32ProfileSource profile_;
    FakeHookLibrary library_;
};

TEST_F(SettingsReader, KeyLineRowsGiveTheirEntriesAndListing) {
    std::string file = "[Settings]\r\nKeyDefineList=on\r\n[ScanCode]\r\n";
    for (const cases::KeyLineCase& row : cases::kKeyLineCases) {
        if (row.value == nullptr) continue;
        file += cases::keyOf(row.scanCode) + "=" + row.value + "\r\n";
    }
    load(file);
    for (const cases::KeyLineCase& row : cases::kKeyLineCases) {
        SCOPED_TRACE(row.name);
        const ScanMapEntry& e = state_->keyTable.entries[row.scanCode];
        EXPECT_EQ(e.defined, row.defined);
        EXPECT_EQ(e.flagMask, row.flagMask);
        EXPECT_EQ(e.flagValue, row.flagValue);
        for (int c = 0; c < 5; ++c) {
            const ScanMapColumn& col = e.columns[c];
            const std::int32_t* want = row.columns[c].v;
            for (int i = 0; i < 3; ++i) EXPECT_EQ(col.guestKeys[i], want[i]) << "column " << c + 1;
            for (int i = 0; i < 3; ++i) EXPECT_EQ(col.pravikonGuest[i], want[3 + i]) << "column " << c + 1;
            for (int i = 0; i < 4; ++i) EXPECT_EQ(col.pravikonChars[i], want[6 + i]) << "column " << c + 1;
        }
        if (row.listing == nullptr) continue;
        bool listed = false;
        for (const std::string& line : library_.logLines()) listed = listed || line == row.listing;
        EXPECT_TRUE(listed) << row.listing;
    }
}

TEST_F(SettingsReader, TheSampleFileLoadsItsTargetsAndKeys) {
    load(harness::readWholeFile(harness::moduleDirectory() + "\\sample-settings\\Vorbix.ini"));
    const TargetWindowTable& t = state_->targets;
    EXPECT_STREQ(t.caption[0], "Windows XP Mode");
    EXPECT_EQ(t.prefixMatch[0], 1);
    EXPECT_STREQ(t.caption[2], "Windows 2000 [\x8e\xc0\x8d\x73\x92\x86] - Oracle VM VirtualBox");  // [実行中]
    int defined = 0;
    for (const ScanMapEntry& e : state_->keyTable.entries) defined += e.defined;
    EXPECT_EQ(defined, 5);
    EXPECT_EQ(state_->keyTable.entries[0x73].columns[0].pravikonChars[0], 0xEB82);  // ろ
    EXPECT_EQ(state_->keyTable.entries[0x73].columns[1].guestKeys[2], 0x00C);
    for (const std::string& line : library_.logLines()) EXPECT_EQ(line.find("ENCODING"), std::string::npos) << line;
}

TEST_F(SettingsReader, OverlongCaptionsAndOnInCapitals) {
    load("[Settings]\r\nVirtualPC_WindowCaption1=" + std::string(300, 'v') +
         "\r\nForwardCompareMode1=ON\r\nForwardCompareMode2=on\r\n");
    EXPECT_EQ(std::string(state_->targets.caption[0]), std::string(255, 'v'));
    EXPECT_EQ(state_->targets.prefixMatch[0], 0);
    EXPECT_EQ(state_->targets.prefixMatch[1], 1);
}

// Windows' reader takes the mark for part of the first line and misses the
// first section. Wine's reader knows the mark and converts the file to the
// code page, so there the section is read; the line about the file comes
// either way.
TEST_F(SettingsReader, AFileWithAUtf8MarkIsNamedInTheLog) {
    // With a key line: a file without one gets a line of its own.
    load("\xef\xbb\xbf[Settings]\r\nVirtualPC_WindowCaption1=Virtual PC\r\n[ScanCode]\r\n0x01e=80,\r\n");
    if (harness::runningUnderWine()) {
        EXPECT_STREQ(state_->targets.caption[0], "Virtual PC") << "Wine reads past the mark";
    } else {
        EXPECT_STREQ(state_->targets.caption[0], "") << "the mark hides the first section";
    }
    ASSERT_FALSE(library_.logLines().empty());
    EXPECT_EQ(library_.logLines().back(), "INI FILE ENCODING ERROR: " + directory_ +
                                         "\\Vorbix.ini is saved as UTF-8 with a byte order mark;"
                                         " save it as Shift_JIS (code page 932) without the mark");
}

TEST_F(SettingsReader, AFailedWriteIsReported) {
    EXPECT_TRUE(WriteSetting(profile_, directory_.c_str(), "Settings", "KeybordTrace", "on"));
    char value[8];
    ReadSetting(profile_, directory_.c_str(), "Settings", "KeybordTrace", value, sizeof value);
    EXPECT_STREQ(value, "on");
    const std::string missing = directory_ + "\\no such directory";
    EXPECT_FALSE(WriteSetting(profile_, missing.c_str(), "Settings", "KeybordTrace", "on"));
}

// Captions that the reader would change, written as the dialog writes them
// (WritePrivateProfileStringA) and read back as the loader reads them
// (GetPrivateProfileStringA): each comes back exactly, and a plain one is in
// the file as it is.
TEST_F(SettingsReader, AQuotedCaptionReadsBackExactly) {
    struct Row {
        const char* name;
        std::string text;
        bool quoted;
    };
    const Row rows[] = {
        {"plain", "Virtual PC - Windows 98", false},
        {"inner quotes", "a \"b\" c", false},
        {"leading blank", " Windows 98", true},
        {"trailing blank", "Windows 98 ", true},
        {"trailing tab", "Windows 98\t", true},
        {"enclosing double quotes", "\"XP\"", true},
        {"enclosing single quotes", "'XP'", true},
        {"both", " \"XP\" ", true},
        {"a Japanese caption ending in a blank", "\x89\xbc\x91\x7a\x83\x7d\x83\x56\x83\x93 ", true},  // 仮想マシン
        // The quotes make the value in the file 257 bytes long.
        {"255 bytes ending in a blank", std::string(254, 'v') + " ", true},
        {"255 bytes in quotes", "\"" + std::string(253, 'v') + "\"", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        char written[kCaptionBytes + 2];
        valueAsWritten(row.text.c_str(), written, sizeof written);
        ASSERT_TRUE(WriteSetting(profile_, directory_.c_str(), kSettingsSection, "VirtualPC_WindowCaption1", written));
        const std::string file = harness::readWholeFile(directory_ + "\\Vorbix.ini");
        const std::string line = std::string("VirtualPC_WindowCaption1=") + (row.quoted ? "\"" : "") + row.text +
                                 (row.quoted ? "\"" : "");
        EXPECT_NE(file.find(line), std::string::npos) << file;

        load(file);
        EXPECT_EQ(std::string(state_->targets.caption[0]), row.text);
    }
}

// A file held without sharing by another program reads as empty through the
// system's reader; the load names it with the system's reason (a sharing
// violation, error 32), not as a missing file.
TEST_F(SettingsReader, AHeldFileIsNamedWithItsReason) {
    const std::string path = directory_ + "\\Vorbix.ini";
    ASSERT_TRUE(harness::writeWholeFile(path, "[Settings]\r\nVirtualPC_WindowCaption1=Virtual PC\r\n"));
    harness::ExclusiveHold held(path);
    ASSERT_TRUE(held.held());
    const LoadFindings findings = LoadSettings(*state_, profile_, library_);
    EXPECT_FALSE(findings.missing);
    EXPECT_EQ(findings.readError, 32u);
    EXPECT_NE(findings.readReason[0], 0) << "no system text";
    const std::string head = "INI FILE READ ERROR: " + path + " cannot be read (error 32: ";
    int named = 0;
    for (const std::string& line : library_.logLines()) named += line.rfind(head, 0) == 0 ? 1 : 0;
    EXPECT_EQ(named, 1);
}

// Of two [ScanCode] sections the system's reader takes the first alone, as
// the fake reader of the native tests does: an empty first one hides the
// keys of the second. The sample's key lines put in after the first header
// by the product's own insert are then read, and every byte the user wrote
// stays as it was.
TEST_F(SettingsReader, TheFirstOfTwoKeySectionsIsReadAndTheSamplesLinesGoIntoIt) {
    const std::string path = directory_ + "\\Vorbix.ini";
    const std::string file = "; mine\r\n[ScanCode]\r\n; empty\r\n[Settings]\r\nVirtualPC_WindowCaption1=Guest\r\n"
                             "[ScanCode]\r\n0x010=80,01e------:---------\r\n";
    ASSERT_TRUE(harness::writeWholeFile(path, file));
    EXPECT_FALSE(definesAnyKeyLine(profile_, state_->programDirectory)) << "the reader took the second section";
    char value[64] = {};
    ReadSetting(profile_, state_->programDirectory, kScanCodeSection, "0x010", value, sizeof value);
    EXPECT_STREQ(value, "");

    const std::string sample = harness::readWholeFile(harness::moduleDirectory() + "\\sample-settings\\Vorbix.ini");
    ASSERT_FALSE(sample.empty());
    std::string read;
    std::uint32_t error = 1;
    ASSERT_TRUE(profile_.readFile(path.c_str(), read, error));
    EXPECT_EQ(error, 0u);
    EXPECT_EQ(read, file);
    KeyLinesInsertion insertion;
    ASSERT_TRUE(sampleKeyLinesInsertion(read, sample, insertion));
    const std::size_t header = std::string("; mine\r\n[ScanCode]\r\n").size();
    EXPECT_EQ(insertion.offset, header);
    ASSERT_TRUE(profile_.insert(path.c_str(), insertion.offset, insertion.bytes.data(), insertion.bytes.size(), error))
        << "error " << error;
    const std::string after = harness::readWholeFile(path);
    EXPECT_EQ(after, file.substr(0, header) + insertion.bytes + file.substr(header));

    EXPECT_TRUE(definesAnyKeyLine(profile_, state_->programDirectory));
    LoadSettings(*state_, profile_, library_);
    int defined = 0;
    for (const ScanMapEntry& e : state_->keyTable.entries) defined += e.defined;
    EXPECT_EQ(defined, 5) << "the sample's five keys, not the second section's";
    EXPECT_EQ(state_->keyTable.entries[0x10].defined, 0);
    EXPECT_STREQ(state_->targets.caption[0], "Guest");

    // A file that is not there: its error, nothing made.
    const std::string gone = directory_ + "\\none.ini";
    EXPECT_FALSE(profile_.readFile(gone.c_str(), read, error));
    EXPECT_EQ(error, kFileNotFound);
    EXPECT_FALSE(profile_.insert(gone.c_str(), 0, "x", 1, error));
    EXPECT_EQ(error, kFileNotFound);
    EXPECT_EQ(GetFileAttributesA(gone.c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
}  // namespace vorbix
