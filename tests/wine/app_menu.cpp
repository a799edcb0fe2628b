// The real tray program driven as a user drives it: the menu opened on the
// tray icon, its commands chosen with the keyboard, the exit question
// answered; a second copy; a start without the library.
#include <gtest/gtest.h>

#include <objbase.h>
#include <shlobj.h>

#include <cstring>
#include <memory>
#include <thread>
#include <type_traits>

#include "DialogIds.h"
#include "SharedHookState.h"
#include "SingleInstance.h"
#include "app_balloon.h"
#include "app_run.h"

namespace apprun {
namespace {

using harness::utf8ToAnsi;

constexpr int kKeyS = 0x1F;
constexpr int kKeyX = 0x2D;
constexpr int kEscape = 0x01;
constexpr DWORD kNoMenuWaitMs = 1000;

const std::string kSessionHeld = "ANOTHER COPY RUNS (SESSION MUTEX " VORBIX_INSTANCE_MUTEX ") -> END";
// What a second start is told, by the running copy's balloon or its own box.
const std::string kAlreadyRunning = "Hanetokiは既に起動しています。";
const std::string kNotReached = "RUNNING COPY NOT REACHED -> MESSAGE BOX";

// The box of a second copy that reached no running copy: titled with its
// build, the balloon's text, the information icon; answered with OK.
void expectAlreadyRunningBox(harness::ChildProcess& program) {
    const HWND box =
        harness::waitForDialog(utf8ToAnsi(sizeof(void*) == 8 ? "Hanetoki (64ビット版)" : "Hanetoki (32ビット版)"),
                               apprun::kStartTimeoutMs);
    ASSERT_NE(box, nullptr) << "no box";
    DWORD process = 0;
    GetWindowThreadProcessId(box, &process);
    EXPECT_EQ(process, program.id());
    EXPECT_NE(harness::childTexts(box).find(utf8ToAnsi(kAlreadyRunning)), std::string::npos)
        << harness::childTexts(box);
    EXPECT_EQ(apprun::waitForBoxIcon(box), "information");
    PostMessageA(box, WM_COMMAND, IDOK, 0);
}

HWND openMenuWindow() { return FindWindowA("#32768", nullptr); }

// A right click on the icon, as the shell reports it to the tray window.
HWND rightClick(HWND tray, DWORD waitMs = 5000) {
    PostMessageA(tray, apprun::kTrayCallback, 0, WM_RBUTTONDOWN);
    HWND menu = nullptr;
    harness::waitUntil([&] { return (menu = openMenuWindow()) != nullptr && IsWindowVisible(menu); }, waitMs);
    return menu && IsWindowVisible(menu) ? menu : nullptr;
}

void press(int keyCode) {
    harness::sendKey(keyCode, false);
    harness::sendKey(keyCode, true);
}

bool menuClosed() {
    return harness::waitUntil([] { return openMenuWindow() == nullptr || !IsWindowVisible(openMenuWindow()); },
                              5000);
}

class AppMenu : public ProgramTest {
protected:
    AppMenu() : ProgramTest("menu") {}

