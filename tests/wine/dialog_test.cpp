// The settings and about dialogs for real: each runs modally on a thread of
// its own, as the program's dialog threads run them; the test finds it by
// its title, reads and sets its controls and presses its buttons from this
// thread. The templates are read back from the resources and compared with
// their tables. The monitor is fed by the hook of the real Vorbix.dll in a
// fixture window of another process.
#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "AboutDialogModel.h"
#include "AppState.h"
#include "DialogAbout.h"
#include "DialogIds.h"
#include "DialogSettings.h"
#include "Library.h"
#include "Modes.h"
#include "QuietAppSeams.h"
#include "Settings.h"
#include "SharedHookState.h"
#include "Vorbix.h"
#include "VorbixVersion.h"
#include "WineHarness.h"

namespace {

// The longer limit covers what starts something: a dialog, a box, a program opened by the shell,
// the first key after the hook is set. The shorter one is for keys typed once all of that is
// running.
constexpr DWORD kWindowTimeoutMs = 15000;
constexpr DWORD kKeysTimeoutMs = 5000;

// Kept in UTF-8 and converted where used: to ANSI for the window search in DialogThread::find, to
// wide characters for the comparison with the template's title.
const char* const kSettingsTitle = "Hanetokiの設定";
const char* const kAboutTitle = "Hanetokiのバージョン情報";

// ---------------------------------------------------------------------------
// The templates as the resources hold them.

struct TemplateItem {
    DWORD style;
    DWORD exStyle;
    short x, y, cx, cy;
    DWORD id;
    std::wstring className;  // lower case; the predefined ordinals by their names
    std::wstring text;  // or, for an icon, "#" and the resource number
};

// The three font fields keep their zero or empty defaults when the template lacks DS_SETFONT,
// because readTemplate fills them only under that style bit.
struct DialogTemplate {
    DWORD style = 0;
    DWORD exStyle = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    std::wstring title;
    WORD pointSize = 0;
    BYTE charset = 0;
    std::wstring face;
    std::vector<TemplateItem> items;
};

// A cursor over the raw bytes of a dialog template. It knows no end, so the caller has to read the
// fields in exactly the order of the format; one field skipped or read at the wrong width shifts
// everything after it. Values are copied with memcpy because a DWORD in the header or after a text
// may lie at an address that isn't a multiple of four.
class TemplateReader {
public:
    // The start is kept beside the cursor because alignToDword measures the offset from the
    // beginning of the template.
    explicit TemplateReader(const BYTE* p) : p_(p), start_(p) {}
    WORD word() {
        WORD value;
        std::memcpy(&value, p_, 2);
        p_ += 2;
        return value;
    }
    DWORD dword() {
        DWORD value;
        std::memcpy(&value, p_, 4);
        p_ += 4;
        return value;
    }
    BYTE byte() { return *p_++; }
    short coordinate() { return static_cast<short>(word()); }
    // Takes 16-bit units up to the terminating zero and consumes that zero too, so the cursor
    // stands on the next field. An empty text still uses up one WORD.
    std::wstring text() {
        std::wstring out;
        for (WORD c = word(); c != 0; c = word()) out += static_cast<wchar_t>(c);
        return out;
    }
    // A name or an ordinal (0xFFFF, then the number, shown as "#n").
    std::wstring nameOrOrdinal(WORD* ordinal) {
        // Only a look ahead: the cursor stays put, so that text() below can read this word again
        // as the first character. The caller's ordinal is written only in the 0xFFFF case and
        // otherwise keeps the value it had.
        WORD first;
        std::memcpy(&first, p_, 2);
        if (first == 0xFFFF) {
            word();
            const WORD number = word();
            if (ordinal) *ordinal = number;
            return L"#" + std::to_wstring(number);
        }
        return text();
    }
    // Moves by zero to three bytes: a text that ends at offset 26 puts the next item at 28, while
    // one that ends at 28 needs no step.
    void alignToDword() {
        while ((p_ - start_) % 4 != 0) ++p_;
    }
    void skip(std::size_t bytes) { p_ += bytes; }

private:
    const BYTE* p_;
    const BYTE* start_;
};

// Looks in the resources of the running executable (the null module) and fills out field by field.
// False means that the resource wasn't found, couldn't be loaded or has another format; out is
// filled in only after the format check.
bool readTemplate(int id, DialogTemplate& out) {
    HRSRC resource = FindResourceA(nullptr, MAKEINTRESOURCEA(id), reinterpret_cast<LPCSTR>(RT_DIALOG));
    if (!resource) return false;
    // The memory belongs to the loaded module and stays valid as long as the module does, so
    // nothing is freed here.
    const BYTE* bytes = static_cast<const BYTE*>(LockResource(LoadResource(nullptr, resource)));
    if (!bytes) return false;
    TemplateReader in(bytes);
    // The || fixes the order of the two reads: the version word first, then the signature word.
    // After both, the cursor stands on the help id.
    if (in.word() != 1 || in.word() != 0xFFFF) return false;  // DLGTEMPLATEEX only
    in.dword();                                               // help id
    out.exStyle = in.dword();
    out.style = in.dword();
    // The item count comes between the styles and the position. It is the only thing that tells
    // how many items follow, so the loop below depends on it.
    const WORD count = in.word();
    out.x = in.coordinate();
    out.y = in.coordinate();
    out.cx = in.coordinate();
    out.cy = in.coordinate();
    in.nameOrOrdinal(nullptr);  // menu
    in.nameOrOrdinal(nullptr);  // class
    out.title = in.text();
    // The font fields exist in the data only with this bit. Read without it, they would swallow
    // the beginning of the first item; left unread with it, the first item would be taken from the
    // font's bytes.
    if (out.style & DS_SETFONT) {
        out.pointSize = in.word();
        in.word();  // weight
        in.byte();  // italic
        out.charset = in.byte();
        out.face = in.text();
    }
    for (WORD i = 0; i < count; ++i) {
        // Each item begins on a DWORD boundary, but the texts and the extra data before it can end
        // on any WORD or byte. Without this step the fields of the item would be read from its
        // padding.
        in.alignToDword();
        TemplateItem item{};
        in.dword();  // help id
        item.exStyle = in.dword();
        item.style = in.dword();
        item.x = in.coordinate();
        item.y = in.coordinate();
        item.cx = in.coordinate();
        item.cy = in.coordinate();
        item.id = in.dword();
        // Set to zero for every item, so that a class given by name matches none of the three
        // numbers below. For 0xFFFF, 0x0080 nameOrOrdinal returns "#128", which is then replaced
        // by "button"; an ordinal not listed here keeps its "#n" form.
        WORD ordinal = 0;
        item.className = in.nameOrOrdinal(&ordinal);
        if (ordinal == 0x80) item.className = L"button";
        if (ordinal == 0x81) item.className = L"edit";
        if (ordinal == 0x82) item.className = L"static";
        // Window class names don't depend on case, so "Button" in a template has to equal the
        // table's "button".
        for (wchar_t& c : item.className) c = static_cast<wchar_t>(towlower(c));
        item.text = in.nameOrOrdinal(nullptr);
        // The last field is a byte count followed by that many bytes of creation data. The
        // argument is read before skip() moves the cursor, so the skip begins behind the count; a
        // count of zero leaves the cursor there.
        in.skip(in.word());
        out.items.push_back(item);
    }
    return true;
}

// One row of a dialog's table: what the template must hold for a control.
struct ControlRow {
    // Used only in the trace of a failed check, to tell which row it was; it is compared with
    // nothing in the template.
    const char* role;
    int id;
    const wchar_t* className;
    const char* text;  // UTF-8
    short x, y, cx, cy;
    DWORD style;  // without WS_CHILD | WS_VISIBLE, which every control has
    DWORD exStyle;
};

constexpr const wchar_t* kButton = L"button";
constexpr const wchar_t* kEdit = L"edit";
constexpr const wchar_t* kStatic = L"static";
// The id of controls that the program never addresses, the labels and the frame. expectControls
// reads the template's id as a signed 16-bit number, which turns 0xFFFF into this -1.
constexpr int kNone = -1;
constexpr DWORD kLabel = SS_LEFT | WS_GROUP;
constexpr DWORD kCaptionEdit = ES_LEFT | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;
constexpr DWORD kCheckBox = BS_AUTOCHECKBOX | WS_TABSTOP;
// Without WS_TABSTOP, unlike the caption edits: the Tab key passes the monitors by, which the tab
// order test checks in the running dialog.
constexpr DWORD kMonitorEdit = ES_LEFT | ES_AUTOHSCROLL | ES_READONLY;

// The rows stand in the order of the template's items, since expectControls pairs them by index.
// That order also matters to the user: it decides where Tab goes next and which control the
// mnemonic of a label reaches. The ids are plain numbers, while the tests of the running dialog
// use the names from DialogIds.h, so names and numbers are checked against the same controls.
const ControlRow kSettingsControls[] = {
    {"heading of the captions", kNone, kStatic, "VirtualPCのゲストウィンドウ名(&N)", 3, 3, 108, 9, kLabel, 0},
    {"(1)", kNone, kStatic, "(1)", 9, 17, 12, 9, kLabel, 0},
    {"caption 1", 1008, kEdit, "", 24, 15, 186, 12, kCaptionEdit, 0},
    {"prefix 1", 1016, kButton, "前方一致", 216, 15, 42, 12, kCheckBox, 0},
    {"(2)", kNone, kStatic, "(2)", 9, 32, 12, 9, kLabel, 0},
    {"caption 2", 1009, kEdit, "", 24, 30, 186, 12, kCaptionEdit, 0},
    {"prefix 2", 1017, kButton, "前方一致", 216, 30, 42, 12, kCheckBox, 0},
    {"(3)", kNone, kStatic, "(3)", 9, 47, 12, 9, kLabel, 0},
    {"caption 3", 1010, kEdit, "", 24, 45, 186, 12, kCaptionEdit, 0},
    {"prefix 3", 1018, kButton, "前方一致", 216, 45, 42, 12, kCheckBox, 0},
    {"heading Pravikon", kNone, kStatic, "Pravikonサポート(&S)", 3, 63, 69, 8, kLabel, 0},
    {"PravikonSupport", 1013, kButton, "Pravikonサポートを有効にする", 9, 75, 108, 9, kCheckBox, 0},
    {"heading log", kNone, kStatic, "ログ設定(&L)", 3, 90, 42, 8, kLabel, 0},
    {"KeyDefineList", 1011, kButton, "キー定義の出力", 9, 102, 72, 9, kCheckBox, 0},
    {"KeybordTrace", 1012, kButton, "キーボード処理のトレース", 9, 114, 90, 9, kCheckBox, 0},
    {"heading log name", kNone, kStatic, "現在のログファイル名:", 3, 126, 65, 8, kLabel, 0},
    {"log name", 1014, kEdit, "", 9, 136, 129, 12, ES_LEFT | ES_AUTOHSCROLL | ES_READONLY | WS_TABSTOP,
     WS_EX_STATICEDGE},
    {"monitor frame", kNone, kStatic, "", 138, 60, 114, 69, SS_LEFT | SS_SUNKEN, 0},
    {"heading monitor", kNone, kStatic, "最後に横取ったScanCode情報", 141, 63, 105, 9, kLabel, 0},
    {"mode monitor", 1020, kEdit, "", 150, 75, 78, 12, kMonitorEdit, 0},
    {"keystroke monitor", 1015, kEdit, "", 150, 87, 100, 24, kMonitorEdit | ES_MULTILINE, 0},
    {"edit settings", 1019, kButton, "編集...", 228, 117, 24, 11, BS_PUSHBUTTON, 0},
    {"input method monitor", 1021, kEdit, "", 150, 115, 75, 12, kMonitorEdit, 0},
    {"log button", 1001, kButton, "...", 138, 136, 9, 12, BS_PUSHBUTTON, 0},
    {"cancel", IDCANCEL, kButton, "ｷｬﾝｾﾙ", 153, 135, 50, 14, BS_PUSHBUTTON | WS_TABSTOP, 0},
    {"OK", IDOK, kButton, "OK", 207, 135, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP, 0},
};

// The icon's text is "#145" because nameOrOrdinal gives a resource number in that form. The build
// line is empty in the template and gets its text when the dialog runs. Id 1001 also occurs in the
// settings dialog, which does no harm: an id has to be unique only within its own dialog.
const ControlRow kAboutControls[] = {
    {"OK", IDOK, kButton, "OK", 207, 6, 41, 15, BS_DEFPUSHBUTTON | WS_TABSTOP, 0},
    {"name and version", kNone, kStatic, "Hanetoki v" VORBIX_VERSION_TEXT " - Pravikon対応版", 30, 6, 165, 9, kLabel, 0},
    {"support, before", kNone, kStatic, "サポートは", 6, 33, 33, 8, kLabel, 0},
    {"support page", 1001, kButton, "README.md", 40, 32, 149, 12, BS_PUSHBUTTON | BS_FLAT | WS_TABSTOP, 0},
    {"support, after", kNone, kStatic, "をご覧ください", 192, 33, 57, 9, kLabel, 0},
    {"icon", kNone, kStatic, "#145", 6, 6, 20, 20, SS_ICON, 0},
    {"second line, the build", IDC_ABOUT_BUILD, kStatic, "", 30, 18, 162, 9, kLabel, 0},
};

// Styles are compared as texts so that a failed check prints both in hexadecimal, where single
// bits can be read off. Two characters, eight digits and the terminator make 11 bytes of the 16.
std::string describeStyle(DWORD style) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08lx", static_cast<unsigned long>(style));
    return text;
}

