// The settings dialog's logic against a view that keeps the controls' state
// and records every call, and a settings file in memory whose writes can fail.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Settings.h"
#include "SettingsDialogModel.h"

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
    std::size_t readStart(const char*, unsigned char*, std::size_t) override { return 0; }

    std::map<std::string, std::string> values;
    std::vector<std::string> writes;
    std::vector<std::string> paths;
    std::string failKey;
};

// The dialog's controls as plain values, and the calls in order.
class FakeView : public SettingsDialogView {
public:
    explicit FakeView(AppState& state) : state_(state) {}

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
    std::string errorText = "Access is denied.\r\n";
    std::vector<std::string> calls;
    std::vector<std::string> boxes;
    // Whether another thread found the settings lock taken, per control set.
    std::vector<bool> lockedWhileShown;

private:
    void record(const std::string& call) {
        calls.push_back(call);
        if (call.rfind("caption", 0) == 0 || call.rfind("prefix", 0) == 0 || call.rfind("flag", 0) == 0 ||
            call == "GetLogName") {
            bool locked = false;
            std::thread probe([&] {
                locked = !state_.settingsLock.try_lock();
                if (!locked) state_.settingsLock.unlock();
            });
            probe.join();
            lockedWhileShown.push_back(locked);
        }
    }

    AppState& state_;
};

class SettingsDialogTest : public ::testing::Test {
protected:
    void SetUp() override { std::snprintf(state->programDirectory, kDirectoryBytes, "%s", "C:\\Hanetoki"); }

    std::unique_ptr<AppState> state = std::make_unique<AppState>();
    MemoryProfile profile;
    FakeView view{*state};
    SettingsDialogModel model{*state, profile, view};
};

