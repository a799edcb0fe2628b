// The settings dialog's logic against a view that keeps the controls' state
// and records every call, and a settings file in memory whose writes can fail.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "FakeAppSeams.h"
#include "FakeProfile.h"
#include "Settings.h"
#include "SettingsDialogModel.h"
#include "SettingsLoad.h"
#include "TextCodes.h"

namespace vorbix {
namespace {

// The settings file: values by "section/key", every write recorded; the
// write of failKey fails.
class MemoryProfile : public ProfileSource {
public:
    std::size_t read(const char*, const char* section, const char* key, char* out, std::size_t size) override {
        const auto found = values.find(std::string(section) + "/" + key);
        const std::string value = found == values.end() ? std::string() : found->second;
        const std::size_t length = value.size() < size - 1 ? value.size() : size - 1;
        std::memcpy(out, value.data(), length);
        out[length] = 0;
        return length;
    }
    bool write(const char* path, const char* section, const char* key, const char* text) override {
        writes.push_back(std::string(key) + "=" + text);
        paths.push_back(path);
        if (failKey == key) return false;
        values[std::string(section) + "/" + key] = text;
        return true;
    }
    // The file is there unless startError says otherwise (kFileNotFound:
    // missing; another code: held).
    std::size_t readStart(const char*, unsigned char*, std::size_t, std::uint32_t& error) override {
        error = startError;
        return 0;
    }
    bool create(const char* path, const void* bytes, std::size_t size, std::uint32_t& error) override {
        creates.push_back(std::string(path) + ": " + std::string(static_cast<const char*>(bytes), size));
        error = createError;
        return createError == 0;
    }
    // The sample's key lines are added only to a file of FakeProfile (below).
    bool readFile(const char*, std::string& out, std::uint32_t& error) override {
        out.clear();
        error = startError;
        return error == 0;
    }
    bool insert(const char* path, std::size_t offset, const void*, std::size_t size, std::uint32_t& error) override {
        creates.push_back(std::string(path) + ": insert " + std::to_string(size) + " at " + std::to_string(offset));
        error = 0;
        return true;
    }
    void errorText(std::uint32_t error, char* out, std::size_t size) override {
        std::snprintf(out, size, "system text %u\r\n", static_cast<unsigned>(error));
    }
    std::uint32_t startError = 0;
    std::uint32_t createError = 0;
    std::vector<std::string> creates;

    std::map<std::string, std::string> values;
    std::vector<std::string> writes;
    std::vector<std::string> paths;
    std::string failKey;
};

// The dialog's controls as plain values, and the calls in order.
class FakeView : public SettingsDialogView {
public:

    void setCaption(int target, const char* text) override {
        record("caption " + std::to_string(target + 1) + " = " + text);
        captions[target] = text;
    }
    std::size_t caption(int target, char* out, std::size_t size) override {
        const std::string& text = captions[target];
        const std::size_t length = text.size() < size - 1 ? text.size() : size - 1;
        std::memcpy(out, text.data(), length);
        out[length] = 0;
        return length;
    }
    void setPrefixMatch(int target, bool checked) override {
        record("prefix " + std::to_string(target + 1) + " = " + (checked ? "1" : "0"));
        prefix[target] = checked;
    }
    bool prefixMatch(int target) override { return prefix[target]; }
    void setFlag(SettingsFlag which, bool checked) override {
        record(std::string("flag ") + name(which) + " = " + (checked ? "1" : "0"));
        flags[static_cast<int>(which)] = checked;
    }
    bool flag(SettingsFlag which) override { return flags[static_cast<int>(which)]; }
    void showLogName(const char* text) override {
        record(std::string("show log name ") + text);
        logNameText = text;
    }
    void selectLogName() override { record("select log name"); }
    void logName(char* out, std::size_t size) override {
        record("GetLogName");
        std::snprintf(out, size, "%s", library.c_str());
    }
    int weekday() override { return today; }
    void connectMonitor(bool on) override { record(on ? "monitor on" : "monitor off"); }
    void makeTopmost() override { record("topmost"); }
    void openFile(const char* path) override { record(std::string("open ") + path); }
    void lastErrorText(char* out, std::size_t size) override {
        record("last error text");
        std::snprintf(out, size, "%s", errorText.c_str());
    }
    void showError(const char* text) override {
        record("error box");
        boxes.push_back(text);
    }
    bool ask(const char* text) override {
        record("question box");
        questions.push_back(text);
        return answer;
    }
    bool sampleSettings(const void*& bytes, std::size_t& size) override {
        bytes = sample.data();
        size = sample.size();
        return true;
    }
    // Kept apart from the calls: the order of the log lines is the log's own.
    void logLine(const char* text) override { logLines.push_back(text); }

    static const char* name(SettingsFlag which) {
        switch (which) {
        case SettingsFlag::PravikonSupport: return "PravikonSupport";
        case SettingsFlag::KeyDefineList: return "KeyDefineList";
        case SettingsFlag::KeybordTrace: return "KeybordTrace";
        }
        return "?";
    }