    // The program started with kFixtureSettings, and the fixture in front of
    // it hooked; again: the program's files are in place from an earlier
    // start.
    void startHooked(ProgramRun::Fixture*& target, bool again = false) {
        if (!again) {
            ASSERT_TRUE(run.copyProgram());
            ASSERT_TRUE(run.writeSettings(kFixtureSettings));
        }
        target = run.startFixture();
        ASSERT_NE(target, nullptr);
        ASSERT_TRUE(run.startProgram());
        ASSERT_TRUE(harness::bringToFront(target->window, target->threadId, 5000));
        ASSERT_GE(run.waitFor(apprun::kHookSucceeded, 0, apprun::kHookTimeoutMs, true), 0);
    }
};

TEST_F(AppMenu, ExitAnsweredNoThenYes) {
    ASSERT_TRUE(run.copyProgram());
    ASSERT_TRUE(run.writeSettings(kFixtureSettings));
    ASSERT_TRUE(run.startProgram());
    ASSERT_GE(run.waitFor("Pravikon MODE  = OFF"), 0);

    // Exit chosen in the menu: the question, with the menu taken away.
    ASSERT_NE(rightClick(run.trayWindow()), nullptr) << "the right button opened no menu";
    press(kKeyX);
    ASSERT_TRUE(menuClosed());
    HWND box = run.waitForBox();
    ASSERT_NE(box, nullptr) << "no exit question";
    EXPECT_NE(harness::childTexts(box).find(utf8ToAnsi("本当に終了しますか？")), std::string::npos)
        << harness::childTexts(box);
    EXPECT_NE(GetDlgItem(box, IDYES), nullptr);
    EXPECT_NE(GetDlgItem(box, IDNO), nullptr);
    EXPECT_EQ(apprun::waitForBoxIcon(box), "question");
    EXPECT_EQ(rightClick(run.trayWindow(), kNoMenuWaitMs), nullptr) << "a menu opened while the question was open";

    // No: the program goes on, and the menu is back.
    PostMessageA(box, WM_COMMAND, IDNO, 0);
    ASSERT_TRUE(harness::waitUntil([&] { return !IsWindow(box); }, 5000));
    EXPECT_TRUE(run.program().running());
    ASSERT_NE(rightClick(run.trayWindow()), nullptr) << "the menu did not come back";
    press(kEscape);
    ASSERT_TRUE(menuClosed());
    EXPECT_TRUE(run.program().running());

    // Yes: the thread's stop line, the library's last detach, code 0.
    ASSERT_NE(rightClick(run.trayWindow()), nullptr);
    press(kKeyX);
    box = run.waitForBox();
    ASSERT_NE(box, nullptr);
    PostMessageA(box, WM_COMMAND, IDYES, 0);
    ASSERT_TRUE(run.program().wait(apprun::kStartTimeoutMs, true)) << "the program did not end";
    EXPECT_EQ(run.program().exitCode(), 0u);
    const int stop = run.find(apprun::kWindowWatchStop);
    ASSERT_GE(stop, 0);
    EXPECT_GT(run.find("[VorbixDll]: STOP", stop), stop);
    EXPECT_GT(run.find("*  S T O P", stop, true), stop);
    EXPECT_FALSE(apprun::trayIconShown(run.trayWindow()));
}

// Settings and About each take the menu away until their dialog ends; a
// click on the icon meanwhile brings the dialog to the front.
TEST_F(AppMenu, DialogCommandsTakeTheMenuAwayUntilTheDialogEnds) {
    ASSERT_TRUE(run.copyProgram());
    ASSERT_TRUE(run.writeSettings(kFixtureSettings));
    ASSERT_TRUE(run.startProgram());
    OwnWindow own;
    for (int key : {kKeyS, kA}) {
        SCOPED_TRACE(key == kKeyS ? "settings" : "about");
        ASSERT_NE(rightClick(run.trayWindow()), nullptr);
        press(key);
        ASSERT_TRUE(menuClosed());
        // The dialog is found by its process and closed with Cancel (its own
        // controls are the dialog tests' matter).
        HWND dialog = nullptr;
        harness::waitUntil([&] { return (dialog = run.findDialog()) != nullptr; }, apprun::kStartTimeoutMs);
        ASSERT_NE(dialog, nullptr) << "no dialog";
        // Another window in front, then the click.
        ASSERT_TRUE(own.toFront());
        ASSERT_EQ(GetForegroundWindow(), own.window());
        EXPECT_EQ(rightClick(run.trayWindow(), kNoMenuWaitMs), nullptr) << "a menu opened beside the dialog";
        EXPECT_TRUE(harness::waitUntil([&] { return GetForegroundWindow() == dialog; }, 5000))
            << "the click did not bring the dialog to the front";
        PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
        ASSERT_TRUE(harness::waitUntil([&] { return !IsWindow(dialog); }, 5000));
        // Its thread's end brings the menu back.
        HWND menu = nullptr;
        ASSERT_TRUE(harness::waitUntil([&] { return (menu = rightClick(run.trayWindow(), 500)) != nullptr; }, 5000));
        press(kEscape);
        ASSERT_TRUE(menuClosed());
    }
    EXPECT_TRUE(run.program().running());
    // Cancel asked for no reload: the settings were read once.
    EXPECT_EQ(run.find("INI File name = " + run.settingsPath(), 
                       static_cast<std::size_t>(run.find("INI File name = " + run.settingsPath()) + 1)),
              -1);
    ASSERT_TRUE(run.exitProgram());
    EXPECT_EQ(run.program().exitCode(), 0u);
}

// A close of the tray window while a dialog is open: logged at once, and the
// exit question asked once the dialog has closed, not before.
TEST_F(AppMenu, ACloseDuringADialogIsAskedWhenTheDialogCloses) {
    ASSERT_TRUE(run.copyProgram());
    ASSERT_TRUE(run.writeSettings(kFixtureSettings));
    ASSERT_TRUE(run.startProgram());
    ASSERT_GE(run.waitFor("Pravikon MODE  = OFF"), 0);
    PostMessageA(run.trayWindow(), WM_COMMAND, IDM_SETTINGS, 0);
    HWND dialog = nullptr;
    ASSERT_TRUE(harness::waitUntil([&] { return (dialog = run.findDialog()) != nullptr; }, apprun::kStartTimeoutMs))
        << "no settings dialog";
    PostMessageA(run.trayWindow(), WM_CLOSE, 0, 0);
    EXPECT_GE(run.waitFor("WM_CLOSE       -> ASKED WHEN THE DIALOG CLOSES"), 0);
    EXPECT_EQ(harness::waitForDialog(apprun::kTitle, kNoMenuWaitMs), nullptr) << "asked beside the dialog";

    PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    ASSERT_TRUE(harness::waitUntil([&] { return !IsWindow(dialog); }, 5000));
    HWND box = run.waitForBox();
    ASSERT_NE(box, nullptr) << "the close was lost";
    EXPECT_NE(harness::childTexts(box).find(utf8ToAnsi("本当に終了しますか？")), std::string::npos);
    PostMessageA(box, WM_COMMAND, IDNO, 0);
    ASSERT_TRUE(harness::waitUntil([&] { return !IsWindow(box); }, 5000));
    EXPECT_FALSE(harness::waitUntil([&] { return !run.program().running(); }, 500)) << "No ended the program";
    EXPECT_EQ(harness::waitForDialog(apprun::kTitle, kNoMenuWaitMs), nullptr) << "asked twice";
    ASSERT_TRUE(run.exitProgram());
    EXPECT_EQ(run.program().exitCode(), 0u);
}

std::wstring ansiToWide(const std::string& text) {
    wchar_t out[MAX_PATH] = {};
    MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, out, MAX_PATH);
    return out;
}

std::string wideToUtf8(const std::wstring& text) {
    char out[MAX_PATH * 3] = {};
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, out, sizeof out, nullptr, nullptr);
    return out;
}

// The Startup folder's shortcut of this build, the one the startup item makes.
class StartupLink {
public:
    StartupLink() {
        wchar_t folder[MAX_PATH] = {};
        SHGetFolderPathW(nullptr, CSIDL_STARTUP | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, folder);
        path_ = std::wstring(folder) + L"\\" +
                harness::utf8ToWide(sizeof(void*) == 8 ? "Hanetoki (64ビット版).lnk" : "Hanetoki (32ビット版).lnk");
        clear();
    }
    ~StartupLink() { clear(); }
    bool exists() const { return GetFileAttributesW(path_.c_str()) != INVALID_FILE_ATTRIBUTES; }
    // A directory of the shortcut's name: no shortcut can be saved there.
    bool block() { return CreateDirectoryW(path_.c_str(), nullptr) != 0; }
    // The program the shortcut starts and its working directory; "" when it cannot be read.
    std::pair<std::wstring, std::wstring> target() const {
        std::pair<std::wstring, std::wstring> out;
        const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        IShellLinkW* link = nullptr;
        IPersistFile* file = nullptr;
        if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                       reinterpret_cast<void**>(&link))) &&
            SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) &&
            SUCCEEDED(file->Load(path_.c_str(), STGM_READ))) {
            wchar_t text[MAX_PATH] = {};
            if (SUCCEEDED(link->GetPath(text, MAX_PATH, nullptr, SLGP_RAWPATH))) out.first = text;
            text[0] = 0;
            if (SUCCEEDED(link->GetWorkingDirectory(text, MAX_PATH))) out.second = text;
        }
        if (file) file->Release();
        if (link) link->Release();
        if (SUCCEEDED(com)) CoUninitialize();
        return out;
    }

private:
    void clear() {
        DeleteFileW(path_.c_str());
        RemoveDirectoryW(path_.c_str());
    }
    std::wstring path_;
};

