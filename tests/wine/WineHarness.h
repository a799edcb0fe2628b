// Helpers for the multi-process Wine tests of Vorbix.dll: starting and ending
// processes, finding the fixture window, typing with SendInput, waiting while
// pumping messages, and reading the shared log.
//
// Header-only so that every helper program (test, driver, fixture) uses the
// same record layout and names without a library of its own.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace harness {

// ---------------------------------------------------------------------------
// The fixture's record of received key messages.
//
// The fixture publishes what it receives in a named file mapping, so the
// driver can poll it without any message round trip (which would interleave
// with the key messages under test).

constexpr const char* kFixtureClass = "HanetokiFixtureWindow";
constexpr std::uint32_t kFixtureCapacity = 4096;
// Posted to the fixture: its thread sleeps lParam milliseconds.
constexpr UINT kFixtureBusyMessage = WM_APP + 1;
// Sent to the fixture: opens (wParam 1) or closes (0) the input method of
// its window and, unless lParam is -1, sets lParam as the conversion mode
// (sentence mode unchanged), and cancels any composition. The result is the open status afterwards in
// bit 31 and the conversion mode in the bits below. Only the window's own
// process can do that.
constexpr UINT kFixtureSetImeMessage = WM_APP + 2;
constexpr LRESULT kImeOpenBit = static_cast<LRESULT>(0x80000000u);
// Sent to the fixture: takes the input context away from its window
// (wParam 0) or gives it back (1). The result is 1 when the window then has
// a context, 0 when not.
constexpr UINT kFixtureSetContextMessage = WM_APP + 3;

struct KeyRecord {
    std::uint32_t message;  // WM_KEYDOWN, WM_KEYUP, WM_SYSKEYDOWN, WM_SYSKEYUP
    std::uint32_t wParam;
    std::uint32_t lParam;
    std::uint32_t imeOpen;        // ImmGetOpenStatus of the window as the fixture saw it then
    std::uint32_t imeConversion;  // ImmGetConversionStatus's conversion mode then
    std::uint32_t readingLength;  // bytes of the composition's reading string then
    std::uint8_t reading[4];      // its first bytes
};

struct FixtureBlock {
    volatile LONG ready;     // 1 once window and threadId are set
    volatile LONG count;     // records[0..count) are complete
    volatile LONG overflow;  // 1 when a record did not fit
    std::uint32_t window;    // the fixture window (HWND as a 32-bit value)
    std::uint32_t threadId;  // the thread that owns the window
    KeyRecord records[kFixtureCapacity];
};

inline std::string fixtureBlockName(DWORD processId) {
    return "HanetokiFixtureRecords." + std::to_string(processId);
}

inline bool isKeyMessage(UINT message) {
    return message == WM_KEYDOWN || message == WM_KEYUP || message == WM_SYSKEYDOWN ||
           message == WM_SYSKEYUP;
}

// A read-only view of a running fixture's block.
class FixtureView {
public:
    FixtureView() = default;
    FixtureView(const FixtureView&) = delete;
    FixtureView& operator=(const FixtureView&) = delete;
    ~FixtureView() { close(); }

    bool open(DWORD processId) {
        close();
        mapping_ = OpenFileMappingA(FILE_MAP_READ, FALSE, fixtureBlockName(processId).c_str());
        if (!mapping_) return false;
        block_ = static_cast<const FixtureBlock*>(MapViewOfFile(mapping_, FILE_MAP_READ, 0, 0, 0));
        if (!block_) close();
        return block_ != nullptr;
    }
    void close() {
        if (block_) UnmapViewOfFile(block_);
        if (mapping_) CloseHandle(mapping_);
        block_ = nullptr;
        mapping_ = nullptr;
    }
    bool ready() const { return block_ && block_->ready == 1; }
    // A window handle has 32 significant bits in processes of either bitness;
    // it widens with its sign, as Windows' Handle32ToHandle does.
    HWND window() const {
        return block_ ? reinterpret_cast<HWND>(static_cast<std::intptr_t>(static_cast<std::int32_t>(block_->window)))
                      : nullptr;
    }
    DWORD threadId() const { return block_ ? block_->threadId : 0; }
    std::uint32_t count() const {
        if (!block_) return 0;
        LONG n = block_->count;
        MemoryBarrier();
        return static_cast<std::uint32_t>(n);
    }
    bool overflowed() const { return block_ && block_->overflow != 0; }
    std::vector<KeyRecord> since(std::uint32_t first) const {
        std::vector<KeyRecord> out;
        std::uint32_t n = count();
        for (std::uint32_t i = first; i < n && i < kFixtureCapacity; ++i) out.push_back(block_->records[i]);
        return out;
    }

private:
    HANDLE mapping_ = nullptr;
    const FixtureBlock* block_ = nullptr;
};

