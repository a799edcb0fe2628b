// Win_TrayIcon for real under Wine, with the program's own resources linked
// in: the icon in Wine's tray, the records handed to the shell, the popup
// menu opened by a posted click and driven with SendInput, the subclass
// procedure, and a new taskbar.
//
// The tray objects live on a thread of their own with a message loop, as on
// the program's user interface thread; the test's thread posts clicks and
// types while a popup's modal loop runs there. What the object hands to the
// shell is seen by replacing this program's import of Shell_NotifyIconA with
// a recorder that calls the real function.
#include <gtest/gtest.h>

#include <windows.h>

#include <shellapi.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "TrayIcon.h"
#include "WineHarness.h"
#include "app_balloon.h"
#include "app_run.h"
#include "resource.h"

namespace {

// ---------------------------------------------------------------------------
// Watching calls that the tray object makes: it is linked into this program,
// so its calls go through this program's import table (harness::redirectImport).

// DestroyMenu calls with their results.
class MenuDestroyRecorder {
public:
    // The static is built on first use, and building it is what redirects the import. C++ runs
    // that construction once even if two threads arrive together; the later one waits for it to
    // finish.
    static MenuDestroyRecorder& instance() {
        static MenuDestroyRecorder recorder;
        return recorder;
    }
    bool installed() const { return real_ != nullptr; }
    // Results of the calls for menu, in order.
    std::vector<BOOL> resultsFor(HMENU menu) {
        // The log is written on the tray thread and read on the test's thread, so both sides take
        // the mutex. The caller gets a copy and can look at it without the lock.
        std::lock_guard<std::mutex> held(mutex_);
        std::vector<BOOL> out;
        for (const auto& call : calls_)
            if (call.first == menu) out.push_back(call.second);
        return out;
    }

private:
    using DestroyFunction = BOOL(WINAPI*)(HMENU);
    // Finds the real DestroyMenu in user32 and asks the harness to point this program's import at
    // record(). real_ is set only when that worked, so a null real_ means that nothing is being
    // watched, which installed() reports.
    MenuDestroyRecorder() {
        const auto real = reinterpret_cast<DestroyFunction>(
            reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"), "DestroyMenu")));
        if (harness::redirectImport(reinterpret_cast<void*>(real), reinterpret_cast<void*>(&record))) real_ = real;
    }
    // Callers reach this through the import slot believing it is DestroyMenu, so the signature and
    // the WINAPI convention must match it exactly. In a 32-bit program the called function removes
    // the arguments, and a mismatch would upset the caller's stack.
    static BOOL WINAPI record(HMENU menu) {
        MenuDestroyRecorder& self = instance();
        const BOOL result = self.real_(menu);
        // The mutex is taken after the real call has returned, so it is not held while Windows
        // works, and an entry in the log means that the call is finished.
        std::lock_guard<std::mutex> held(self.mutex_);
        self.calls_.emplace_back(menu, result);
        return result;
    }

    DestroyFunction real_ = nullptr;
    std::mutex mutex_;
    std::vector<std::pair<HMENU, BOOL>> calls_;
};

// ---------------------------------------------------------------------------
// The shell calls.

struct ShellCall {
    // The NIM_ value, which tells an added icon from a changed or deleted one.
    DWORD command;
    DWORD size;
    HWND window;
    UINT id;
    UINT flags;
    UINT callbackMessage;
    // The handle as it was passed, not a copy of the picture. pixelOf() can read it later only
    // while the icon still exists.
    HICON icon;
    // Copied out of the caller's record, whose buffer need not outlive the call.
    std::string tip;
    // What the caller was told: the shell's own answer, or FALSE for a call that refuse() held
    // back.
    BOOL result;
    std::string info;  // the balloon's text and title, with NIF_INFO
    std::string infoTitle;
    DWORD infoFlags;
};

using NotifyFunction = BOOL(WINAPI*)(DWORD, PNOTIFYICONDATAA);

// Stands between this program and Shell_NotifyIconA. Calls are logged whether they succeed or not,
// for all windows together; the tests pick out their own with callsFor().
class ShellRecorder {
public:
    static ShellRecorder& instance() {
        static ShellRecorder recorder;
        return recorder;
    }
    bool installed() const { return real_ != nullptr; }
    // Calls the shell without recording: the test's own removals.
    BOOL callReal(DWORD command, NOTIFYICONDATAA& record) const { return real_(command, &record); }

    // The next count calls fail without reaching the shell, as when no
    // taskbar is running yet.
    void refuse(int count) { refused_ = count; }

    // Returns copies in the order the calls finished. A test that wants to see later calls has to
    // ask again, as the vector does not grow by itself.
    std::vector<ShellCall> callsFor(HWND window) {
        std::lock_guard<std::mutex> held(mutex_);
        std::vector<ShellCall> out;
        for (const auto& call : calls_)
            if (call.window == window) out.push_back(call);
        return out;
    }

private:
    ShellRecorder() { real_ = install(); }

    // Replaces Shell_NotifyIconA in the import table, so it has the same signature and convention.
    // It runs on whichever thread made the call, the tray thread or one of the test's, and returns
    // the result that it logs.
    static BOOL WINAPI record(DWORD command, PNOTIFYICONDATAA data) {
        ShellRecorder& self = instance();
        // A refused call uses up one refusal and never reaches the shell. After refuse(2) the
        // first two calls return FALSE, and the third finds 0 left and goes through.
        const BOOL result = self.refused_ > 0 ? (--self.refused_, FALSE) : self.real_(command, data);
        // strnlen stops at the end of the field, so a text that fills szTip without a terminating
        // null is not read beyond it.
        ShellCall call{command, data->cbSize, data->hWnd, data->uID, data->uFlags, data->uCallbackMessage,
                       data->hIcon, std::string(data->szTip, strnlen(data->szTip, sizeof data->szTip)), result,
                       "", "", 0};
        // The balloon's fields exist only in a record long enough to hold them, as cbSize tells,
        // and mean something only with NIF_INFO. Otherwise the texts stay empty and the flags 0.
        if (data->cbSize >= NOTIFYICONDATAA_V2_SIZE && (data->uFlags & NIF_INFO) != 0) {
            call.info.assign(data->szInfo, strnlen(data->szInfo, sizeof data->szInfo));
            call.infoTitle.assign(data->szInfoTitle, strnlen(data->szInfoTitle, sizeof data->szInfoTitle));
            call.infoFlags = data->dwInfoFlags;
        }
        std::lock_guard<std::mutex> held(self.mutex_);
        self.calls_.push_back(call);
        return result;
    }