// The startup item makes a shortcut to this program in the Startup folder,
// and chosen again removes it; a shortcut that cannot be made is said in a
// box with the system's reason.
TEST_F(AppMenu, TheStartupItemMakesAndRemovesItsShortcut) {
    constexpr int kKeyW = 0x11;
    StartupLink link;
    ASSERT_FALSE(link.exists());
    ASSERT_TRUE(run.copyProgram());
    ASSERT_TRUE(run.writeSettings(kFixtureSettings));
    ASSERT_TRUE(run.startProgram());
    ASSERT_GE(run.waitFor("Pravikon MODE  = OFF"), 0);

    ASSERT_NE(rightClick(run.trayWindow()), nullptr);
    press(kKeyW);
    ASSERT_TRUE(menuClosed());
    ASSERT_TRUE(harness::waitUntil([&] { return link.exists(); }, 5000)) << "no shortcut made";
    EXPECT_GE(run.waitFor("STARTUP SHORTCUT -> MADE"), 0);
    const auto target = link.target();
    const std::wstring program = ansiToWide(run.programPath());
    EXPECT_EQ(CompareStringOrdinal(target.first.c_str(), -1, program.c_str(), -1, TRUE), CSTR_EQUAL)
        << wideToUtf8(target.first);
    EXPECT_EQ(CompareStringOrdinal(target.second.c_str(), -1, program.substr(0, program.rfind(L'\\')).c_str(), -1,
                                   TRUE),
              CSTR_EQUAL)
        << wideToUtf8(target.second);

    ASSERT_NE(rightClick(run.trayWindow()), nullptr);
    press(kKeyW);
    ASSERT_TRUE(menuClosed());
    EXPECT_TRUE(harness::waitUntil([&] { return !link.exists(); }, 5000)) << "the shortcut stayed";
    EXPECT_GE(run.waitFor("STARTUP SHORTCUT -> REMOVED"), 0);

    ASSERT_TRUE(link.block());
    ASSERT_NE(rightClick(run.trayWindow()), nullptr);
    press(kKeyW);
    ASSERT_TRUE(menuClosed());
    const HWND box = harness::waitForDialog(
        utf8ToAnsi(sizeof(void*) == 8 ? "Hanetoki (64ビット版)" : "Hanetoki (32ビット版)"), apprun::kStartTimeoutMs);
    ASSERT_NE(box, nullptr) << "no box";
    const std::string texts = harness::childTexts(box);
    const std::string said = utf8ToAnsi("スタートアップのショートカットを作成できませんでした。") + "\r\n";
    const std::size_t at = texts.find(said);
    ASSERT_NE(at, std::string::npos) << texts;
    EXPECT_GT(texts.size(), at + said.size()) << "no reason given: " << texts;
    EXPECT_EQ(apprun::waitForBoxIcon(box), "warning");
    EXPECT_GE(run.waitFor("STARTUP SHORTCUT -> NOT MADE (error ", 0, apprun::kHookTimeoutMs, true), 0);
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(harness::waitUntil([&] { return !IsWindow(box); }, 5000));
    ASSERT_TRUE(run.exitProgram());
    EXPECT_EQ(run.program().exitCode(), 0u);
}

// OK in the settings dialog: one reload, by the watch thread in its next pass.
TEST_F(AppMenu, SettingsOkReloadsOnceOnTheWatchThread) {
    ASSERT_TRUE(run.copyProgram());
    ASSERT_TRUE(run.writeSettings(kFixtureSettings));
    ASSERT_TRUE(run.startProgram());
    ASSERT_GE(run.waitFor("Pravikon MODE  = OFF"), 0);
    ASSERT_NE(rightClick(run.trayWindow()), nullptr);
    press(kKeyS);
    ASSERT_TRUE(menuClosed());
    HWND dialog = nullptr;
    ASSERT_TRUE(harness::waitUntil([&] { return (dialog = run.findDialog()) != nullptr; }, apprun::kStartTimeoutMs));
    PostMessageA(dialog, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(harness::waitUntil([&] { return !IsWindow(dialog); }, 5000));

    const std::string loaded = "INI File name = " + run.settingsPath();
    ASSERT_TRUE(harness::waitUntil([&] {
        int n = 0;
        for (const auto& line : run.log()) n += line.message == loaded ? 1 : 0;
        return n >= 2;
    }, apprun::kHookTimeoutMs)) << "no reload after OK";
    harness::waitUntil([] { return false; }, 500);  // five more passes
    std::vector<harness::LogLine> loads;
    for (const auto& line : run.log())
        if (line.message == loaded) loads.push_back(line);
    ASSERT_EQ(loads.size(), 2u);
    EXPECT_NE(loads[1].threadId, loads[0].threadId) << "the reload ran on the start-up thread";
    ASSERT_TRUE(run.exitProgram());
    EXPECT_EQ(run.program().exitCode(), 0u);
}

// "編集..." without a settings file: the question box, and on Yes the sample
// settings as shipped beside the program, byte for byte, then opened (under
// Wine in Notepad, closed here); the file is loaded even after Cancel.
TEST_F(AppMenu, EditWithoutASettingsFileWritesTheShippedSample) {
    ASSERT_TRUE(run.copyProgram());
    ASSERT_TRUE(run.startProgram());
    const std::string loaded = "INI File name = " + run.settingsPath();
    ASSERT_GE(run.waitFor(loaded), 0);
    PostMessageA(run.trayWindow(), WM_COMMAND, IDM_SETTINGS, 0);
    const std::string title = utf8ToAnsi("Hanetokiの設定");
    HWND dialog = nullptr;
    ASSERT_TRUE(harness::waitUntil(
        [&] {
            return (dialog = harness::findWindowOf(run.program().id(), "#32770", title.c_str(),
                                                   harness::Shown::only)) != nullptr;
        },
        apprun::kStartTimeoutMs));
    const int kEditButton = 1019;
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(kEditButton, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, kEditButton)));
    HWND box = run.waitForBox();
    ASSERT_NE(box, nullptr) << "no question box";
    EXPECT_EQ(apprun::waitForBoxIcon(box), "question");
    EXPECT_EQ(GetFileAttributesA(run.settingsPath().c_str()), INVALID_FILE_ATTRIBUTES) << "written before Yes";
    PostMessageA(box, WM_COMMAND, IDYES, 0);

    const std::string sample = harness::readWholeFile(VORBIX_SAMPLE_SETTINGS);
    ASSERT_FALSE(sample.empty());
    ASSERT_TRUE(harness::waitUntil([&] { return harness::readWholeFile(run.settingsPath()) == sample; },
                                   apprun::kHookTimeoutMs));
    EXPECT_GE(run.waitFor("INI FILE CREATED: " + run.settingsPath(), 0, apprun::kHookTimeoutMs, true), 0);
    // The open dialog now shows the sample's values in the fields left as they were.
    char caption[256] = {};
    harness::waitUntil(
        [&] {
            GetDlgItemTextA(dialog, 1008, caption, sizeof caption);
            return std::strcmp(caption, "Windows XP Mode") == 0;
        },
        apprun::kHookTimeoutMs);
    EXPECT_STREQ(caption, "Windows XP Mode");
    EXPECT_EQ(IsDlgButtonChecked(dialog, 1016), BST_CHECKED) << "ForwardCompareMode1=on";
    EXPECT_EQ(IsDlgButtonChecked(dialog, 1011), BST_CHECKED) << "KeyDefineList=on";

    // The editor the shell started shows the file.
    EXPECT_TRUE(harness::closeEditorOf("Vorbix", apprun::kStartTimeoutMs)) << "the file was not opened";

    // Cancel: the sample is loaded all the same, and reads as shipped.
    PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    ASSERT_TRUE(harness::waitUntil([&] { return !IsWindow(dialog); }, 5000));
    ASSERT_TRUE(harness::waitUntil(
        [&] {
            int n = 0;
            for (const auto& line : run.programMessages()) n += line == loaded ? 1 : 0;
            return n >= 2;
        },
        apprun::kHookTimeoutMs))
        << "no reload after the sample was written";
    EXPECT_GE(run.waitFor("TARGET GST WINDOW TITLE[1] = ", 0, apprun::kHookTimeoutMs, true), 0);
    EXPECT_GE(run.waitFor("MapData -> 0x029=", 0, apprun::kHookTimeoutMs, true), 0);
    EXPECT_EQ(run.find("INI FILE KEY ERROR", 0, true), -1);
    ASSERT_TRUE(run.exitProgram());
    EXPECT_EQ(run.program().exitCode(), 0u);
}