// The sizes are asserted first, so that the loop can't index past the items. An ASSERT leaves only
// this function and not the test that called it; the tests therefore call it last.
void expectControls(const DialogTemplate& dialog, const ControlRow* rows, std::size_t count) {
    ASSERT_EQ(dialog.items.size(), count);
    for (std::size_t i = 0; i < count; ++i) {
        const ControlRow& row = rows[i];
        const TemplateItem& item = dialog.items[i];
        SCOPED_TRACE(row.role);
        // Only the low 16 bits count, taken as signed: 0xFFFF and 0xFFFFFFFF both become -1, which
        // is kNone, and 1008 stays 1008.
        EXPECT_EQ(static_cast<int>(static_cast<short>(item.id)), row.id);
        EXPECT_TRUE(item.className == row.className) << "class of control " << i;
        EXPECT_TRUE(item.text == harness::utf8ToWide(row.text)) << "text of control " << i;
        EXPECT_EQ(item.x, row.x);
        EXPECT_EQ(item.y, row.y);
        EXPECT_EQ(item.cx, row.cx);
        EXPECT_EQ(item.cy, row.cy);
        EXPECT_EQ(describeStyle(item.style), describeStyle(row.style | WS_CHILD | WS_VISIBLE));
        EXPECT_EQ(describeStyle(item.exStyle), describeStyle(row.exStyle));
    }
}

TEST(DialogTemplates, SettingsDialogAsItsTableGivesIt) {
    DialogTemplate dialog;
    ASSERT_TRUE(readTemplate(IDD_SETTINGS, dialog));
    // The whole style must match, so one bit too many fails as well. The four flags give
    // 0x80c000c0: 0x80000000 for the popup, 0x00c00000 for the caption, 0x80 for the modal frame
    // and 0x40 for the font.
    EXPECT_EQ(describeStyle(dialog.style), describeStyle(DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION));
    EXPECT_EQ(dialog.style & WS_SYSMENU, 0u) << "no system menu";
    // No extended style in the template, although the running dialog has to be topmost: that bit
    // must be set at run time, and ShowsTheLastLoadTheLogFileAndTheMonitorAndStaysOnTop looks for
    // it there.
    EXPECT_EQ(dialog.exStyle, 0u);
    EXPECT_EQ(dialog.cx, 261);
    EXPECT_EQ(dialog.cy, 153);
    EXPECT_TRUE(dialog.title == harness::utf8ToWide(kSettingsTitle));
    EXPECT_EQ(dialog.pointSize, 9);
    EXPECT_TRUE(dialog.face == harness::utf8ToWide("ＭＳ Ｐゴシック"));
    EXPECT_EQ(dialog.charset, SHIFTJIS_CHARSET);
    expectControls(dialog, kSettingsControls, std::size(kSettingsControls));
}

TEST(DialogTemplates, AboutDialogAsItsTableGivesIt) {
    DialogTemplate dialog;
    ASSERT_TRUE(readTemplate(IDD_ABOUT, dialog));
    // Unlike the settings dialog this one has no DS_MODALFRAME, so the flags give 0x80c00040; its
    // border comes from the extended style checked next.
    EXPECT_EQ(describeStyle(dialog.style), describeStyle(DS_SETFONT | WS_POPUP | WS_CAPTION));
    EXPECT_EQ(describeStyle(dialog.exStyle), describeStyle(WS_EX_CLIENTEDGE));
    EXPECT_EQ(dialog.cx, 253);
    EXPECT_EQ(dialog.cy, 46);
    EXPECT_TRUE(dialog.title == harness::utf8ToWide(kAboutTitle));
    EXPECT_EQ(dialog.pointSize, 9);
    EXPECT_TRUE(dialog.face == harness::utf8ToWide("ＭＳ Ｐゴシック"));
    expectControls(dialog, kAboutControls, std::size(kAboutControls));
}

