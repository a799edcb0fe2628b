// What the settings dialog shows and what its OK writes, apart from Win32:
// the dialog's glue implements SettingsDialogView with its controls and the
// system calls, and forwards its events here.
#pragma once

#include <cstddef>
#include <cstdint>

#include "AppPlatform.h"
#include "AppState.h"

namespace vorbix {

// The three on/off settings the dialog shows, besides the comparison modes.
enum class SettingsFlag : std::uint8_t { PravikonSupport, KeyDefineList, KeybordTrace };

// Bytes of a caption that OK writes; the file holds no longer ones.
constexpr std::size_t kCaptionWriteLimit = 255;
// What the dialog reads back from a caption edit: enough to cut it to
// kCaptionWriteLimit with the whole last character in view.
constexpr std::size_t kCaptionReadBytes = 512;
// GetLogName's text as the dialog shows it: a path, cut to the paths'
// 264 bytes.
constexpr std::size_t kLogNameBytes = 264;
// The system's text of an error code.
constexpr std::size_t kErrorTextBytes = 256;
// The box that reports a settings file that could not be written.
constexpr std::size_t kWriteErrorBytes = 64 + kSettingsPathBytes + kErrorTextBytes;

// The dialog's controls (target 0..2 for edits 1008..1010 and check boxes
// 1016..1018) and the few system calls the dialog makes.
class SettingsDialogView {
public:
    virtual ~SettingsDialogView() = default;

    virtual void setCaption(int target, const char* text) = 0;
    // The edit's text into out (size bytes, NUL terminated); the bytes copied.
    virtual std::size_t caption(int target, char* out, std::size_t size) = 0;
    virtual void setPrefixMatch(int target, bool checked) = 0;
    virtual bool prefixMatch(int target) = 0;  // BM_GETCHECK is 1
    virtual void setFlag(SettingsFlag flag, bool checked) = 0;
    virtual bool flag(SettingsFlag flag) = 0;

    // The log file name edit: its text, then the whole text selected and the
    // caret scrolled into view.
    virtual void showLogName(const char* text) = 0;
    virtual void selectLogName() = 0;

    // CVorbix::GetLogName into out (size bytes, NUL terminated).
    virtual void logName(char* out, std::size_t size) = 0;
    // CVorbix::SetScanOutput with the three monitor edits (on) or with none.
    virtual void connectMonitor(bool on) = 0;
    // Above every window that is not topmost itself.
    virtual void makeTopmost() = 0;
    // ShellExecuteA with the default verb (a text file of a type without an
    // associated program in Notepad).
    virtual void openFile(const char* path) = 0;
    // The system's text for the last error code of the calling thread, as the
    // failed write left it (nothing between the two calls touches it).
    virtual void lastErrorText(char* out, std::size_t size) = 0;
    // A box owned by the dialog: the text, the title "Hanetoki", an error icon.
    virtual void showError(const char* text) = 0;
};

class SettingsDialogModel {
public:
    SettingsDialogModel(AppState& state, ProfileSource& profile, SettingsDialogView& view)
        : state_(state), profile_(profile), view_(view) {}

    // The window and its controls exist: show the last load's settings, the
    // log file name, connect the monitor and put the dialog on top. Holds the
    // settings lock while it reads the state, so that a load never shows half.
    void initialise();
    // OK: writes the nine keys of "Settings". true when all were written and
    // the dialog may end with IDOK; false after a failed write, which the
    // user has been shown: the dialog stays open as the user left it.
    bool ok();
    // EN_SETFOCUS of the log file name edit.
    void logNameFocused();
    // "...": the log file name anew, then the file opened.
    void openLogFile();
    // "編集...": the settings file opened.
    void editSettings();
    // The dialog ends (OK or Cancel): the hook stops writing into it.
    void closing();

    // The box text for a write that failed: what went wrong, the file, and
    // the system's text (its trailing line ends removed). Exposed for tests.
    static void writeErrorText(const char* path, const char* systemText, char* out, std::size_t size);

private:
    bool write(const char* key, const char* text);

    AppState& state_;
    ProfileSource& profile_;
    SettingsDialogView& view_;
};

}  // namespace vorbix
