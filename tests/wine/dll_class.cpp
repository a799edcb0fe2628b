// The exported interface of Vorbix.dll, linked and called for real in one
// process: the class's methods, GST_HOOK and GST_UNHOOK on a window of this
// thread and on a window that is gone, and the hook procedure's export.
//
// The library logs to "log" beside this program; that file collects the
// lines of earlier runs and other programs too, so every check looks only at
// this process's lines written after a mark.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "Vorbix.h"
#include "WineHarness.h"

namespace {

std::string hex8(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%8.8x", value);
    return text;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) text += "  " + line + "\n";
    return text;
}

class DllClass : public ::testing::Test {
protected:
    void SetUp() override {
        logName_ = vorbix_.GetLogName();
        mark_ = harness::readLog(logName_).size();
    }

    // This process's messages since the mark.
    std::vector<std::string> newLines() const {
        std::vector<std::string> out;
        const auto lines = harness::readLog(logName_);
        for (std::size_t i = mark_; i < lines.size(); ++i)
            if (lines[i].wellFormed && lines[i].processId == GetCurrentProcessId()) out.push_back(lines[i].message);
        return out;
    }

    static HWND makeWindow() {
        return CreateWindowExA(0, "STATIC", "dll_class", WS_OVERLAPPED, 0, 0, 50, 50, nullptr, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
    }

    CVorbix vorbix_;
    std::string logName_;
    std::size_t mark_ = 0;
};

TEST_F(DllClass, ReportsVersionReferenceCountAndTheFileItLogsTo) {
    EXPECT_EQ(vorbix_.GetDllVersion(), 6);

    // The weekday file in "log" beside the first program that mapped the library: this one.
    const std::string prefix = harness::moduleDirectory() + "\\log\\log#0";
    ASSERT_EQ(logName_.size(), prefix.size() + 5) << logName_;
    EXPECT_EQ(logName_.compare(0, prefix.size(), prefix), 0) << logName_;
    EXPECT_GE(logName_[prefix.size()], '1');
    EXPECT_LE(logName_[prefix.size()], '7');
    EXPECT_EQ(logName_.substr(prefix.size() + 1), ".txt");

    // This process's attach line holds the count that GetReferenceCount reports.
    std::string attachLine;
    for (const auto& line : harness::readLog(logName_))
        if (line.processId == GetCurrentProcessId() &&
            line.message.rfind("[VorbixDll]: PROCESS ATTACH, REFERNCE COUNT = ", 0) == 0)
            attachLine = line.message;
    EXPECT_EQ(attachLine,
              "[VorbixDll]: PROCESS ATTACH, REFERNCE COUNT = " + std::to_string(vorbix_.GetReferenceCount()));

    CVorbix other;
    other = vorbix_;
    EXPECT_EQ(other.GetReferenceCount(), vorbix_.GetReferenceCount());
}

TEST_F(DllClass, LogPrintfAndLogOutputLevel) {
    vorbix_.LogPrintf(1, "dll_class %s 100%%", "50%");
    vorbix_.LogOutputLevel(0);
    vorbix_.LogPrintf(1, "%s", "dll_class hidden");
    vorbix_.LogOutputLevel(1);  // its own line is filtered by level 0
    vorbix_.LogPrintf(1, "%s", "dll_class shown");
    const std::vector<std::string> expected = {"dll_class 50% 100%", "[VorbixDll]: LOG OUTPUT LEVEL = 0",
                                               "dll_class shown"};
    EXPECT_EQ(newLines(), expected) << joined(newLines());
}

TEST_F(DllClass, HooksAWindowOfThisThreadAndHandsTheModeBack) {
    struct Row {
        const char* name;
        bool pravikon;
        int mode;
        int expectedMode;
        std::vector<std::uint32_t> posted;  // lParams of the keys GST_HOOK posts
    };
    const Row rows[] = {
        {"katakana, Pravikon off", false, 3, 3, {}},
        {"katakana, Pravikon on: switched to hiragana", true, 3, 2, {0x00700001, 0xc0700001}},
        {"other window", true, 0, 0, {}},
    };
    // Column 1 of the katakana/hiragana key: the key itself.
    std::vector<int> table(15360, -1);
    for (int entry = 0; entry < 256; ++entry) table[static_cast<std::size_t>(entry) * 60] = 0;
    table[0x70 * 60] = 1;
    table[0x70 * 60 + 1] = 0;
    table[0x70 * 60 + 2] = 0;
    table[0x70 * 60 + 10] = 0x070;
    vorbix_.SetScanMap(table.data());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const HWND window = makeWindow();
        ASSERT_NE(window, nullptr);
        vorbix_.Pravikon(row.pravikon);
        const std::size_t before = newLines().size();

        SetLastError(12345);
        EXPECT_NE(GST_HOOK(window, row.mode), 0);
        EXPECT_EQ(GetLastError(), 0u) << "an installed hook leaves no error";
        const int handedBack = GST_UNHOOK();
        // Fetched once the hook is off, so the hook never sees its own keys.
        std::vector<std::uint32_t> posted;
        MSG msg;
        while (PeekMessageA(&msg, window, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE))
            posted.push_back(static_cast<std::uint32_t>(msg.lParam));

        EXPECT_EQ(handedBack, row.expectedMode);
        EXPECT_EQ(posted, row.posted);
        const auto all = newLines();
        const std::vector<std::string> lines(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
        ASSERT_GE(lines.size(), 3u) << joined(lines);
        EXPECT_EQ(lines[0], "[VorbixDll]: PROCESS-ID = " + hex8(GetCurrentProcessId()) +
                                ", THREAD-ID = " + hex8(GetCurrentThreadId()));
        EXPECT_EQ(lines[1].rfind("[VorbixDll]: KEY HOOK SUCCEED (ADDR=0x", 0), 0u) << joined(lines);
        EXPECT_NE(std::find(lines.begin(), lines.end(), "[VorbixDll]: KEY UNHOOK SUCCEED"), lines.end())
            << joined(lines);
        DestroyWindow(window);
    }
    vorbix_.Pravikon(false);
}

TEST_F(DllClass, AWindowThatIsGoneGetsNoHookAndItsUnhookReportsAnError) {
    const HWND window = makeWindow();
    ASSERT_NE(window, nullptr);
    DestroyWindow(window);
    vorbix_.Pravikon(false);

    EXPECT_EQ(GST_HOOK(window, 1), 0);
    // Left after the library's own log lines, for the caller to read.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    EXPECT_EQ(GST_UNHOOK(), 1);

    const auto lines = newLines();
    ASSERT_EQ(lines.size(), 4u) << joined(lines);
    EXPECT_EQ(lines[0], "[VorbixDll]: PROCESS-ID = 0x00000000, THREAD-ID = 0x00000000");
    EXPECT_EQ(lines[1], "[VorbixDll]: KEY HOOK ERROR - NO WINDOW THREAD(" + std::to_string(ERROR_INVALID_WINDOW_HANDLE) + ")");
    EXPECT_EQ(lines[2].rfind("[VorbixDll]: KEY UNHOOK ERROR - (", 0), 0u) << joined(lines);
    EXPECT_EQ(lines[3], "[VorbixDll]: GST - SAVE ALPHANUMERIC MODE");
}

TEST_F(DllClass, HookProcedureIsExportedUndecoratedAndLoggedAtAttach) {
    const HMODULE module = GetModuleHandleA(VORBIX_DLL_FILE);
    ASSERT_NE(module, nullptr);
    const FARPROC keyProc = GetProcAddress(module, "GST_KeyProc");
    ASSERT_NE(keyProc, nullptr);
    EXPECT_EQ(GetProcAddress(module, "GST_KeyProc@12"), nullptr);
    std::string addressLine;
    for (const auto& line : harness::readLog(logName_))
        if (line.processId == GetCurrentProcessId() && line.message.rfind("[VorbixDll]: DLL KEYPROC ADDR = ", 0) == 0)
            addressLine = line.message;
    // The whole address, also where it needs more than eight digits (x86-64).
    char address[32];
    std::snprintf(address, sizeof address, "0x%8.8llx",
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(keyProc)));
    EXPECT_EQ(addressLine, std::string("[VorbixDll]: DLL KEYPROC ADDR = ") + address);
}

}  // namespace