// ---------------------------------------------------------------------------
// Version information: the program's (this test carries the program's
// resources) and the library's.

std::wstring versionValue(const std::string& file, const wchar_t* name) {
    // Each failure returns a text in angle brackets that equals none of the expected values. The
    // caller can compare the result directly and needs no separate error check.
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(file.c_str(), &ignored);
    if (size == 0) return L"<no version information>";
    std::vector<BYTE> data(size);
    if (!GetFileVersionInfoA(file.c_str(), 0, size, data.data())) return L"<unreadable>";
    void* value = nullptr;
    UINT length = 0;
    // The block's name is the language 0x0411 followed by the code page 0x04b0, both in
    // hexadecimal. A resource that holds its strings under another pair gives "<missing>".
    const std::wstring path = std::wstring(L"\\StringFileInfo\\041104b0\\") + name;
    if (!VerQueryValueW(data.data(), path.c_str(), &value, &length) || length == 0) return L"<missing>";
    // VerQueryValueW returns a pointer into data, which ends with this function; the conversion to
    // std::wstring makes the copy that outlives it.
    return static_cast<const wchar_t*>(value);
}

// Reads the binary version block, which is separate from the strings that versionValue reads and
// can disagree with them. fileType is written only on success, so the caller has to give it a
// starting value.
std::string fixedVersion(const std::string& file, DWORD& fileType) {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(file.c_str(), &ignored);
    // At least one byte is allocated, so that data() is a usable pointer even without version
    // information. The condition below tests the size first and then never reaches the two calls.
    std::vector<BYTE> data(size ? size : 1);
    void* value = nullptr;
    UINT length = 0;
    if (size == 0 || !GetFileVersionInfoA(file.c_str(), 0, size, data.data()) ||
        !VerQueryValueA(data.data(), "\\", &value, &length) || length < sizeof(VS_FIXEDFILEINFO))
        return "<none>";
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
    fileType = fixed->dwFileType;
    char text[32];
    std::snprintf(text, sizeof text, "%lu.%lu.%lu.%lu", static_cast<unsigned long>(HIWORD(fixed->dwFileVersionMS)),
                  static_cast<unsigned long>(LOWORD(fixed->dwFileVersionMS)),
                  static_cast<unsigned long>(HIWORD(fixed->dwFileVersionLS)),
                  static_cast<unsigned long>(LOWORD(fixed->dwFileVersionLS)));
    return text;
}

#ifdef _WIN64
// The expected OriginalFilename and not the name of the running file: the test carries the
// program's resources, and these name the program whatever the executable is called.
constexpr const char* kProgramFile = "Vorbix64.exe";
#else
constexpr const char* kProgramFile = "Vorbix.exe";
#endif