    // Returns the real function once the import points at record(), or null when the redirection
    // failed. The constructor stores this in real_, so installed() needs no flag of its own.
    static NotifyFunction install() {
        const auto real = reinterpret_cast<NotifyFunction>(
            reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("shell32.dll"), "Shell_NotifyIconA")));
        return harness::redirectImport(reinterpret_cast<void*>(real), reinterpret_cast<void*>(&record)) ? real : nullptr;
    }

    NotifyFunction real_ = nullptr;
    // Atomic because the test's thread sets it while the calls that count it down may come from
    // another thread.
    std::atomic<int> refused_{0};
    std::mutex mutex_;
    std::vector<ShellCall> calls_;
};

// Text for failure messages, one line for each call. A command other than add and modify is
// printed as delete, and an empty log gives a line of its own so that the message is not blank.
std::string describe(const std::vector<ShellCall>& calls) {
    std::string text;
    for (const auto& call : calls) {
        const char* name = call.command == NIM_ADD ? "add" : call.command == NIM_MODIFY ? "modify" : "delete";
        text += std::string("  ") + name + " icon=" + harness::hex8(static_cast<std::uint32_t>(
                                                           reinterpret_cast<std::uintptr_t>(call.icon))) +
                " tip=\"" + call.tip + "\" result=" + std::to_string(call.result) + "\n";
    }
    return text.empty() ? std::string("  (none)\n") : text;
}

// ---------------------------------------------------------------------------
// Wine's tray and popup menus.

int wineTrayIcons() { return static_cast<int>(apprun::wineTrayIconWindows().size()); }

// Shared by EnumWindows and EnumThreadWindows. The LPARAM carries the address of the caller's
// vector, and TRUE asks for the next window; FALSE would end the list early.
BOOL CALLBACK collectWindow(HWND window, LPARAM out) {
    reinterpret_cast<std::vector<HWND>*>(out)->push_back(window);
    return TRUE;
}

// Popup menus are top-level windows of the system class #32768, whichever program opened them.
// Hidden ones are left out, because a menu window can exist without being on the screen.
std::vector<HWND> visiblePopupMenus() {
    std::vector<HWND> all, found;
    EnumWindows(collectWindow, reinterpret_cast<LPARAM>(&all));
    for (HWND window : all) {
        char name[32] = {};
        GetClassNameA(window, name, sizeof name);
        if (std::string(name) == "#32768" && IsWindowVisible(window)) found.push_back(window);
    }
    return found;
}

// The notification record in its second form, with the balloon's fields:
// 488 bytes on 32-bit Windows.
#ifdef _WIN64
constexpr DWORD kRecordSize = NOTIFYICONDATAA_V2_SIZE;
#else
constexpr DWORD kRecordSize = 488;
#endif

constexpr UINT kGetMenuOfPopup = 0x01E1;  // MN_GETHMENU

// Asks the popup's window which menu it displays. The message is answered on the thread that owns
// the popup, which works while the menu is open because its modal loop handles sent messages. The
// answer is the submenu that was opened, not the menu resource around it.
HMENU menuOfPopup(HWND popup) { return reinterpret_cast<HMENU>(SendMessageA(popup, kGetMenuOfPopup, 0, 0)); }

// Sends the press and the release in one SendInput call, so no other input gets between them. The
// keys go to whatever has the keyboard at that moment, so a test waits for its popup first. True
// means that both events were accepted.
bool pressKey(WORD virtualKey) {
    INPUT inputs[2] = {};
    for (auto& input : inputs) {
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = virtualKey;
        input.ki.wScan = static_cast<WORD>(MapVirtualKeyA(virtualKey, MAPVK_VK_TO_VSC));
    }
    // The loop filled both events alike; this turns the second into the release.
    inputs[1].ki.dwFlags = KEYEVENTF_KEYUP;
    return SendInput(2, inputs, sizeof inputs[0]) == 2;
}

// An item of a menu: "40001 設定(&S)..." as UTF-16, or "-" for a separator.
std::wstring itemText(HMENU menu, int position) {
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_STRING;
    wchar_t text[128] = {};
    info.dwTypeData = text;
    // One less than the buffer, which leaves room for the terminating null.
    info.cch = 127;
    if (!GetMenuItemInfoW(menu, static_cast<UINT>(position), TRUE, &info)) return L"(none)";
    // Tested before the text is used, as a separator has none worth comparing and its ID is of no
    // interest here.
    if (info.fType & MFT_SEPARATOR) return L"-";
    return std::to_wstring(info.wID) + L" " + text;
}

std::vector<std::wstring> itemsOf(HMENU menu) {
    std::vector<std::wstring> items;
    // For an invalid menu the count is -1, the loop does not run and the list is empty. A
    // comparison with the expected items then fails without a crash.
    const int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) items.push_back(itemText(menu, i));
    return items;
}

const std::vector<std::wstring>& trayMenuItems() {
    static const std::vector<std::wstring> items = {
        harness::utf8ToWide("40001 設定(&S)..."), L"-", harness::utf8ToWide("40002 バージョン情報(&A)"), L"-",
        harness::utf8ToWide("40003 一時停止(&P)"), harness::utf8ToWide("40005 Windows の起動時に実行(&W)"), L"-",
        harness::utf8ToWide("40004 終了(&X)")};
    return items;
}

// ---------------------------------------------------------------------------
// Tray objects on a user interface thread of their own.

// What the subclass procedure saw.
struct SubclassLog {
    // The window procedure writes on the tray thread while the test's thread reads, so the vectors
    // are touched only with this held.
    std::mutex mutex;
    std::vector<WPARAM> commands;   // WM_COMMAND wParams
    std::vector<LPARAM> callbacks;  // lParams of the icon's callback message
    // The window that each kMarker message arrived at. The tests count the entries to learn how
    // far the tray thread has got.
    std::vector<HWND> markers;
};
// Global because a window procedure has no parameter through which a test could hand it an object.
SubclassLog subclassLog;
// The object that recordingProc() passes messages on to. There is one pointer, so one tray at a
// time can be subclassed with this procedure.
std::atomic<Win_TrayIcon*> subclassedTray{nullptr};
// Messages posted to a window are handled in the order they were posted. When a marker has been
// logged, the clicks posted before it have been handled too.
constexpr UINT kMarker = WM_APP + 7;