// The settings dialog of the running program, opened by its command.
HWND openSettingsDialog(ProgramRun& run) {
    PostMessageA(run.trayWindow(), WM_COMMAND, IDM_SETTINGS, 0);
    const std::string title = utf8ToAnsi("Hanetokiの設定");
    HWND dialog = nullptr;
    harness::waitUntil(
        [&] {
            return (dialog = harness::findWindowOf(run.program().id(), "#32770", title.c_str(),
                                                   harness::Shown::only)) != nullptr;
        },
        apprun::kStartTimeoutMs);
    return dialog;
}

// The number of loads of the settings file the log shows.
int loadsOf(ProgramRun& run) {
    const std::string loaded = "INI File name = " + run.settingsPath();
    int n = 0;
    for (const auto& line : run.programMessages()) n += line == loaded ? 1 : 0;
    return n;
}

// The key that the sample rewrites and what it posts for it: カタカナ/ひらがな
// becomes Ctrl held around Caps Lock.
constexpr int kSampleKana = 0x70;
const std::vector<int> kSampleKanaPosted = {0x1D, 0x3A};

// Every key line of the sample's [ScanCode], as the system reads them.
void expectSampleKeys(const std::string& path) {
    for (const char* key : {"0x029", "0x03a", "0x070", "0x073", "0x07d"}) {
        char want[256] = {}, got[256] = {};
        GetPrivateProfileStringA("ScanCode", key, "", want, sizeof want, VORBIX_SAMPLE_SETTINGS);
        GetPrivateProfileStringA("ScanCode", key, "", got, sizeof got, path.c_str());
        EXPECT_NE(want[0], 0) << key;
        EXPECT_STREQ(got, want) << key;
    }
}