// ---------------------------------------------------------------------------
// Waiting. Every wait pumps this thread's messages: a hooked process may be
// blocked in SendMessage (WM_SETTEXT to a monitor window of ours) until we
// dispatch it.

inline void pumpMessages() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

// The runner's factor for a program that runs 32-bit code on a host that
// emulates it (VORBIX_WAIT_SCALE, set by the test's definition): every wait
// of the harness grows by it, what is waited for stays the same.
inline DWORD waitScale() {
    static const DWORD scale = [] {
        char text[16] = {};
        const DWORD length = GetEnvironmentVariableA("VORBIX_WAIT_SCALE", text, sizeof text);
        const long value = length > 0 && length < sizeof text ? std::strtol(text, nullptr, 10) : 1;
        return value >= 1 && value <= 1000 ? static_cast<DWORD>(value) : 1UL;
    }();
    return scale;
}

inline ULONGLONG deadlineAfter(DWORD timeoutMs) {
    return GetTickCount64() + static_cast<ULONGLONG>(timeoutMs) * waitScale();
}

inline bool waitUntil(const std::function<bool()>& done, DWORD timeoutMs) {
    const ULONGLONG end = deadlineAfter(timeoutMs);
    for (;;) {
        pumpMessages();
        if (done()) return true;
        if (GetTickCount64() >= end) return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
}

// Waits for a handle while pumping messages.
inline bool waitForHandle(HANDLE handle, DWORD timeoutMs) {
    return waitUntil([&] { return WaitForSingleObject(handle, 0) == WAIT_OBJECT_0; }, timeoutMs);
}

// ---------------------------------------------------------------------------
// Processes.

inline std::string quoteArgument(const std::string& text) { return "\"" + text + "\""; }

class ChildProcess {
public:
    ChildProcess() = default;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    // A process that is still running when its owner goes is ended hard: a
    // test that failed half-way must not leave a window on the shared desktop.
    ~ChildProcess() {
        if (info_.hProcess) {
            if (WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(info_.hProcess, 99);
            CloseHandle(info_.hProcess);
            CloseHandle(info_.hThread);
        }
    }

    // arguments: what follows the program on its command line, already quoted.
    bool start(const std::string& program, const std::string& arguments, const std::string& directory) {
        std::string line = quoteArgument(program);
        if (!arguments.empty()) line += " " + arguments;
        std::vector<char> buffer(line.begin(), line.end());
        buffer.push_back('\0');
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        // Inherit the standard handles so the child's output reaches ctest.
        return CreateProcessA(program.c_str(), buffer.data(), nullptr, nullptr, TRUE, 0, nullptr,
                              directory.empty() ? nullptr : directory.c_str(), &startup, &info_) != 0;
    }
    DWORD id() const { return info_.dwProcessId; }
    HANDLE handle() const { return info_.hProcess; }
    bool running() const { return info_.hProcess && WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT; }
    bool wait(DWORD timeoutMs, bool pump) {
        if (!info_.hProcess) return false;
        if (pump) return waitForHandle(info_.hProcess, timeoutMs);
        return WaitForSingleObject(info_.hProcess, timeoutMs * waitScale()) == WAIT_OBJECT_0;
    }
    DWORD exitCode() const {
        DWORD code = 0xFFFFFFFF;
        if (info_.hProcess) GetExitCodeProcess(info_.hProcess, &code);
        return code;
    }

private:
    PROCESS_INFORMATION info_{};
};

// Opens the view of a started fixture process and waits until its window is
// ready; false when it is not in time.
inline bool waitForFixture(FixtureView& view, const ChildProcess& process, DWORD timeoutMs) {
    return waitUntil([&] { return view.open(process.id()) && view.ready(); }, timeoutMs);
}

// ---------------------------------------------------------------------------
// Files and directories.

inline std::string moduleDirectory() {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string text(path);
    const auto slash = text.find_last_of('\\');
    return slash == std::string::npos ? std::string(".") : text.substr(0, slash);
}

inline bool fileExists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// A directory of its own for one run, so that its log holds only this run's lines.
inline std::string makeRunDirectory(const std::string& tag) {
    char temp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        std::string dir = std::string(temp) + "hanetoki-" + tag + "-" + std::to_string(GetCurrentProcessId()) +
                          "-" + std::to_string(GetTickCount() + attempt);
        if (CreateDirectoryA(dir.c_str(), nullptr)) return dir;
    }
    return {};
}

inline void removeTree(const std::string& dir) {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((dir + "\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::string name = found.cFileName;
            if (name == "." || name == "..") continue;
            const std::string path = dir + "\\" + name;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) removeTree(path);
            else DeleteFileA(path.c_str());
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }
    RemoveDirectoryA(dir.c_str());
}

inline std::vector<std::string> listFiles(const std::string& dir, const std::string& pattern) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((dir + "\\" + pattern).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(found.cFileName);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return names;
}

// Holds a file open without sharing, so that no other process can open it;
// creates it when missing. Closed by release() or at the end of the scope, so
// a failed assertion on the way does not leave it held.
class ExclusiveHold {
public:
    explicit ExclusiveHold(const std::string& path) {
        handle_ = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    ExclusiveHold(const ExclusiveHold&) = delete;
    ExclusiveHold& operator=(const ExclusiveHold&) = delete;
    ~ExclusiveHold() { release(); }
    bool held() const { return handle_ != INVALID_HANDLE_VALUE; }
    void release() {
        if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
    }

private:
    HANDLE handle_ = INVALID_HANDLE_VALUE;
};

// Shares every access, so files that other processes are writing, or about
// to delete, can be read.
inline std::string readWholeFile(const std::string& path) {
    std::string bytes;
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return bytes;
    char buffer[65536];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.append(buffer, got);
    CloseHandle(file);
    return bytes;
}

inline bool writeWholeFile(const std::string& path, const std::string& text) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    return std::fclose(file) == 0 && ok;
}

// Sets the file's last-write time that many days back from now; false when
// the file cannot be opened or the time not set.
inline bool setModifiedDaysAgo(const std::string& path, int days) {
    HANDLE file = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER t;
    t.LowPart = now.dwLowDateTime;
    t.HighPart = now.dwHighDateTime;
    t.QuadPart -= static_cast<unsigned long long>(days) * 24ull * 3600ull * 10000000ull;
    const FILETIME then{t.LowPart, t.HighPart};
    const bool set = SetFileTime(file, nullptr, nullptr, &then) != FALSE;
    CloseHandle(file);
    return set;
}

// ---------------------------------------------------------------------------
// The log: "YYYY-MM-DD hh:mm:ss.mmm PPPP-TTTT> message".

struct LogLine {
    std::string raw;
    bool wellFormed = false;
    DWORD processId = 0;
    DWORD threadId = 0;
    std::string message;
};

inline LogLine parseLogLine(const std::string& raw) {
    LogLine line;
    line.raw = raw;
    // The stamp is 23 characters and a blank; the ids are at least four hex digits each.
    const auto marker = raw.find("> ");
    if (raw.size() < 24 + 9 + 2 || marker == std::string::npos || raw[4] != '-' || raw[10] != ' ' ||
        raw[13] != ':' || raw[19] != '.' || raw[23] != ' ')
        return line;
    const std::string ids = raw.substr(24, marker - 24);
    const auto dash = ids.find('-');
    if (dash == std::string::npos || dash < 4 || ids.size() - dash - 1 < 4) return line;
    char* end = nullptr;
    line.processId = static_cast<DWORD>(std::strtoul(ids.substr(0, dash).c_str(), &end, 16));
    if (*end != '\0') return line;
    line.threadId = static_cast<DWORD>(std::strtoul(ids.substr(dash + 1).c_str(), &end, 16));
    if (*end != '\0') return line;
    line.message = raw.substr(marker + 2);
    line.wellFormed = true;
    return line;
}

// Lines of a log file; the writer ends each with "\n" (a "\r" before it is dropped).
inline std::vector<LogLine> readLog(const std::string& path) {
    std::vector<LogLine> lines;
    const std::string text = readWholeFile(path);
    std::size_t start = 0;
    while (start < text.size()) {
        auto end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string raw = text.substr(start, end - start);
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        lines.push_back(parseLogLine(raw));
        start = end + 1;
    }
    return lines;
}

// ---------------------------------------------------------------------------
// Typing.

// A key code of the key table: bits 0-7 scan code, bit 8 extended.
inline UINT virtualKeyOf(int keyCode) {
    const UINT scan = static_cast<UINT>(keyCode) & 0xFF;
    const bool extended = (keyCode & 0x100) != 0;
    // MAPVK_VSC_TO_VK_EX does not tell the right-hand keys from the left
    // ones by the scan code alone; name them.
    if (extended && scan == 0x1D) return VK_RCONTROL;
    if (extended && scan == 0x38) return VK_RMENU;
    return MapVirtualKeyA(scan, MAPVK_VSC_TO_VK_EX);
}

// Wine keeps the key state by virtual key: SendInput must carry the virtual
// key together with the scan code, or every key looks already down.
inline bool sendKey(int keyCode, bool release) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = static_cast<WORD>(virtualKeyOf(keyCode));
    input.ki.wScan = static_cast<WORD>(keyCode & 0xFF);
    input.ki.dwFlags = ((keyCode & 0x100) ? KEYEVENTF_EXTENDEDKEY : 0) | (release ? KEYEVENTF_KEYUP : 0);
    return SendInput(1, &input, sizeof input) == 1;
}

