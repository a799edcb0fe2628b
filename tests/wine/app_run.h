// The real tray program under Wine: a fresh directory with Vorbix.exe,
// Vorbix.dll and a settings file of the test's own, fixture windows in a
// subdirectory, the program's log read back while it runs, and the ways a
// user ends it (the tray menu's Exit and the question box).
#pragma once

#include <windows.h>

#include <shellapi.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "WineHarness.h"
#include "resource.h"

namespace apprun {

constexpr const char* kProgramFile = VORBIX_EXE_FILE;
constexpr const char* kLibraryFile = VORBIX_DLL_FILE;

constexpr DWORD kStartTimeoutMs = 20000;
constexpr DWORD kHookTimeoutMs = 5000;  // "within a few passes" of 100 ms, with room for a slow machine
constexpr UINT kTrayCallback = WM_USER + 1;
constexpr const char* kTrayClass = "Vorbix";
constexpr const char* kTitle = "Hanetoki";  // the exit box's title
constexpr const char* kWindowWatchStop = "WINDOW WATCH THREAD STOP";
// The library's lines of a hook (its address follows) and of an unhook.
constexpr const char* kHookSucceeded = "[VorbixDll]: KEY HOOK SUCCEED";
constexpr const char* kUnhookSucceeded = "[VorbixDll]: KEY UNHOOK SUCCEED";

// The keys the tests type, by scan code: Q, which their settings rewrite to A.
constexpr int kQ = 0x10;
constexpr int kA = 0x1E;
// Target 1 is the fixtures' caption; Q is rewritten to A on presses.
constexpr char kFixtureSettings[] =
    "[Settings]\r\n"
    "VirtualPC_WindowCaption1=Hanetoki fixture\r\n"
    "[ScanCode]\r\n"
    "0x010=80,01e------:---------\r\n";

inline std::string hwndText(HWND window) {
    return harness::hex8(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(window)));
}

// The icon of the tray window, asked for by its window and id: a change of
// nothing succeeds only while the icon exists.
inline bool trayIconShown(HWND trayWindow) {
    NOTIFYICONDATAA data{};
    data.cbSize = NOTIFYICONDATAA_V1_SIZE;
    data.hWnd = trayWindow;
    data.uID = 0;
    data.uFlags = 0;
    return Shell_NotifyIconA(NIM_MODIFY, &data) != FALSE;
}

// A rectangle of the screen copied into a bitmap of its own, whose pixels
// are then compared with icons drawn over the copy's corner; the GDI objects
// are released in reverse order.
class ScreenCopy {
public:
    ScreenCopy(const RECT& rect, int width, int height)
        : screen_(GetDC(nullptr)),
          memory_(CreateCompatibleDC(screen_)),
          bitmap_(CreateCompatibleBitmap(screen_, width, height)),
          old_(SelectObject(memory_, bitmap_)),
          background_(GetPixel(screen_, rect.right - 1, rect.bottom - 1)) {
        BitBlt(memory_, 0, 0, width, height, screen_, rect.left, rect.top, SRCCOPY);
        shown_ = pixels(width, height);
    }
    ScreenCopy(const ScreenCopy&) = delete;
    ScreenCopy& operator=(const ScreenCopy&) = delete;
    ~ScreenCopy() {
        SelectObject(memory_, old_);
        DeleteObject(bitmap_);
        DeleteDC(memory_);
        ReleaseDC(nullptr, screen_);
    }

    // The copy as it was taken, row by row.
    const std::vector<COLORREF>& shown() const { return shown_; }
    // The screen's pixel at the rectangle's bottom right corner.
    COLORREF screenBackground() const { return background_; }
    // icon drawn size by size over background at the copy's top left; the
    // pixels drawn, row by row. The rest of the copy is drawn over too.
    std::vector<COLORREF> draw(HICON icon, int size, COLORREF background) {
        const HBRUSH brush = CreateSolidBrush(background);
        const RECT all{0, 0, size, size};
        FillRect(memory_, &all, brush);
        DeleteObject(brush);
        DrawIconEx(memory_, 0, 0, icon, size, size, 0, nullptr, DI_NORMAL);
        return pixels(size, size);
    }

private:
    std::vector<COLORREF> pixels(int width, int height) const {
        std::vector<COLORREF> out;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) out.push_back(GetPixel(memory_, x, y));
        return out;
    }
    HDC screen_;
    HDC memory_;
    HBITMAP bitmap_;
    HGDIOBJ old_;
    COLORREF background_;
    std::vector<COLORREF> shown_;
};