LRESULT CALLBACK recordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    {
        // Held only within the inner block. CallPreviousProc below may sit in a popup's modal
        // loop, which dispatches further messages to this same procedure on this same thread. With
        // the mutex still held, the nested call would lock it a second time and hang.
        std::lock_guard<std::mutex> held(subclassLog.mutex);
        if (message == WM_COMMAND) subclassLog.commands.push_back(wParam);
        if (message == Win_TrayIcon::kCallbackMessage) subclassLog.callbacks.push_back(lParam);
        if (message == kMarker) subclassLog.markers.push_back(window);
    }
    return subclassedTray.load()->CallPreviousProc(window, message, wParam, lParam);
}

// Windows delivers a window's messages to the thread that created it, and that thread must also be
// the one to destroy it. So the objects are made, served and destroyed in run(), while the test's
// thread posts messages or hands over work with onThread().
class TrayThread {
public:
    explicit TrayThread(std::vector<std::string> names) : names_(std::move(names)) {
        // Both events reset themselves when a wait succeeds, so done_ is ready for the next
        // onThread() without further steps. They are created before the thread starts, because
        // run() signals them.
        ready_ = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        done_ = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        thread_ = std::thread([this] { run(); });
        // After this wait threadId_, trays_ and windows_ are filled, and the test's thread may use
        // them. The time limit keeps a start that hangs from blocking the constructor forever.
        WaitForSingleObject(ready_, 10000);
    }
    ~TrayThread() {
        // Ends the message loop, after which run() destroys the tray objects. The events are
        // closed only after the join, since the thread may use them until then.
        PostThreadMessageA(threadId_, WM_QUIT, 0, 0);
        thread_.join();
        CloseHandle(ready_);
        CloseHandle(done_);
    }
    // The running thread holds this object's address, so the object must not be copied.
    TrayThread(const TrayThread&) = delete;
    TrayThread& operator=(const TrayThread&) = delete;

    // Trays and windows share the index of the name they were made from. The reference is good
    // until the TrayThread is destroyed.
    Win_TrayIcon& tray(std::size_t i = 0) { return *trays_[i]; }
    HWND window(std::size_t i = 0) const { return windows_[i]; }

    // Runs work on the tray thread (not while a popup is open there).
    void onThread(const std::function<void()>& work) {
        // Only the address of the caller's function is sent. It stays valid because the wait on
        // the next line keeps the caller here until the thread has run it. The message belongs to
        // no window, so a popup's modal loop would drop it instead of running the work.
        PostThreadMessageA(threadId_, kRun, 0, reinterpret_cast<LPARAM>(&work));
        WaitForSingleObject(done_, 10000);
    }

private:
    static constexpr UINT kRun = WM_APP + 1;

    void run() {
        MSG msg;
        PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);  // the thread's queue, before anyone posts
        threadId_ = GetCurrentThreadId();
        for (const auto& name : names_) {
            // The window is found from outside the object: the thread's top-level windows are
            // listed before and after the construction, and the one that is new belongs to the
            // tray. The name test later compares this with hiddenWindow().
            const std::vector<HWND> before = threadWindows();
            trays_.push_back(std::make_unique<Win_TrayIcon>(name.empty() ? nullptr : name.c_str()));
            HWND created = nullptr;
            for (HWND window : threadWindows())
                if (std::find(before.begin(), before.end(), window) == before.end()) created = window;
            // Stored even when no window was found, so that the index still matches trays_. The
            // tests see the null and fail on it.
            windows_.push_back(created);
        }
        SetEvent(ready_);
        // GetMessage returns 0 for WM_QUIT and -1 for an error, and either ends the loop.
        while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
            // The window is checked as well as the number, because a window may use WM_APP + 1 for
            // a purpose of its own. Such a message goes on to DispatchMessage.
            if (msg.hwnd == nullptr && msg.message == kRun) {
                (*reinterpret_cast<const std::function<void()>*>(msg.lParam))();
                SetEvent(done_);
                continue;
            }
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        // Must happen here and not in the destructor of TrayThread, which runs on the test's
        // thread: a window can be destroyed only by the thread that created it.
        trays_.clear();
    }

    static std::vector<HWND> threadWindows() {
        std::vector<HWND> found;
        EnumThreadWindows(GetCurrentThreadId(), collectWindow, reinterpret_cast<LPARAM>(&found));
        return found;
    }

    std::vector<std::string> names_;
    std::vector<std::unique_ptr<Win_TrayIcon>> trays_;
    std::vector<HWND> windows_;
    HANDLE ready_ = nullptr;
    HANDLE done_ = nullptr;
    DWORD threadId_ = 0;
    std::thread thread_;
};

