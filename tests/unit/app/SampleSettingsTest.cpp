// The sample settings file that ships beside the program, loaded as the
// program loads it: the targets, the flags and the key table it promises.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "KeyLine.h"
#include "SettingsFile.h"
#include "WatchRig.h"

namespace vorbix {
namespace {

std::string sampleFile() {
    std::ifstream in(VORBIX_SOURCE_DIR "/resources/Vorbix.ini", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(SampleSettings, LoadsItsTargetsFlagsAndKeys) {
    const std::string sample = sampleFile();
    ASSERT_FALSE(sample.empty());
    WatchRig rig(sample.c_str());
    rig.library.calls.clear();
    LoadSettings(*rig.state, rig.profile, rig.library);
    const Settings loaded = rig.state->settings();

    const TargetWindowTable& t = rig.state->targets;
    EXPECT_STREQ(t.caption[0], "Windows XP Mode");
    EXPECT_EQ(t.prefixMatch[0], 1);
    EXPECT_STREQ(t.caption[1], "Windows 98 - Microsoft Virtual PC 2007");
    EXPECT_EQ(t.prefixMatch[1], 0);
    EXPECT_STREQ(t.caption[2], "Windows 2000 [\x8e\xc0\x8d\x73\x92\x86] - Oracle VM VirtualBox");  // [実行中]
    EXPECT_EQ(t.prefixMatch[2], 0);
    EXPECT_EQ(loaded.KeyDefineList, 1);
    EXPECT_EQ(loaded.KeybordTrace, 0);
    EXPECT_EQ(rig.state->PravikonSupport, 0);

    struct Key {
        int scan;
        std::int32_t normal[3];
        std::int32_t shifted[3];
    };
    const Key keys[] = {
        {0x29, {0x000, 0x038, 0x029}, {-1, -1, -1}},  // 半角/全角: Alt + `
        {0x3a, {0x03a, 0x000, 0x000}, {-1, -1, -1}},  // 英数
        {0x70, {0x000, 0x01d, 0x03a}, {-1, -1, -1}},  // カタカナ/ひらがな: Ctrl + Caps Lock
        {0x73, {0x02b, 0x000, 0x000}, {0x000, 0x02a, 0x00c}},  // ろ: \ and _
        {0x7d, {0x02b, 0x000, 0x000}, {-1, -1, -1}},  // ￥: backslash
    };
    int defined = 0;
    for (const ScanMapEntry& e : rig.state->keyTable.entries) defined += e.defined;
    EXPECT_EQ(defined, 5);
    for (const Key& k : keys) {
        SCOPED_TRACE(k.scan);
        const ScanMapEntry& e = rig.state->keyTable.entries[k.scan];
        EXPECT_EQ(e.defined, 1);
        EXPECT_EQ(e.flagMask, 8);
        EXPECT_EQ(e.flagValue, 0);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(e.columns[0].guestKeys[i], k.normal[i]);
            EXPECT_EQ(e.columns[1].guestKeys[i], k.shifted[i]);
            EXPECT_EQ(e.columns[0].pravikonGuest[i], -1);
        }
        for (int c = 2; c < 5; ++c) EXPECT_FALSE(e.columns[c].hasGuestKeys());
    }
    // ろ in an other window: ろ, ﾛ, ロ, ﾛ for the four input modes.
    const ScanMapColumn& ro = rig.state->keyTable.entries[0x73].columns[0];
    EXPECT_EQ(ro.pravikonChars[0], 0xEB82);
    EXPECT_EQ(ro.pravikonChars[1], 0xFFDB);
    EXPECT_EQ(ro.pravikonChars[2], 0x8D83);
    EXPECT_EQ(ro.pravikonChars[3], 0xFFDB);

    // The listing of the five keys, and no line about the file's encoding.
    const std::vector<std::string> lines = rig.library.logLines();
    int listed = 0;
    for (const std::string& line : lines) {
        listed += line.rfind("MapData -> ", 0) == 0;
        EXPECT_EQ(line.find("ENCODING"), std::string::npos) << line;
    }
    EXPECT_EQ(listed, 5);
    EXPECT_EQ(rig.library.calls.back(), "scanmap");
}

// Every line of the sample reads as written: no warning, whether the reader
// lists the section as Wine does or with its comment lines as they stand.
TEST(SampleSettings, GivesNoKeyWarning) {
    const std::string sample = sampleFile();
    ASSERT_FALSE(sample.empty());
    for (const bool asWritten : {false, true}) {
        SCOPED_TRACE(asWritten ? "lines as written" : "lines as Wine lists them");
        FakeProfile profile;
        profile.linesAsWritten = asWritten;
        profile.files[kTestIniPath] = sample;
        FakeHookLibrary library;
        static ScanMap table;
        EXPECT_EQ(loadKeyTable(profile, true, table, library), 0u);
        std::size_t listed = 0;
        for (const std::string& line : library.logLines()) {
            EXPECT_EQ(line.find("WARNING"), std::string::npos) << line;
            listed += line.rfind("MapData -> ", 0) == 0;
        }
        EXPECT_EQ(listed, 5u);
        char section[kKeySectionBytes];
        EXPECT_GT(profile.readSection(kTestIniPath, kScanCodeSection, section, sizeof section), 0u);
    }
}

// The order of the log, pinned by a load of the sample file as the program
// has always written it: every line, and each flag handed to the library
// before its own line, then the table.
TEST(SampleSettings, AppliedInTheOrderOfTheLog) {
    const std::string sample = sampleFile();
    ASSERT_FALSE(sample.empty());
    FakeProfile profile;
    profile.files[kTestIniPath] = sample;
    const std::unique_ptr<SettingsRead> read(new SettingsRead(readSettings(profile, kTestDirectory)));
    FakeHookLibrary library;
    static ScanMap table;
    applySettings(*read, table, library);
    const std::vector<std::string> recorded = {
        std::string("log INI File name = ") + kTestIniPath,
        "log TARGET GST WINDOW TITLE[1] = [\x91O\x95\xfb\x88\xea\x92v] Windows XP Mode",
        "log TARGET GST WINDOW TITLE[2] = [\x8a\xae\x91S\x88\xea\x92v] Windows 98 - Microsoft Virtual PC 2007",
        "log TARGET GST WINDOW TITLE[3] = [\x8a\xae\x91S\x88\xea\x92v] Windows 2000 [\x8e\xc0\x8ds\x92\x86] - Oracle VM VirtualBox",
        "log SCANCODE LIST  = ON",
        "trace off",
        "log KEYBOARD TRACE = OFF",
        "pravikon off",
        "log Pravikon MODE  = OFF",
        "log                  TP Normal                      L_Shift                     L_Ctrl                      R_Shift                     R_Ctrl",
        "log                  --,---------------------------,---------------------------,---------------------------,---------------------------,---------------------------",
        "log MapData -> 0x029=80,000038029:fffffffff        ,fffffffff:fffffffff        ,fffffffff:fffffffff        ,fffffffff:fffffffff        ,fffffffff:fffffffff        ",
        "log MapData -> 0x03a=80,03a000000:fffffffff        ,fffffffff:fffffffff        ,fffffffff:fffffffff        ,fffffffff:fffffffff        ,fffffffff:fffffffff        ",
        "log MapData -> 0x070=80,00001d03a:fffffffff        ,fffffffff:fffffffff        ,fffffffff:fffffffff        ,fffffffff:fffffffff        ,fffffffff:fffffffff        ",
        "log MapData -> 0x073=80,02b000000:fffffffff\x82\xeb\xdb \x83\x8d\xdb ,00002a00c:fffffffff        ,fffffffff:fffffffff        ,fffffffff:fffffffff        ,fffffffff:fffffffff        ",
        "log MapData -> 0x07d=80,02b000000:fffffffff        ,fffffffff:fffffffff        ,fffffffff:fffffffff        ,fffffffff:fffffffff        ,fffffffff:fffffffff        ",
        "scanmap",
    };
    EXPECT_EQ(library.calls, recorded);
}

// A Japanese user reads the sample's comments in Japanese, in code page 932
// as the file itself must be saved: each comment line with words holds a
// double-byte character, except the two rulers above the key lines (the
// listing's own heading), and nothing in the file reads as UTF-8.
TEST(SampleSettings, ItsCommentsAreJapaneseInCodePage932) {
    const std::string sample = sampleFile();
    ASSERT_FALSE(sample.empty());
    EXPECT_FALSE(looksLikeUtf8(sample.c_str()));
    std::size_t at = 0, comments = 0;
    while (at < sample.size()) {
        std::size_t end = sample.find('\n', at);
        if (end == std::string::npos) end = sample.size();
        std::string line = sample.substr(at, end - at);
        at = end + 1;
        ASSERT_TRUE(!line.empty() && line.back() == '\r') << "CR LF, as Notepad writes: " << line;
        line.pop_back();
        if (line.empty() || line[0] != ';') continue;
        const std::string text = line.substr(1);
        if (text.find_first_not_of(' ') == std::string::npos) continue;
        if (text.find("TP Normal") != std::string::npos || text.find("--,---") != std::string::npos) continue;
        ++comments;
        bool wide = false;
        for (std::size_t i = 0; i < text.size() && !wide; ++i) {
            const unsigned char c = static_cast<unsigned char>(text[i]);
            wide = (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
        }
        EXPECT_TRUE(wide) << "an English comment line: " << line;
    }
    EXPECT_GT(comments, 20u);
}

}  // namespace
}  // namespace vorbix