TEST(VersionInformation, ProgramAndLibraryCarryTheSameVersionUnderTheirOwnNames) {
    char self[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    struct Row {
        const char* name;
        std::string file;
        const char* originalName;
        DWORD fileType;
    };
    // The first row reads the version from the file of this very process, the second from the
    // library beside it.
    const Row rows[] = {
        {"program", self, kProgramFile, VFT_APP},
        {"library", harness::moduleDirectory() + "\\" VORBIX_DLL_FILE, VORBIX_DLL_FILE, VFT_DLL},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        DWORD fileType = 0;
        // This call also fills fileType for the next line, so the two checks can't change places.
        // After a failure it is still 0, which matches neither row.
        EXPECT_EQ(fixedVersion(row.file, fileType), VORBIX_VERSION_DOTTED);
        EXPECT_EQ(fileType, row.fileType);
        EXPECT_TRUE(versionValue(row.file, L"FileVersion") == harness::utf8ToWide(VORBIX_VERSION_TEXT));
        EXPECT_TRUE(versionValue(row.file, L"ProductVersion") == harness::utf8ToWide(VORBIX_VERSION_TEXT));
        EXPECT_TRUE(versionValue(row.file, L"ProductName") == L"Hanetoki");
        EXPECT_TRUE(versionValue(row.file, L"OriginalFilename") == harness::utf8ToWide(row.originalName));
    }
}

// ---------------------------------------------------------------------------
// Loading and freeing a library by name.

TEST(ProgramLibrary, LoadsByNameKeepsTheErrorOfAFailedLoadAndFreesOnce) {
    // The library is already mapped, so the load returns the same handle and adds one reference.
    // The free then takes back just that one, which is why the module must still be found
    // afterwards.
    HMODULE loaded = vorbix::win32::loadProgramLibrary(VORBIX_DLL_FILE);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded, GetModuleHandleA(VORBIX_DLL_FILE)) << "the library this program already maps";
    EXPECT_TRUE(vorbix::win32::freeProgramLibrary(loaded));
    EXPECT_NE(GetModuleHandleA(VORBIX_DLL_FILE), nullptr) << "only the added reference was freed";

    // Cleared before each failing load, so that the code read afterwards comes from that call and
    // wasn't left by an earlier one.
    SetLastError(0);
    EXPECT_EQ(vorbix::win32::loadProgramLibrary("HanetokiNoSuchLibrary.dll"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    SetLastError(0);
    EXPECT_EQ(vorbix::win32::loadProgramLibrary(""), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_FALSE(vorbix::win32::freeProgramLibrary(nullptr));
}

// ---------------------------------------------------------------------------
// Running the dialogs.

// The shared block of the loaded library, where the hook reads the monitor
// windows: the .SH_DATA section of Vorbix.dll in this process.
const vorbix::SharedHookState* sharedBlock() {
    // The pointer shows the live section and not a copy. Callers read it again for each check,
    // because opening and closing a dialog changes its contents.
    return static_cast<const vorbix::SharedHookState*>(harness::sharedSection(GetModuleHandleA(VORBIX_DLL_FILE)));
}

struct Monitors {
    vorbix::WindowHandle keystroke, mode, ime;
    bool operator==(const Monitors& other) const {
        return keystroke == other.keystroke && mode == other.mode && ime == other.ime;
    }
};

Monitors monitorsOfLibrary() {
    const vorbix::SharedHookState* block = sharedBlock();
    // With no block to read, three ones are returned. They equal neither the three zeros expected
    // after a dialog has closed nor the handles of three different controls, so both kinds of
    // check fail instead of passing by accident.
    if (!block) return {1, 1, 1};
    return {block->keystrokeMonitor, block->modeMonitor, block->imeMonitor};
}

vorbix::WindowHandle handleOf(HWND window) { return reinterpret_cast<vorbix::WindowHandle>(window); }

// The real settings file, with a gate that can hold the dialog's thread in a
// write, as a slow disk or a locked file would.
class GatedProfile : public vorbix::QuietFileCalls {
public:
    // The event is reset by hand and starts signalled: writes pass until close() is called, and
    // after open() every later write passes too. An event that reset itself would let through only
    // one write of an OK that makes several.
    GatedProfile() : gate_(CreateEventA(nullptr, TRUE, TRUE, nullptr)) {}
    ~GatedProfile() override { CloseHandle(gate_); }

    std::size_t read(const char* path, const char* section, const char* key, char* out, std::size_t size) override {
        return GetPrivateProfileStringA(section, key, "", out, static_cast<DWORD>(size), path);
    }
    bool write(const char* path, const char* section, const char* key, const char* text) override {
        // Set before the wait, so that a test which sees it true knows that the dialog's thread
        // has entered a write and, with the gate closed, gets no further. It isn't set back to
        // false.
        writing = true;
        WaitForSingleObject(gate_, INFINITE);
        // Compared by content. The failing write leaves the file as it is and sets the last error,
        // as the system's own call would. The dialog's thread reads failKey without a lock, so a
        // test has to set it before it opens the dialog.
        if (failKey == key) {
            SetLastError(ERROR_WRITE_FAULT);
            return false;
        }
        return WritePrivateProfileStringA(section, key, text, path) != 0;
    }

    void close() { ResetEvent(gate_); }
    void open() { SetEvent(gate_); }

    std::atomic<bool> writing{false};
    std::string failKey;  // the write of this key fails, as a full disk would

private:
    HANDLE gate_;
};

// A dialog run modally on a thread of its own; the result once it ended.
class DialogThread {
public:
    // The thread's function keeps a pointer to this object, so a copy or a move would leave it
    // writing into the wrong one. Deleting the copies also rules out the implicit moves.
    DialogThread(const DialogThread&) = delete;
    DialogThread& operator=(const DialogThread&) = delete;
    explicit DialogThread(std::function<INT_PTR()> run)
        : thread_([this, run] {
              // The result is stored before the flag, and both are atomic: whoever sees done_ set
              // reads the final result.
              result_ = run();
              done_ = true;
          }) {}
    // A test that failed half-way must not leave its dialog open.
    ~DialogThread() {
        // Cancel is posted again every 20 ms until the dialog's function has returned, because one
        // message may come while the dialog can't act on it yet. The join is needed on every path:
        // destroying a std::thread that is still joinable ends the whole program.
        while (!done_) {
            HWND dialog = window();
            if (dialog) PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
            Sleep(20);
        }
        thread_.join();
    }

    // The dialog's window once it is shown (its initialisation done).
    HWND find(const char* title) {
        const std::string ansi = harness::utf8ToAnsi(title);
        harness::waitUntil(
            [&] {
                // "#32770" is the system's class for dialogs. Message boxes have it too, so the
                // exact title tells them apart. The window exists before its initialisation has
                // run; waiting until it is visible keeps a test from reading controls that aren't
                // filled yet.
                window_ = FindWindowA("#32770", ansi.c_str());
                return window_ != nullptr && IsWindowVisible(window_);
            },
            kWindowTimeoutMs);
        return window_;
    }
    HWND window() const { return window_; }
    // False when the time runs out first. The tests assert it before they read result(), which is
    // 0 until the dialog has ended.
    bool waitEnd() { return harness::waitUntil([&] { return done_.load(); }, kWindowTimeoutMs); }
    bool running() const { return !done_; }
    INT_PTR result() const { return result_; }

private:
    std::atomic<bool> done_{false};
    std::atomic<INT_PTR> result_{0};
    HWND window_ = nullptr;
    // Declared last because members are initialised in the order of their declaration: the thread
    // starts at once and may use done_ and result_ before the constructor has finished.
    std::thread thread_;
};

// The buffer starts as zeros, so a control that doesn't exist reads as an empty text. Longer texts
// are cut at 1023 bytes.
std::string controlText(HWND dialog, int id) {
    char text[1024] = {};
    GetDlgItemTextA(dialog, id, text, sizeof text);
    return text;
}

bool checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }

// A button pressed as the user would, without waiting for what it starts.
void press(HWND dialog, int id) { PostMessageA(GetDlgItem(dialog, id), BM_CLICK, 0, 0); }

// The default "<missing>" separates a key that isn't in the file from one with an empty value. The
// system call drops blanks around a bare value and removes one pair of enclosing quotes, so blanks
// at the ends come back only if the file holds them inside quotes.
std::string setting(const std::string& path, const char* key) {
    char value[512] = {};
    GetPrivateProfileStringA("Settings", key, "<missing>", value, sizeof value, path.c_str());
    return value;
}

std::string baseName(const std::string& path) {
    // "C:\logs\a.txt" gives "a.txt"; a name without a backslash comes back whole.
    const auto slash = path.find_last_of('\\');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Brings the dialog to the front, so that typed keys reach it.
bool toFront(HWND dialog) {
    // The system may refuse or delay a change of the foreground window, so the request is repeated
    // in each round, and only a foreground window actually seen counts as success.
    return harness::waitUntil(
        [&] {
            if (GetForegroundWindow() == dialog) return true;
            SetForegroundWindow(dialog);
            return false;
        },
        kWindowTimeoutMs);
}

// Press and release go in with one call, so no other input can come between them. The result is
// true only if the system accepted both.
bool typeVirtualKey(WORD key) {
    INPUT keys[2] = {};
    keys[0].type = keys[1].type = INPUT_KEYBOARD;
    keys[0].ki.wVk = keys[1].ki.wVk = key;
    keys[1].ki.dwFlags = KEYEVENTF_KEYUP;
    return SendInput(2, keys, sizeof keys[0]) == 2;
}

class SettingsDialogRun : public ::testing::Test {
protected:
    void SetUp() override {
        directory = harness::makeRunDirectory("dialog");
        ASSERT_FALSE(directory.empty());
        // Each run has a directory of its own, so the Vorbix.ini of one test can't reach the next.
        std::snprintf(state->programDirectory, vorbix::kDirectoryBytes, "%s", directory.c_str());
        path = directory + "\\Vorbix.ini";
        // What the last load left.
        auto shown = std::make_unique<vorbix::Settings>();
        // The values go into the state and not into the file, and nothing is written to path here.
        // A dialog that shows them has taken them from the last load.
        std::snprintf(shown->caption[0], vorbix::kCaptionBytes, "%s", "Virtual PC - Windows 98");
        std::snprintf(shown->caption[1], vorbix::kCaptionBytes, "%s", harness::utf8ToAnsi("ゲスト2").c_str());
        shown->prefixMatch[1] = true;
        shown->KeybordTrace = true;
        state->storeSettings(*shown);
        // No monitor windows before and after each test: the library stays loaded for the whole
        // program, so what its shared block holds outlives the dialog of a single test.
        library.SetScanOutput(nullptr, nullptr, nullptr);
    }
    void TearDown() override {
        library.SetScanOutput(nullptr, nullptr, nullptr);
        harness::removeTree(directory);
    }

    std::unique_ptr<DialogThread> open() {
        // The dialog is created, run and destroyed on the new thread. wroteSettings is taken while
        // the dialog object still exists and before DialogThread marks the end, so it is valid
        // once waitEnd() has returned true. The function uses members of this fixture, so the
        // returned object must be gone before the fixture is.
        return std::make_unique<DialogThread>([this] {
            vorbix::win32::SettingsDialog dialog(*state, profile, library);
            const INT_PTR result = dialog.DoModal();
            wroteSettings = dialog.wroteSettings();
            return result;
        });
    }

    // Whether the last dialog wrote any key (the dialog thread reloads then, OK or not).
    std::atomic<bool> wroteSettings{false};

    std::unique_ptr<vorbix::AppState> state = std::make_unique<vorbix::AppState>();
    GatedProfile profile;
    CVorbix library;
    std::string directory;
    std::string path;
};

TEST_F(SettingsDialogRun, ShowsTheLastLoadTheLogFileAndTheMonitorAndStaysOnTop) {
    auto run = open();
    HWND dialog = run->find(kSettingsTitle);
    ASSERT_NE(dialog, nullptr);

    EXPECT_EQ(controlText(dialog, IDC_CAPTION1), "Virtual PC - Windows 98");
    EXPECT_EQ(controlText(dialog, IDC_CAPTION2), harness::utf8ToAnsi("ゲスト2"));
    EXPECT_EQ(controlText(dialog, IDC_CAPTION3), "");
    EXPECT_FALSE(checked(dialog, IDC_PREFIX1));
    EXPECT_TRUE(checked(dialog, IDC_PREFIX2));
    EXPECT_FALSE(checked(dialog, IDC_PREFIX3));
    EXPECT_FALSE(checked(dialog, IDC_PRAVIKON_SUPPORT));
    EXPECT_FALSE(checked(dialog, IDC_KEY_DEFINE_LIST));
    EXPECT_TRUE(checked(dialog, IDC_KEYBORD_TRACE));

    const std::string logName = library.GetLogName();
    EXPECT_FALSE(logName.empty());
    EXPECT_EQ(controlText(dialog, IDC_LOG_NAME), logName);
    // Starting values that are both wrong: the expected selection begins at 0 and ends at the
    // length of a name just checked not to be empty. A control that didn't answer would leave 1
    // and 0 and fail.
    DWORD from = 1, to = 0;
    SendDlgItemMessageA(dialog, IDC_LOG_NAME, EM_GETSEL, reinterpret_cast<WPARAM>(&from),
                        reinterpret_cast<LPARAM>(&to));
    EXPECT_EQ(from, 0u);
    EXPECT_EQ(to, logName.size()) << "the whole name selected";

    // The order follows the fields of Monitors: keystroke, mode, input method. All three are 0
    // once the dialog has closed, which the last check of this test compares.
    const Monitors expected{handleOf(GetDlgItem(dialog, IDC_KEYSTROKE_MONITOR)),
                            handleOf(GetDlgItem(dialog, IDC_MODE_MONITOR)),
                            handleOf(GetDlgItem(dialog, IDC_IME_MONITOR))};
    EXPECT_TRUE(monitorsOfLibrary() == expected) << "the library writes into edits 1015, 1020 and 1021";
    EXPECT_NE(GetWindowLongA(dialog, GWL_EXSTYLE) & WS_EX_TOPMOST, 0) << "above ordinary windows";
    // For a popup window GetParent gives the owner, so this line and the next both say that there
    // is none. A modal dialog disables its owner while it runs; without one, no other window is
    // disabled.
    EXPECT_EQ(GetParent(dialog), nullptr);
    EXPECT_EQ(GetWindow(dialog, GW_OWNER), nullptr);

    press(dialog, IDCANCEL);
    ASSERT_TRUE(run->waitEnd());
    EXPECT_EQ(run->result(), IDCANCEL);
    EXPECT_TRUE(monitorsOfLibrary() == (Monitors{0, 0, 0})) << "after close the hook writes to no window";
}

TEST_F(SettingsDialogRun, TheTabOrderAndTheMnemonicsOfTheLabels) {
    auto run = open();
    HWND dialog = run->find(kSettingsTitle);
    ASSERT_NE(dialog, nullptr);
    // The first control stands at the end again, so the loop also checks the step from OK back to
    // caption 1: 13 entries make 12 steps.
    const int order[] = {IDC_CAPTION1, IDC_PREFIX1,          IDC_CAPTION2,        IDC_PREFIX2,       IDC_CAPTION3,
                         IDC_PREFIX3,  IDC_PRAVIKON_SUPPORT, IDC_KEY_DEFINE_LIST, IDC_KEYBORD_TRACE, IDC_LOG_NAME,
                         IDCANCEL,     IDOK,                 IDC_CAPTION1};
    for (std::size_t i = 0; i + 1 < std::size(order); ++i) {
        SCOPED_TRACE(order[i]);
        HWND next = GetNextDlgTabItem(dialog, GetDlgItem(dialog, order[i]), FALSE);
        EXPECT_EQ(GetDlgCtrlID(next), order[i + 1]);
    }
    // Checked by style, because the loop above shows only where Tab goes and not why these five
    // are left out.
    for (int id : {IDC_LOG_BUTTON, IDC_EDIT_SETTINGS, IDC_KEYSTROKE_MONITOR, IDC_MODE_MONITOR, IDC_IME_MONITOR})
        EXPECT_EQ(GetWindowLongA(GetDlgItem(dialog, id), GWL_STYLE) & WS_TABSTOP, 0) << id;

    // GetFocus would report only this thread's own focus. The dialog belongs to another thread, so
    // its focus is asked for by thread id below.
    const DWORD dialogThread = GetWindowThreadProcessId(dialog, nullptr);
    ASSERT_TRUE(toFront(dialog));
    struct Row {
        const char* name;
        char letter;
        int focused;
    };
    // A label can't take the focus, so its mnemonic moves on to the next control in template order
    // that can: (&N) passes the label "(1)" and reaches caption 1.
    const Row rows[] = {{"(&N) to caption 1", 'N', IDC_CAPTION1},
                        {"(&S) to Pravikon", 'S', IDC_PRAVIKON_SUPPORT},
                        {"(&L) to the key list", 'L', IDC_KEY_DEFINE_LIST}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The focus elsewhere first: on OK.
        SendMessageA(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dialog, IDOK)), TRUE);
        // Alt down, letter down, letter up, Alt up, in one call, so that the letter surely arrives
        // while Alt is held.
        INPUT keys[4] = {};
        for (INPUT& key : keys) key.type = INPUT_KEYBOARD;
        keys[0].ki.wVk = VK_MENU;
        keys[1].ki.wVk = static_cast<WORD>(row.letter);
        keys[2].ki.wVk = static_cast<WORD>(row.letter);
        keys[2].ki.dwFlags = KEYEVENTF_KEYUP;
        keys[3].ki.wVk = VK_MENU;
        keys[3].ki.dwFlags = KEYEVENTF_KEYUP;
        ASSERT_EQ(SendInput(4, keys, sizeof keys[0]), 4u);
        GUITHREADINFO gui{};
        gui.cbSize = sizeof gui;
        // The typed keys pass through the dialog's message queue, so the focus moves some time
        // after SendInput has returned and has to be waited for. gui keeps the last answer for the
        // message of a failure.
        EXPECT_TRUE(harness::waitUntil(
            [&] {
                return GetGUIThreadInfo(dialogThread, &gui) &&
                       GetDlgCtrlID(gui.hwndFocus) == row.focused;
            },
            kKeysTimeoutMs))
            << "focus on " << GetDlgCtrlID(gui.hwndFocus);
    }
    press(dialog, IDCANCEL);
    ASSERT_TRUE(run->waitEnd());
}

// OK writes the keys whose control the user changed, and only those: a key
// the file held in capitals stays so, and a key edited by hand through
// 編集... while the dialog was open survives; a key changed in both places
// gets the dialog's value.
TEST_F(SettingsDialogRun, OkWritesTheChangedKeysAndAHandEditMeanwhileSurvives) {
    ASSERT_TRUE(WritePrivateProfileStringA("Settings", "PravikonSupport", "ON", path.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringA("ScanCode", "0x029", "keep this line", path.c_str()));
    auto run = open();
    HWND dialog = run->find(kSettingsTitle);
    ASSERT_NE(dialog, nullptr);

    // The user's editor saves the file while the dialog is open.
    ASSERT_TRUE(WritePrivateProfileStringA("Settings", "VirtualPC_WindowCaption2", "by hand", path.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringA("Settings", "KeybordTrace", "off", path.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringA("Settings", "VirtualPC_WindowCaption1", "by hand too", path.c_str()));

    const std::string caption300(300, 'c');
    SetDlgItemTextA(dialog, IDC_CAPTION3, caption300.c_str());
    SetDlgItemTextA(dialog, IDC_CAPTION1, " Virtual PC ");
    // Sent and not posted: the click has been handled when the call returns, so the check below
    // sees the new state.
    SendDlgItemMessageA(dialog, IDC_PREFIX1, BM_CLICK, 0, 0);
    SendDlgItemMessageA(dialog, IDC_KEY_DEFINE_LIST, BM_CLICK, 0, 0);
    EXPECT_TRUE(checked(dialog, IDC_PREFIX1));
    press(dialog, IDOK);
    ASSERT_TRUE(run->waitEnd());
    EXPECT_EQ(run->result(), IDOK);
    EXPECT_TRUE(wroteSettings);

    struct Row {
        const char* key;
        std::string value;
    };
    // Only the four changed controls are written. Prefix 2 was ticked from the start and not
    // touched, so its key stays absent; KeybordTrace was ticked too, yet the "off" put into the
    // file meanwhile stands. Of the 300 characters typed into caption 3, 255 are written.
    const Row rows[] = {
        {"VirtualPC_WindowCaption1", " Virtual PC "},  // both: the dialog wins, its blanks kept
        {"VirtualPC_WindowCaption2", "by hand"},
        {"VirtualPC_WindowCaption3", caption300.substr(0, 255)},
        {"ForwardCompareMode1", "on"},
        {"ForwardCompareMode2", "<missing>"},
        {"ForwardCompareMode3", "<missing>"},
        {"KeyDefineList", "on"},
        {"KeybordTrace", "off"},
        {"PravikonSupport", "ON"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key);
        EXPECT_EQ(setting(path, row.key), row.value);
    }
    char line[64] = {};
    GetPrivateProfileStringA("ScanCode", "0x029", "", line, sizeof line, path.c_str());
    EXPECT_STREQ(line, "keep this line") << "OK writes section Settings only";
}

// An OK whose writes fail part-way, then Cancel: the keys before the failure
// are in the file, and the dialog says so, so that its thread asks for the
// reload as after OK.
TEST_F(SettingsDialogRun, CancelAfterAWriteFailedPartWayTellsThatTheFileChanged) {
    ASSERT_TRUE(harness::writeWholeFile(path, "[Settings]\r\n"));
    // Set before open(), since the dialog's thread reads it. The test relies on caption 3 being
    // written before this key: one change then reaches the file and the next one fails.
    profile.failKey = "KeyDefineList";
    auto run = open();
    HWND dialog = run->find(kSettingsTitle);
    ASSERT_NE(dialog, nullptr);
    SetDlgItemTextA(dialog, IDC_CAPTION3, "written");
    SendDlgItemMessageA(dialog, IDC_KEY_DEFINE_LIST, BM_CLICK, 0, 0);
    press(dialog, IDOK);

    // The title is the bare program name, which differs from the settings dialog's title, so the
    // search can't find the dialog itself.
    HWND box = harness::waitForDialog("Hanetoki", kWindowTimeoutMs);
    ASSERT_NE(box, nullptr);
    PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    // The box has to be gone before Cancel is pressed, because the dialog is disabled as long as
    // the box it owns is open.
    ASSERT_TRUE(harness::waitUntil([&] { return !IsWindow(box); }, kWindowTimeoutMs));
    EXPECT_TRUE(run->running()) << "the dialog stays open";
    press(dialog, IDCANCEL);
    ASSERT_TRUE(run->waitEnd());
    EXPECT_EQ(run->result(), IDCANCEL);
    EXPECT_TRUE(wroteSettings) << "the file changed: the dialog thread reloads it";
    EXPECT_EQ(setting(path, "VirtualPC_WindowCaption3"), "written");
    EXPECT_EQ(setting(path, "KeyDefineList"), "<missing>");
}

TEST_F(SettingsDialogRun, CancelAndEscWriteNothing) {
    ASSERT_TRUE(harness::writeWholeFile(path, "[Settings]\r\nKeybordTrace=ON\r\n"));
    // The whole content is compared, so even a value rewritten in another case, such as "on" for
    // "ON", would be noticed.
    const std::string before = harness::readWholeFile(path);
    struct Row {
        const char* name;
        bool escape;
    };
    const Row rows[] = {{"the cancel button", false}, {"the Esc key", true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto run = open();
        HWND dialog = run->find(kSettingsTitle);
        ASSERT_NE(dialog, nullptr);
        // Changes a caption and a check box, so that cancelling has something to throw away.
        SetDlgItemTextA(dialog, IDC_CAPTION1, "changed but cancelled");
        SendDlgItemMessageA(dialog, IDC_PREFIX3, BM_CLICK, 0, 0);
        if (row.escape) {
            // A typed key goes to whatever window is in front, so the dialog must be there first.
            // The posted click of the other row needs no foreground.
            ASSERT_TRUE(toFront(dialog));
            ASSERT_TRUE(typeVirtualKey(VK_ESCAPE));
        } else {
            press(dialog, IDCANCEL);
        }
        ASSERT_TRUE(run->waitEnd());
        EXPECT_EQ(run->result(), IDCANCEL);
        EXPECT_EQ(harness::readWholeFile(path), before);
        EXPECT_TRUE(monitorsOfLibrary() == (Monitors{0, 0, 0}));
    }
}

// "編集..." and "..." open their files with the programs the shell
// associates with them (under Wine: Notepad for .ini and .txt).
TEST_F(SettingsDialogRun, TheButtonsOpenTheSettingsFileAndTheLogFile) {
    // With a key line: a file without one is first offered the sample's.
    ASSERT_TRUE(harness::writeWholeFile(path, "[Settings]\r\n[ScanCode]\r\n0x010=80,01e------:---------\r\n"));
    auto run = open();
    HWND dialog = run->find(kSettingsTitle);
    ASSERT_NE(dialog, nullptr);
    struct Row {
        const char* name;
        int button;
        std::string file;
    };
    const Row rows[] = {
        {"edit the settings", IDC_EDIT_SETTINGS, "Vorbix.ini"},
        {"open the log", IDC_LOG_BUTTON, baseName(library.GetLogName())},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        press(dialog, row.button);
        EXPECT_TRUE(harness::closeEditorOf(row.file, kWindowTimeoutMs)) << "no window shows " << row.file;
    }
    EXPECT_EQ(controlText(dialog, IDC_LOG_NAME), library.GetLogName());
    press(dialog, IDCANCEL);
    ASSERT_TRUE(run->waitEnd());
}

// The file held open without sharing by another program: the box names the
// file and the system's reason, and the dialog stays with what was typed.
TEST_F(SettingsDialogRun, AnUnwritableFileGivesTheBoxAndKeepsTheDialog) {
    ASSERT_TRUE(harness::writeWholeFile(path, "[Settings]\r\n"));
    const std::string before = harness::readWholeFile(path);
    // Taken before the dialog opens. The dialog still shows its values, since they come from the
    // state, and the lock is met only when OK writes.
    harness::ExclusiveHold held(path);
    ASSERT_TRUE(held.held());

    auto run = open();
    HWND dialog = run->find(kSettingsTitle);
    ASSERT_NE(dialog, nullptr);
    SetDlgItemTextA(dialog, IDC_CAPTION1, "typed by the user");
    press(dialog, IDOK);

    HWND box = harness::waitForDialog("Hanetoki", kWindowTimeoutMs);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(GetWindow(box, GW_OWNER), dialog);
    // 0xFFFF is the id of the static control that holds the text in the system's message box.
    const std::string text = controlText(box, 0xFFFF);
    char reason[256] = {};
    // The expected reason is asked from the system at run time, so the check holds in whatever
    // language the system gives its messages.
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, ERROR_SHARING_VIOLATION, 0,
                   reason, sizeof reason, nullptr);
    // System messages end in a line break, so everything up to 0x20 is removed at the end:
    // "denied.\r\n" becomes "denied.". The cast to unsigned char matters for Japanese text, whose
    // bytes from 0x80 up would count as negative and be removed too.
    std::string reasonText = reason;
    while (!reasonText.empty() && static_cast<unsigned char>(reasonText.back()) <= 0x20) reasonText.pop_back();
    EXPECT_NE(text.find(path), std::string::npos) << text;
    // An empty reason would be found in any text, and the next check would then prove nothing.
    EXPECT_FALSE(reasonText.empty());
    EXPECT_NE(text.find(reasonText), std::string::npos) << text;
    EXPECT_NE(text.find(harness::utf8ToAnsi("設定ファイルに書き込めませんでした。")), std::string::npos) << text;

    PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    ASSERT_TRUE(harness::waitUntil([&] { return !IsWindow(box); }, kWindowTimeoutMs));
    EXPECT_TRUE(run->running()) << "the dialog stays open";
    EXPECT_TRUE(IsWindowVisible(dialog));
    EXPECT_EQ(controlText(dialog, IDC_CAPTION1), "typed by the user");

    // Released before the file is read back, because the hold keeps out this test's own reading as
    // well.
    held.release();
    EXPECT_EQ(harness::readWholeFile(path), before);
    press(dialog, IDCANCEL);
    ASSERT_TRUE(run->waitEnd());
    EXPECT_EQ(run->result(), IDCANCEL) << "no OK result";
    EXPECT_FALSE(wroteSettings) << "nothing written: the program starts no reload";
}

// ---------------------------------------------------------------------------
// The monitor, fed by the hook in the fixture's process.

class MonitorRun : public SettingsDialogRun {
protected:
    // The base class comes first, since it prepares the directory, the state and the library. The
    // fixture process must be running before a test can name its window to GST_HOOK.
    void SetUp() override {
        SettingsDialogRun::SetUp();
        ASSERT_TRUE(fixtureProcess.start(harness::moduleDirectory() + "\\fixture_window.exe", "120", ""));
        ASSERT_TRUE(harness::waitForFixture(fixture, fixtureProcess, kWindowTimeoutMs));
        const std::vector<int> none(15360, 0);
        library.SetScanMap(none.data());
        library.KeyTrace(false);
        library.Pravikon(false);
    }
    void TearDown() override {
        // The window is asked from the view, so the view is closed only after the process has been
        // waited for. The check for ready() covers a SetUp that failed before the fixture came up.
        if (fixture.ready()) PostMessageA(fixture.window(), WM_CLOSE, 0, 0);
        fixtureProcess.wait(kWindowTimeoutMs, true);
        fixture.close();
        SettingsDialogRun::TearDown();
    }

    // Types a key at the fixture and waits until the fixture received it.
    // The first key after GST_HOOK is given longer: Wine maps the library
    // into the fixture only when the hook is first called there.
    bool type(int keyCode, bool release, DWORD timeoutMs = kKeysTimeoutMs) {
        // Up to three attempts, and only a front that was lost leads to another one. A key that
        // doesn't arrive although the fixture kept the front is a real failure, and typing it
        // again would hide it.
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (GetForegroundWindow() != fixture.window()) {
                std::printf("the fixture lost the front (%s); brought back\n",
                            harness::describeInput(fixture.threadId()).c_str());
                if (!frontFixture()) {
                    ADD_FAILURE() << "the fixture cannot be kept in front; "
                                  << harness::describeInput(fixture.threadId());
                    return false;
                }
            }
            // Taken before the key is sent; taken afterwards, it could already include the key,
            // and the wait would then never see a rise.
            const std::uint32_t before = fixture.count();
            if (!harness::sendKey(keyCode, release)) return false;
            // A key already queued for the fixture still comes in after it
            // lost the front: only a front lost for some seconds means that
            // the key went to another window and is typed again.
            ULONGLONG lostAt = 0;
            // The wait also ends when the front has been away too long, so its result isn't used
            // and the count is looked at again below. lostAt is the tick at which the loss was
            // first seen and goes back to 0 when the fixture returns: lost at 10000, the wait
            // gives up after 13000.
            harness::waitUntil(
                [&] {
                    if (fixture.count() > before) return true;
                    if (GetForegroundWindow() == fixture.window()) {
                        lostAt = 0;
                    } else if (lostAt == 0) {
                        lostAt = GetTickCount64();
                    }
                    return lostAt != 0 && GetTickCount64() - lostAt > kLostFrontMs;
                },
                timeoutMs);
            if (fixture.count() > before) return true;
            if (lostAt == 0) break;
            std::printf("the key went to another window (%s); typed again\n",
                        harness::describeInput(fixture.threadId()).c_str());
        }
        ADD_FAILURE() << "the key did not reach the fixture; " << harness::describeInput(fixture.threadId());
        return false;
    }

    // The dialog just shown settles in front first, so that its late focus
    // events are spent before the fixture takes the front.
    bool frontFixture(HWND dialog = nullptr) {
        if (dialog) {
            // Not asserted: the focus events are what is waited for, and a
            // dialog that never takes the front has none to come.
            harness::heldInFront(dialog, kSettleMs, kSettleMs * 6);
        }
        return harness::settleInFront(fixture.window(), fixture.threadId(), kSettleMs, kWindowTimeoutMs);
    }

    static constexpr DWORD kSettleMs = 500;
    // Shorter than the 5000 ms allowed for an ordinary key, so that a key gone astray is noticed
    // within the wait itself.
    static constexpr DWORD kLostFrontMs = 3000;
    harness::ChildProcess fixtureProcess;
    harness::FixtureView fixture;
};

TEST_F(MonitorRun, TheEditsChangeWithEachKeyTypedIntoTheHookedWindow) {
    auto run = open();
    HWND dialog = run->find(kSettingsTitle);
    ASSERT_NE(dialog, nullptr);
    // The dialog has just taken the front as it opened. The fixture must have it back before
    // anything is typed, or the keys would go into the dialog's own edits.
    ASSERT_TRUE(frontFixture(dialog));
    GST_HOOK(fixture.window(), vorbix::GuestHiragana);

    struct Row {
        const char* name;
        int key;
        bool release;
        const char* keystroke;
    };
    // The low word of lParam is the repeat count 1, and bits 16 to 23 are the scan code: 0x1E
    // gives 0x001e0001. A release also sets bits 30 and 31, which add 0xc0000000 and give
    // 0xc01e0001. wParam is the virtual key, 0x41 for A and 0x53 for S.
    const Row rows[] = {
        {"A pressed", 0x1E, false, "code\t= 0x0000\r\nwParam\t= 0x00000041\r\nlParam\t= 0x001e0001"},
        {"A released", 0x1E, true, "code\t= 0x0000\r\nwParam\t= 0x00000041\r\nlParam\t= 0xc01e0001"},
        {"S pressed", 0x1F, false, "code\t= 0x0000\r\nwParam\t= 0x00000053\r\nlParam\t= 0x001f0001"},
        {"S released", 0x1F, true, "code\t= 0x0000\r\nwParam\t= 0x00000053\r\nlParam\t= 0xc01f0001"},
    };
    bool first = true;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(type(row.key, row.release, first ? kWindowTimeoutMs : kKeysTimeoutMs));
        first = false;
        // The hook set the texts before the key went on to the fixture.
        EXPECT_EQ(controlText(dialog, IDC_KEYSTROKE_MONITOR), row.keystroke);
        EXPECT_EQ(controlText(dialog, IDC_MODE_MONITOR), harness::utf8ToAnsi("補正(GST)"));
        EXPECT_EQ(controlText(dialog, IDC_IME_MONITOR), "");
    }

    press(dialog, IDCANCEL);
    ASSERT_TRUE(run->waitEnd());
    EXPECT_TRUE(monitorsOfLibrary() == (Monitors{0, 0, 0}));
    // Still hooked, the keys go on to the fixture with no window to write to.
    ASSERT_TRUE(frontFixture());
    EXPECT_TRUE(type(0x1E, false));
    EXPECT_TRUE(type(0x1E, true));
    GST_UNHOOK();
}

// How the keystroke monitor lays out its text, as the edit itself places each
// line (tab stops and margins included), in the dialog's font.
struct MonitorLayout {
    std::string face;
    std::string widestDigit;
    // In the edit's client coordinates, the same ones that EM_POSFROMCHAR uses, so the ends of the
    // lines can be compared with it directly.
    RECT formatting{};
    struct Line {
        std::string text;
        long right;   // right end of the line's last character
        long bottom;  // bottom of the line
    };
    std::vector<Line> lines;
};

MonitorLayout layoutOf(HWND edit) {
    MonitorLayout layout;
    const std::string text = harness::windowText(edit);
    SendMessageA(edit, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&layout.formatting));
    HDC dc = GetDC(edit);
    // A fresh device context has the system font selected, and every width measured with it would
    // be wrong. The old font is put back before the context is released.
    HGDIOBJ previous = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(edit, WM_GETFONT, 0, 0)));
    char face[LF_FACESIZE] = "";
    GetTextFaceA(dc, sizeof face, face);
    layout.face = face;
    TEXTMETRICA metrics{};
    GetTextMetricsA(dc, &metrics);
    // Starts below any width, so the first digit is always taken. Of several equally wide digits
    // the first stays, so a fixed-width font gives '0'.
    long widest = -1;
    for (const char digit : std::string("0123456789abcdef")) {
        SIZE size{};
        GetTextExtentPoint32A(dc, &digit, 1, &size);
        if (size.cx > widest) {
            widest = size.cx;
            layout.widestDigit = std::string(1, digit);
        }
    }
    // Takes the text line by line. "code\t= 0x0000" has 13 characters: end is 13, the last
    // character is at 12 and the next line starts at 15, behind the line break. The last line has
    // no break after it, so end becomes the size of the text and start then lies past it, which
    // ends the loop.
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos) end = text.size();
        if (end > start) {
            // The edit gives the upper left corner of a character, so the character's width and
            // the font's height are added to reach the right end and the bottom. The words are
            // read as signed, because a character scrolled out of view has negative coordinates.
            const LRESULT at = SendMessageA(edit, EM_POSFROMCHAR, end - 1, 0);
            SIZE size{};
            GetTextExtentPoint32A(dc, text.c_str() + end - 1, 1, &size);
            layout.lines.push_back({text.substr(start, end - start), static_cast<short>(LOWORD(at)) + size.cx,
                                    static_cast<short>(HIWORD(at)) + metrics.tmHeight});
        }
        start = end + 2;
    }
    SelectObject(dc, previous);
    ReleaseDC(edit, dc);
    return layout;
}

