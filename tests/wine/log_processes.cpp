// The log writer with the real Win32 calls, across processes: concurrent
// appends from two processes, and an unopenable file with the question box
// answered by this driver. Children are this same program started with a
// mode argument.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "LogWriter.h"
#include "Win32LogPlatform.h"
#include "WineHarness.h"

namespace {

using Lines = std::vector<std::string>;

const char* const kBoxCaption = "Logging Error";
const std::string kOpenError = "< Logfile open error : errno = 13 >";
const std::string kWait = kOpenError + " Retry, Wait 1 second\n";
const std::string kFiveWaits = kWait + kWait + kWait + kWait + kWait;

// ---------------------------------------------------------------------------
// Children.

// A line's payload: its own letter repeated, with a length that varies from
// line to line, so a torn or interleaved line cannot pass for a whole one.
std::string payload(char letter, int index) { return std::string(static_cast<std::size_t>(20 + (index * 37) % 280), letter); }

// The message of line `index` of the appending child `letter`.
std::string appendedMessage(char letter, int index) {
    char head[16];
    std::snprintf(head, sizeof head, "%c %05d ", letter, index);
    return head + payload(letter, index);
}

int childAppend(const char* directory, char letter, int count, const char* startEvent) {
    // Both writers start at one signal, so that their appends overlap.
    if (HANDLE go = OpenEventA(SYNCHRONIZE, FALSE, startEvent)) {
        WaitForSingleObject(go, 10000);
        CloseHandle(go);
    }
    Win32LogPlatform platform;
    vorbix::LogWriter writer(platform);
    writer.configure(vorbix::DateRotated, directory, vorbix::DayOfWeek);
    writer.setLevel(1);
    for (int i = 0; i < count; ++i) writer.writeText(1, appendedMessage(letter, i).c_str());
    return 0;
}

int childMessages(const char* directory, int argc, char** argv) {
    Win32LogPlatform platform;
    vorbix::LogWriter writer(platform);
    writer.configure(vorbix::DateRotated, directory, vorbix::DayOfWeek);
    writer.setLevel(1);
    for (int i = 0; i < argc; ++i) writer.writeText(1, argv[i]);
    return 0;
}

// ---------------------------------------------------------------------------
// Driver helpers.

std::string exePath() {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, sizeof path);
    return path;
}

std::string withoutCarriageReturns(const std::string& text) {
    std::string out;
    for (char c : text)
        if (c != '\r') out += c;
    return out;
}

// The messages of the lines, each checked for the stamp prefix; a line that
// does not end in CR LF is reported as "<unterminated>".
Lines messagesOfFile(const std::string& bytes) {
    Lines out;
    std::size_t start = 0;
    while (start < bytes.size()) {
        const std::size_t end = bytes.find("\r\n", start);
        if (end == std::string::npos) {
            out.push_back("<unterminated>" + bytes.substr(start));
            break;
        }
        const std::string line = bytes.substr(start, end - start);
        const std::size_t mark = line.find("> ");
        // "YYYY-MM-DD hh:mm:ss.mmm PPPP-TTTT> " is at least 35 bytes.
        out.push_back(mark != std::string::npos && mark >= 33 && line[4] == '-' && line[10] == ' '
                          ? line.substr(mark + 2)
                          : "<no stamp>" + line);
        start = end + 2;
    }
    return out;
}

class TempDirectory {
public:
    TempDirectory() {
        char base[MAX_PATH] = {};
        GetTempPathA(sizeof base, base);
        path_ = std::string(base) + "vorbix-log-" + std::to_string(GetCurrentProcessId()) + "-" +
                std::to_string(GetTickCount());
        CreateDirectoryA(path_.c_str(), nullptr);
    }
    ~TempDirectory() {
        WIN32_FIND_DATAA found;
        HANDLE search = FindFirstFileA((path_ + "\\*").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                    DeleteFileA((path_ + "\\" + found.cFileName).c_str());
            } while (FindNextFileA(search, &found));
            FindClose(search);
        }
        RemoveDirectoryA(path_.c_str());
    }
    const std::string& path() const { return path_; }
    // The file a writer configured at this directory uses now.
    std::string logFile() const {
        Win32LogPlatform platform;
        vorbix::LogWriter writer(platform);
        writer.configure(vorbix::DateRotated, path_.c_str(), vorbix::DayOfWeek);
        return writer.fileNames(true);
    }