// F12, in no key table of the tests, typed after a test's keys: the keys a
// hook posts come before the next real key, so once F12's release is the
// fixture's last record, everything typed before it has been fetched.
constexpr int kSentinelScan = 0x58;
constexpr std::uint32_t kSentinelUp = 0xC0580001u;

// Types the sentinel and waits until its release is in; false when a key
// could not be sent or the release did not come in time.
inline bool typeSentinel(const FixtureView& fixture, std::uint32_t before, DWORD timeoutMs) {
    const bool pressed = sendKey(kSentinelScan, false);
    const bool released = sendKey(kSentinelScan, true);
    return pressed && released && waitUntil(
                                      [&] {
                                          const auto got = fixture.since(before);
                                          return !got.empty() && got.back().wParam != 0 &&
                                                 got.back().lParam == kSentinelUp;
                                      },
                                      timeoutMs);
}

// Whether findWindowOf takes hidden windows too (a tray program's own window
// is never shown) or only shown ones (a dialog that is up).
enum class Shown { any, only };

// The first top-level window of the process with that class and title
// (nullptr: any); nullptr when the process has none. Other processes may
// have windows of the same class and title: several programs run on the
// desktop at once.
inline HWND findWindowOf(DWORD processId, const char* windowClass, const char* title, Shown shown = Shown::any) {
    for (HWND found = nullptr; (found = FindWindowExA(nullptr, found, windowClass, title)) != nullptr;) {
        DWORD process = 0;
        GetWindowThreadProcessId(found, &process);
        if (process == processId && (shown == Shown::any || IsWindowVisible(found))) return found;
    }
    return nullptr;
}