// Every hexadecimal digit after "0x" made the given digit.
std::string withDigits(std::string text, char digit) {
    // With 'd', "0x00000041" becomes "0xdddddddd". The text keeps its length, and letters such as
    // those of "code" stay because they don't follow "0x". Each search goes on behind the last
    // prefix, so it comes to an end.
    for (std::size_t at = text.find("0x"); at != std::string::npos; at = text.find("0x", at + 2)) {
        for (std::size_t i = at + 2; i < text.size() && std::isxdigit(static_cast<unsigned char>(text[i])); ++i)
            text[i] = digit;
    }
    return text;
}

void expectWholeLines(const MonitorLayout& layout) {
    // Three lines of text, for code, wParam and lParam. An empty edit would otherwise pass, since
    // the loop would have nothing to check.
    ASSERT_EQ(layout.lines.size(), 3u);
    for (const MonitorLayout::Line& line : layout.lines) {
        SCOPED_TRACE(line.text);
        std::printf("%s: \"%s\" ends at %ld of %ld, bottom %ld of %ld (widest digit '%s')\n", layout.face.c_str(),
                    line.text.c_str(), line.right, static_cast<long>(layout.formatting.right), line.bottom,
                    static_cast<long>(layout.formatting.bottom), layout.widestDigit.c_str());
        // An end exactly on the edge still fits, because the right and bottom of a rectangle lie
        // just outside it.
        EXPECT_LE(line.right, layout.formatting.right) << "cut at the right, in " << layout.face;
        EXPECT_LE(line.bottom, layout.formatting.bottom) << "cut at the bottom, in " << layout.face;
    }
}

