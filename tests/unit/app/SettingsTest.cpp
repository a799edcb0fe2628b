#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "KeyLine.h"
#include "QuietAppSeams.h"
#include "Settings.h"
#include "WatchRig.h"

namespace vorbix {
namespace {

// "[前方一致] " and "[完全一致] " in code page 932.
const std::string kPrefix = "[\x91\x4f\x95\xfb\x88\xea\x92\x76] ";
const std::string kExact = "[\x8a\xae\x91\x53\x88\xea\x92\x76] ";

std::vector<std::string> loadCalls(WatchRig& rig) {
    rig.library.calls.clear();
    LoadSettings(*rig.state, rig.profile, rig.library);
    return rig.library.calls;
}

TEST(LoadSettings, WithoutAFileEverythingIsOffAndEmptyInTheOrderOfTheLog) {
    WatchRig rig(nullptr);
    const std::vector<std::string> expected = {
        "log INI File name = C:\\Program Files\\Hanetoki\\Vorbix.ini",
        "log TARGET GST WINDOW TITLE[1] = " + kExact,
        "log TARGET GST WINDOW TITLE[2] = " + kExact,
        "log TARGET GST WINDOW TITLE[3] = " + kExact,
        "log SCANCODE LIST  = OFF",
        "trace off",
        "log KEYBOARD TRACE = OFF",
        "pravikon off",
        "log Pravikon MODE  = OFF",
        "scanmap",
    };
    EXPECT_EQ(loadCalls(rig), expected);
    for (int n = 0; n < 3; ++n) {
        EXPECT_STREQ(rig.state->targets.caption[n], "");
        EXPECT_EQ(rig.state->targets.prefixMatch[n], 0);
    }
    EXPECT_EQ(rig.state->settings().KeyDefineList, 0);
    EXPECT_EQ(rig.state->settings().KeybordTrace, 0);
    EXPECT_EQ(rig.state->PravikonSupport, 0);
    static const ScanMap empty{};
    EXPECT_EQ(std::memcmp(&rig.library.table, &empty, sizeof empty), 0);
}

TEST(LoadSettings, ReadsCaptionsModesAndFlagsAndLogsThem) {
    WatchRig rig(nullptr);
    const std::string longCaption(300, 'v');
    rig.profile.files[kTestIniPath] =
        "[Settings]\r\n"
        "VirtualPC_WindowCaption1=Virtual PC - Windows 98\r\n"
        "ForwardCompareMode1=on\r\n"
        "VirtualPC_WindowCaption2=\x89\xbc\x91\x7a\x83\x7d\x83\x56\x83\x93\r\n"  // 仮想マシン
        "ForwardCompareMode2=ON\r\n"
        "VirtualPC_WindowCaption3=" + longCaption + "\r\n"
        "ForwardCompareMode3=On\r\n"
        "KeyDefineList=on\r\n"
        "KeybordTrace=on\r\n"
        "PravikonSupport=on\r\n";
    const std::vector<std::string> expected = {
        "log INI File name = C:\\Program Files\\Hanetoki\\Vorbix.ini",
        "log TARGET GST WINDOW TITLE[1] = " + kPrefix + "Virtual PC - Windows 98",
        "log TARGET GST WINDOW TITLE[2] = " + kExact + "\x89\xbc\x91\x7a\x83\x7d\x83\x56\x83\x93",
        "log TARGET GST WINDOW TITLE[3] = " + kExact + longCaption.substr(0, 255),
        "log SCANCODE LIST  = ON",
        "trace on",
        "log KEYBOARD TRACE = ON",
        "pravikon on",
        "log Pravikon MODE  = ON",
        std::string("log ") + kListingHeader1,
        std::string("log ") + kListingHeader2,
        "scanmap",
        // No section [ScanCode]: every key undefined, named once.
        std::string("log INI FILE KEY ERROR: ") + kTestIniPath +
            " defines no key: section [ScanCode] is missing, misspelled or empty",
    };
    EXPECT_EQ(loadCalls(rig), expected);
    const TargetWindowTable& t = rig.state->targets;
    EXPECT_EQ(t.prefixMatch[0], 1);
    EXPECT_EQ(t.prefixMatch[1], 0) << "ON in capitals is not on";
    EXPECT_EQ(t.prefixMatch[2], 0);
    EXPECT_EQ(std::string(t.caption[2]), longCaption.substr(0, 255));
    EXPECT_EQ(rig.state->settings().KeyDefineList, 1);
    EXPECT_EQ(rig.state->settings().KeybordTrace, 1);
    EXPECT_EQ(rig.state->PravikonSupport, 1);
}

TEST(LoadSettings, OnlyTheExactValueOnIsOn) {
    struct Case {
        const char* value;
        std::uint8_t on;
    };
    // The reader drops blanks around a value and one pair of quotes.
    const Case cases[] = {{"on", 1},  {"ON", 0},  {"On", 0},   {"1", 0},     {"", 0},       {"onn", 0},
                          {"o", 0},   {"off", 0}, {" on ", 1}, {"\"on\"", 1}, {"on;x", 0},  {"\x82\xa0", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        WatchRig rig(nullptr);
        rig.profile.files[kTestIniPath] = std::string("[Settings]\r\nForwardCompareMode1=") + c.value +
                                          "\r\nKeyDefineList=" + c.value + "\r\nKeybordTrace=" + c.value +
                                          "\r\nPravikonSupport=" + c.value + "\r\n";
        LoadSettings(*rig.state, rig.profile, rig.library);
        EXPECT_EQ(rig.state->targets.prefixMatch[0], c.on);
        EXPECT_EQ(rig.state->settings().KeyDefineList, c.on);
        EXPECT_EQ(rig.state->settings().KeybordTrace, c.on);
        EXPECT_EQ(rig.state->PravikonSupport, c.on);
        EXPECT_EQ(rig.library.traceOn, c.on == 1);
        EXPECT_EQ(rig.library.pravikonOn, c.on == 1);
    }
}

// A reload replaces all that the load fills and nothing else: the saved
// modes and the hooked window stay, the library's flags follow the file also
// when they go off, and the listing comes again.
TEST(LoadSettings, AReloadReplacesItsOwnStateOnly) {
    WatchRig rig(
        "[Settings]\r\nVirtualPC_WindowCaption1=Virtual PC\r\nForwardCompareMode1=on\r\nKeyDefineList=on\r\n"
        "KeybordTrace=on\r\nPravikonSupport=on\r\n[ScanCode]\r\n0x070=80,070000000:\r\n");
    rig.state->targets.savedMode[0] = GuestKatakana;
    rig.state->targets.savedMode[2] = GuestAlphanumeric;
    rig.state->targets.hookedWindow = 0x42;
    EXPECT_TRUE(rig.library.traceOn);

    const auto listingLines = [&] {
        int n = 0;
        for (const std::string& line : rig.library.logLines()) n += line.rfind("MapData -> ", 0) == 0;
        return n;
    };
    loadCalls(rig);
    EXPECT_EQ(listingLines(), 1) << "every load with the listing on lists again";

    rig.profile.files[kTestIniPath] = "[Settings]\r\nVirtualPC_WindowCaption2=XP Mode\r\n[ScanCode]\r\n0x03a=80,03a000000:\r\n";
    loadCalls(rig);
    const TargetWindowTable& t = rig.state->targets;
    EXPECT_STREQ(t.caption[0], "");
    EXPECT_EQ(t.prefixMatch[0], 0);
    EXPECT_STREQ(t.caption[1], "XP Mode");
    EXPECT_EQ(t.savedMode[0], GuestKatakana);
    EXPECT_EQ(t.savedMode[1], GuestHiragana);
    EXPECT_EQ(t.savedMode[2], GuestAlphanumeric);
    EXPECT_EQ(t.hookedWindow, 0x42u);
    EXPECT_FALSE(rig.library.traceOn);
    EXPECT_FALSE(rig.library.pravikonOn);
    EXPECT_EQ(rig.state->keyTable.entries[0x70].defined, 0);
    EXPECT_EQ(rig.state->keyTable.entries[0x3a].defined, 1);
    EXPECT_EQ(rig.library.table.entries[0x70].defined, 0);
    EXPECT_EQ(listingLines(), 0);
}

// Each access forms the path anew from the program's directory.
TEST(LoadSettings, EveryReadUsesTheFullPathOfTheCurrentDirectory) {
    WatchRig rig(nullptr);
    rig.profile.recordCalls = true;
    std::snprintf(rig.state->programDirectory, kDirectoryBytes, "%s", "D:\\\x83\x5c\x83\x74\x83\x67");  // D:\ソフト
    loadCalls(rig);
    ASSERT_EQ(rig.profile.calls.size(), 3u * 2u + 3u + 256u);
    for (const std::string& call : rig.profile.calls) {
        EXPECT_EQ(call.rfind("read D:\\\x83\x5c\x83\x74\x83\x67\\Vorbix.ini [", 0), 0u) << call;
    }
    EXPECT_EQ(rig.profile.calls[0], "read D:\\\x83\x5c\x83\x74\x83\x67\\Vorbix.ini [Settings] VirtualPC_WindowCaption1");
    EXPECT_EQ(rig.profile.calls[1], "read D:\\\x83\x5c\x83\x74\x83\x67\\Vorbix.ini [Settings] ForwardCompareMode1");
    EXPECT_EQ(rig.profile.calls[6], "read D:\\\x83\x5c\x83\x74\x83\x67\\Vorbix.ini [Settings] KeyDefineList");
    EXPECT_EQ(rig.profile.calls[7], "read D:\\\x83\x5c\x83\x74\x83\x67\\Vorbix.ini [Settings] KeybordTrace");
    EXPECT_EQ(rig.profile.calls[8], "read D:\\\x83\x5c\x83\x74\x83\x67\\Vorbix.ini [Settings] PravikonSupport");
}

// A profile source that writes more than it was asked to and no NUL.
class OverrunningProfile : public QuietFileCalls {
public:
    std::size_t read(const char*, const char*, const char*, char* out, std::size_t size) override {
        std::memset(out, 'x', size);
        return size + 10;
    }
    bool write(const char*, const char*, const char*, const char*) override { return true; }
};

TEST(ReadSetting, TheValueEndsInsideTheBufferWhateverTheReaderReturns) {
    FakeProfile profile;
    profile.files[kTestIniPath] = "[Settings]\r\nKey=abcdefghijklmnop\r\n";
    char small[5];
    ReadSetting(profile, kTestDirectory, "Settings", "Key", small, sizeof small);
    EXPECT_STREQ(small, "abcd");
    ReadSetting(profile, kTestDirectory, "Settings", "Missing", small, sizeof small);
    EXPECT_STREQ(small, "");

    OverrunningProfile overrunning;
    char buffer[12];
    ReadSetting(overrunning, kTestDirectory, "Settings", "Key", buffer, sizeof buffer);
    EXPECT_EQ(std::strlen(buffer), sizeof buffer - 1);
}

TEST(WriteSetting, WritesOnTheFullPathAndReportsAFailure) {
    FakeProfile profile;
    EXPECT_TRUE(WriteSetting(profile, kTestDirectory, "Settings", "KeybordTrace", "on"));
    EXPECT_EQ(profile.calls.back(), std::string("write ") + kTestIniPath + " [Settings] KeybordTrace=on");
    char value[8];
    ReadSetting(profile, kTestDirectory, "Settings", "KeybordTrace", value, sizeof value);
    EXPECT_STREQ(value, "on");

    profile.unwritable.insert(kTestIniPath);
    EXPECT_FALSE(WriteSetting(profile, kTestDirectory, "Settings", "KeybordTrace", "off"));
    ReadSetting(profile, kTestDirectory, "Settings", "KeybordTrace", value, sizeof value);
    EXPECT_STREQ(value, "on");
}

// A file saved as UTF-8 is read as it is; one line at the end of the load
// names the file and the encoding it should have. Code page 932 text,
// Japanese included, gets no such line.
TEST(LoadSettings, AFileSavedAsUtf8IsNamedInOneLogLine) {
    const std::string caption932 = "\x89\xbc\x91\x7a\x83\x7d\x83\x56\x83\x93";  // 仮想マシン
    const std::string captionUtf8 = "\xe4\xbb\xae\xe6\x83\xb3\xe3\x83\x9e\xe3\x82\xb7\xe3\x83\xb3";
    const std::string bomLine = std::string("log INI FILE ENCODING ERROR: ") + kTestIniPath +
                                " is saved as UTF-8 with a byte order mark;"
                                " save it as Shift_JIS (code page 932) without the mark";
    const std::string utf8Line = std::string("log INI FILE ENCODING ERROR: ") + kTestIniPath +
                                 " is saved as UTF-8; save it as Shift_JIS (code page 932)";
    // A key line: a file without one gets a line of its own.
    const char* kKeys = "[ScanCode]\r\n0x01e=80,\r\n";
    struct Case {
        const char* name;
        std::string file;
        std::string caption1;  // as loaded
        std::string extraLine;  // "" for none
    };
    const Case cases[] = {
        {"code page 932", "[Settings]\r\nVirtualPC_WindowCaption1=" + caption932 + "\r\n" + kKeys, caption932, ""},
        {"ASCII", std::string("[Settings]\r\nVirtualPC_WindowCaption1=Virtual PC\r\n") + kKeys, "Virtual PC", ""},
        {"UTF-8 with a byte order mark hides the first section",
         std::string("\xef\xbb\xbf[Settings]\r\nVirtualPC_WindowCaption1=Virtual PC\r\n") + kKeys, "", bomLine},
        {"UTF-8 without a mark", "[Settings]\r\nVirtualPC_WindowCaption1=" + captionUtf8 + "\r\n" + kKeys, captionUtf8,
         utf8Line},
        {"UTF-8 in a key line only",
         "[Settings]\r\nVirtualPC_WindowCaption1=Virtual PC\r\n[ScanCode]\r\n0x070=80,070000000:002000000"
         "\xe3\x81\x82\r\n",
         "Virtual PC", utf8Line},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WatchRig plain(nullptr);
        plain.profile.files[kTestIniPath] = c.file;
        const std::vector<std::string> calls = loadCalls(plain);
        EXPECT_EQ(std::string(plain.state->targets.caption[0]), c.caption1);
        ASSERT_GE(calls.size(), 10u);
        if (c.extraLine.empty()) {
            EXPECT_EQ(calls.back(), "scanmap");
        } else {
            EXPECT_EQ(calls.back(), c.extraLine);
            EXPECT_EQ(calls[calls.size() - 2], "scanmap") << "the line comes after everything else";
        }
    }
}

// Long lines and bytes of every value: values are cut, nothing else breaks,
// and what is not a setting leaves its default.
TEST(LoadSettings, LongLinesAndBytesOfAnyValue) {
    std::string noise;
    for (int i = 0; i < 4096; ++i) noise += static_cast<char>(1 + (i * 37) % 255);  // every byte but NUL
    WatchRig rig(nullptr);
    rig.profile.files[kTestIniPath] = noise + "\r\n[Settings]\r\nVirtualPC_WindowCaption1=" + std::string(10000, 'c') +
                                      "\r\nKeyDefineList=" + std::string(5000, 'o') + "\r\n[ScanCode]\r\n0x070=80," +
                                      std::string(8000, '1') + "\r\n0x071=" + noise.substr(0, 300) + "\r\n";
    loadCalls(rig);
    const Settings loaded = rig.state->settings();
    EXPECT_EQ(std::string(rig.state->targets.caption[0]), std::string(255, 'c'));
    EXPECT_EQ(loaded.KeyDefineList, 0);
    const ScanMapEntry& e = rig.state->keyTable.entries[0x70];
    EXPECT_EQ(e.defined, 1);
    EXPECT_EQ(e.columns[0].guestKeys[0], 0x111);
    EXPECT_EQ(e.columns[4].pravikonChars[3], 0x3131);  // "11" at positions 140 and 141
    EXPECT_EQ(rig.state->keyTable.entries[0x71].defined, 1);
}

TEST(LooksLikeUtf8, ValidUtf8WithCharactersBeyondAscii) {
    struct Case {
        const char* name;
        const char* text;
        bool utf8;
    };
    const Case cases[] = {
        {"empty", "", false},
        {"ASCII", "Virtual PC - Windows 98", false},
        {"hiragana a", "\xe3\x81\x82", true},
        {"two-byte", "caf\xc3\xa9", true},
        {"four-byte", "\xf0\x9f\x98\x80", true},
        {"code page 932 hiragana a", "\x82\xa0", false},
        {"code page 932 kanji", "\x89\xbc\x91\x7a", false},
        {"half-width katakana with voicing mark", "\xb6\xde", false},
        {"overlong", "\xc0\xaf", false},
        {"overlong three-byte", "\xe0\x80\xaf", false},
        {"surrogate", "\xed\xa0\x80", false},
        {"beyond the last code point", "\xf4\x90\x80\x80", false},
        {"cut short", "\xe3\x81", false},
        {"lone continuation byte", "a\x80", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(looksLikeUtf8(c.text), c.utf8);
    }
}

// The read of section Settings: its nine keys into the value, first; then
// the key lines, as the reader gave them, and nothing built or logged (it
// has no library to log to).
TEST(ReadSettings, ReadsTheNineKeysIntoTheValueAndNothingElse) {
    FakeProfile profile;
    profile.files["C:\\Hanetoki\\Vorbix.ini"] =
        "[Settings]\r\nVirtualPC_WindowCaption2=XP Mode\r\nForwardCompareMode2=on\r\nKeybordTrace=on\r\n"
        "[ScanCode]\r\n0x070=80,070000000:\r\n";
    const auto read = std::make_unique<SettingsRead>(readSettings(profile, "C:\\Hanetoki"));
    const Settings* value = &read->values;
    ASSERT_EQ(profile.calls.size(), 9u + 256u);
    for (std::size_t i = 0; i < 9; ++i) {
        EXPECT_EQ(profile.calls[i].rfind("read C:\\Hanetoki\\Vorbix.ini [Settings] ", 0), 0u) << profile.calls[i];
    }
    EXPECT_STREQ(value->caption[0], "");
    EXPECT_STREQ(value->caption[1], "XP Mode");
    EXPECT_FALSE(value->prefixMatch[0]);
    EXPECT_TRUE(value->prefixMatch[1]);
    EXPECT_FALSE(value->KeyDefineList);
    EXPECT_TRUE(value->KeybordTrace);
    EXPECT_FALSE(value->PravikonSupport);
    EXPECT_STREQ(read->keyLines.value[0x70], "80,070000000:");
    EXPECT_STREQ(read->keyLines.value[0x3a], "");
    EXPECT_FALSE(read->file.utf8Seen);
}

// The settings dialog copies the value while a load may run on the watch
// thread: the load replaces it whole at its end, so any copy taken during the
// load is the previous load's, all of it. Seen from another thread, at the
// load's first read and its last.
class ValueWatchingProfile : public FakeProfile {
public:
    explicit ValueWatchingProfile(const AppState& state) : state_(state) {}
    int reads = 0;
    std::vector<std::string> seen;  // caption 1 and the listing flag of each copy

    std::size_t read(const char* path, const char* section, const char* key, char* out, std::size_t size) override {
        ++reads;
        if (reads == 1 || std::strcmp(key, "0x0ff") == 0) {
            std::thread other([this] {
                const Settings copy = state_.settings();
                seen.push_back(std::string(copy.caption[0]) + (copy.KeyDefineList ? " listing" : " no listing"));
            });
            other.join();
        }
        return FakeProfile::read(path, section, key, out, size);
    }

private:
    const AppState& state_;
};

TEST(LoadSettings, ReplacesTheValueWholeAtItsEnd) {
    auto state = std::make_unique<AppState>();
    std::snprintf(state->programDirectory, kDirectoryBytes, "%s", "C:\\Hanetoki");
    Settings before;
    std::snprintf(before.caption[0], kCaptionBytes, "%s", "old");
    state->storeSettings(before);
    ValueWatchingProfile profile(*state);
    profile.recordCalls = false;
    profile.files["C:\\Hanetoki\\Vorbix.ini"] = "[Settings]\r\nVirtualPC_WindowCaption1=new\r\nKeyDefineList=on\r\n";
    FakeHookLibrary library;
    LoadSettings(*state, profile, library);
    EXPECT_EQ(profile.reads, 265);
    const std::vector<std::string> during = {"old no listing", "old no listing"};
    EXPECT_EQ(profile.seen, during);
    const Settings after = state->settings();
    EXPECT_STREQ(after.caption[0], "new");
    EXPECT_TRUE(after.KeyDefineList);
}

// A value the reader would change is written in double quotes, which the
// reader takes off again; any other value as it is. Each written through the
// fake file and read back as the loader reads it.
TEST(ValueAsWritten, QuotesWhatTheReaderWouldChangeAndReadsBackExactly) {
    struct Row {
        const char* name;
        std::string text;
        std::string written;
    };
    const Row rows[] = {
        {"plain", "Virtual PC", "Virtual PC"},
        {"empty", "", ""},
        {"inner blanks and quotes", "a \"b\" c", "a \"b\" c"},
        {"one quote alone", "\"", "\""},
        {"a quote at one end", "\"XP Mode", "\"XP Mode"},
        {"different quotes at the ends", "'XP\"", "'XP\""},
        {"leading blank", " Windows 98", "\" Windows 98\""},
        {"trailing blank", "Windows 98 ", "\"Windows 98 \""},
        {"trailing tab", "Windows 98\t", "\"Windows 98\t\""},
        {"a blank alone", " ", "\" \""},
        {"enclosing double quotes", "\"XP\"", "\"\"XP\"\""},
        {"enclosing single quotes", "'XP'", "\"'XP'\""},
        {"two quotes alone", "\"\"", "\"\"\"\""},
        {"both: blanks inside the quotes", "\" XP \"", "\"\" XP \"\""},
        {"both: blanks outside the quotes", " \"XP\" ", "\" \"XP\" \""},
        {"a double-byte character last", "\x83\x41 ", "\"\x83\x41 \""},  // "ア "
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        char written[kCaptionBytes + 2];
        valueAsWritten(row.text.c_str(), written, sizeof written);
        EXPECT_EQ(std::string(written), row.written);

        FakeProfile profile;
        ASSERT_TRUE(WriteSetting(profile, "C:\\Hanetoki", kSettingsSection, "VirtualPC_WindowCaption1", written));
        char read[kCaptionBytes];
        ReadSetting(profile, "C:\\Hanetoki", kSettingsSection, "VirtualPC_WindowCaption1", read, sizeof read);
        EXPECT_EQ(std::string(read), row.text) << "read back";
    }
}

// A fresh state is empty: no captions, flags 0, an undefined key table.
TEST(AppState, StartsEmpty) {
    auto state = std::make_unique<AppState>();
    static const ScanMap empty{};
    EXPECT_STREQ(state->programDirectory, "");
    for (int n = 0; n < 3; ++n) {
        EXPECT_STREQ(state->targets.caption[n], "");
        EXPECT_EQ(state->targets.prefixMatch[n], 0);
        EXPECT_EQ(state->targets.savedMode[n], 0);
    }
    EXPECT_EQ(state->targets.hookedWindow, 0u);
    EXPECT_EQ(state->PravikonSupport, 0);
    const Settings fresh = state->settings();
    for (int n = 0; n < 3; ++n) {
        EXPECT_STREQ(fresh.caption[n], "");
        EXPECT_FALSE(fresh.prefixMatch[n]);
    }
    EXPECT_FALSE(fresh.KeyDefineList || fresh.KeybordTrace || fresh.PravikonSupport);
    EXPECT_EQ(state->quitRequested.load() + state->reloadRequested.load(), 0);
    EXPECT_EQ(std::memcmp(&state->keyTable, &empty, sizeof empty), 0);
    setStartModes(state->targets);
    for (int n = 0; n < 3; ++n) EXPECT_EQ(state->targets.savedMode[n], GuestHiragana);
}

// A file that is there but held by another program reads as empty through
// the system's reader; the load names the reason instead of calling it
// missing, and claims nothing about its keys or encoding.
TEST(LoadSettings, AHeldFileIsNamedWithTheSystemsReasonNotAsMissing) {
    struct Row {
        const char* name;
        std::uint32_t error;
        std::string line;  // "" for none
        bool missing;
    };
    const Row rows[] = {
        {"sharing violation", 32,
         std::string("log INI FILE READ ERROR: ") + kTestIniPath + " cannot be read (error 32: system text 32)", false},
        {"access denied", 5,
         std::string("log INI FILE READ ERROR: ") + kTestIniPath + " cannot be read (error 5: system text 5)", false},
        {"not there", kFileNotFound, "", true},
        {"its folder not there", kPathNotFound, "", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        WatchRig rig(nullptr);
        rig.profile.files[kTestIniPath] = "[Settings]\r\nVirtualPC_WindowCaption1=Virtual PC\r\n";
        rig.profile.heldFiles[kTestIniPath] = row.error;
        rig.library.calls.clear();
        const LoadFindings findings = LoadSettings(*rig.state, rig.profile, rig.library);
        const std::vector<std::string> calls = rig.library.calls;
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls.back(), row.line.empty() ? std::string("scanmap") : row.line);
        for (const std::string& call : calls) EXPECT_EQ(call.find("KEY ERROR"), std::string::npos) << call;
        EXPECT_EQ(findings.missing, row.missing);
        EXPECT_EQ(findings.readError, row.missing ? 0u : row.error);
        EXPECT_STREQ(findings.readReason, row.missing ? "" : ("system text " + std::to_string(row.error)).c_str());
        EXPECT_FALSE(findings.noKeys);
    }
}

}  // namespace
}  // namespace vorbix