TEST_F(SettingsDialogTest, OpeningShowsTheLastLoadThenTheLogNameThenConnectsTheMonitorAndGoesOnTop) {
    std::snprintf(state->targets.caption[0], kCaptionBytes, "%s", "Virtual PC - Windows 98");
    std::snprintf(state->targets.caption[2], kCaptionBytes, "%s", "\x83\\\x83t\x83g");  // ソフト
    state->targets.prefixMatch[0] = 1;
    state->targets.prefixMatch[1] = 2;  // only 1 means on
    state->PravikonSupport = 1;
    state->KeyDefineList = 0;
    state->KeybordTrace = 1;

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

TEST_F(SettingsDialogTest, OpeningReadsTheStateUnderTheSettingsLockAndReleasesIt) {
    model.initialise();
    // Nine controls set under the lock; the library asked after it.
    ASSERT_EQ(view.lockedWhileShown.size(), 10u);
    for (std::size_t i = 0; i < 9; ++i) EXPECT_TRUE(view.lockedWhileShown[i]) << view.calls[i];
    EXPECT_FALSE(view.lockedWhileShown[9]) << "the lock is not held for the library call";
    EXPECT_TRUE(state->settingsLock.try_lock());
    state->settingsLock.unlock();
}

// One state of the controls and the nine values OK writes for it, in order.
struct OkRow {
    const char* name;
    std::string captions[3];
    bool prefix[3];
    bool pravikon, keyList, trace;
    std::vector<std::string> written;
};

std::string repeated(const std::string& piece, std::size_t times) {
    std::string text;
    for (std::size_t i = 0; i < times; ++i) text += piece;
    return text;
}

TEST_F(SettingsDialogTest, OkWritesAllNineKeysOfTheControlsAsTheyAre) {
    const std::string ascii300 = repeated("0123456789", 30);
    // "ア" is two bytes: 150 of them put a lead byte at offset 254.
    const std::string wide300 = repeated("\x83\x41", 150);
    // One byte first: 255 bytes end on a whole double-byte character.
    const std::string shifted = "x" + wide300;
    const OkRow rows[] = {
        {"all empty and off",
         {"", "", ""},
         {false, false, false},
         false, false, false,
         {"VirtualPC_WindowCaption1=", "VirtualPC_WindowCaption2=", "VirtualPC_WindowCaption3=",
          "ForwardCompareMode1=off", "ForwardCompareMode2=off", "ForwardCompareMode3=off", "KeyDefineList=off",
          "KeybordTrace=off", "PravikonSupport=off"}},
        {"all set and on",
         {"Virtual PC", "\x83\\\x83t\x83g", "Guest 3"},
         {true, true, true},
         true, true, true,
         {"VirtualPC_WindowCaption1=Virtual PC", "VirtualPC_WindowCaption2=\x83\\\x83t\x83g",
          "VirtualPC_WindowCaption3=Guest 3", "ForwardCompareMode1=on", "ForwardCompareMode2=on",
          "ForwardCompareMode3=on", "KeyDefineList=on", "KeybordTrace=on", "PravikonSupport=on"}},
        {"each check box on its own key",
         {"a", "", "c"},
         {false, true, false},
         false, true, false,
         {"VirtualPC_WindowCaption1=a", "VirtualPC_WindowCaption2=", "VirtualPC_WindowCaption3=c",
          "ForwardCompareMode1=off", "ForwardCompareMode2=on", "ForwardCompareMode3=off", "KeyDefineList=on",
          "KeybordTrace=off", "PravikonSupport=off"}},
        {"trace and Pravikon apart",
         {"", "", ""},
         {true, false, false},
         true, false, true,
         {"VirtualPC_WindowCaption1=", "VirtualPC_WindowCaption2=", "VirtualPC_WindowCaption3=",
          "ForwardCompareMode1=on", "ForwardCompareMode2=off", "ForwardCompareMode3=off", "KeyDefineList=off",
          "KeybordTrace=on", "PravikonSupport=on"}},
        {"300-byte captions cut to 255 bytes without a half character",
         {ascii300, wide300, shifted},
         {false, false, false},
         false, false, false,
         {"VirtualPC_WindowCaption1=" + ascii300.substr(0, 255), "VirtualPC_WindowCaption2=" + wide300.substr(0, 254),
          "VirtualPC_WindowCaption3=" + shifted.substr(0, 255), "ForwardCompareMode1=off", "ForwardCompareMode2=off",
          "ForwardCompareMode3=off", "KeyDefineList=off", "KeybordTrace=off", "PravikonSupport=off"}},
    };
    for (const OkRow& row : rows) {
        SCOPED_TRACE(row.name);
        profile.writes.clear();
        profile.paths.clear();
        for (int n = 0; n < 3; ++n) {
            view.captions[n] = row.captions[n];
            view.prefix[n] = row.prefix[n];
        }
        view.flags[static_cast<int>(SettingsFlag::PravikonSupport)] = row.pravikon;
        view.flags[static_cast<int>(SettingsFlag::KeyDefineList)] = row.keyList;
        view.flags[static_cast<int>(SettingsFlag::KeybordTrace)] = row.trace;

        EXPECT_TRUE(model.ok());
        EXPECT_EQ(profile.writes, row.written);
        for (const std::string& path : profile.paths) EXPECT_EQ(path, "C:\\Hanetoki\\Vorbix.ini");
        for (const auto& value : profile.values) EXPECT_EQ(value.first.rfind("Settings/", 0), 0u) << value.first;
        EXPECT_TRUE(view.boxes.empty());
    }
}

// OK without a change writes back what the dialog showed: a flag that the
// file held as "ON" was loaded as off, and goes back as "off".
TEST_F(SettingsDialogTest, OkWithoutAChangeWritesTheShownStateBack) {
    std::snprintf(state->targets.caption[1], kCaptionBytes, "%s", "Guest");
    state->targets.prefixMatch[1] = 1;
    state->KeybordTrace = 1;
    state->PravikonSupport = 0;  // the file said "ON"
    model.initialise();
    ASSERT_TRUE(model.ok());
    const std::vector<std::string> expected = {
        "VirtualPC_WindowCaption1=", "VirtualPC_WindowCaption2=Guest", "VirtualPC_WindowCaption3=",
        "ForwardCompareMode1=off", "ForwardCompareMode2=on",        "ForwardCompareMode3=off",
        "KeyDefineList=off",         "KeybordTrace=on",                "PravikonSupport=off"};
    EXPECT_EQ(profile.writes, expected);
}

// The whole road: a file holding "ON" in capitals, loaded, shown and written
// back by OK without a change, holds "off" afterwards.
class IgnoringLibrary : public HookLibrary {
public:
    HookResult hook(WindowHandle, std::int32_t) override { return HookResult{true, 0}; }
    std::int32_t unhook() override { return 0; }
    void keyTrace(bool) override {}
    void pravikon(bool) override {}
    void setScanMap(const ScanMap&) override {}
    void logLine(const char*) override {}
};

TEST_F(SettingsDialogTest, AFlagLoadedFromCapitalsIsWrittenBackAsOff) {
    profile.values["Settings/PravikonSupport"] = "ON";
    profile.values["Settings/KeybordTrace"] = "on";
    profile.values["Settings/ForwardCompareMode3"] = "On";
    IgnoringLibrary library;
    LoadSettings(*state, profile, library);
    model.initialise();
    ASSERT_TRUE(model.ok());
    EXPECT_EQ(profile.values["Settings/PravikonSupport"], "off");
    EXPECT_EQ(profile.values["Settings/KeybordTrace"], "on");
    EXPECT_EQ(profile.values["Settings/ForwardCompareMode3"], "off");
    EXPECT_EQ(profile.writes.size(), 9u);
}

// Each of the nine writes failing in turn: the box names the file and the
// system's text, nothing after the failed key is written, the controls keep
// what the user typed, and nothing asks for a reload.
TEST_F(SettingsDialogTest, AFailedWriteIsShownAndKeepsTheDialogOpen) {
    const char* keys[] = {"VirtualPC_WindowCaption1", "VirtualPC_WindowCaption2", "VirtualPC_WindowCaption3",
                          "ForwardCompareMode1",      "ForwardCompareMode2",      "ForwardCompareMode3",
                          "KeyDefineList",            "KeybordTrace",             "PravikonSupport"};
    for (std::size_t k = 0; k < 9; ++k) {
        SCOPED_TRACE(keys[k]);
        profile.writes.clear();
        view.calls.clear();
        view.boxes.clear();
        profile.failKey = keys[k];
        view.captions[0] = "typed by the user";
        view.prefix[2] = true;
        view.flags[static_cast<int>(SettingsFlag::KeybordTrace)] = true;

        EXPECT_FALSE(model.ok());

        ASSERT_EQ(profile.writes.size(), k + 1);
        EXPECT_EQ(profile.writes.back().substr(0, std::strlen(keys[k]) + 1), std::string(keys[k]) + "=");
        ASSERT_EQ(view.boxes.size(), 1u);
        EXPECT_EQ(view.boxes[0],
                  "\x90\xdd\x92\xe8\x83t\x83@\x83" "C\x83\x8b\x82\xc9\x8f\x91\x82\xab\x8d\x9e\x82\xdf\x82\xdc\x82\xb9"
                  "\x82\xf1\x82\xc5\x82\xb5\x82\xbd\x81" "B\r\n\r\nC:\\Hanetoki\\Vorbix.ini\r\n\r\nAccess is denied.");
        // The error text is read before anything else happens.
        const std::vector<std::string> calls = {"last error text", "error box"};
        EXPECT_EQ(view.calls, calls);
        EXPECT_EQ(view.captions[0], "typed by the user");
        EXPECT_TRUE(view.prefix[2]);
        EXPECT_TRUE(view.flags[static_cast<int>(SettingsFlag::KeybordTrace)]);
        EXPECT_EQ(state->reloadRequested.load(), 0);
    }
}

TEST_F(SettingsDialogTest, TheErrorBoxTextIsCutWithoutAHalfCharacter) {
    struct Row {
        const char* name;
        std::string systemText;
        std::size_t size;
        std::string expected;
    };
    const std::string head =
        "\x90\xdd\x92\xe8\x83t\x83@\x83" "C\x83\x8b\x82\xc9\x8f\x91\x82\xab\x8d\x9e\x82\xdf\x82\xdc\x82\xb9\x82\xf1"
        "\x82\xc5\x82\xb5\x82\xbd\x81" "B\r\n\r\nC:\\a\\Vorbix.ini\r\n\r\n";
    const Row rows[] = {
        {"line end and blanks removed", "The disk is full. \r\n", kWriteErrorBytes, head + "The disk is full."},
        {"no system text", "", kWriteErrorBytes, head},
        {"cut on a whole character", "\x83\x41\x83\x41\x83\x41", head.size() + 4, head + "\x83\x41"},
        {"cut before a half character", "x\x83\x41\x83\x41", head.size() + 3, head + "x"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<char> out(row.size, '#');
        SettingsDialogModel::writeErrorText("C:\\a\\Vorbix.ini", row.systemText.c_str(), out.data(), out.size());
        EXPECT_EQ(std::string(out.data()), row.expected);
    }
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
        // The log goes to the console: nothing to open.
        {"no log file", "", {"GetLogName", "show log name ", "GetLogName"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        view.calls.clear();
        view.library = row.logName;
        model.openLogFile();
        EXPECT_EQ(view.calls, row.calls);
    }
}

TEST_F(SettingsDialogTest, TheOtherEventsOfTheDialog) {
    model.logNameFocused();
    model.editSettings();
    model.closing();
    const std::vector<std::string> expected = {"select log name", "open C:\\Hanetoki\\Vorbix.ini", "monitor off"};
    EXPECT_EQ(view.calls, expected);
    EXPECT_TRUE(profile.writes.empty());
}

}  // namespace
}  // namespace vorbix