TEST_F(MonitorRun, TheKeystrokeShowsAllEightDigitsOfWParamAndLParam) {
    auto run = open();
    HWND dialog = run->find(kSettingsTitle);
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(frontFixture(dialog));
    GST_HOOK(fixture.window(), vorbix::GuestHiragana);
    ASSERT_TRUE(type(0x1E, false, kWindowTimeoutMs));
    // The release comes last, so its values are the ones left in the edit. With the hook then
    // removed, no later key can replace the text while it is being measured.
    ASSERT_TRUE(type(0x1E, true));
    GST_UNHOOK();

    HWND edit = GetDlgItem(dialog, IDC_KEYSTROKE_MONITOR);
    const std::string shown = harness::windowText(edit);
    EXPECT_EQ(shown, "code\t= 0x0000\r\nwParam\t= 0x00000041\r\nlParam\t= 0xc01e0001");
    {
        SCOPED_TRACE("the key typed");
        expectWholeLines(layoutOf(edit));
    }
    // Any other key: every digit the widest that the font has.
    const std::string widest = withDigits(shown, layoutOf(edit).widestDigit[0]);
    // Replaces the text in the real edit, so that its own font, tab stops and margins place the
    // line. The text is read back next, because an edit that didn't take it would be measured with
    // the old digits.
    SetWindowTextA(edit, widest.c_str());
    ASSERT_EQ(harness::windowText(edit), widest);
    {
        SCOPED_TRACE("the widest digits");
        expectWholeLines(layoutOf(edit));
    }

    press(dialog, IDCANCEL);
    ASSERT_TRUE(run->waitEnd());
}