// Reads one pixel of an icon's colour bitmap as 0xRRGGBB. Without an icon the result is
// 0xFFFFFFFF, and 0xFFFFFFFE if the 32 rows could not be read. Neither can be mistaken for a
// colour, whose top byte is 0.
std::uint32_t pixelOf(HICON icon, int x, int y) {
    ICONINFO info{};
    if (icon == nullptr || !GetIconInfo(icon, &info)) return 0xFFFFFFFFu;
    BITMAPINFO format{};
    format.bmiHeader.biSize = sizeof format.bmiHeader;
    format.bmiHeader.biWidth = 32;
    format.bmiHeader.biHeight = -32;  // top row first
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    format.bmiHeader.biCompression = BI_RGB;
    std::vector<std::uint32_t> pixels(32 * 32);
    const HDC screen = GetDC(nullptr);
    const int rows = GetDIBits(screen, info.hbmColor, 0, 32, pixels.data(), &format, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    // GetIconInfo makes new bitmaps that belong to the caller. Both are deleted on the way to
    // either result, or each look at an icon would leak two GDI objects.
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    // Rows follow one another from the top, so the pixel at x 16, y 27 has index 27 * 32 + 16 =
    // 880. The mask removes the fourth byte, which is no part of the colour.
    return rows == 32 ? pixels[static_cast<std::size_t>(y * 32 + x)] & 0xFFFFFFu : 0xFFFFFFFEu;
}

// Lets a failed comparison print colours as they are usually written. The error values of
// pixelOf() come out with eight digits, such as #ffffffff, and so differ from white, #ffffff.
std::string colourName(std::uint32_t rgb) {
    char text[16];
    std::snprintf(text, sizeof text, "#%06x", static_cast<unsigned>(rgb));
    return text;
}

// Fixture for the tests below. The recorders live as long as the program and keep the calls of
// earlier tests, so the tests look up calls by their own window or menu; only the subclass log is
// emptied each time.
class Tray : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The first use of each recorder installs it, so both are in place before a test creates a
        // tray object. Without them the checks on recorded calls would have nothing to go by.
        ASSERT_TRUE(ShellRecorder::instance().installed());
        ASSERT_TRUE(MenuDestroyRecorder::instance().installed());
    }

    // What the subclass procedure saw belongs to one test.
    void SetUp() override {
        std::lock_guard<std::mutex> held(subclassLog.mutex);
        subclassLog.commands.clear();
        subclassLog.callbacks.clear();
        subclassLog.markers.clear();
    }

    // The name becomes a window class and a caption. The process ID keeps two running copies of
    // the tests apart, and the tag keeps the tests of one run apart.
    static std::string uniqueName(const char* tag) {
        return std::string("HanetokiTray.") + tag + "." + std::to_string(GetCurrentProcessId());
    }
    static std::vector<ShellCall> calls(HWND window) { return ShellRecorder::instance().callsFor(window); }
    // Waits for exactly this number, since the tray window is updated apart from the shell call.
    // Callers pass a number relative to what was there at the start of the test.
    static bool waitForTrayIcons(int count) {
        return harness::waitUntil([&] { return wineTrayIcons() == count; }, 5000);
    }
    static bool waitForPopups(std::size_t count, DWORD timeoutMs = 5000) {
        return harness::waitUntil([&] { return visiblePopupMenus().size() == count; }, timeoutMs);
    }
    // True when no popup shows up for a while after the tray thread has
    // handled everything posted to window before.
    static bool noPopupAfterPosts(HWND window) {
        // Needs recordingProc() on the window: without it no marker is logged, and the result is
        // false after five seconds. The count is taken before posting, so markers from earlier in
        // the test do not end the wait. A popup that is still open also gives false.
        const std::size_t marks = markers();
        PostMessageA(window, kMarker, 0, 0);
        if (!harness::waitUntil([&] { return markers() > marks; }, 5000)) return false;
        return !harness::waitUntil([] { return !visiblePopupMenus().empty(); }, 300);
    }
    static std::size_t markers() {
        std::lock_guard<std::mutex> held(subclassLog.mutex);
        return subclassLog.markers.size();
    }
    static std::vector<LPARAM> callbacks() {
        std::lock_guard<std::mutex> held(subclassLog.mutex);
        return subclassLog.callbacks;
    }
    static std::vector<WPARAM> commands() {
        std::lock_guard<std::mutex> held(subclassLog.mutex);
        return subclassLog.commands;
    }
    static void subclass(TrayThread& thread) {
        // Set before the procedure is installed, because recordingProc() may be called at once and
        // passes each message on through this pointer.
        subclassedTray = &thread.tray();
        bool installed = false;
        thread.onThread([&] { installed = thread.tray().Subclass(recordingProc); });
        ASSERT_TRUE(installed);
    }
    // The message the shell sends for a click on the icon: wParam is the icon's ID, 0 here, and
    // lParam the mouse message. It is posted and not sent, because a sent one could keep the
    // test's thread waiting while the menu is open.
    static void rightClick(HWND window) { PostMessageA(window, Win_TrayIcon::kCallbackMessage, 0, WM_RBUTTONDOWN); }
    static void leftClick(HWND window) { PostMessageA(window, Win_TrayIcon::kCallbackMessage, 0, WM_LBUTTONDOWN); }
};

// ---------------------------------------------------------------------------
// The resources as the program links them.

TEST_F(Tray, Menu103HoldsTheCommandsAndTheStringTableDescribesThem) {
    const HMENU menu = LoadMenuA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDR_TRAY_MENU));
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(GetMenuItemCount(menu), 1);
    wchar_t title[32] = {};
    GetMenuStringW(menu, 0, title, 31, MF_BYPOSITION);
    EXPECT_EQ(std::wstring(title), L"RMENU");
    EXPECT_EQ(itemsOf(GetSubMenu(menu, 0)), trayMenuItems());
    DestroyMenu(menu);

    const struct {
        UINT id;
        const char* text;
    } strings[] = {{IDM_SETTINGS, "Hanetokiの設定"},
                   {IDM_ABOUT, "Hanetokiのバージョン情報"},
                   {IDM_PAUSE, "Hanetokiを一時停止します"},
                   {IDM_EXIT, "Hanetokiを終了します"},
                   {IDM_STARTUP, "Windowsの起動時にHanetokiを実行します"}};
    for (const auto& row : strings) {
        SCOPED_TRACE(row.id);
        wchar_t text[64] = {};
        LoadStringW(GetModuleHandleA(nullptr), row.id, text, 63);
        EXPECT_EQ(std::wstring(text), harness::utf8ToWide(row.text));
    }
}

TEST_F(Tray, IconsAre32By32WithTheirBackgroundAndHand) {
    const struct {
        UINT id;
        std::uint32_t background, hand;
    } rows[] = {
        {IDI_NOTHING_HOOKED, 0x808000, 0x808080},  // olive, grey
        {IDI_OTHER_HOOKED, 0x00ff00, 0xffffff},    // bright green, white
        {IDI_TARGET_HOOKED, 0xffff00, 0xffffff},   // yellow, white
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.id);
        const HICON icon = LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(row.id));
        ASSERT_NE(icon, nullptr);
        ICONINFO info{};
        ASSERT_TRUE(GetIconInfo(icon, &info));
        BITMAP bitmap{};
        GetObjectA(info.hbmColor, sizeof bitmap, &bitmap);
        EXPECT_EQ(bitmap.bmWidth, 32);
        EXPECT_EQ(bitmap.bmHeight, 32);
        DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
        // Three sample points: the background, the hand and the title bar. The background differs
        // in all three icons, so the later tests read the point 16, 27 to tell which icon the
        // shell was given.
        EXPECT_EQ(colourName(pixelOf(icon, 16, 27)), colourName(row.background));
        EXPECT_EQ(colourName(pixelOf(icon, 20, 20)), colourName(row.hand));
        EXPECT_EQ(colourName(pixelOf(icon, 16, 5)), colourName(0x000080)) << "title bar";
    }
}

// ---------------------------------------------------------------------------
// The notification icon.

