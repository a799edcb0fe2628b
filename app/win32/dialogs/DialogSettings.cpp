#include "DialogSettings.h"

#include <cstdio>
#include <ctime>
#include <string>

#include "Cp932.h"
#include "DialogIds.h"
#include "ProductTexts.h"
#include "Vorbix.h"
#include "win32/SystemErrorText.h"

namespace vorbix {
namespace win32 {
namespace {

constexpr int kCaptionIds[kTargetCount] = {IDC_CAPTION1, IDC_CAPTION2, IDC_CAPTION3};
constexpr int kPrefixIds[kTargetCount] = {IDC_PREFIX1, IDC_PREFIX2, IDC_PREFIX3};

}  // namespace

SettingsDialog::SettingsDialog(AppState& state, ProfileSource& profile, CVorbix& exports)
    : Dialog(IDD_SETTINGS, nullptr), exports_(exports), model_(state, profile, *this) {}

void SettingsDialog::doDataExchange() {
    for (int n = 0; n < kTargetCount; ++n) {
        bindControl(kCaptionIds[n], captions_[n]);
        bindControl(kPrefixIds[n], prefix_[n]);
    }
    bindControl(IDC_PRAVIKON_SUPPORT, pravikonSupport_);
    bindControl(IDC_KEY_DEFINE_LIST, keyDefineList_);
    bindControl(IDC_KEYBORD_TRACE, keybordTrace_);
    bindControl(IDC_LOG_NAME, logName_);
    bindControl(IDC_KEYSTROKE_MONITOR, keystrokeMonitor_);
    bindControl(IDC_MODE_MONITOR, modeMonitor_);
    bindControl(IDC_IME_MONITOR, imeMonitor_);
}

BOOL SettingsDialog::OnInitDialog() {
    Dialog::OnInitDialog();
    model_.initialise();
    return TRUE;
}

void SettingsDialog::OnOK() {
    // A write that failed has been shown; the dialog stays with what the
    // user typed.
    if (model_.ok()) Dialog::OnOK();
}

void SettingsDialog::onClosing() {
    // Before the controls go, so that no keystroke's text is sent to them
    // while they are destroyed.
    model_.closing();
    Dialog::onClosing();
}

bool SettingsDialog::onCommand(WORD code, WORD id) {
    if (code == EN_SETFOCUS && id == IDC_LOG_NAME) {
        model_.logNameFocused();
    } else if (code == BN_CLICKED && id == IDC_LOG_BUTTON) {
        model_.openLogFile();
    } else if (code == BN_CLICKED && id == IDC_EDIT_SETTINGS) {
        model_.editSettings();
    } else {
        return false;
    }
    return true;
}

ButtonControl& SettingsDialog::flagButton(SettingsFlag flag) {
    switch (flag) {
    case SettingsFlag::PravikonSupport: return pravikonSupport_;
    case SettingsFlag::KeyDefineList: return keyDefineList_;
    case SettingsFlag::KeybordTrace: break;
    }
    return keybordTrace_;
}

void SettingsDialog::showLogName(const char* text) {
    logName_.setText(text);
    logName_.selectAllAndScroll();
}

void SettingsDialog::logName(char* out, std::size_t size) {
    if (size == 0) return;
    out[0] = 0;
    // A longer name is cut on a whole character, as every text of ours.
    const std::string name = exports_.GetLogName();
    cp932::append(out, size, 0, name.c_str(), name.size());
}

int SettingsDialog::weekday() {
    // The run-time library's local time, as the log writer's: the program
    // set its time zone at start.
    const std::time_t now = std::time(nullptr);
    const std::tm* local = std::localtime(&now);
    return local != nullptr ? local->tm_wday + 1 : 1;
}

void SettingsDialog::connectMonitor(bool on) {
    if (on)
        exports_.SetScanOutput(keystrokeMonitor_.handle(), modeMonitor_.handle(), imeMonitor_.handle());
    else
        exports_.SetScanOutput(nullptr, nullptr, nullptr);
}

void SettingsDialog::makeTopmost() { SetWindowPos(handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }

void SettingsDialog::openFile(const char* path) { openWithShell(path, true); }

void SettingsDialog::lastErrorText(char* out, std::size_t size) {
    if (size == 0) return;
    const DWORD code = GetLastError();
    systemErrorText(code, out, size, SystemTextLines::Kept);
    if (out[0] == 0) std::snprintf(out, size, "Error %lu", static_cast<unsigned long>(code));
}

void SettingsDialog::showError(const char* text) { MessageBoxA(handle(), text, VORBIX_PRODUCT_NAME, MB_OK | MB_ICONERROR); }

bool SettingsDialog::ask(const char* text) {
    return MessageBoxA(handle(), text, VORBIX_PRODUCT_NAME, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

bool SettingsDialog::sampleSettings(const void*& bytes, std::size_t& size) {
    // The program's own file: the dialog runs inside it.
    const HMODULE program = GetModuleHandleA(nullptr);
    const HRSRC found = FindResourceA(program, MAKEINTRESOURCEA(IDR_SAMPLE_SETTINGS), MAKEINTRESOURCEA(10));
    if (found == nullptr) return false;
    const HGLOBAL loaded = LoadResource(program, found);
    bytes = loaded != nullptr ? LockResource(loaded) : nullptr;
    size = SizeofResource(program, found);
    return bytes != nullptr;
}

void SettingsDialog::logLine(const char* text) { exports_.LogPrintf(1, "%s", text); }

}  // namespace win32
}  // namespace vorbix