// A dialog or message box by its title (code page 932), once it is shown;
// nullptr when none is shown in time.
inline HWND waitForDialog(const std::string& title, DWORD timeoutMs) {
    HWND window = nullptr;
    const bool shown = waitUntil(
        [&] {
            window = FindWindowA("#32770", title.c_str());
            return window != nullptr && IsWindowVisible(window);
        },
        timeoutMs);
    return shown ? window : nullptr;
}

// Brings the window to the front with the keyboard focus; retried because the
// window manager of the display may take a moment.
inline bool bringToFront(HWND window, DWORD threadId, DWORD timeoutMs) {
    return waitUntil(
        [&] {
            if (GetForegroundWindow() != window) {
                SetForegroundWindow(window);
                return false;
            }
            GUITHREADINFO gui{};
            gui.cbSize = sizeof gui;
            return GetGUIThreadInfo(threadId, &gui) && gui.hwndFocus == window;
        },
        timeoutMs);
}

// The front with the keyboard focus (in the window or in a child of it),
// seen as soon as it is there: asked for again every 100 ms, and looked at
// every pollSleepMs (bringToFront's wait looks every 5, too late for a
// measured switch).
inline bool takeFront(HWND window, DWORD threadId, DWORD pollSleepMs = 1) {
    const ULONGLONG end = deadlineAfter(5000);
    ULONGLONG asked = 0;
    for (ULONGLONG now = GetTickCount64(); now < end; now = GetTickCount64()) {
        if (GetForegroundWindow() == window) {
            GUITHREADINFO gui{};
            gui.cbSize = sizeof gui;
            if (GetGUIThreadInfo(threadId, &gui) && gui.hwndFocus != nullptr &&
                GetAncestor(gui.hwndFocus, GA_ROOT) == window)
                return true;
        } else if (now - asked >= 100) {
            SetForegroundWindow(window);
            asked = now;
        }
        pumpMessages();
        Sleep(pollSleepMs);
    }
    return false;
}