// The dialog's thread held in a write of OK (a slow disk, the shell starting
// an editor): the hooked program's keys go on all the same.
TEST_F(MonitorRun, ABusyDialogDoesNotHoldUpTheHookedProgram) {
    auto run = open();
    HWND dialog = run->find(kSettingsTitle);
    ASSERT_NE(dialog, nullptr);
    // A changed control: OK writes only what changed.
    SetDlgItemTextA(dialog, IDC_CAPTION3, "held in a write");
    // Closed before OK is pressed, so the very first write stops. Waiting for writing then proves
    // that the dialog's thread is inside the write and handles no messages.
    profile.close();
    press(dialog, IDOK);
    ASSERT_TRUE(harness::waitUntil([&] { return profile.writing.load(); }, kWindowTimeoutMs));

    ASSERT_TRUE(frontFixture(dialog));
    GST_HOOK(fixture.window(), vorbix::GuestHiragana);
    // Kept in variables and checked only after the gate is open. Leaving the test at this point
    // would make the destructor of run wait for a thread that still stands at the gate.
    const bool pressed = type(0x1E, false, kWindowTimeoutMs);
    const bool released = type(0x1E, true);
    // Asked before the gate opens. If the dialog had already ended, the two keys would prove
    // nothing about a busy one.
    const bool stillHeld = run->running();
    GST_UNHOOK();
    profile.open();
    EXPECT_TRUE(pressed) << "the key press waited for the dialog";
    EXPECT_TRUE(released) << "the key release waited for the dialog";
    EXPECT_TRUE(stillHeld) << "the dialog was not held the whole time";
    ASSERT_TRUE(run->waitEnd());
    EXPECT_EQ(run->result(), IDOK);
}