// Which standard icon a message box shows: its icon control's pixels on the
// screen against each standard icon drawn here on the box's background;
// "" when the box has no icon control or none matches. Wine's boxes and
// this program draw the same icons (user32's), so the match is exact.
inline std::string boxIconName(HWND box) {
    HWND control = nullptr;
    for (HWND child = GetWindow(box, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT))
        if ((GetWindowLongA(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON && IsWindowVisible(child)) control = child;
    if (control == nullptr) return "";
    RECT rect{};
    GetWindowRect(control, &rect);
    const int size = GetSystemMetrics(SM_CXICON);
    if (rect.right - rect.left < size || rect.bottom - rect.top < size) return "";

    ScreenCopy copy(rect, size, size);
    const std::vector<COLORREF>& shown = copy.shown();
    const struct {
        const char* name;
        LPCSTR id;
    } icons[] = {{"question", IDI_QUESTION}, {"error", IDI_ERROR}, {"warning", IDI_WARNING},
                 {"information", IDI_INFORMATION}};
    std::string best;
    std::size_t fewest = shown.size();
    for (const auto& icon : icons) {
        const std::vector<COLORREF> drawn = copy.draw(LoadIconA(nullptr, icon.id), size, copy.screenBackground());
        std::size_t differing = 0;
        for (std::size_t i = 0; i < shown.size(); ++i) differing += drawn[i] != shown[i] ? 1 : 0;
        if (differing < fewest) {
            fewest = differing;
            best = icon.name;
        }
    }
    // A few edge pixels may differ with the background; a wrong icon differs widely.
    return fewest <= shown.size() / 20 ? best : "";
}

// The icon a box shows, once it has been painted.
inline std::string waitForBoxIcon(HWND box) {
    std::string name;
    harness::waitUntil([&] { return !(name = boxIconName(box)).empty(); }, 5000);
    return name;
}

// The icons in Wine's own tray window (no window manager on the display),
// each a child window that draws its picture and has a tooltip.
inline std::vector<HWND> wineTrayIconWindows() {
    std::vector<HWND> found;
    const HWND tray = FindWindowA(nullptr, "Wine System Tray");
    for (HWND icon = nullptr; tray != nullptr && (icon = FindWindowExA(tray, icon, "__winex11_tray_icon", nullptr));)
        found.push_back(icon);
    return found;
}

// Which of the program's icons (143, 144, 145) an icon window of Wine's tray
// shows, drawn here at the tray's size on its background at every offset in
// the window; 0 when none matches. program: the program file, whose icons
// are read as data.
inline int trayIconPicture(HWND iconWindow, const std::string& program) {
    RECT rect{};
    GetWindowRect(iconWindow, &rect);
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;
    const int size = GetSystemMetrics(SM_CXSMICON);
    const HMODULE module = LoadLibraryExA(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (module == nullptr || width < size || height < size) return 0;
    int best = 0;
    std::size_t fewest = static_cast<std::size_t>(size * size);
    {
        ScreenCopy copy(rect, width, height);
        const std::vector<COLORREF>& shown = copy.shown();
        const COLORREF background = shown[0];
        for (int id : {IDI_NOTHING_HOOKED, IDI_OTHER_HOOKED, IDI_TARGET_HOOKED}) {
            const HICON icon = static_cast<HICON>(LoadImageA(module, MAKEINTRESOURCEA(id), IMAGE_ICON, 0, 0, 0));
            const std::vector<COLORREF> drawn = copy.draw(icon, size, background);
            DestroyIcon(icon);
            for (int dy = 0; dy + size <= height; ++dy)
                for (int dx = 0; dx + size <= width; ++dx) {
                    std::size_t differing = 0;
                    for (int y = 0; y < size; ++y)
                        for (int x = 0; x < size; ++x)
                            differing += drawn[static_cast<std::size_t>(y * size + x)] !=
                                                 shown[static_cast<std::size_t>((y + dy) * width + x + dx)]
                                             ? 1
                                             : 0;
                    if (differing < fewest) {
                        fewest = differing;
                        best = id;
                    }
                }
        }
    }
    FreeLibrary(module);
    return fewest <= static_cast<std::size_t>(size * size / 20) ? best : 0;
}

// The tooltip of an icon window of Wine's tray: the mouse rests on the icon
// until the tooltip shows, whose text is asked for (WM_GETTEXT crosses the
// process); "" when none shows.
inline std::string trayIconTooltip(HWND iconWindow) {
    RECT rect{};
    GetWindowRect(iconWindow, &rect);
    const int x = (rect.left + rect.right) / 2, y = (rect.top + rect.bottom) / 2;
    SetCursorPos(x + 200, y + 200);
    harness::waitUntil([] { return false; }, 100);
    SetCursorPos(x, y);
    harness::waitUntil([] { return false; }, 100);
    SetCursorPos(x + 1, y);
    std::string text;
    harness::waitUntil(
        [&] {
            for (HWND tip = nullptr; (tip = FindWindowExA(nullptr, tip, "tooltips_class32", nullptr)) != nullptr;) {
                char buffer[128] = {};
                if (IsWindowVisible(tip) && SendMessageA(tip, WM_GETTEXT, sizeof buffer, reinterpret_cast<LPARAM>(buffer)) > 0) {
                    text = buffer;
                    return true;
                }
            }
            return false;
        },
        5000);
    // Away again, so that the tooltip covers nothing later.
    SetCursorPos(x + 400, y + 400);
    return text;
}

// One started tray program: its process, its hidden window and its exit
// question, each found among the windows of its own process (other copies,
// or the other build, may run beside it).
class RunningProgram {
public:
    // Started in directory; true once its hidden window is there.
    bool start(const std::string& path, const std::string& directory) {
        if (!process_.start(path, "", directory)) return false;
        return harness::waitUntil([&] { return (tray_ = findTrayWindow()) != nullptr; }, kStartTimeoutMs);
    }
    harness::ChildProcess& process() { return process_; }
    DWORD id() const { return process_.id(); }
    HWND trayWindow() const { return tray_; }
    HWND findTrayWindow() const { return harness::findWindowOf(process_.id(), kTrayClass, kTrayClass); }

    // Exit from the tray menu's command, answered in the question box.
    HWND chooseExit() {
        PostMessageA(tray_, WM_COMMAND, IDM_EXIT, 0);
        return waitForBox();
    }
    HWND waitForBox() const {
        HWND box = nullptr;
        harness::waitUntil([&] { return (box = findBox()) != nullptr && IsWindowVisible(box); }, kStartTimeoutMs);
        return box;
    }
    HWND findBox() const { return harness::findWindowOf(process_.id(), "#32770", kTitle); }
    // A dialog of the process that shows, by any title.
    HWND findDialog() const { return harness::findWindowOf(process_.id(), "#32770", nullptr, harness::Shown::only); }
    // Exit confirmed with Yes; true when the program then ended.
    bool exit() {
        HWND box = chooseExit();
        if (!box) return false;
        PostMessageA(box, WM_COMMAND, IDYES, 0);
        return process_.wait(kStartTimeoutMs, true);
    }

private:
    harness::ChildProcess process_;
    HWND tray_ = nullptr;
};

class ProgramRun {
public:
    explicit ProgramRun(const std::string& tag) {
        bin_ = harness::moduleDirectory();
        dir_ = harness::makeRunDirectory(tag);
        peer_ = dir_ + "\\peer";
        programDir_ = dir_;
        CreateDirectoryA(peer_.c_str(), nullptr);
        // Every process keeps Japan's local time, as on the system the program is made for.
        SetEnvironmentVariableA("TZ", "JST-9");
    }
    ~ProgramRun() {
        program_.reset();
        fixtures_.clear();
        if (!keep_) harness::removeTree(dir_);
        else std::printf("run directory kept: %s\n", dir_.c_str());
    }
    void keepDirectory() { keep_ = true; }

    const std::string& dir() const { return programDir_; }
    std::string settingsPath() const { return programDir_ + "\\Vorbix.ini"; }
    // The program goes into a subdirectory of the run's (name: UTF-8, made
    // code page 932), and is started from startIn when that is given.
    bool useSubdirectory(const std::string& nameUtf8) {
        programDir_ = dir_ + "\\" + harness::utf8ToAnsi(nameUtf8);
        return CreateDirectoryA(programDir_.c_str(), nullptr) != 0;
    }
    void startIn(const std::string& directory) { startIn_ = directory; }
    const std::string& peer() const { return peer_; }

    bool copyProgram(bool withLibrary = true) {
        std::vector<const char*> names{kProgramFile};
        if (withLibrary) names.push_back(kLibraryFile);
        for (const char* name : names)
            if (!CopyFileA((bin_ + "\\" + name).c_str(), (programDir_ + "\\" + name).c_str(), FALSE)) return false;
        return CopyFileA((bin_ + "\\fixture_window.exe").c_str(), (peer_ + "\\fixture_window.exe").c_str(), FALSE) != 0;
    }
    // utf8: the settings file as UTF-8 text, written in code page 932.
    bool writeSettings(const std::string& utf8) { return harness::writeWholeFile(settingsPath(), harness::utf8ToAnsi(utf8)); }

    // A fixture window in a process of its own; its caption is set from here
    // when given (code page 932 from UTF-8).
    struct Fixture {
        harness::ChildProcess process;
        harness::FixtureView view;
        HWND window = nullptr;
        DWORD threadId = 0;
    };
    // program: a fixture of another build's instead of this one's copy (the
    // 32-bit build's beside the 64-bit program); options: the fixture's own
    // after its lifetime ("screen").
    Fixture* startFixture(const std::string& captionUtf8 = "", const std::string& program = "",
                          const std::string& options = "") {
        auto fixture = std::make_unique<Fixture>();
        if (!fixture->process.start(program.empty() ? peer_ + "\\fixture_window.exe" : program,
                                    options.empty() ? "120" : "120 " + options, peer_))
            return nullptr;
        if (!harness::waitForFixture(fixture->view, fixture->process, kStartTimeoutMs)) return nullptr;
        fixture->window = fixture->view.window();
        fixture->threadId = fixture->view.threadId();
        if (!captionUtf8.empty()) SetWindowTextA(fixture->window, harness::utf8ToAnsi(captionUtf8).c_str());
        fixtures_.push_back(std::move(fixture));
        return fixtures_.back().get();
    }

    bool startProgram() {
        program_ = std::make_unique<RunningProgram>();
        return program_->start(programPath(), startIn_.empty() ? programDir_ : startIn_);
    }
    harness::ChildProcess& program() { return program_->process(); }
    std::string programPath() const { return programDir_ + "\\" + kProgramFile; }
    HWND trayWindow() const { return program_ ? program_->trayWindow() : nullptr; }

    // The messages of the log so far, of every process.
    std::vector<harness::LogLine> log() const {
        const auto files = harness::listFiles(programDir_ + "\\log", "log#0*.txt");
        if (files.size() != 1) return {};
        return harness::readLog(programDir_ + "\\log\\" + files[0]);
    }
    std::vector<std::string> programMessages() const {
        return program_ ? messagesOf(program_->id()) : std::vector<std::string>{};
    }
    // The messages of one process of the run.
    std::vector<std::string> messagesOf(DWORD processId) const {
        std::vector<std::string> out;
        for (const auto& line : log())
            if (line.processId == processId) out.push_back(line.message);
        return out;
    }
    // Index of the first message equal to text (or beginning with it when
    // prefix), of the program's process, at or after from; -1 when none.
    int find(const std::string& text, std::size_t from = 0, bool prefix = false) const {
        const auto lines = programMessages();
        for (std::size_t i = from; i < lines.size(); ++i)
            if (prefix ? lines[i].rfind(text, 0) == 0 : lines[i] == text) return static_cast<int>(i);
        return -1;
    }
    int waitFor(const std::string& text, std::size_t from = 0, DWORD timeoutMs = kHookTimeoutMs,
                bool prefix = false) const {
        int index = -1;
        harness::waitUntil([&] { return (index = find(text, from, prefix)) >= 0; }, timeoutMs);
        return index;
    }
    std::size_t messageCount() const { return programMessages().size(); }

    // The user interface thread: the tray window's.
    DWORD trayThreadId() const { return GetWindowThreadProcessId(trayWindow(), nullptr); }
    // Messages of the program's own: not the library's, its banners' lines
    // or trace lines.
    std::vector<std::string> ownMessages(DWORD processId) const {
        std::vector<std::string> out;
        for (const auto& line : log())
            if (line.processId == processId && !line.message.empty() && line.message.rfind("[VorbixDll]", 0) != 0 &&
                line.message.rfind("*", 0) != 0)
                out.push_back(line.message);
        return out;
    }

    // The started program's exit question and dialogs.
    HWND chooseExit() { return program_->chooseExit(); }
    HWND waitForBox() const { return program_->waitForBox(); }
    HWND findDialog() const { return program_ ? program_->findDialog() : nullptr; }
    bool exitProgram() { return program_->exit(); }

private:
    std::string bin_, dir_, peer_, programDir_, startIn_;
    bool keep_ = false;
    std::vector<std::unique_ptr<Fixture>> fixtures_;
    std::unique_ptr<RunningProgram> program_;
};

// A test of one program run; a failed test prints the run's log and keeps
// its directory.
class ProgramTest : public ::testing::Test {
protected:
    explicit ProgramTest(const std::string& tag) : run{tag} {}
    void TearDown() override {
        if (HasFailure()) {
            for (const auto& line : run.log()) std::printf("  %s\n", line.raw.c_str());
            run.keepDirectory();
        }
    }
    ProgramRun run;
};

// A plain window of the test's own process, to take the focus away.
class OwnWindow {
public:
    OwnWindow() {
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = DefWindowProcA;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = "HanetokiAppTestWindow";
        RegisterClassA(&windowClass);
        window_ = CreateWindowExA(0, windowClass.lpszClassName, "Hanetoki test window",
                                  WS_OVERLAPPEDWINDOW | WS_VISIBLE, 500, 100, 240, 120, nullptr, nullptr,
                                  windowClass.hInstance, nullptr);
    }
    ~OwnWindow() { DestroyWindow(window_); }
    HWND window() const { return window_; }
    bool toFront() { return harness::bringToFront(window_, GetCurrentThreadId(), 5000); }

private:
    HWND window_ = nullptr;
};

// Key downs (WM_KEYDOWN) of the records, by scan code.
inline std::vector<int> keyDowns(const std::vector<harness::KeyRecord>& records) {
    std::vector<int> out;
    for (const auto& record : records)
        if (record.message == WM_KEYDOWN) out.push_back(static_cast<int>((record.lParam >> 16) & 0xFF));
    return out;
}

// Presses and releases a key (a key code of the key table), then types the
// sentinel F12 and waits for its release, so that the keys the hook posts for
// the tapped one are all in; what the fixture received before the sentinel.
inline std::vector<harness::KeyRecord> tap(ProgramRun::Fixture& fixture, int keyCode) {
    // The first key a hook sees can be slow (Wine maps the library then),
    // hence the long wait.
    const std::uint32_t before = fixture.view.count();
    harness::sendKey(keyCode, false);
    harness::sendKey(keyCode, true);
    harness::typeSentinel(fixture.view, before, kStartTimeoutMs);
    std::vector<harness::KeyRecord> records = fixture.view.since(before);
    records.erase(std::find_if(records.begin(), records.end(),
                               [](const harness::KeyRecord& record) {
                                   return ((record.lParam >> 16) & 0xFF) == harness::kSentinelScan;
                               }),
                  records.end());
    return records;
}

}  // namespace apprun