// No settings file: a caption typed and OK. The file then holds the sample
// with every value as the dialog showed it, the caption among them; the
// reload finds the sample's keys, and the window of that caption has its key
// rewritten.
TEST_F(AppMenu, OkWithoutASettingsFileWritesTheSampleAndTheCaption) {
    ASSERT_TRUE(run.copyProgram());
    ProgramRun::Fixture* target = run.startFixture();
    ASSERT_NE(target, nullptr);
    ASSERT_TRUE(run.startProgram());
    ASSERT_GE(run.waitFor("INI File name = " + run.settingsPath()), 0);
    HWND dialog = openSettingsDialog(run);
    ASSERT_NE(dialog, nullptr);
    SetDlgItemTextA(dialog, 1008, "Hanetoki fixture");
    PostMessageA(dialog, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(harness::waitUntil([&] { return !IsWindow(dialog); }, 5000)) << "OK did not close the dialog";
    ASSERT_TRUE(harness::waitUntil([&] { return loadsOf(run) >= 2; }, apprun::kHookTimeoutMs)) << "no reload";
    EXPECT_GE(run.find("INI FILE CREATED: " + run.settingsPath(), 0, true), 0);

    const std::string path = run.settingsPath();
    char value[256] = {};
    GetPrivateProfileStringA("Settings", "VirtualPC_WindowCaption1", "", value, sizeof value, path.c_str());
    EXPECT_STREQ(value, "Hanetoki fixture");
    // The sample's own second caption and its listing flag, written as shown.
    GetPrivateProfileStringA("Settings", "VirtualPC_WindowCaption2", "<missing>", value, sizeof value, path.c_str());
    EXPECT_STREQ(value, "");
    GetPrivateProfileStringA("Settings", "KeyDefineList", "", value, sizeof value, path.c_str());
    EXPECT_STREQ(value, "off");
    expectSampleKeys(path);
    EXPECT_EQ(run.find("INI FILE KEY ERROR", 0, true), -1);
    EXPECT_GE(run.find("TARGET GST WINDOW TITLE[1] = " + utf8ToAnsi("[完全一致] ") + "Hanetoki fixture"), 0);

    ASSERT_TRUE(harness::bringToFront(target->window, target->threadId, 5000));
    ASSERT_GE(run.waitFor(apprun::kHookSucceeded, 0, apprun::kHookTimeoutMs, true), 0) << "the target was not hooked";
    EXPECT_EQ(apprun::keyDowns(apprun::tap(*target, kSampleKana)), kSampleKanaPosted);
    ASSERT_TRUE(run.exitProgram());
    EXPECT_EQ(run.program().exitCode(), 0u);
}

// A file without [ScanCode]: the load's balloon names the remedy, 編集...
// offers the sample's key lines and adds them at the end on Yes with every
// byte of the file kept; the reload that follows (also after Cancel) finds
// the keys, and the target's key is rewritten.
TEST_F(AppMenu, EditOnAFileWithoutKeysAddsTheSamplesKeyLines) {
    ASSERT_TRUE(run.copyProgram());
    const std::string mine = "; my settings\r\n[Settings]\r\nVirtualPC_WindowCaption1 = Hanetoki fixture\r\n";
    ASSERT_TRUE(run.writeSettings(mine));
    ProgramRun::Fixture* target = run.startFixture();
    ASSERT_NE(target, nullptr);
    ASSERT_TRUE(run.startProgram());
    const std::string remedy = "キー定義（[ScanCode]）がありません。設定 → 編集... で見本のキー定義を追加できます。";
    ASSERT_GE(run.waitFor(utf8ToAnsi("TRAY BALLOON   -> " + remedy)), 0);

    HWND dialog = openSettingsDialog(run);
    ASSERT_NE(dialog, nullptr);
    const int kEditButton = 1019;
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(kEditButton, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, kEditButton)));
    HWND box = run.waitForBox();
    ASSERT_NE(box, nullptr) << "no question box";
    EXPECT_NE(harness::childTexts(box).find(utf8ToAnsi("見本のキー定義をこのファイルに追加しますか？")), std::string::npos)
        << harness::childTexts(box);
    EXPECT_EQ(harness::readWholeFile(run.settingsPath()), mine) << "changed before Yes";
    PostMessageA(box, WM_COMMAND, IDYES, 0);
    ASSERT_TRUE(harness::waitUntil(
        [&] { return harness::readWholeFile(run.settingsPath()).size() > mine.size(); }, apprun::kHookTimeoutMs));
    EXPECT_TRUE(harness::closeEditorOf("Vorbix", apprun::kStartTimeoutMs)) << "the file was not opened";
    const std::string after = harness::readWholeFile(run.settingsPath());
    EXPECT_EQ(after.substr(0, mine.size()), mine) << "a byte of the user's changed";
    EXPECT_EQ(after.substr(mine.size(), 12), "[ScanCode]\r\n");
    expectSampleKeys(run.settingsPath());
    EXPECT_GE(run.find("INI FILE KEYS ADDED: " + run.settingsPath(), 0, true), 0);

    PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    ASSERT_TRUE(harness::waitUntil([&] { return !IsWindow(dialog); }, 5000));
    ASSERT_TRUE(harness::waitUntil([&] { return loadsOf(run) >= 2; }, apprun::kHookTimeoutMs))
        << "no reload after the key lines were added";
    harness::waitUntil([] { return false; }, 300);
    int keyErrors = 0;
    for (const auto& line : run.programMessages()) keyErrors += line.rfind("INI FILE KEY ERROR", 0) == 0;
    EXPECT_EQ(keyErrors, 1) << "the first load's only";
    EXPECT_EQ(harness::readWholeFile(run.settingsPath()), after) << "Cancel wrote to the file";

    ASSERT_TRUE(harness::bringToFront(target->window, target->threadId, 5000));
    ASSERT_GE(run.waitFor(apprun::kHookSucceeded, 0, apprun::kHookTimeoutMs, true), 0) << "the target was not hooked";
    EXPECT_EQ(apprun::keyDowns(apprun::tap(*target, kSampleKana)), kSampleKanaPosted);
    ASSERT_TRUE(run.exitProgram());
    EXPECT_EQ(run.program().exitCode(), 0u);
}

// A second copy ends at once with code 0, and the first says in a balloon
// that it runs; the first keeps its icon and hook.
TEST_F(AppMenu, SecondCopyEndsAtOnceAndTheFirstGoesOn) {
    ProgramRun::Fixture* target = nullptr;
    ASSERT_NO_FATAL_FAILURE(startHooked(target));
    ASSERT_GE(run.waitFor("GST    WINDOW -> ACTIVE, Hanetoki fixture"), 0);

    const std::size_t before = run.messageCount();
    harness::ChildProcess second;
    ASSERT_TRUE(second.start(run.programPath(), "", run.dir()));
    ASSERT_TRUE(second.wait(10000, true)) << "the second copy did not end";
    EXPECT_EQ(second.exitCode(), 0u);
    // Of its own, the second copy logged only which copy it found.
    EXPECT_EQ(run.ownMessages(second.id()), std::vector<std::string>{kSessionHeld});
    EXPECT_GE(run.waitFor(utf8ToAnsi("TRAY BALLOON   -> " + kAlreadyRunning), before), 0)
        << "the first copy was not told";
    EXPECT_TRUE(apprun::waitForBalloon(kAlreadyRunning)) << "Wine's tray showed no such balloon";

    EXPECT_TRUE(run.program().running());
    EXPECT_TRUE(apprun::trayIconShown(run.trayWindow()));
    EXPECT_EQ(apprun::keyDowns(apprun::tap(*target, kQ)), std::vector<int>{kA}) << "the hook went with the second copy";
    EXPECT_EQ(run.find("TARGET WINDOW -> INACTIVE", before), -1);

    ASSERT_TRUE(run.exitProgram());
    EXPECT_EQ(run.program().exitCode(), 0u);
}

// A program that was killed leaves the library mapped in the window it had
// hooked (and its own count in the library, since it never detached): the
// next start sees a reference count of 2 or more, says so and starts.
TEST_F(AppMenu, LibraryStillMappedElsewhereDoesNotStopTheStart) {
    ProgramRun::Fixture* target = nullptr;
    ASSERT_NO_FATAL_FAILURE(startHooked(target));
    // The system maps the library into the window's process at the first key the hook sees.
    EXPECT_EQ(apprun::keyDowns(apprun::tap(*target, kQ)), std::vector<int>{kA});
    OwnWindow own;
    ASSERT_TRUE(own.toFront());
    ASSERT_GE(run.waitFor("TARGET WINDOW -> INACTIVE"), 0);
    TerminateProcess(run.program().handle(), 1);
    ASSERT_TRUE(run.program().wait(5000, true));

    ASSERT_TRUE(run.startProgram()) << "the new start gave up";
    const int counted = run.waitFor("REFERENCE COUNT = ", 0, apprun::kHookTimeoutMs, true);
    ASSERT_GE(counted, 0);
    const std::string line = run.programMessages()[static_cast<std::size_t>(counted)];
    EXPECT_TRUE(line == "REFERENCE COUNT = 2 WITHOUT ANOTHER COPY -> START" ||
                line == "REFERENCE COUNT = 3 WITHOUT ANOTHER COPY -> START")
        << line;
    EXPECT_GE(run.waitFor("INI File name = " + run.settingsPath()), 0);
    ASSERT_TRUE(run.exitProgram());
    EXPECT_EQ(run.program().exitCode(), 0u);
}