private:
    std::string path_;
};

// A child process of this program; its standard output goes to a file that
// the driver reads while it runs.
class Child {
public:
    Child(const std::string& arguments, const std::string& outputPath) : outputPath_(outputPath) {
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        HANDLE out = CreateFileA(outputPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                 CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        startup.hStdOutput = out;
        startup.hStdError = out;
        std::string command = "\"" + exePath() + "\" " + arguments;
        std::vector<char> line(command.begin(), command.end());
        line.push_back(0);
        started_ = CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                                  &info_) != 0;
        CloseHandle(out);
    }
    ~Child() {
        if (!started_) return;
        if (WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(info_.hProcess, 99);
        CloseHandle(info_.hProcess);
        CloseHandle(info_.hThread);
    }
    bool started() const { return started_; }
    // The exit code, or -1 when it did not end in time.
    int wait(DWORD milliseconds) {
        if (WaitForSingleObject(info_.hProcess, milliseconds) != WAIT_OBJECT_0) return -1;
        DWORD code = 0;
        GetExitCodeProcess(info_.hProcess, &code);
        return static_cast<int>(code);
    }
    std::string output() const { return withoutCarriageReturns(harness::readWholeFile(outputPath_)); }

private:
    std::string outputPath_;
    PROCESS_INFORMATION info_{};
    bool started_ = false;
};

// The box, once shown: the window exists a moment before its dialog
// initialisation (texts, default button) is done.
HWND waitForBox(DWORD milliseconds) {
    HWND box = nullptr;
    if (!harness::waitUntil([&] { return (box = FindWindowA("#32770", kBoxCaption)) != nullptr; }, milliseconds)) return nullptr;
    harness::waitUntil([&] { return IsWindowVisible(box) != FALSE; }, 3000);
    return box;
}

bool waitUntilGone(HWND box, DWORD milliseconds) {
    return harness::waitUntil([&] { return IsWindow(box) == FALSE; }, milliseconds);
}

// ---------------------------------------------------------------------------

// Two children append `lines` lines each, as A and as B, released at once by
// a named event; each must end with 0 and print nothing.
void appendTogether(const TempDirectory& dir, int lines, const std::string& startEvent, DWORD timeoutMs) {
    HANDLE go = CreateEventA(nullptr, TRUE, FALSE, startEvent.c_str());
    ASSERT_NE(go, nullptr);
    const std::string count = std::to_string(lines);
    Child a("--append \"" + dir.path() + "\" A " + count + " " + startEvent, dir.path() + "\\a.out");
    Child b("--append \"" + dir.path() + "\" B " + count + " " + startEvent, dir.path() + "\\b.out");
    if (!a.started() || !b.started()) {
        CloseHandle(go);
        FAIL() << "a child did not start";
    }
    Sleep(300);  // both reach their wait (a late one finds the event already set)
    SetEvent(go);
    EXPECT_EQ(a.wait(timeoutMs), 0);
    EXPECT_EQ(b.wait(timeoutMs), 0);
    EXPECT_EQ(a.output(), "");
    EXPECT_EQ(b.output(), "");
    CloseHandle(go);
}

TEST(LogProcesses, TwoProcessesAppendingAtOnceLoseAndTearNoLine) {
    TempDirectory dir;
    const std::string file = dir.logFile();
    // A file of today, as after the day's first line: the start-of-day
    // deletion is not what this test is about.
    { harness::ExclusiveHold create(file); }
    constexpr int kLines = 3000;
    ASSERT_NO_FATAL_FAILURE(
        appendTogether(dir, kLines, "VorbixLogTestStart." + std::to_string(GetCurrentProcessId()), 90000));

    std::map<std::string, int> seen;
    int malformed = 0;
    int switches = 0;  // places where the other process's line follows
    char previous = 0;
    for (const std::string& message : messagesOfFile(harness::readWholeFile(file))) {
        if (!message.empty() && previous != 0 && message[0] != previous) ++switches;
        if (!message.empty()) previous = message[0];
        const char letter = message.empty() ? '?' : message[0];
        const int index = message.size() > 8 ? std::atoi(message.c_str() + 2) : -1;
        if ((letter != 'A' && letter != 'B') || index < 0 || index >= kLines ||
            message != appendedMessage(letter, index)) {
            if (++malformed <= 5) ADD_FAILURE() << "malformed line: " << message.substr(0, 120);
            continue;
        }
        ++seen[message.substr(0, 7)];
    }
    EXPECT_EQ(malformed, 0);
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(2 * kLines)) << "lines lost";
    int doubled = 0;
    for (const auto& entry : seen) doubled += entry.second != 1;
    EXPECT_EQ(doubled, 0);
    // Otherwise the processes did not overlap and nothing was shown.
    EXPECT_GE(switches, 20) << "the two processes did not write at the same time";
}