// Whether the window is in front and stays there for heldMs on end, within
// timeoutMs; it is not brought there.
inline bool heldInFront(HWND window, DWORD heldMs, DWORD timeoutMs) {
    ULONGLONG since = 0;
    return waitUntil(
        [&] {
            if (GetForegroundWindow() != window) {
                since = 0;
                return false;
            }
            if (since == 0) since = GetTickCount64();
            return GetTickCount64() - since >= heldMs;
        },
        timeoutMs);
}

// Brings the window to the front and returns once it has stayed there for
// settleMs. Under Wine the display's focus events for a window shown just
// before arrive late, on a loaded machine seconds late, and take the front
// back: a key typed then goes to that window.
inline bool settleInFront(HWND window, DWORD threadId, DWORD settleMs, DWORD timeoutMs) {
    const ULONGLONG end = deadlineAfter(timeoutMs);
    for (ULONGLONG now = GetTickCount64(); now < end; now = GetTickCount64()) {
        if (!bringToFront(window, threadId, static_cast<DWORD>((end - now) / waitScale()) + 1)) return false;
        // Lost again within the wait: brought back.
        if (heldInFront(window, settleMs, settleMs + 1000)) return true;
    }
    return false;
}

// Which window is in front and which has the focus of a thread, for the
// message of a key that did not arrive.
inline std::string describeInput(DWORD threadId) {
    auto name = [](HWND window) {
        if (!window) return std::string("none");
        char className[64] = {}, title[128] = {};
        GetClassNameA(window, className, sizeof className);
        GetWindowTextA(window, title, sizeof title);
        char handle[32];
        std::snprintf(handle, sizeof handle, "%p", static_cast<void*>(window));
        return std::string(handle) + " " + className + " \"" + title + "\"";
    };
    GUITHREADINFO gui{};
    gui.cbSize = sizeof gui;
    const bool known = GetGUIThreadInfo(threadId, &gui) != FALSE;
    return "in front: " + name(GetForegroundWindow()) + "; focus of the thread: " +
           (known ? name(gui.hwndFocus) : std::string("unknown"));
}

// Some behaviour of Wine differs from Windows; the tests mark those cases.
inline bool runningUnderWine() {
    return GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version") != nullptr;
}

// ---------------------------------------------------------------------------
// Texts: the sources are UTF-8, the library's texts code page 932.

inline std::wstring utf8ToWide(const std::string& text) {
    if (text.empty()) return {};
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &out[0], length);
    return out;
}

inline std::string utf8ToAnsi(const std::string& text, UINT codePage = 932) {
    if (text.empty()) return text;
    const std::wstring wide = utf8ToWide(text);
    const int wideLength = static_cast<int>(wide.size());
    const int length = WideCharToMultiByte(codePage, 0, wide.data(), wideLength, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(codePage, 0, wide.data(), wideLength, &out[0], length, nullptr, nullptr);
    return out;
}

// Opens or closes the fixture's input method and sets its conversion mode
// (-1: leave it); true when the fixture then reports that state.
inline bool setFixtureInputMethod(HWND fixture, bool open, LONG conversion = -1) {
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutA(fixture, kFixtureSetImeMessage, open ? 1 : 0, conversion, SMTO_ABORTIFHUNG, 5000,
                             &result))
        return false;
    const bool isOpen = (result & static_cast<DWORD_PTR>(kImeOpenBit)) != 0;
    const DWORD_PTR mode = result & ~static_cast<DWORD_PTR>(kImeOpenBit);
    return isOpen == open && (conversion < 0 || mode == static_cast<DWORD_PTR>(conversion));
}

// Takes the fixture window's input context away or gives it back; true
// when the window then has a context exactly when asked for.
inline bool setFixtureContext(HWND fixture, bool present) {
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutA(fixture, kFixtureSetContextMessage, present ? 1 : 0, 0, SMTO_ABORTIFHUNG, 5000, &result))
        return false;
    return (result == 1) == present;
}

inline std::string windowText(HWND window) {
    std::string text(static_cast<std::size_t>(GetWindowTextLengthA(window)) + 1, '\0');
    text.resize(static_cast<std::size_t>(GetWindowTextA(window, &text[0], static_cast<int>(text.size()))));
    return text;
}