    std::string captions[3];
    bool prefix[3] = {};
    bool flags[3] = {};  // by SettingsFlag
    std::string logNameText;
    std::string library = "C:\\Hanetoki\\log\\log#06.txt";
    int today = 6;  // Friday
    std::string errorText = "Access is denied.\r\n";
    std::vector<std::string> calls;
    std::vector<std::string> boxes;
    std::vector<std::string> questions;
    bool answer = true;
    std::string sample = "[Settings]\r\n\x83T\x83\x93\x83v\x83\x8b\r\n";  // サンプル
    std::vector<std::string> logLines;

private:
    void record(const std::string& call) { calls.push_back(call); }
};

class SettingsDialogTest : public ::testing::Test {
protected:
    void SetUp() override { std::snprintf(state->programDirectory, kDirectoryBytes, "%s", "C:\\Hanetoki"); }

    std::unique_ptr<AppState> state = std::make_unique<AppState>();
    MemoryProfile profile;
    FakeView view;
    SettingsDialogModel model{*state, profile, view};
};

// What the last load left, as the dialog's tests give it.
struct Shown {
    const char* captions[3];
    bool prefix[3];
    bool pravikon, keyList, trace;
};

Settings settingsOf(const Shown& shown) {
    Settings value;
    for (int n = 0; n < 3; ++n) {
        std::snprintf(value.caption[n], kCaptionBytes, "%s", shown.captions[n]);
        value.prefixMatch[n] = shown.prefix[n];
    }
    value.PravikonSupport = shown.pravikon;
    value.KeyDefineList = shown.keyList;
    value.KeybordTrace = shown.trace;
    return value;
}

TEST_F(SettingsDialogTest, OpeningShowsTheLastLoadThenTheLogNameThenConnectsTheMonitorAndGoesOnTop) {
    state->storeSettings(settingsOf({{"Virtual PC - Windows 98", "", "\x83\\\x83t\x83g"},  // ソフト
                                     {true, false, false},
                                     true, false, true}));

    model.initialise();

    const std::vector<std::string> expected = {
        "caption 1 = Virtual PC - Windows 98",
        "prefix 1 = 1",
        "caption 2 = ",
        "prefix 2 = 0",
        "caption 3 = \x83\\\x83t\x83g",
        "prefix 3 = 0",
        "flag PravikonSupport = 1",
        "flag KeyDefineList = 0",
        "flag KeybordTrace = 1",
        "GetLogName",
        "show log name C:\\Hanetoki\\log\\log#06.txt",
        "monitor on",
        "topmost",
    };
    EXPECT_EQ(view.calls, expected);
}

// The dialog keeps the copy it showed: a load that runs while it is open
// (the reload of an earlier OK) changes nothing that OK compares against.
TEST_F(SettingsDialogTest, OkComparesAgainstTheCopyItShowedNotALaterLoad) {
    state->storeSettings(settingsOf({{"Guest", "", ""}, {false, true, false}, false, false, true}));
    model.initialise();
    state->storeSettings(settingsOf({{"Other", "", ""}, {false, false, false}, true, true, false}));
    ASSERT_TRUE(model.ok());
    EXPECT_TRUE(profile.writes.empty());
    EXPECT_FALSE(model.wroteAny());
}

std::string repeated(const std::string& piece, std::size_t times) {
    std::string text;
    for (std::size_t i = 0; i < times; ++i) text += piece;
    return text;
}

// The file as the dialog opened on it, a hand edit made through 編集...
// while the dialog was open, what the user changed in the controls, and what
// OK writes and leaves in the file.
struct OkRow {
    const char* name;
    std::map<std::string, std::string> handEdit;  // "Settings/key" -> value
    std::function<void(FakeView&)> change;
    std::vector<std::string> written;
    std::map<std::string, std::string> file;  // "Settings/key" -> value afterwards
};

TEST_F(SettingsDialogTest, OkWritesOnlyTheKeysWhoseControlTheUserChanged) {
    const std::string ascii300 = repeated("0123456789", 30);
    // "ア" is two bytes: 150 of them put a lead byte at offset 254.
    const std::string wide300 = repeated("\x83\x41", 150);
    // One byte first: 255 bytes end on a whole double-byte character.
    const std::string shifted = "x" + wide300;
    const auto flag = [](FakeView& v, SettingsFlag f) -> bool& { return v.flags[static_cast<int>(f)]; };
    const OkRow rows[] = {
        {"nothing changed: nothing written, the hand edits stay",
         {{"Settings/VirtualPC_WindowCaption2", "XP Mode"}, {"Settings/KeybordTrace", "off"}},
         [](FakeView&) {},
         {},
         {{"Settings/VirtualPC_WindowCaption2", "XP Mode"}, {"Settings/KeybordTrace", "off"}}},
        {"one control changed: its key alone, beside the hand edit",
         {{"Settings/KeybordTrace", "off"}},
         [&](FakeView& v) {
             v.captions[0] = "Guest";
             flag(v, SettingsFlag::KeyDefineList) = true;
         },
         {"VirtualPC_WindowCaption1=Guest", "KeyDefineList=on"},
         {{"Settings/VirtualPC_WindowCaption1", "Guest"}, {"Settings/KeyDefineList", "on"},
          {"Settings/KeybordTrace", "off"}}},
        {"changed in both places: the dialog's value wins",
         {{"Settings/VirtualPC_WindowCaption3", "by hand"}, {"Settings/KeybordTrace", "ON"}},
         [&](FakeView& v) {
             v.captions[2] = "typed";
             flag(v, SettingsFlag::KeybordTrace) = false;
         },
         {"VirtualPC_WindowCaption3=typed", "KeybordTrace=off"},
         {{"Settings/VirtualPC_WindowCaption3", "typed"}, {"Settings/KeybordTrace", "off"}}},
        {"changed and changed back: nothing written",
         {{"Settings/ForwardCompareMode1", "on"}},
         [](FakeView& v) {
             v.captions[0] = "typed";
             v.captions[0] = "Virtual PC";
             v.prefix[1] = false;
             v.prefix[1] = true;
         },
         {},
         {{"Settings/ForwardCompareMode1", "on"}}},
        {"every control changed: all nine keys, in order",
         {},
         [&](FakeView& v) {
             v.captions[0] = "a";
             v.captions[1] = "\x83\\\x83t\x83g";
             v.captions[2] = "c";
             for (bool& p : v.prefix) p = !p;
             for (bool& f : v.flags) f = !f;
         },
         {"VirtualPC_WindowCaption1=a", "VirtualPC_WindowCaption2=\x83\\\x83t\x83g", "VirtualPC_WindowCaption3=c",
          "ForwardCompareMode1=on", "ForwardCompareMode2=off", "ForwardCompareMode3=on", "KeyDefineList=on",
          "KeybordTrace=off", "PravikonSupport=on"},
         {}},
        {"300-byte captions cut to 255 bytes without a half character",
         {},
         [&](FakeView& v) {
             v.captions[0] = ascii300;
             v.captions[1] = wide300;
             v.captions[2] = shifted;
         },
         {"VirtualPC_WindowCaption1=" + ascii300.substr(0, 255), "VirtualPC_WindowCaption2=" + wide300.substr(0, 254),
          "VirtualPC_WindowCaption3=" + shifted.substr(0, 255)},
         {}},
        {"a caption the reader would change goes in quotes",
         {},
         [](FakeView& v) {
             v.captions[1] = " Windows 98 ";
             v.captions[2] = "\"XP\"";
         },
         {"VirtualPC_WindowCaption2=\" Windows 98 \"", "VirtualPC_WindowCaption3=\"\"XP\"\""},
         {}},
    };
    for (const OkRow& row : rows) {
        SCOPED_TRACE(row.name);
        profile.values.clear();
        profile.writes.clear();
        profile.paths.clear();
        view.boxes.clear();
        SettingsDialogModel dialog(*state, profile, view);
        state->storeSettings(settingsOf({{"Virtual PC", "Guest 2", ""}, {false, true, false}, false, false, true}));
        dialog.initialise();
        for (const auto& edit : row.handEdit) profile.values[edit.first] = edit.second;
        row.change(view);

        EXPECT_TRUE(dialog.ok());
        EXPECT_EQ(profile.writes, row.written);
        EXPECT_EQ(dialog.wroteAny(), !row.written.empty());
        for (const std::string& path : profile.paths) EXPECT_EQ(path, "C:\\Hanetoki\\Vorbix.ini");
        for (const auto& value : profile.values) EXPECT_EQ(value.first.rfind("Settings/", 0), 0u) << value.first;
        for (const auto& value : row.file) EXPECT_EQ(profile.values[value.first], value.second) << value.first;
        EXPECT_TRUE(view.boxes.empty());
    }
}

// The whole road: a file holding "ON" in capitals is loaded as off and shown
// so; OK without a change leaves the file as it is, and a box checked by the
// user writes "on".
class IgnoringLibrary : public HookLibrary {
public:
    HookResult hook(WindowHandle, std::int32_t) override { return HookResult{true, 0}; }
    std::int32_t unhook() override { return 0; }
    void keyTrace(bool) override {}
    void pravikon(bool) override {}
    void setScanMap(const ScanMap&) override {}
    void logLine(const char*) override {}
    void logWithoutWaits() override {}
};

TEST_F(SettingsDialogTest, AFlagLoadedFromCapitalsStaysInTheFileUntilTheUserSetsIt) {
    profile.values["Settings/PravikonSupport"] = "ON";
    profile.values["Settings/KeybordTrace"] = "on";
    profile.values["Settings/ForwardCompareMode3"] = "On";
    IgnoringLibrary library;
    LoadSettings(*state, profile, library);
    model.initialise();
    EXPECT_FALSE(view.flags[static_cast<int>(SettingsFlag::PravikonSupport)]) << "shown as off";
    ASSERT_TRUE(model.ok());
    EXPECT_TRUE(profile.writes.empty());
    EXPECT_EQ(profile.values["Settings/PravikonSupport"], "ON");
    EXPECT_EQ(profile.values["Settings/ForwardCompareMode3"], "On");

    view.flags[static_cast<int>(SettingsFlag::PravikonSupport)] = true;
    ASSERT_TRUE(model.ok());
    const std::vector<std::string> written = {"PravikonSupport=on"};
    EXPECT_EQ(profile.writes, written);
    EXPECT_EQ(profile.values["Settings/KeybordTrace"], "on");
}

// Each of the nine writes failing in turn (every control changed): the box
// names the file and the system's text, nothing after the failed key is
// written, the controls keep what the user typed, and the model tells
// whether the file was changed all the same (then a Cancel reloads it). A
// second OK, once the file can be written, writes what is still missing.
TEST_F(SettingsDialogTest, AFailedWriteIsShownKeepsTheDialogOpenAndTellsWhatWasWritten) {
    const char* keys[] = {"VirtualPC_WindowCaption1", "VirtualPC_WindowCaption2", "VirtualPC_WindowCaption3",
                          "ForwardCompareMode1",      "ForwardCompareMode2",      "ForwardCompareMode3",
                          "KeyDefineList",            "KeybordTrace",             "PravikonSupport"};
    for (std::size_t k = 0; k < 9; ++k) {
        SCOPED_TRACE(keys[k]);
        profile.writes.clear();
        view.boxes.clear();
        SettingsDialogModel dialog(*state, profile, view);
        dialog.initialise();
        view.calls.clear();
        profile.failKey = keys[k];
        for (std::string& caption : view.captions) caption = "typed by the user";
        for (bool& p : view.prefix) p = true;
        for (bool& f : view.flags) f = true;

        EXPECT_FALSE(dialog.ok());

        ASSERT_EQ(profile.writes.size(), k + 1);
        EXPECT_EQ(profile.writes.back().substr(0, std::strlen(keys[k]) + 1), std::string(keys[k]) + "=");
        EXPECT_EQ(dialog.wroteAny(), k > 0) << "a key before the failed one is in the file";
        ASSERT_EQ(view.boxes.size(), 1u);
        EXPECT_EQ(view.boxes[0],
                  "\x90\xdd\x92\xe8\x83t\x83@\x83" "C\x83\x8b\x82\xc9\x8f\x91\x82\xab\x8d\x9e\x82\xdf\x82\xdc\x82\xb9"
                  "\x82\xf1\x82\xc5\x82\xb5\x82\xbd\x81" "B\r\n\r\nC:\\Hanetoki\\Vorbix.ini\r\n\r\nAccess is denied.");
        // The error text is read before anything else happens.
        const std::vector<std::string> calls = {"last error text", "error box"};
        EXPECT_EQ(view.calls, calls);
        // The log keeps what the box said.
        ASSERT_FALSE(view.logLines.empty());
        EXPECT_EQ(view.logLines.back(), std::string("INI FILE WRITE ERROR: C:\\Hanetoki\\Vorbix.ini [Settings] ") +
                                            keys[k] + " not written: Access is denied.");
        EXPECT_EQ(view.captions[0], "typed by the user");
        EXPECT_TRUE(view.prefix[2]);
        EXPECT_TRUE(view.flags[static_cast<int>(SettingsFlag::KeybordTrace)]);
        EXPECT_EQ(state->reloadRequested.load(), 0);

        profile.failKey.clear();
        profile.writes.clear();
        EXPECT_TRUE(dialog.ok());
        ASSERT_EQ(profile.writes.size(), 9 - k) << "the keys written before are not written again";
        EXPECT_EQ(profile.writes.front().substr(0, std::strlen(keys[k]) + 1), std::string(keys[k]) + "=");
        EXPECT_TRUE(dialog.wroteAny());
    }
}

// A key written by an OK that then failed counts as the file's: set back to
// what the dialog first showed, a second OK writes it back.
TEST_F(SettingsDialogTest, AKeyWrittenBeforeAFailureIsWrittenBackWhenTheUserUndoesIt) {
    state->storeSettings(settingsOf({{"Virtual PC", "", ""}, {false, false, false}, false, false, false}));
    model.initialise();
    view.captions[0] = "typed";
    view.flags[static_cast<int>(SettingsFlag::PravikonSupport)] = true;
    profile.failKey = "PravikonSupport";
    EXPECT_FALSE(model.ok());
    profile.failKey.clear();
    profile.writes.clear();
    view.captions[0] = "Virtual PC";
    EXPECT_TRUE(model.ok());
    const std::vector<std::string> written = {"VirtualPC_WindowCaption1=Virtual PC", "PravikonSupport=on"};
    EXPECT_EQ(profile.writes, written);
}

// The box's text through the view: the file's path and the system's text,
// its trailing line end and blanks removed.
TEST_F(SettingsDialogTest, TheErrorBoxNamesTheFileAndTheSystemsText) {
    struct Row {
        const char* name;
        std::string directory;
        std::string systemText;
        std::string expected;
    };
    const std::string head =
        "\x90\xdd\x92\xe8\x83t\x83@\x83" "C\x83\x8b\x82\xc9\x8f\x91\x82\xab\x8d\x9e\x82\xdf\x82\xdc\x82\xb9\x82\xf1"
        "\x82\xc5\x82\xb5\x82\xbd\x81" "B\r\n\r\n";
    const std::string longDirectory = "C:\\" + repeated("\x83\x41", 120);  // a 243-byte path of アs
    const std::string longText = repeated("\x83\x41", 127);              // the 254 bytes the view gives at most
    const Row rows[] = {
        {"line end and blanks removed", "C:\\a", "The disk is full. \r\n",
         head + "C:\\a\\Vorbix.ini\r\n\r\nThe disk is full."},
        {"no system text", "C:\\a", "", head + "C:\\a\\Vorbix.ini\r\n\r\n"},
        {"the longest path and text whole", longDirectory, longText,
         head + longDirectory + "\\Vorbix.ini\r\n\r\n" + longText},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::snprintf(state->programDirectory, kDirectoryBytes, "%s", row.directory.c_str());
        view.boxes.clear();
        view.errorText = row.systemText;
        profile.failKey = "VirtualPC_WindowCaption1";
        SettingsDialogModel dialog(*state, profile, view);
        dialog.initialise();
        view.captions[0] = "typed";
        EXPECT_FALSE(dialog.ok());
        ASSERT_EQ(view.boxes.size(), 1u);
        EXPECT_EQ(view.boxes[0], row.expected);
    }
}

// What the log file name edit shows while no file is written.
std::string notWritable(int weekday) {
    return "C:\\Hanetoki\\log\\log#0" + std::to_string(weekday) + ".txt" + textcodes::cp932("（今は書き込めません）");
}

TEST_F(SettingsDialogTest, TheLogButtonShowsTheNameAnewAndOpensTheFile) {
    struct Row {
        const char* name;
        std::string logName;
        std::vector<std::string> calls;
    };
    const Row rows[] = {
        {"a log file",
         "C:\\Hanetoki\\log\\log#02.txt",
         {"GetLogName", "show log name C:\\Hanetoki\\log\\log#02.txt", "GetLogName",
          "open C:\\Hanetoki\\log\\log#02.txt"}},
        // The log goes to the console: the file it will go to, and that it
        // cannot now; nothing to open.
        {"no log file", "", {"GetLogName", "show log name " + notWritable(3), "GetLogName"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        view.calls.clear();
        view.library = row.logName;
        view.today = 3;
        model.openLogFile();
        EXPECT_EQ(view.calls, row.calls);
    }
}

// While the log goes to the console, GetLogName is empty: the field names the
// weekday file beside the program, and says it cannot be written now.
TEST_F(SettingsDialogTest, WithoutALogFileTheFieldNamesTheFileThatWillBeWritten) {
    struct Row {
        int weekday;
        const char* file;
    };
    const Row rows[] = {{1, "log#01.txt"}, {6, "log#06.txt"}, {7, "log#07.txt"}};
    view.library = "";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        view.calls.clear();
        view.today = row.weekday;
        model.initialise();
        EXPECT_EQ(view.logNameText, std::string("C:\\Hanetoki\\log\\") + row.file +
                                        textcodes::cp932("（今は書き込めません）"));
    }
}

TEST_F(SettingsDialogTest, TheOtherEventsOfTheDialog) {
    profile.values["ScanCode/0x010"] = "80,01e------:---------";
    model.logNameFocused();
    model.editSettings();
    model.closing();
    const std::vector<std::string> expected = {"select log name", "open C:\\Hanetoki\\Vorbix.ini", "monitor off"};
    EXPECT_EQ(view.calls, expected);
    EXPECT_TRUE(profile.writes.empty());
}

// "編集..." on a settings file that is not there: the sample is offered,
// written on Yes and then opened; a file that is there (or held) is opened
// as it is.
TEST_F(SettingsDialogTest, EditOffersTheSampleWhenTheFileIsMissing) {
    const std::string path = "C:\\Hanetoki\\Vorbix.ini";
    const std::string question =
        "\x90\xdd\x92\xe8\x83t\x83@\x83" "C\x83\x8b Vorbix.ini \x82\xaa\x82\xa0\x82\xe8\x82\xdc\x82\xb9\x82\xf1\x81"
        "B\r\n\r\n" + path + "\r\n\r\n"
        "\x8c\xa9\x96{\x82\xcc\x90\xdd\x92\xe8\x82\xf0\x83v\x83\x8d\x83O\x83\x89\x83\x80\x82\xc6\x93\xaf\x82\xb6"
        "\x83t\x83H\x83\x8b\x83_\x81[\x82\xc9\x8f\x91\x82\xab\x8d\x9e\x82\xf1\x82\xc5\x8aJ\x82\xab\x82\xdc\x82\xb7"
        "\x82\xa9\x81H";  // 設定ファイル Vorbix.ini がありません。 / the path / 見本の設定を...開きますか？
    const std::string box = "\x90\xdd\x92\xe8\x83t\x83@\x83" "C\x83\x8b\x82\xc9\x8f\x91\x82\xab\x8d\x9e\x82\xdf\x82"
                            "\xdc\x82\xb9\x82\xf1\x82\xc5\x82\xb5\x82\xbd\x81" "B\r\n\r\n" + path +
                            "\r\n\r\nsystem text 5";
    struct Row {
        const char* name;
        std::uint32_t startError;
        bool answer;
        std::uint32_t createError;
        std::vector<std::string> calls;
        bool created;  // the sample handed to the file, whatever became of it
        bool wrote;
        std::vector<std::string> logLines;
    };
    const Row rows[] = {
        {"there: opened", 0, true, 0, {"open " + path}, false, false, {}},
        {"held by another program: opened, the editor tells", 32, true, 0, {"open " + path}, false, false, {}},
        {"missing, Yes: the sample written, then opened", kFileNotFound, true, 0,
         {"question box", "open " + path}, true, true,
         {"INI FILE CREATED: " + path + " from the sample settings (22 bytes)"}},
        {"missing, No: nothing written or opened", kFileNotFound, false, 0, {"question box"}, false, false, {}},
        {"made meanwhile: the file that is there is opened", kFileNotFound, true, kFileExists,
         {"question box", "open " + path}, true, false, {}},
        {"cannot be made: shown and logged, nothing opened", kFileNotFound, true, 5, {"question box", "error box"},
         true, false, {"INI FILE WRITE ERROR: " + path + " (the sample settings) not written: system text 5"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        MemoryProfile file;
        file.values["ScanCode/0x029"] = "80,000038029:";
        file.startError = row.startError;
        file.createError = row.createError;
        FakeView dialogView;
        dialogView.answer = row.answer;
        SettingsDialogModel dialog(*state, file, dialogView);
        dialog.editSettings();
        // The controls the sample's values reach are the next test's matter.
        std::vector<std::string> calls;
        for (const std::string& call : dialogView.calls)
            if (call.rfind("caption ", 0) != 0 && call.rfind("prefix ", 0) != 0 && call.rfind("flag ", 0) != 0)
                calls.push_back(call);
        EXPECT_EQ(calls, row.calls);
        if (row.startError == kFileNotFound) {
            ASSERT_EQ(dialogView.questions.size(), 1u);
            EXPECT_EQ(dialogView.questions[0], question);
        }
        EXPECT_EQ(file.creates.size(), row.created ? 1u : 0u);
        if (row.created) {
            EXPECT_EQ(file.creates[0], path + ": " + dialogView.sample);
        }
        EXPECT_EQ(dialog.wroteAny(), row.wrote) << "a sample written is reloaded even after Cancel";
        EXPECT_EQ(dialogView.logLines, row.logLines);
        if (row.createError == 5) {
            ASSERT_EQ(dialogView.boxes.size(), 1u);
            EXPECT_EQ(dialogView.boxes[0], box);
        }
        EXPECT_TRUE(file.writes.empty());
    }
}

// What OK and "編集..." meet in the file, read as the system's reader reads
// it (FakeProfile), and what each leaves there: a missing file gets the
// sample and then every value as the dialog shows it; a file that defines no
// key is offered the sample's key lines, put in as raw bytes after the first
// [ScanCode] header (the section the reader takes) or at the end, every
// other byte kept; a file with keys, or one held by another program, is
// only opened.
TEST_F(SettingsDialogTest, TheFileDecidesWhatOkAndEditWrite) {
    const std::string path = "C:\\Hanetoki\\Vorbix.ini";
    const std::string sample =
        "; sample\r\n[Settings]\r\nVirtualPC_WindowCaption1=Sample\r\nKeyDefineList=on\r\n"
        "[ScanCode]\r\n; keys\r\n0x029=80,000038029:\r\n";
    const std::string body = "; keys\r\n0x029=80,000038029:\r\n";
    const std::string withKeys = "[Settings]\r\n[ScanCode]\r\n0x010=80,01e------:---------\r\n";
    const std::string twoSections = "[ScanCode]\r\n; empty\r\n[Settings]\r\n[ScanCode]\r\n0x010=80,01e------:---------\r\n";
    const char* missing = nullptr;
    enum class Act { Ok, EditYes, EditNo };
    struct Row {
        const char* name;
        const char* file;  // nullptr: not there
        std::uint32_t held;
        Act act;
        std::vector<std::string> calls;  // the view's boxes and opens
        std::string after;               // the file's bytes; "" with writes: checked through the reader
        std::size_t writes;              // values written through the system's writer
        bool keys;                       // the reader then finds a key line
    };
    const std::string one = "VirtualPC_WindowCaption1=Guest\r\n";
    const Row rows[] = {
        {"OK, no file: the sample, then all nine values", missing, 0, Act::Ok, {}, "", 9, true},
        {"OK, an empty file: the changed value", "", 0, Act::Ok, {}, "[Settings]\r\n" + one, 1, false},
        {"OK, no [ScanCode]: the changed value", "[Settings]\r\n", 0, Act::Ok, {}, "[Settings]\r\n" + one, 1, false},
        {"OK, keys: the changed value", withKeys.c_str(), 0, Act::Ok, {}, "[Settings]\r\n" + one + withKeys.substr(12),
         1, true},
        {"edit, no file, Yes: the sample whole", missing, 0, Act::EditYes, {"question box", "open " + path}, sample, 0,
         true},
        {"edit, no file, No: nothing", missing, 0, Act::EditNo, {"question box"}, "(none)", 0, false},
        {"edit, an empty file, Yes: a header and the key lines", "", 0, Act::EditYes, {"question box", "open " + path},
         "[ScanCode]\r\n" + body, 0, true},
        {"edit, no [ScanCode], Yes: at the end", "[Settings]\r\nVirtualPC_WindowCaption1=Old\r\n; mine\r\n", 0,
         Act::EditYes, {"question box", "open " + path},
         "[Settings]\r\nVirtualPC_WindowCaption1=Old\r\n; mine\r\n[ScanCode]\r\n" + body, 0, true},
        {"edit, no [ScanCode], last line open, Yes", "[Settings]\r\nKeybordTrace=on", 0, Act::EditYes,
         {"question box", "open " + path}, "[Settings]\r\nKeybordTrace=on\r\n[ScanCode]\r\n" + body, 0, true},
        {"edit, an empty [ScanCode] before another section, Yes: after its header",
         "[Settings]\r\n[ScanCode]\r\n; here\r\n[Other]\r\nx=1\r\n", 0, Act::EditYes, {"question box", "open " + path},
         "[Settings]\r\n[ScanCode]\r\n" + body + "; here\r\n[Other]\r\nx=1\r\n", 0, true},
        {"edit, two [ScanCode], the first empty, Yes: into the first", twoSections.c_str(), 0, Act::EditYes,
         {"question box", "open " + path}, "[ScanCode]\r\n" + body + twoSections.substr(12), 0, true},
        {"edit, the header is the open last line, Yes", "[Settings]\r\n  [scancode] ", 0, Act::EditYes,
         {"question box", "open " + path}, "[Settings]\r\n  [scancode] \r\n" + body, 0, true},
        {"edit, no [ScanCode], No: opened as it is", "[Settings]\r\n", 0, Act::EditNo, {"question box", "open " + path},
         "[Settings]\r\n", 0, false},
        {"edit, keys: opened", withKeys.c_str(), 0, Act::EditYes, {"open " + path}, withKeys, 0, true},
        {"edit, held: opened, the editor tells", "[Settings]\r\n", 32, Act::EditYes, {"open " + path}, "[Settings]\r\n",
         0, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FakeProfile file;
        if (row.file != nullptr) file.files[path] = row.file;
        if (row.held != 0) file.heldFiles[path] = row.held;
        FakeView dialogView;
        dialogView.sample = sample;
        dialogView.answer = row.act != Act::EditNo;
        state->storeSettings(Settings{});  // the load of a file without values
        SettingsDialogModel dialog(*state, file, dialogView);
        dialog.initialise();
        dialogView.calls.clear();
        if (row.act == Act::Ok) {
            dialogView.captions[0] = "Guest";
            EXPECT_TRUE(dialog.ok());
        } else {
            dialog.editSettings();
        }
        std::vector<std::string> calls;
        for (const std::string& call : dialogView.calls)
            if (call == "question box" || call == "error box" || call.rfind("open ", 0) == 0) calls.push_back(call);
        EXPECT_EQ(calls, row.calls);
        std::size_t writes = 0;
        for (const std::string& call : file.calls) writes += call.rfind("write ", 0) == 0;
        EXPECT_EQ(writes, row.writes);
        const auto found = file.files.find(path);
        const std::string after = found == file.files.end() ? "(none)" : found->second;
        if (!row.after.empty()) {
            EXPECT_EQ(after, row.after);
        }
        file.heldFiles.clear();
        EXPECT_EQ(definesAnyKeyLine(file, state->programDirectory), row.keys);
        EXPECT_TRUE(dialogView.boxes.empty());
        const std::string before = row.file != nullptr ? row.file : "(none)";
        EXPECT_EQ(dialog.wroteAny(), row.writes > 0 || after != before) << "a file changed is reloaded even after Cancel";
    }
}

// OK on a missing file: what the reader then finds is the sample's key
// table under the values as the dialog showed them, changed or not (the
// sample's own caption and flag are overwritten).
TEST_F(SettingsDialogTest, OkWithoutAFileWritesTheSampleThenEveryValueAsShown) {
    const std::string path = "C:\\Hanetoki\\Vorbix.ini";
    FakeProfile file;
    FakeView dialogView;
    dialogView.sample = "[Settings]\r\nVirtualPC_WindowCaption2=Sample\r\nKeyDefineList=on\r\nPravikonSupport=on\r\n"
                        "[ScanCode]\r\n0x029=80,000038029:\r\n";
    state->storeSettings(Settings{});
    SettingsDialogModel dialog(*state, file, dialogView);
    dialog.initialise();
    dialogView.captions[0] = "Guest";
    dialogView.flags[static_cast<int>(SettingsFlag::KeybordTrace)] = true;
    ASSERT_TRUE(dialog.ok());
    const std::vector<std::string> expected = {
        "create " + path + " (" + std::to_string(dialogView.sample.size()) + " bytes)",
        "write " + path + " [Settings] VirtualPC_WindowCaption1=Guest",
        "write " + path + " [Settings] VirtualPC_WindowCaption2=",
        "write " + path + " [Settings] VirtualPC_WindowCaption3=",
        "write " + path + " [Settings] ForwardCompareMode1=off",
        "write " + path + " [Settings] ForwardCompareMode2=off",
        "write " + path + " [Settings] ForwardCompareMode3=off",
        "write " + path + " [Settings] KeyDefineList=off",
        "write " + path + " [Settings] KeybordTrace=on",
        "write " + path + " [Settings] PravikonSupport=off",
    };
    std::vector<std::string> changes;
    for (const std::string& call : file.calls)
        if (call.rfind("read ", 0) != 0) changes.push_back(call);
    EXPECT_EQ(changes, expected);
    const Settings read = readSettingValues(file, state->programDirectory);
    EXPECT_STREQ(read.caption[0], "Guest");
    EXPECT_STREQ(read.caption[1], "");
    EXPECT_FALSE(read.KeyDefineList);
    EXPECT_TRUE(read.KeybordTrace);
    EXPECT_TRUE(definesAnyKeyLine(file, state->programDirectory));
    EXPECT_TRUE(dialog.wroteAny());
    ASSERT_EQ(dialogView.logLines.size(), 1u);
    EXPECT_EQ(dialogView.logLines[0].rfind("INI FILE CREATED: " + path, 0), 0u);
    // A second OK finds the file: only what changes is written.
    file.calls.clear();
    ASSERT_TRUE(dialog.ok());
    for (const std::string& call : file.calls) EXPECT_EQ(call.rfind("read ", 0), 0u) << call;
}

// The sample written by "編集..." reaches every control the user has not
// changed; what the user changed stays in its control and differs from the
// file, so OK writes it and nothing else.
TEST_F(SettingsDialogTest, AfterEditWroteTheSampleTheUnchangedControlsShowIt) {
    const std::string path = "C:\\Hanetoki\\Vorbix.ini";
    FakeProfile file;
    FakeView dialogView;
    dialogView.sample = "[Settings]\r\nVirtualPC_WindowCaption1=Sample 1\r\nVirtualPC_WindowCaption2=Sample 2\r\n"
                        "ForwardCompareMode1=on\r\nForwardCompareMode2=on\r\nKeyDefineList=on\r\nKeybordTrace=on\r\n"
                        "[ScanCode]\r\n0x029=80,000038029:\r\n";
    state->storeSettings(Settings{});
    SettingsDialogModel dialog(*state, file, dialogView);
    dialog.initialise();
    // Changed by the user before 編集...: caption 2, comparison 2, the trace.
    dialogView.captions[1] = "Mine";
    dialogView.prefix[1] = true;
    dialogView.flags[static_cast<int>(SettingsFlag::KeybordTrace)] = true;
    dialog.editSettings();
    EXPECT_EQ(dialogView.captions[0], "Sample 1");
    EXPECT_EQ(dialogView.captions[1], "Mine");
    EXPECT_EQ(dialogView.captions[2], "");
    EXPECT_TRUE(dialogView.prefix[0]);
    EXPECT_TRUE(dialogView.prefix[1]);
    EXPECT_TRUE(dialogView.flags[static_cast<int>(SettingsFlag::KeyDefineList)]);
    EXPECT_TRUE(dialogView.flags[static_cast<int>(SettingsFlag::KeybordTrace)]);
    EXPECT_FALSE(dialogView.flags[static_cast<int>(SettingsFlag::PravikonSupport)]);

    file.calls.clear();
    ASSERT_TRUE(dialog.ok());
    std::vector<std::string> writes;
    for (const std::string& call : file.calls)
        if (call.rfind("read ", 0) != 0) writes.push_back(call);
    // The comparison and the trace the user set are what the sample holds.
    EXPECT_EQ(writes, std::vector<std::string>{"write " + path + " [Settings] VirtualPC_WindowCaption2=Mine"});
}

// The shipped sample's key lines, added to a file of the user's own, give
// the sample's five keys; the user's bytes stay where they were.
TEST_F(SettingsDialogTest, TheShippedSamplesKeyLinesAddedGiveItsKeys) {
    std::ifstream in(VORBIX_SOURCE_DIR "/resources/Vorbix.ini", std::ios::binary);
    const std::string sample((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(sample.empty());
    const std::string path = "C:\\Hanetoki\\Vorbix.ini";
    const std::string mine = "; mine\r\n[Settings]\r\nVirtualPC_WindowCaption1=Guest\r\n";
    FakeProfile file;
    file.files[path] = mine;
    FakeView dialogView;
    dialogView.sample = sample;
    SettingsDialogModel dialog(*state, file, dialogView);
    dialog.editSettings();
    const std::string after = file.files[path];
    EXPECT_EQ(after.substr(0, mine.size()), mine);
    EXPECT_EQ(after.substr(mine.size(), 12), "[ScanCode]\r\n");
    EXPECT_EQ(after.substr(after.size() - 2), "\r\n");
    ASSERT_EQ(dialogView.logLines.size(), 1u);
    EXPECT_EQ(dialogView.logLines[0].rfind("INI FILE KEYS ADDED: " + path + " the sample's key lines (", 0), 0u)
        << dialogView.logLines[0];
    FakeHookLibrary library;
    LoadSettings(*state, file, library);
    int defined = 0;
    for (const ScanMapEntry& entry : state->keyTable.entries) defined += entry.defined;
    EXPECT_EQ(defined, 5);
    for (const std::string& line : library.logLines()) EXPECT_EQ(line.find("WARNING"), std::string::npos) << line;
    EXPECT_STREQ(state->targets.caption[0], "Guest");
}

}  // namespace
}  // namespace vorbix