// Without the library: the runtime error box, then code 0.
TEST_F(AppMenu, MissingLibraryShowsTheRuntimeErrorAndEndsWithZero) {
    ASSERT_TRUE(run.copyProgram(false));
    harness::ChildProcess program;
    ASSERT_TRUE(program.start(run.programPath(), "", run.dir()));
    HWND box = harness::waitForDialog("Vorbix - Runtime Error", apprun::kStartTimeoutMs);
    ASSERT_NE(box, nullptr) << "no runtime error box";
    const std::string texts = harness::childTexts(box);
    EXPECT_NE(texts.find(std::string(apprun::kLibraryFile) + utf8ToAnsi("の読み込みに失敗しました。") + "\r"), std::string::npos) << texts;
    EXPECT_EQ(apprun::waitForBoxIcon(box), "error");
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(program.wait(10000, true));
    EXPECT_EQ(program.exitCode(), 0u);
}

// A library file that is no library: the system's text for it names the
// file where its %1 stands.
TEST_F(AppMenu, ALibraryThatIsNoLibraryIsNamedInTheRuntimeError) {
    ASSERT_TRUE(run.copyProgram(false));
    ASSERT_TRUE(harness::writeWholeFile(run.dir() + "\\" + apprun::kLibraryFile, "not a library\r\n"));
    harness::ChildProcess program;
    ASSERT_TRUE(program.start(run.programPath(), "", run.dir()));
    HWND box = harness::waitForDialog("Vorbix - Runtime Error", apprun::kStartTimeoutMs);
    ASSERT_NE(box, nullptr) << "no runtime error box";
    const std::string texts = harness::childTexts(box);
    const std::string message = std::string(apprun::kLibraryFile) + utf8ToAnsi("の読み込みに失敗しました。") + "\r";
    const std::size_t at = texts.find(message);
    ASSERT_NE(at, std::string::npos) << texts;
    const std::string system = texts.substr(at + message.size());
    EXPECT_NE(system.find(apprun::kLibraryFile), std::string::npos) << "the system text: " << system;
    EXPECT_EQ(system.find("%1"), std::string::npos) << "the system text: " << system;
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(program.wait(10000, true));
    EXPECT_EQ(program.exitCode(), 0u);
}

// A tray window that cannot be made (here a hook refuses it): the tray's
// runtime error box, with the error icon, and code 0; no program runs on
// without its icon.
TEST_F(AppMenu, ATrayWindowThatCannotBeMadeShowsTheRuntimeErrorAndEnds) {
    ASSERT_TRUE(run.copyProgram());
    ASSERT_TRUE(run.writeSettings(kFixtureSettings));
    const HMODULE refuser = LoadLibraryA((harness::moduleDirectory() + "\\refuse_window.dll").c_str());
    ASSERT_NE(refuser, nullptr);
    using Refuser = HOOKPROC (*)();
    const auto refuserProc = reinterpret_cast<Refuser>(reinterpret_cast<void*>(GetProcAddress(refuser, "trayWindowRefuser")));
    ASSERT_NE(refuserProc, nullptr);

    std::string line = harness::quoteArgument(run.programPath());
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(CreateProcessA(run.programPath().c_str(), &line[0], nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr,
                               run.dir().c_str(), &startup, &process));
    const HHOOK hook = SetWindowsHookExA(WH_CBT, refuserProc(), refuser, process.dwThreadId);
    EXPECT_NE(hook, nullptr);
    ResumeThread(process.hThread);

    HWND box = harness::waitForDialog("Vorbix - Runtime Error", apprun::kStartTimeoutMs);
    EXPECT_NE(box, nullptr) << "no runtime error box";
    if (box != nullptr) {
        const std::string texts = harness::childTexts(box);
        EXPECT_NE(texts.find(utf8ToAnsi("Win_TrayIconクラスの構築に失敗しました。") + "\r"), std::string::npos) << texts;
        EXPECT_EQ(apprun::waitForBoxIcon(box), "error");
        EXPECT_EQ(FindWindowA(apprun::kTrayClass, apprun::kTrayClass), nullptr);
        PostMessageA(box, WM_COMMAND, IDOK, 0);
    }
    const bool ended = harness::waitForHandle(process.hProcess, 10000);
    DWORD code = 0xFFFFFFFF;
    GetExitCodeProcess(process.hProcess, &code);
    if (!ended) TerminateProcess(process.hProcess, 99);
    if (hook != nullptr) UnhookWindowsHookEx(hook);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    FreeLibrary(refuser);
    ASSERT_TRUE(ended) << "the program did not end";
    EXPECT_EQ(code, 0u);
}

// The ends that are not the menu's Exit all take the same way out: the watch
// thread's stop line, the hook removed, the icon gone, the library's last
// detach, code 0.
class AppEnds : public AppMenu {
protected:
    // Every part of the shut-down, in order. hookedAtEnd: the target was
    // still in front, so the stop released its hook.
    void expectTheCleanEnd(ProgramRun::Fixture& target, bool hookedAtEnd = true) {
        ASSERT_TRUE(run.program().wait(apprun::kStartTimeoutMs, true)) << "the program did not end";
        EXPECT_EQ(run.program().exitCode(), 0u);
        const int released = run.find(hookedAtEnd ? "TARGET WINDOW -> INACTIVE *STOP*" : "TARGET WINDOW -> INACTIVE");
        ASSERT_GE(released, 0) << "the hook was not released";
        const int stop = run.find(apprun::kWindowWatchStop, static_cast<std::size_t>(released));
        EXPECT_GT(stop, released);
        EXPECT_GT(run.find("[VorbixDll]: STOP", static_cast<std::size_t>(stop)), stop);
        EXPECT_FALSE(apprun::trayIconShown(run.trayWindow()));
        // The fixture's keys pass unchanged now.
        ASSERT_TRUE(harness::bringToFront(target.window, target.threadId, 5000));
        EXPECT_EQ(apprun::keyDowns(apprun::tap(target, kQ)), std::vector<int>{kQ});
    }
};