TEST_F(Tray, IconAppearsInWinesTrayAndASecondShowChangesIt) {
    // Other icons may already be in the tray, so the tests count from here instead of expecting 0
    // or 1.
    const int before = wineTrayIcons();
    TrayThread thread({uniqueName("show")});
    const HWND window = thread.window();
    ASSERT_NE(window, nullptr);

    thread.tray().ShowIcon(IDI_NOTHING_HOOKED, "Hanetoki");
    ASSERT_TRUE(waitForTrayIcons(before + 1)) << wineTrayIcons();
    // No wait is needed for the record: the shell is called within ShowIcon, and the recorder logs
    // the call before it returns. Only the tray's window has to be waited for.
    auto seen = calls(window);
    ASSERT_EQ(seen.size(), 1u) << describe(seen);
    EXPECT_EQ(seen[0].command, static_cast<DWORD>(NIM_ADD));
    EXPECT_EQ(seen[0].size, kRecordSize);
    EXPECT_EQ(seen[0].id, 0u);
    EXPECT_EQ(seen[0].flags, static_cast<UINT>(NIF_MESSAGE | NIF_ICON | NIF_TIP));
    EXPECT_EQ(seen[0].callbackMessage, static_cast<UINT>(WM_USER + 1));
    EXPECT_EQ(seen[0].tip, "Hanetoki");
    EXPECT_TRUE(seen[0].result);
    EXPECT_EQ(colourName(pixelOf(seen[0].icon, 16, 27)), colourName(0x808000));

    thread.tray().ShowIcon(IDI_TARGET_HOOKED, "second");
    seen = calls(window);
    ASSERT_EQ(seen.size(), 2u) << describe(seen);
    EXPECT_EQ(seen[1].command, static_cast<DWORD>(NIM_MODIFY));
    EXPECT_EQ(seen[1].tip, "second");
    EXPECT_EQ(colourName(pixelOf(seen[1].icon, 16, 27)), colourName(0xffff00));
    // Watches for 300 ms that the count stays the same: the change neither added a second icon nor
    // removed the first. Looking once could miss an icon that turns up late.
    EXPECT_FALSE(harness::waitUntil([&] { return wineTrayIcons() != before + 1; }, 300)) << wineTrayIcons();

    // From another thread, as the watch thread does: the tooltip stays.
    std::thread([&] { thread.tray().ChangeIcon(IDI_OTHER_HOOKED); }).join();
    seen = calls(window);
    ASSERT_EQ(seen.size(), 3u) << describe(seen);
    EXPECT_EQ(seen[2].command, static_cast<DWORD>(NIM_MODIFY));
    EXPECT_EQ(seen[2].tip, "second");
    EXPECT_EQ(colourName(pixelOf(seen[2].icon, 16, 27)), colourName(0x00ff00));

    thread.tray().HideIcon();
    EXPECT_TRUE(waitForTrayIcons(before)) << wineTrayIcons();
}

TEST_F(Tray, AMissingIconHidesTheIconButKeepsTheTooltip) {
    const int before = wineTrayIcons();
    TrayThread thread({uniqueName("missing")});
    const HWND window = thread.window();
    thread.tray().ShowIcon(IDI_NOTHING_HOOKED, "first");
    ASSERT_TRUE(waitForTrayIcons(before + 1));

    // No icon has this ID. The object takes its icon out of the tray but remembers the new tooltip
    // for the next picture.
    thread.tray().ShowIcon(999, "kept");
    EXPECT_TRUE(waitForTrayIcons(before)) << wineTrayIcons();
    thread.tray().ShowIcon(998, "kept too");  // hidden already: no call
    thread.tray().ChangeIcon(IDI_TARGET_HOOKED);
    EXPECT_TRUE(waitForTrayIcons(before + 1)) << wineTrayIcons();

    const auto seen = calls(window);
    // Four steps after the first show would be too many: add, delete and add again are the three
    // calls, so ShowIcon(998) made none. Its tooltip was still stored, as the last record shows.
    ASSERT_EQ(seen.size(), 3u) << describe(seen);
    EXPECT_EQ(seen[1].command, static_cast<DWORD>(NIM_DELETE));
    EXPECT_EQ(seen[1].size, kRecordSize);
    EXPECT_EQ(seen[1].flags, 0u);
    EXPECT_EQ(seen[2].command, static_cast<DWORD>(NIM_ADD));
    EXPECT_EQ(seen[2].tip, "kept too");
}

TEST_F(Tray, TooltipIsCutTo127Bytes) {
    // One character of two bytes in the Japanese ANSI code page. It has to be kept or dropped as a
    // whole when a text is cut.
    const std::string hiragana = "\x82\xa0";  // あ
    const struct {
        const char* name;
        std::string text;
        std::string shown;
    } rows[] = {
        {"127 bytes", std::string(127, 'a'), std::string(127, 'a')},
        {"200 bytes", std::string(200, 'b'), std::string(127, 'b')},
        // Cut before a character that would not fit whole (the plain byte
        // count would leave its lead byte alone at the end).
        {"double-byte character across the end", std::string(126, 'c') + hiragana + "z", std::string(126, 'c')},
        {"double-byte character ending at 127", std::string(125, 'd') + hiragana + "z",
         std::string(125, 'd') + hiragana},
    };
    TrayThread thread({uniqueName("tooltip")});
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        thread.tray().ShowIcon(IDI_NOTHING_HOOKED, row.text.c_str());
        const auto seen = calls(thread.window());
        ASSERT_FALSE(seen.empty());
        // One tray serves all rows, so the first row adds the icon and the others change it. Only
        // the latest record belongs to the current row.
        EXPECT_EQ(seen.back().tip, row.shown);
    }
}