// Two processes that write the day's first lines together both find last
// week's file; one empties it, and neither loses a line to the other's
// start of the day. The moment both start is short: many rounds make it
// likely that they meet there (deleting the stale file by name lost lines
// within twenty rounds here).
TEST(LogProcesses, TwoProcessesStartingOnAStaleFileLoseNothing) {
    constexpr int kLines = 20;
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        TempDirectory dir;
        const std::string file = dir.logFile();
        ASSERT_TRUE(harness::writeWholeFile(file, "2000-01-01 00:00:00.000 0001-0001> last week\r\n"));
        ASSERT_TRUE(harness::setModifiedDaysAgo(file, 7));  // a week ago: the same weekday
        ASSERT_NO_FATAL_FAILURE(appendTogether(
            dir, kLines, "VorbixLogStaleStart." + std::to_string(GetCurrentProcessId()) + "." + std::to_string(round),
            60000));

        const Lines messages = messagesOfFile(harness::readWholeFile(file));
        std::map<std::string, int> seen;
        for (const std::string& message : messages) {
            EXPECT_NE(message, "last week");
            ++seen[message];
        }
        for (char letter : {'A', 'B'})
            for (int i = 0; i < kLines; ++i)
                EXPECT_EQ(seen[appendedMessage(letter, i)], 1) << letter << " " << i;
        EXPECT_EQ(messages.size(), static_cast<std::size_t>(2 * kLines));
    }
}

struct BoxRun {
    std::string beforeAnswer;  // the child's output while the box is open
    std::string boxText;
};

// Starts a child that writes the messages while the log file is held
// exclusively, waits for its box and checks what it printed so far.
void expectBoxAfterFiveWaits(Child& child, HWND& box, BoxRun& run) {
    ASSERT_TRUE(child.started());
    box = waitForBox(20000);
    ASSERT_NE(box, nullptr) << "no \"Logging Error\" box; child printed: " << child.output();
    run.beforeAnswer = child.output();
    run.boxText = harness::childTexts(box);
    EXPECT_EQ(run.beforeAnswer, kFiveWaits + kOpenError);
    EXPECT_NE(GetDlgItem(box, IDYES), nullptr);
    EXPECT_NE(GetDlgItem(box, IDNO), nullptr);
    EXPECT_NE(GetDlgItem(box, IDCANCEL), nullptr);
    const auto buttonStyle = [&](int id) { return GetWindowLongA(GetDlgItem(box, id), GWL_STYLE) & BS_TYPEMASK; };
    EXPECT_TRUE(harness::waitUntil([&] { return buttonStyle(IDNO) == BS_DEFPUSHBUTTON; }, 3000)) << "No is the default button";
    EXPECT_EQ(buttonStyle(IDYES), BS_PUSHBUTTON);
    EXPECT_EQ(GetWindow(box, GW_OWNER), nullptr) << "the desktop owns the box";
}