// The editor the shell started for a file (under Wine Notepad, for .ini and
// .txt alike): the first shown top-level window of another process whose
// title holds part, waited for; then closed, and ended if it stays, so that
// no editor is left on the desktop that the tests share. Each wait is
// timeoutMs. False when no such window showed.
inline bool closeEditorOf(const std::string& part, DWORD timeoutMs) {
    HWND editor = nullptr;
    waitUntil(
        [&] {
            for (HWND found = nullptr; (found = FindWindowExA(nullptr, found, nullptr, nullptr)) != nullptr;) {
                DWORD process = 0;
                GetWindowThreadProcessId(found, &process);
                if (process != GetCurrentProcessId() && IsWindowVisible(found) &&
                    windowText(found).find(part) != std::string::npos) {
                    editor = found;
                    return true;
                }
            }
            return false;
        },
        timeoutMs);
    if (editor == nullptr) return false;
    DWORD process = 0;
    GetWindowThreadProcessId(editor, &process);
    PostMessageA(editor, WM_CLOSE, 0, 0);
    if (!waitUntil([&] { return !IsWindow(editor); }, timeoutMs)) {
        HANDLE handle = OpenProcess(PROCESS_TERMINATE, FALSE, process);
        if (handle) {
            TerminateProcess(handle, 0);
            CloseHandle(handle);
        }
    }
    return true;
}

inline BOOL CALLBACK appendChildText(HWND child, LPARAM into) {
    *reinterpret_cast<std::string*>(into) += windowText(child) + "\n";
    return TRUE;
}

// The texts of a window's children (a message box's static text and
// buttons), each followed by "\n".
inline std::string childTexts(HWND parent) {
    std::string texts;
    EnumChildWindows(parent, appendChildText, reinterpret_cast<LPARAM>(&texts));
    return texts;
}

// The start of a module's shared section (the library's block of state that
// every process mapping it shares), as mapped in this process; null without one.
inline const void* sharedSection(HMODULE module) {
    if (!module) return nullptr;
    const auto* base = reinterpret_cast<const BYTE*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_SECTION_HEADER* section = IMAGE_FIRST_SECTION(nt);
    for (WORD i = 0; i < nt->FileHeader.NumberOfSections; ++i, ++section)
        if (std::memcmp(section->Name, ".SH_DATA", 8) == 0) return base + section->VirtualAddress;
    return nullptr;
}

inline std::string hex8(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%8.8x", value);
    return text;
}

inline std::string describe(const KeyRecord& record) {
    const char* name = record.message == WM_KEYDOWN   ? "down"
                       : record.message == WM_KEYUP   ? "up"
                       : record.message == WM_SYSKEYDOWN ? "sysdown"
                       : record.message == WM_SYSKEYUP   ? "sysup"
                                                         : "other";
    return std::string(name) + " wParam=" + hex8(record.wParam) + " lParam=" + hex8(record.lParam) +
           (record.imeOpen ? " (input method open, conversion " + hex8(record.imeConversion) + ")" : "");
}

inline std::string describe(const std::vector<KeyRecord>& records) {
    std::string text;
    for (const auto& record : records) text += "  " + describe(record) + "\n";
    return text.empty() ? std::string("  (none)\n") : text;
}

// ---------------------------------------------------------------------------
// Imports.

// Points this program's import of real at replacement, so that code linked
// into the program (not the system's) calls replacement; false when it was
// not found.
inline bool redirectImport(void* real, void* replacement) {
    if (real == nullptr) return false;
    auto* base = reinterpret_cast<BYTE*>(GetModuleHandleA(nullptr));
    const auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    for (auto* library = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
         library->Name != 0; ++library) {
        for (auto* thunk = reinterpret_cast<IMAGE_THUNK_DATA*>(base + library->FirstThunk); thunk->u1.Function != 0;
             ++thunk) {
            if (thunk->u1.Function != reinterpret_cast<ULONG_PTR>(real)) continue;
            DWORD old = 0;
            VirtualProtect(&thunk->u1.Function, sizeof thunk->u1.Function, PAGE_READWRITE, &old);
            thunk->u1.Function = reinterpret_cast<ULONG_PTR>(replacement);
            VirtualProtect(&thunk->u1.Function, sizeof thunk->u1.Function, old, &old);
            return true;
        }
    }
    return false;
}

}  // namespace harness