// A new tooltip changes the icon as it is; a balloon goes to the shown icon
// only, its texts cut on whole characters, and Wine's tray shows it.
TEST_F(Tray, SetTooltipKeepsThePictureAndABalloonReachesWinesTray) {
    const int before = wineTrayIcons();
    TrayThread thread({uniqueName("balloon")});
    const HWND window = thread.window();
    thread.tray().ShowIcon(IDI_NOTHING_HOOKED, "Hanetoki");
    ASSERT_TRUE(waitForTrayIcons(before + 1)) << wineTrayIcons();

    const std::string paused = harness::utf8ToAnsi("Hanetoki (32ビット版) 一時停止中");
    std::thread([&] { thread.tray().setTooltip(paused.c_str()); }).join();
    auto seen = calls(window);
    ASSERT_EQ(seen.size(), 2u) << describe(seen);
    EXPECT_EQ(seen[1].command, static_cast<DWORD>(NIM_MODIFY));
    EXPECT_EQ(seen[1].flags, static_cast<UINT>(NIF_MESSAGE | NIF_ICON | NIF_TIP));
    EXPECT_EQ(seen[1].icon, seen[0].icon) << "the picture stays";
    EXPECT_EQ(seen[1].tip, paused);
    thread.tray().ChangeIcon(IDI_TARGET_HOOKED);
    seen = calls(window);
    ASSERT_EQ(seen.size(), 3u) << describe(seen);
    EXPECT_EQ(seen[2].tip, paused) << "the tooltip stays";

    const std::string hiragana = "\x82\xa0";  // あ
    const std::string title = std::string(62, 't') + hiragana;  // cut before the character
    std::string text;
    for (int i = 0; i < 130; ++i) text += hiragana;  // 260 bytes, cut to 254
    thread.tray().showBalloon(title.c_str(), text.c_str(), vorbix::BalloonIcon::Warning);
    seen = calls(window);
    ASSERT_EQ(seen.size(), 4u) << describe(seen);
    EXPECT_EQ(seen[3].command, static_cast<DWORD>(NIM_MODIFY));
    EXPECT_EQ(seen[3].size, kRecordSize);
    EXPECT_EQ(seen[3].flags, static_cast<UINT>(NIF_INFO));
    EXPECT_EQ(seen[3].infoTitle, std::string(62, 't'));
    EXPECT_EQ(seen[3].info, text.substr(0, 254));
    EXPECT_EQ(seen[3].infoFlags, static_cast<DWORD>(NIIF_WARNING));
    EXPECT_TRUE(seen[3].result);
    // A balloon that only informs carries the information sign.
    thread.tray().showBalloon("Hanetoki", "info", vorbix::BalloonIcon::Info);
    seen = calls(window);
    ASSERT_EQ(seen.size(), 5u) << describe(seen);
    EXPECT_EQ(seen[4].info, "info");
    EXPECT_EQ(seen[4].infoFlags, static_cast<DWORD>(NIIF_INFO));

    const std::string shownUtf8 = "設定ファイル Vorbix.ini が見つからないか空です。";
    thread.tray().showBalloon("Hanetoki", harness::utf8ToAnsi(shownUtf8).c_str(), vorbix::BalloonIcon::Warning);
    EXPECT_TRUE(apprun::waitForBalloon(shownUtf8)) << "Wine's tray showed no such balloon";

    thread.tray().HideIcon();
    EXPECT_TRUE(waitForTrayIcons(before)) << wineTrayIcons();
    const std::size_t calledBefore = calls(window).size();
    thread.tray().showBalloon("Hanetoki", "no icon", vorbix::BalloonIcon::Info);
    thread.tray().setTooltip("no icon either");
    EXPECT_EQ(calls(window).size(), calledBefore) << "no icon, no call";
}