// ---------------------------------------------------------------------------
// The about dialog.

BOOL CALLBACK findIcon(HWND child, LPARAM found) {
    // The mask leaves only the type bits of the style, and the class isn't looked at. That is
    // enough in the about dialog, whose buttons have the types 0 and 1; a check box of the
    // settings dialog has the same value 3 as SS_ICON.
    if ((GetWindowLongA(child, GWL_STYLE) & SS_TYPEMASK) != SS_ICON) return TRUE;
    *reinterpret_cast<HWND*>(found) = child;
    return FALSE;
}

TEST(AboutDialogRun, ShowsNameAndSupportPageAndIsNotTopmost) {
    const std::string directory = harness::moduleDirectory();
    DialogThread run([&] {
        vorbix::win32::AboutDialog dialog(directory.c_str());
        return dialog.DoModal();
    });
    HWND dialog = run.find(kAboutTitle);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(GetWindowLongA(dialog, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
    EXPECT_EQ(GetWindow(dialog, GW_OWNER), nullptr);
    EXPECT_EQ(controlText(dialog, IDC_SUPPORT_PAGE), vorbix::kReadmePage) << "no guide beside the test";
#ifdef _WIN64
    EXPECT_EQ(controlText(dialog, IDC_ABOUT_BUILD), harness::utf8ToAnsi("64ビット版 (Vorbix64.exe, Vorbix64.dll)"));
#else
    EXPECT_EQ(controlText(dialog, IDC_ABOUT_BUILD), harness::utf8ToAnsi("32ビット版 (Vorbix.exe, Vorbix.dll)"));
#endif
    HWND icon = nullptr;
    EnumChildWindows(dialog, &findIcon, reinterpret_cast<LPARAM>(&icon));
    ASSERT_NE(icon, nullptr);
    EXPECT_NE(SendMessageA(icon, STM_GETICON, 0, 0), 0) << "icon 145 loaded";
    press(dialog, IDOK);
    ASSERT_TRUE(run.waitEnd());
    EXPECT_EQ(run.result(), IDOK);
}

// The support button opens the file it names, from the program's
// directory: the Japanese guide when it is there, the README otherwise. A
// file type without an associated program is shown as text.
TEST(AboutDialogRun, TheSupportButtonOpensTheGuideOrElseTheReadme) {
    struct Row {
        const char* name;
        bool guide;
        const char* shown;
    };
    const Row rows[] = {
        {"the guide beside the README", true, vorbix::kGuidePage},
        {"the README alone", false, vorbix::kReadmePage},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string directory = harness::makeRunDirectory("about");
        ASSERT_FALSE(directory.empty());
        ASSERT_TRUE(harness::writeWholeFile(directory + "\\" + vorbix::kReadmePage, "# Hanetoki\r\n"));
        if (row.guide) {
            ASSERT_TRUE(harness::writeWholeFile(directory + "\\" + vorbix::kGuidePage, harness::utf8ToAnsi("Hanetoki 利用の手引き\r\n")));
        }
        {
            DialogThread run([&] {
                vorbix::win32::AboutDialog dialog(directory.c_str());
                return dialog.DoModal();
            });
            HWND dialog = run.find(kAboutTitle);
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(controlText(dialog, IDC_SUPPORT_PAGE), row.shown);
            press(dialog, IDC_SUPPORT_PAGE);
            EXPECT_TRUE(harness::closeEditorOf(row.shown, kWindowTimeoutMs)) << "no window shows " << row.shown;
            press(dialog, IDOK);
            ASSERT_TRUE(run.waitEnd());
        }
        harness::removeTree(directory);
    }
}

// ---------------------------------------------------------------------------
// Both dialogs open centred on the work area of the tray's screen, as the
// program's boxes do, not at the screen's top left corner.

RECT trayWorkArea() {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    GetMonitorInfoA(MonitorFromWindow(FindWindowA("Shell_TrayWnd", nullptr), MONITOR_DEFAULTTOPRIMARY), &info);
    return info.rcWork;
}

TEST(DialogPlacementRun, EachDialogOpensCentredOnTheWorkArea) {
    std::unique_ptr<vorbix::AppState> state = std::make_unique<vorbix::AppState>();
    GatedProfile profile;
    CVorbix library;
    const std::string directory = harness::moduleDirectory();
    std::snprintf(state->programDirectory, vorbix::kDirectoryBytes, "%s", directory.c_str());
    struct Row {
        const char* name;
        const char* title;
        std::function<INT_PTR()> run;
    };
    const Row rows[] = {
        {"settings", kSettingsTitle,
         [&] {
             vorbix::win32::SettingsDialog dialog(*state, profile, library);
             return dialog.DoModal();
         }},
        {"about", kAboutTitle,
         [&] {
             vorbix::win32::AboutDialog dialog(directory.c_str());
             return dialog.DoModal();
         }},
    };
    const RECT work = trayWorkArea();
    ASSERT_GT(work.right - work.left, 0);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        DialogThread run(row.run);
        HWND dialog = run.find(row.title);
        ASSERT_NE(dialog, nullptr);
        RECT rect{};
        ASSERT_TRUE(GetWindowRect(dialog, &rect));
        const int dx = (rect.left + rect.right) - (work.left + work.right);
        const int dy = (rect.top + rect.bottom) - (work.top + work.bottom);
        // Doubled centres: within 2 pixels, for the halves of odd sizes.
        EXPECT_LE(std::abs(dx), 4) << "dialog " << rect.left << "," << rect.top << "-" << rect.right << ","
                                   << rect.bottom << " in " << work.left << "," << work.top << "-" << work.right
                                   << "," << work.bottom;
        EXPECT_LE(std::abs(dy), 4);
        EXPECT_GT(rect.left, work.left) << "not at the top left corner";
        // Esc: the about dialog has no Cancel button.
        PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
        ASSERT_TRUE(run.waitEnd());
    }
    library.SetScanOutput(nullptr, nullptr, nullptr);
}

}  // namespace