TEST(LogProcesses, AnsweringNoDropsOnlyThatLine) {
    TempDirectory dir;
    const std::string file = dir.logFile();
    harness::ExclusiveHold hold(file);
    ASSERT_TRUE(hold.held());
    const DWORD start = GetTickCount();
    Child child("--messages \"" + dir.path() + "\" first \"second 100%\"", dir.path() + "\\child.out");
    HWND box = nullptr;
    BoxRun run;
    expectBoxAfterFiveWaits(child, box, run);
    if (box == nullptr) return;
    EXPECT_GE(GetTickCount() - start, 4500u) << "five waits of one second come first";
    EXPECT_NE(run.boxText.find("> first"), std::string::npos) << run.boxText;
    if (GetACP() == 932) {
        // "内容 : " in code page 932 just before the line.
        EXPECT_NE(run.boxText.find("\x93\xe0\x97" "e : "), std::string::npos);
    }

    hold.release();
    PostMessageA(box, WM_COMMAND, IDNO, 0);
    EXPECT_TRUE(waitUntilGone(box, 5000));
    EXPECT_EQ(child.wait(10000), 0);
    EXPECT_EQ(child.output(), kFiveWaits + kOpenError + " Skip\n");
    EXPECT_EQ(messagesOfFile(harness::readWholeFile(file)), Lines{"second 100%"});
}

TEST(LogProcesses, CancelSwitchesThatProcessToTheConsoleWhileAnotherKeepsTheFile) {
    TempDirectory dir;
    const std::string file = dir.logFile();
    harness::ExclusiveHold hold(file);
    ASSERT_TRUE(hold.held());
    Child child("--messages \"" + dir.path() + "\" first second third", dir.path() + "\\child.out");
    HWND box = nullptr;
    BoxRun run;
    expectBoxAfterFiveWaits(child, box, run);
    if (box == nullptr) return;

    hold.release();
    {
        // While the box is open, another process writes the file.
        Child other("--append \"" + dir.path() + "\" B 50 none", dir.path() + "\\other.out");
        EXPECT_EQ(other.wait(30000), 0);
    }
    PostMessageA(box, WM_COMMAND, IDCANCEL, 0);
    EXPECT_TRUE(waitUntilGone(box, 5000));
    EXPECT_EQ(child.wait(10000), 0);
    {
        Child other("--append \"" + dir.path() + "\" C 50 none", dir.path() + "\\other2.out");
        EXPECT_EQ(other.wait(30000), 0);
    }

    const std::string output = child.output();
    const std::string head = kFiveWaits + kOpenError + " Output mode change : CONSOLE\n";
    ASSERT_EQ(output.substr(0, head.size()), head);
    // The console's lines end in a bare line end.
    std::string rest;
    for (char c : output.substr(head.size())) rest += c == '\n' ? std::string("\r\n") : std::string(1, c);
    const Lines consoleMessages = messagesOfFile(rest);
    EXPECT_EQ(consoleMessages, (Lines{"first", "second", "third"}));

    const Lines inFile = messagesOfFile(harness::readWholeFile(file));
    EXPECT_EQ(inFile.size(), 100u);
    for (const std::string& m : inFile) EXPECT_TRUE(m[0] == 'B' || m[0] == 'C') << m;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 6 && std::strcmp(argv[1], "--append") == 0)
        return childAppend(argv[2], argv[3][0], std::atoi(argv[4]), argv[5]);
    if (argc >= 3 && std::strcmp(argv[1], "--messages") == 0) return childMessages(argv[2], argc - 3, argv + 3);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