TEST_F(Tray, NameIsCutTo63BytesForClassAndCaption) {
    const std::string hiragana = "\x82\xa0";  // あ
    // The process ID has at most ten digits, so the subtraction from 62 below cannot go under
    // zero. That row gives 62 + 2 = 64 bytes, one more than fits, and the double-byte character is
    // dropped whole.
    const std::string tag = std::to_string(GetCurrentProcessId());
    const struct {
        const char* name;
        std::string given;
        std::string used;
    } rows[] = {
        {"short", "HanetokiTray.name." + tag, "HanetokiTray.name." + tag},
        {"100 bytes", tag + std::string(100, 'n'), (tag + std::string(100, 'n')).substr(0, 63)},
        {"double-byte character across the end", tag + std::string(62 - tag.size(), 'm') + hiragana,
         tag + std::string(62 - tag.size(), 'm')},
        {"no name: the program's name and CallBack", "", "tray_testCallBack"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Lives for one row only. Its destructor waits for the thread, so the window is gone
        // before the next row looks for its own. An empty name is handed to the object as a null
        // pointer.
        TrayThread thread({row.given});
        ASSERT_NE(thread.window(), nullptr);
        char className[128] = {};
        GetClassNameA(thread.window(), className, sizeof className);
        EXPECT_EQ(std::string(className), row.used);
        EXPECT_EQ(harness::windowText(thread.window()), row.used);
        EXPECT_EQ(thread.tray().hiddenWindow(), thread.window());
        // Looks the window up by class and caption together, as a different program would have to
        // do it.
        EXPECT_EQ(FindWindowA(row.used.c_str(), row.used.c_str()), thread.window());
    }
}

TEST_F(Tray, ANewTaskbarGetsTheIconAgainWithItsPictureAndTooltip) {
    const int before = wineTrayIcons();
    TrayThread thread({uniqueName("taskbar")});
    const HWND window = thread.window();
    thread.tray().ShowIcon(IDI_OTHER_HOOKED, "Hanetoki taskbar");
    ASSERT_TRUE(waitForTrayIcons(before + 1));

    // The shell forgets the icon, as a restarted one would.
    NOTIFYICONDATAA record{};
    // Deleting an icon takes just its window and ID, so the short first form of the record is
    // enough. callReal() bypasses the log, which therefore holds only what the object itself did.
    record.cbSize = NOTIFYICONDATAA_V1_SIZE;
    record.hWnd = window;
    record.uID = 0;
    ASSERT_TRUE(ShellRecorder::instance().callReal(NIM_DELETE, record));
    ASSERT_TRUE(waitForTrayIcons(before)) << wineTrayIcons();

    // Registering the same text gives the same message number to everyone in the session, so the
    // window takes this for the shell's own announcement.
    PostMessageA(window, RegisterWindowMessageA("TaskbarCreated"), 0, 0);
    // Wine's tray shows the icon a moment before the shell call returns.
    EXPECT_TRUE(harness::waitUntil([&] { return calls(window).size() >= 2; }, 5000));
    EXPECT_TRUE(waitForTrayIcons(before + 1)) << wineTrayIcons();
    const auto seen = calls(window);
    ASSERT_EQ(seen.size(), 2u) << describe(seen);
    EXPECT_EQ(seen[1].command, static_cast<DWORD>(NIM_ADD));
    EXPECT_TRUE(seen[1].result);
    EXPECT_EQ(seen[1].icon, seen[0].icon);
    EXPECT_EQ(seen[1].tip, "Hanetoki taskbar");

    // Shown again for real: a change modifies it.
    thread.tray().ChangeIcon(IDI_TARGET_HOOKED);
    const auto after = calls(window);
    ASSERT_EQ(after.size(), 3u) << describe(after);
    EXPECT_EQ(after[2].command, static_cast<DWORD>(NIM_MODIFY));
    EXPECT_TRUE(after[2].result);

    // A hidden icon stays hidden.
    thread.tray().HideIcon();
    ASSERT_TRUE(waitForTrayIcons(before));
    PostMessageA(window, RegisterWindowMessageA("TaskbarCreated"), 0, 0);
    thread.onThread([] {});  // handled after the message posted before
    // Add, add again, modify and delete make four. A fifth would mean that the hidden icon was put
    // back.
    EXPECT_EQ(calls(window).size(), 4u) << describe(calls(window));
    EXPECT_EQ(wineTrayIcons(), before);
}

// The program may start before the taskbar: the icon is not there until a
// later change or the new taskbar adds it.
TEST_F(Tray, AnIconTheShellRefusedIsAddedByTheNextChangeOrANewTaskbar) {
    const int before = wineTrayIcons();
    for (const bool byTaskbar : {false, true}) {
        SCOPED_TRACE(byTaskbar ? "new taskbar" : "next change");
        TrayThread thread({uniqueName(byTaskbar ? "refused.taskbar" : "refused.change")});
        const HWND window = thread.window();
        // Two refusals, because ShowIcon makes two attempts here: when the add fails it tries to
        // modify. Both are used up before the step under test, whose call then reaches the real
        // shell.
        ShellRecorder::instance().refuse(2);
        thread.tray().ShowIcon(IDI_NOTHING_HOOKED, "Hanetoki refused");
        auto seen = calls(window);
        ASSERT_EQ(seen.size(), 2u) << describe(seen);
        EXPECT_EQ(seen[0].command, static_cast<DWORD>(NIM_ADD));
        EXPECT_EQ(seen[1].command, static_cast<DWORD>(NIM_MODIFY));
        EXPECT_FALSE(seen[1].result);
        EXPECT_EQ(wineTrayIcons(), before);

        if (byTaskbar) {
            PostMessageA(window, RegisterWindowMessageA("TaskbarCreated"), 0, 0);
            // The empty work is queued behind the message, so on return the new taskbar has been
            // dealt with and its call is in the log.
            thread.onThread([] {});
        } else {
            thread.tray().ChangeIcon(IDI_TARGET_HOOKED);
        }
        seen = calls(window);
        ASSERT_EQ(seen.size(), 3u) << describe(seen);
        // An add and not a modify: after the refusals the object still counts the icon as not
        // shown. The tooltip given with the failed attempt is used now.
        EXPECT_EQ(seen[2].command, static_cast<DWORD>(NIM_ADD));
        EXPECT_TRUE(seen[2].result);
        EXPECT_EQ(seen[2].tip, "Hanetoki refused");
        EXPECT_TRUE(waitForTrayIcons(before + 1)) << wineTrayIcons();
        // Puts the tray back as it was, so that the starting count also holds for the second
        // round.
        thread.tray().HideIcon();
        EXPECT_TRUE(waitForTrayIcons(before)) << wineTrayIcons();
    }
}

// The watch thread changes the picture while new taskbars arrive on the user
// interface thread: every record the shell gets is whole, and the icon
// ends up shown once with the last picture.
TEST_F(Tray, PictureChangesFromAnotherThreadMeetANewTaskbarSafely) {
    const int before = wineTrayIcons();
    TrayThread thread({uniqueName("threads")});
    const HWND window = thread.window();
    thread.tray().ShowIcon(IDI_NOTHING_HOOKED, "Hanetoki threads");
    ASSERT_TRUE(waitForTrayIcons(before + 1));

    const UINT taskbarCreated = RegisterWindowMessageA("TaskbarCreated");
    std::thread watch([&] {
        // Even rounds ask for green and odd ones for yellow. The last round is 99, so yellow is
        // the picture that must remain.
        for (int i = 0; i < 100; ++i) thread.tray().ChangeIcon(i % 2 == 0 ? IDI_OTHER_HOOKED : IDI_TARGET_HOOKED);
    });
    for (int i = 0; i < 20; ++i) {
        PostMessageA(window, taskbarCreated, 0, 0);
        Sleep(2);
    }
    watch.join();
    // The join ends the changes, and this waits for the taskbar messages still in the queue.
    // Nothing is added to the log after it.
    thread.onThread([] {});

    const auto seen = calls(window);
    // One call from ShowIcon and 100 from the changes. The calls made for new taskbars come on
    // top, and their number is left open.
    ASSERT_GE(seen.size(), 101u);
    // Right whichever thread came last: a taskbar message handled after the last change adds the
    // icon again with that same picture.
    const HICON last = seen.back().icon;
    for (const auto& call : seen) {
        EXPECT_EQ(call.tip, "Hanetoki threads");
        EXPECT_TRUE(call.command == NIM_MODIFY || call.command == NIM_ADD) << describe(seen);
    }
    // The last picture the watch thread asked for is the one shown.
    EXPECT_EQ(colourName(pixelOf(last, 16, 27)), colourName(0xffff00)) << describe(seen);
    EXPECT_TRUE(waitForTrayIcons(before + 1)) << wineTrayIcons();
}

// ---------------------------------------------------------------------------
// The popup menu.

TEST_F(Tray, RightClickOpensMenu103OnceAndEscapeClosesIt) {
    TrayThread thread({uniqueName("menu")});
    const HWND window = thread.window();
    subclass(thread);
    HMENU menu = nullptr;
    thread.onThread([&] { menu = thread.tray().SetPopupMenu(IDR_TRAY_MENU, true); });
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(visiblePopupMenus().empty());
    EXPECT_FALSE(IsWindowVisible(window)) << "the hidden window is never shown";

    rightClick(window);
    ASSERT_TRUE(waitForPopups(1));
    const HWND popup = visiblePopupMenus()[0];
    // What opens is the first submenu of the loaded menu, so its handle and not the menu's own is
    // expected.
    EXPECT_EQ(menuOfPopup(popup), GetSubMenu(menu, 0));
    EXPECT_EQ(itemsOf(menuOfPopup(popup)), trayMenuItems());

    // A second click on the icon while its menu is open opens no second one.
    rightClick(window);
    // The popup's modal loop dispatches this marker. Once it is logged, the second click has been
    // handled while the menu was still open, and the check that follows is not made too early.
    PostMessageA(window, kMarker, 0, 0);
    ASSERT_TRUE(harness::waitUntil([&] { return markers() > 0; }, 5000));
    EXPECT_FALSE(harness::waitUntil([] { return visiblePopupMenus().size() != 1; }, 300));

    ASSERT_TRUE(pressKey(VK_ESCAPE));
    EXPECT_TRUE(waitForPopups(0));
    // Closing is no failure: the menu does not come back.
    EXPECT_TRUE(noPopupAfterPosts(window));
    EXPECT_TRUE(commands().empty());
    // Both clicks arrived, and the message posted after the popup loop.
    EXPECT_EQ(callbacks(), (std::vector<LPARAM>{WM_RBUTTONDOWN, WM_RBUTTONDOWN, 0}));
}

TEST_F(Tray, ACommandChosenFromTheMenuReachesTheSubclassProcedure) {
    TrayThread thread({uniqueName("command")});
    const HWND window = thread.window();
    subclass(thread);
    bool second = true;
    // Runs after subclass() has installed the procedure, so this second attempt must be turned
    // down. The variable starts as true, so false can only come from the call.
    thread.onThread([&] { second = thread.tray().Subclass(recordingProc); });
    EXPECT_FALSE(second);
    thread.onThread([&] { thread.tray().SetPopupMenu(IDR_TRAY_MENU, true); });

    const std::size_t before = commands().size();
    rightClick(window);
    ASSERT_TRUE(waitForPopups(1));
    // Nothing is selected when the menu opens. Down selects the first item, the settings command,
    // and Return chooses it.
    ASSERT_TRUE(pressKey(VK_DOWN));
    ASSERT_TRUE(pressKey(VK_RETURN));
    ASSERT_TRUE(harness::waitUntil([&] { return commands().size() > before; }, 5000));
    EXPECT_EQ(commands().back(), static_cast<WPARAM>(IDM_SETTINGS));  // high word 0: from a menu
    EXPECT_TRUE(waitForPopups(0));
}

TEST_F(Tray, LeftClickAndARemovedMenuOpenNothing) {
    TrayThread thread({uniqueName("nothing")});
    const HWND window = thread.window();
    subclass(thread);
    thread.onThread([&] { thread.tray().SetPopupMenu(IDR_TRAY_MENU, true); });

    leftClick(window);
    EXPECT_TRUE(noPopupAfterPosts(window));
    // Without this the check above would also pass if the click had been lost on the way.
    EXPECT_EQ(callbacks(), std::vector<LPARAM>{WM_LBUTTONDOWN}) << "the click did not arrive";

    // Starts as a value that is not null, so that null afterwards must be what SetPopupMenu
    // returned. The same is done for the missing menu below.
    HMENU removed = reinterpret_cast<HMENU>(1);
    thread.onThread([&] { removed = thread.tray().SetPopupMenu(0, true); });
    EXPECT_EQ(removed, nullptr);
    rightClick(window);
    EXPECT_TRUE(noPopupAfterPosts(window));

    // A menu that is not in the resources: nothing either.
    HMENU missing = reinterpret_cast<HMENU>(1);
    thread.onThread([&] { missing = thread.tray().SetPopupMenu(777, true); });
    EXPECT_EQ(missing, nullptr);
    rightClick(window);
    EXPECT_TRUE(noPopupAfterPosts(window));

    // Set again, the same click opens it: the checks above could fail.
    thread.onThread([&] { thread.tray().SetPopupMenu(IDR_TRAY_MENU, true); });
    rightClick(window);
    ASSERT_TRUE(waitForPopups(1));
    ASSERT_TRUE(pressKey(VK_ESCAPE));
    EXPECT_TRUE(waitForPopups(0));
}

// The window would destroy its menu with itself; the cache that loaded it
// destroys it, once, and finds it still there.
TEST_F(Tray, TheMenuIsDestroyedOnceWithTheObject) {
    HMENU right = nullptr;
    {
        // Confined to this block so that the object is destroyed, and its thread has ended, before
        // the results are read below.
        TrayThread thread({uniqueName("destroy")});
        thread.onThread([&] { right = thread.tray().SetPopupMenu(IDR_TRAY_MENU, true); });
        ASSERT_NE(right, nullptr);
        ASSERT_TRUE(IsMenu(right));
        EXPECT_TRUE(MenuDestroyRecorder::instance().resultsFor(right).empty());
    }
    // One entry, and TRUE. A second destruction would add an entry, and a menu already gone with
    // the window would have given FALSE.
    EXPECT_EQ(MenuDestroyRecorder::instance().resultsFor(right), std::vector<BOOL>{TRUE});
    EXPECT_FALSE(IsMenu(right));
}

TEST_F(Tray, AClickForAnotherTrayWhileAMenuIsOpenComesBackAfterItCloses) {
    // Both objects share one thread, so the second click arrives in the modal loop of the first
    // menu.
    TrayThread thread({uniqueName("first"), uniqueName("second")});
    HMENU second = nullptr;
    thread.onThread([&] {
        thread.tray(0).SetPopupMenu(IDR_TRAY_MENU, true);
        second = thread.tray(1).SetPopupMenu(IDR_TRAY_MENU, true);
    });
    ASSERT_NE(second, nullptr);

    rightClick(thread.window(0));
    ASSERT_TRUE(waitForPopups(1));
    const HWND firstPopup = visiblePopupMenus()[0];
    rightClick(thread.window(1));
    // Held back while the first menu is open.
    EXPECT_FALSE(harness::waitUntil([] { return visiblePopupMenus().size() != 1; }, 300));
    EXPECT_EQ(visiblePopupMenus()[0], firstPopup);

    ASSERT_TRUE(pressKey(VK_ESCAPE));
    // A count of one is not enough, as it also fits the first popup before it has closed. The
    // menu's handle shows that the popup on the screen is the second tray's.
    ASSERT_TRUE(harness::waitUntil(
        [&] {
            const auto popups = visiblePopupMenus();
            return popups.size() == 1 && menuOfPopup(popups[0]) == GetSubMenu(second, 0);
        },
        5000));
    // This closes the second menu. Left open, its modal loop would still be running when the
    // TrayThread is destroyed.
    ASSERT_TRUE(pressKey(VK_ESCAPE));
    EXPECT_TRUE(waitForPopups(0));
}

}  // namespace
