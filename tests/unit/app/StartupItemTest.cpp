// The startup item: its check mark and its action for each thing the Startup
// folder may hold under the build's name, the log line of each result and
// the box of a failure; the shortcut's name per build.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FakeAppSeams.h"
#include "StartupItem.h"
#include "TextCodes.h"

namespace vorbix {
namespace {

using textcodes::utf8;

class RecordingStartup : public StartupPlatform {
public:
    StartupShortcut found = StartupShortcut::Missing;
    std::uint32_t makeError = 0, removeError = 0;
    std::vector<std::string> calls;

    StartupShortcut find() override {
        calls.push_back("find");
        return found;
    }
    std::uint32_t make() override {
        calls.push_back("make");
        return makeError;
    }
    std::uint32_t remove() override {
        calls.push_back("remove");
        return removeError;
    }
    void tellFailure(StartupAction action, std::uint32_t error) override {
        char text[32];
        std::snprintf(text, sizeof text, "tell %s 0x%08X", action == StartupAction::Make ? "make" : "remove",
                      static_cast<unsigned>(error));
        calls.push_back(text);
    }
};

constexpr std::uint32_t kAccessDenied = 0x80070005;  // HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED)

TEST(StartupItem, EachShortcutStateChecksAndActs) {
    const struct {
        const char* name;
        StartupShortcut found;
        std::uint32_t makeError, removeError;
        bool checked;
        std::vector<std::string> calls;
        std::vector<std::string> lines;
    } rows[] = {
        {"none: made", StartupShortcut::Missing, 0, 0, false, {"find", "make"}, {"STARTUP SHORTCUT -> MADE"}},
        {"this program's: removed", StartupShortcut::ThisProgram, 0, 0, true, {"find", "remove"},
         {"STARTUP SHORTCUT -> REMOVED"}},
        {"another path's (a copy moved away): made for this one", StartupShortcut::OtherProgram, 0, 0, false,
         {"find", "make"}, {"STARTUP SHORTCUT -> MADE"}},
        {"a file that is no shortcut: made over it", StartupShortcut::Unreadable, 0, 0, false, {"find", "make"},
         {"STARTUP SHORTCUT -> MADE"}},
        {"not made: told in a box", StartupShortcut::Missing, kAccessDenied, 0, false,
         {"find", "make", "tell make 0x80070005"}, {"STARTUP SHORTCUT -> NOT MADE (error 0x80070005)"}},
        {"not made over a file that is no shortcut", StartupShortcut::Unreadable, 0x80004005, 0, false,
         {"find", "make", "tell make 0x80004005"}, {"STARTUP SHORTCUT -> NOT MADE (error 0x80004005)"}},
        {"not removed: told in a box", StartupShortcut::ThisProgram, 0, kAccessDenied, true,
         {"find", "remove", "tell remove 0x80070005"}, {"STARTUP SHORTCUT -> NOT REMOVED (error 0x80070005)"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(startupChecked(row.found), row.checked);
        RecordingStartup platform;
        platform.found = row.found;
        platform.makeError = row.makeError;
        platform.removeError = row.removeError;
        FakeHookLibrary log;
        switchStartup(platform, log);
        EXPECT_EQ(platform.calls, row.calls);
        EXPECT_EQ(log.logLines(), row.lines);
    }
}

TEST(StartupItem, OneShortcutNamePerBuild) {
    EXPECT_EQ(utf8(startupShortcutName(BuildBits::Bits32)), "Hanetoki (32ビット版).lnk");
    EXPECT_EQ(utf8(startupShortcutName(BuildBits::Bits64)), "Hanetoki (64ビット版).lnk");
}

TEST(StartupItem, TheFailureBoxSaysWhatAndTheSystemsReason) {
    const struct {
        const char* name;
        StartupAction action;
        const char* reason;
        std::size_t size;
        std::string text;  // UTF-8
    } rows[] = {
        {"not made", StartupAction::Make, "Access is denied.", 256,
         "スタートアップのショートカットを作成できませんでした。\r\nAccess is denied."},
        {"not removed", StartupAction::Remove, "Access is denied.", 256,
         "スタートアップのショートカットを削除できませんでした。\r\nAccess is denied."},
        {"no reason known", StartupAction::Make, "", 256, "スタートアップのショートカットを作成できませんでした。"},
        {"cut on a whole character: the half of ト is left out", StartupAction::Make, "x", 8, "スター\r"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<char> out(row.size, 'x');
        startupFailureText(row.action, row.reason, out.data(), out.size());
        EXPECT_EQ(utf8(out.data()), row.text);
    }
}

}  // namespace
}  // namespace vorbix