// Alt+F4 on the tray window, or another program closing it: the exit
// question, and the window stays until the answer is Yes.
TEST_F(AppEnds, CloseToTheTrayWindowAsksAndYesEndsCleanly) {
    ProgramRun::Fixture* target = nullptr;
    ASSERT_NO_FATAL_FAILURE(startHooked(target));
    PostMessageA(run.trayWindow(), WM_CLOSE, 0, 0);
    HWND box = run.waitForBox();
    ASSERT_NE(box, nullptr) << "no exit question";
    EXPECT_NE(harness::childTexts(box).find(utf8ToAnsi("本当に終了しますか？")), std::string::npos);
    EXPECT_EQ(apprun::waitForBoxIcon(box), "question");
    PostMessageA(box, WM_COMMAND, IDNO, 0);
    ASSERT_TRUE(harness::waitUntil([&] { return !IsWindow(box); }, 5000));
    EXPECT_FALSE(harness::waitUntil([&] { return !run.program().running(); }, 500)) << "No ended the program";
    EXPECT_TRUE(IsWindow(run.trayWindow())) << "closing destroyed the tray window";
    EXPECT_TRUE(apprun::trayIconShown(run.trayWindow()));

    // Sent this time, as a program that closes windows does.
    const HWND tray = run.trayWindow();
    std::thread([tray] { SendMessageA(tray, WM_CLOSE, 0, 0); }).detach();
    box = run.waitForBox();
    ASSERT_NE(box, nullptr) << "no exit question the second time";
    PostMessageA(box, WM_COMMAND, IDYES, 0);
    // The question box took the front from the target when it opened.
    expectTheCleanEnd(*target, false);
}

// The monitor windows in the shared block of a library: its .SH_DATA section
// as mapped in this process.
struct Monitors {
    vorbix::WindowHandle keystroke, mode, ime;
    bool operator==(const Monitors& other) const {
        return keystroke == other.keystroke && mode == other.mode && ime == other.ime;
    }
};

Monitors monitorsOf(HMODULE library) {
    const auto* block = static_cast<const vorbix::SharedHookState*>(harness::sharedSection(library));
    if (!block) return {1, 1, 1};
    return {block->keystrokeMonitor, block->modeMonitor, block->imeMonitor};
}

Monitors monitorsIn(HWND dialog) {
    const auto handle = [dialog](int id) { return reinterpret_cast<vorbix::WindowHandle>(GetDlgItem(dialog, id)); };
    return {handle(IDC_KEYSTROKE_MONITOR), handle(IDC_MODE_MONITOR), handle(IDC_IME_MONITOR)};
}

// A quit message, or the session's end, while the settings dialog is open: the
// shut-down closes the dialog as its Cancel would (the hook's monitor windows
// taken back, what was typed not written) and waits for its thread before
// anything is released.
TEST_F(AppEnds, EndWithTheSettingsDialogOpenClosesItFirst) {
    ASSERT_TRUE(run.copyProgram());
    ASSERT_TRUE(run.writeSettings(kFixtureSettings));
    const std::string settingsBefore = harness::readWholeFile(run.settingsPath());
    for (const bool sessionEnds : {false, true}) {
        SCOPED_TRACE(sessionEnds ? "WM_ENDSESSION" : "WM_QUIT");
        ASSERT_TRUE(run.startProgram());
        ASSERT_GE(run.waitFor("Pravikon MODE  = OFF"), 0);
        // The program's library mapped here too, so that its shared block is
        // there to read after the program's end.
        const std::unique_ptr<std::remove_pointer<HMODULE>::type, decltype(&FreeLibrary)> library(
            LoadLibraryA((run.dir() + "\\" + apprun::kLibraryFile).c_str()), &FreeLibrary);
        ASSERT_NE(library, nullptr);

        PostMessageA(run.trayWindow(), WM_COMMAND, IDM_SETTINGS, 0);
        HWND dialog = nullptr;
        ASSERT_TRUE(harness::waitUntil([&] { return (dialog = run.findDialog()) != nullptr; }, apprun::kStartTimeoutMs))
            << "no settings dialog";
        const Monitors shown = monitorsIn(dialog);
        EXPECT_TRUE(harness::waitUntil([&] { return monitorsOf(library.get()) == shown; }, 5000))
            << "the dialog's monitor is not in the shared block";
        SetWindowTextA(GetDlgItem(dialog, IDC_CAPTION1), "Typed, never confirmed");

        if (sessionEnds) {
            DWORD_PTR answer = 0;
            SendMessageTimeoutA(run.trayWindow(), WM_ENDSESSION, TRUE, 0, SMTO_NORMAL, 10000, &answer);
        } else {
            ASSERT_TRUE(PostThreadMessageA(run.trayThreadId(), WM_QUIT, 0, 0));
        }
        ASSERT_TRUE(run.program().wait(apprun::kStartTimeoutMs, true)) << "the program did not end";
        EXPECT_EQ(run.program().exitCode(), 0u);
        EXPECT_FALSE(IsWindow(dialog));
        EXPECT_TRUE(monitorsOf(library.get()) == (Monitors{0, 0, 0})) << "the hook's monitor windows were left behind";
        EXPECT_EQ(harness::readWholeFile(run.settingsPath()), settingsBefore);
        const int end = run.find(sessionEnds ? "WM_ENDSESSION -> SHUT DOWN" : "MESSAGE LOOP -> WM_QUIT");
        ASSERT_GE(end, 0);
        EXPECT_GT(run.find(apprun::kWindowWatchStop, static_cast<std::size_t>(end)), end);
        EXPECT_EQ(run.find("DIALOG THREAD -> NOT ENDED", 0, true), -1);
        EXPECT_FALSE(apprun::trayIconShown(run.trayWindow()));
    }
}

TEST_F(AppEnds, QuitPostedToTheUserInterfaceThreadEndsCleanly) {
    ProgramRun::Fixture* target = nullptr;
    ASSERT_NO_FATAL_FAILURE(startHooked(target));
    ASSERT_TRUE(PostThreadMessageA(run.trayThreadId(), WM_QUIT, 0, 0));
    expectTheCleanEnd(*target);
    EXPECT_GE(run.find("MESSAGE LOOP -> WM_QUIT"), 0);
}

// Log-off or shut-down: the end at once, inside the message, without the
// question, even while the question is open.
TEST_F(AppEnds, EndOfSessionShutsDownAtOnceWithoutTheQuestion) {
    for (const bool questionOpen : {false, true}) {
        SCOPED_TRACE(questionOpen ? "with the exit question open" : "from the running program");
        ProgramRun::Fixture* target = nullptr;
        ASSERT_NO_FATAL_FAILURE(startHooked(target, questionOpen));
        if (questionOpen) {
            ASSERT_NE(run.chooseExit(), nullptr);
        }
        DWORD_PTR answer = 0;
        ASSERT_TRUE(SendMessageTimeoutA(run.trayWindow(), WM_QUERYENDSESSION, 0, 0, SMTO_NORMAL, 5000, &answer));
        EXPECT_EQ(answer, static_cast<DWORD_PTR>(TRUE));
        SendMessageTimeoutA(run.trayWindow(), WM_ENDSESSION, TRUE, 0, SMTO_NORMAL, 10000, &answer);
        // The question box took the front from the target when it opened.
        expectTheCleanEnd(*target, !questionOpen);
        EXPECT_GE(run.find("WM_ENDSESSION -> SHUT DOWN"), 0);
    }
}

// Two copies at once: the session's mutex lets exactly one run.
TEST_F(AppEnds, TwoCopiesStartedTogetherLeaveOne) {
    ASSERT_TRUE(run.copyProgram());
    ASSERT_TRUE(run.writeSettings(kFixtureSettings));
    harness::ChildProcess copies[2];
    ASSERT_TRUE(copies[0].start(run.programPath(), "", run.dir()));
    ASSERT_TRUE(copies[1].start(run.programPath(), "", run.dir()));
    // The copy that ends first finds the other's tray window, which may take
    // a busy machine seconds to make.
    ASSERT_TRUE(harness::waitUntil([&] { return !copies[0].running() || !copies[1].running(); },
                                   apprun::kStartTimeoutMs))
        << "neither copy ended";
    harness::waitUntil([] { return false; }, 1000);
    const int ended = copies[0].running() ? 1 : 0;
    harness::ChildProcess& left = copies[1 - ended];
    ASSERT_TRUE(left.running()) << "both copies ended";
    EXPECT_EQ(copies[ended].exitCode(), 0u);
    EXPECT_EQ(run.ownMessages(copies[ended].id()), std::vector<std::string>{kSessionHeld});
    ASSERT_TRUE(harness::waitUntil([&] { return run.ownMessages(left.id()).size() > 3; }, apprun::kHookTimeoutMs));
    // The one left runs as a first copy: end it from its window.
    HWND tray = FindWindowA(apprun::kTrayClass, apprun::kTrayClass);
    ASSERT_NE(tray, nullptr);
    PostMessageA(tray, WM_CLOSE, 0, 0);
    HWND box = harness::waitForDialog(apprun::kTitle, apprun::kStartTimeoutMs);
    ASSERT_NE(box, nullptr);
    PostMessageA(box, WM_COMMAND, IDYES, 0);
    ASSERT_TRUE(left.wait(apprun::kStartTimeoutMs, true));
    EXPECT_EQ(left.exitCode(), 0u);
}

// Another session's copy of the same installation holds the machine's mutex,
// named after the library file: this one ends, and says which it found.
TEST_F(AppEnds, TheMachinesMutexOfTheLibraryEndsTheStart) {
    ASSERT_TRUE(run.copyProgram());
    ASSERT_TRUE(run.writeSettings(kFixtureSettings));
    char name[128] = {};
    const std::wstring library = harness::utf8ToWide(run.dir() + "\\" + apprun::kLibraryFile);
    vorbix::SingleInstance::machineName(VORBIX_MACHINE_MUTEX_PREFIX, library.c_str(), name, sizeof name);
    const HANDLE held = CreateMutexA(nullptr, FALSE, name);
    ASSERT_NE(held, nullptr) << name;
    harness::ChildProcess program;
    ASSERT_TRUE(program.start(run.programPath(), "", run.dir()));
    // The copy that holds it has no tray window here: the start says so itself.
    expectAlreadyRunningBox(program);
    const bool ended = program.wait(10000, true);
    CloseHandle(held);
    ASSERT_TRUE(ended) << "the start went on beside the machine's mutex";
    EXPECT_EQ(program.exitCode(), 0u);
    EXPECT_EQ(run.ownMessages(program.id()),
              (std::vector<std::string>{"ANOTHER COPY RUNS (MACHINE MUTEX " + std::string(name) + ") -> END",
                                        kNotReached}));

    // Released, the same installation starts.
    ASSERT_TRUE(run.startProgram());
    ASSERT_TRUE(run.exitProgram());
    EXPECT_EQ(run.program().exitCode(), 0u);
}

// The session's mutex made by a copy of other rights, which this one may not
// open (an elevated copy's, here one that denies everybody): another copy
// runs. Its window cannot be reached, so the start says so in a box.
TEST_F(AppEnds, ASessionMutexThatCannotBeOpenedEndsTheStart) {
    ASSERT_TRUE(run.copyProgram());
    ASSERT_TRUE(run.writeSettings(kFixtureSettings));
    ACL emptyAcl{};
    ASSERT_TRUE(InitializeAcl(&emptyAcl, sizeof emptyAcl, ACL_REVISION));
    SECURITY_DESCRIPTOR descriptor{};
    ASSERT_TRUE(InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION));
    ASSERT_TRUE(SetSecurityDescriptorDacl(&descriptor, TRUE, &emptyAcl, FALSE));
    SECURITY_ATTRIBUTES attributes{sizeof attributes, &descriptor, FALSE};
    const HANDLE held = CreateMutexA(&attributes, FALSE, VORBIX_INSTANCE_MUTEX);
    ASSERT_NE(held, nullptr);
    // As the program asks for it.
    const HANDLE opened = CreateMutexA(nullptr, FALSE, VORBIX_INSTANCE_MUTEX);
    const DWORD openError = GetLastError();
    if (opened != nullptr) CloseHandle(opened);
    ASSERT_EQ(opened, nullptr) << "the mutex could be opened: error " << openError;
    ASSERT_EQ(openError, static_cast<DWORD>(ERROR_ACCESS_DENIED));

    harness::ChildProcess program;
    ASSERT_TRUE(program.start(run.programPath(), "", run.dir()));
    expectAlreadyRunningBox(program);
    const bool ended = program.wait(10000, true);
    CloseHandle(held);
    ASSERT_TRUE(ended) << "the start went on beside a mutex it could not open";
    EXPECT_EQ(program.exitCode(), 0u);
    EXPECT_EQ(run.ownMessages(program.id()),
              (std::vector<std::string>{"ANOTHER COPY RUNS (SESSION MUTEX " VORBIX_INSTANCE_MUTEX ", ACCESS DENIED) -> END",
                                        kNotReached}));
}

}  // namespace
}  // namespace apprun
