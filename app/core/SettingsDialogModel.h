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
    // Today's weekday, 1 Sunday to 7 Saturday, by the local time that names
    // the log's files.
    virtual int weekday() = 0;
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
    // A question box owned by the dialog, title "Hanetoki", Yes and No;
    // true for Yes.
    virtual bool ask(const char* text) = 0;
    // The sample settings file as shipped, a resource of the program.
    // false when the program carries none.
    virtual bool sampleSettings(const void*& bytes, std::size_t& size) = 0;
    // One line into the program's log (CVorbix::LogPrintf).
    virtual void logLine(const char* text) = 0;
};

class SettingsDialogModel {
public:
    SettingsDialogModel(AppState& state, ProfileSource& profile, SettingsDialogView& view)
        : state_(state), profile_(profile), view_(view) {}

    // The window and its controls exist: show a copy of the last load's
    // settings, the log file name, connect the monitor and put the dialog on
    // top. The copy is kept: OK compares the controls against it.
    void initialise();
    // OK: writes to "Settings" the keys whose control differs from what the
    // dialog showed, so that a key edited by hand in the file meanwhile
    // survives unless the user changed it here too. A file that is not
    // there is first made from the sample settings (so that it has a key
    // table), and then every key is written as the controls show it. true when every write
    // succeeded and the dialog may end with IDOK; false after a failed write,
    // which the user has been shown: the dialog stays open as the user left
    // it. A key written counts as shown from then on, so a later OK writes
    // it again only if its control changes again.
    bool ok();
    // Whether any key was written, by this OK or an earlier one that failed
    // part-way: then the file no longer holds what the program loaded, and
    // a Cancel must reload it too.
    bool wroteAny() const { return wroteAny_; }
    // EN_SETFOCUS of the log file name edit.
    void logNameFocused();
    // "...": the log file name anew, then the file opened.
    void openLogFile();
    // "編集...": the settings file opened. A file that is not there is
    // offered first as the sample settings, written beside the program on
    // Yes (and counted as written, see wroteAny), and the controls the user
    // has not changed then show the sample's values; No opens nothing. A
    // file whose [ScanCode] defines no key is offered the sample's key
    // lines, added to it on Yes with every other byte kept; opened either way.
    void editSettings();
    // The dialog ends (OK or Cancel): the hook stops writing into it.
    void closing();

private:
    enum class Sample : std::uint8_t { Written, AlreadyThere, Failed, NotCarried };

    bool write(const char* key, const char* text);
    bool fileMissing(const char* path);
    Sample writeSample(const char* path);
    // The file's section Settings in every control the user has not changed.
    void showFileValues();
    void addSampleKeyLines(const char* path);
    // Edit n's text as OK writes it: cut to kCaptionWriteLimit bytes.
    void readCaption(int n, char (&text)[kCaptionReadBytes]);
    // The log file name edit shows name, or while no file is written (name
    // empty) the file that will be, and that it cannot be now.
    void showLogName(const char* name);
    // The failed write's box and log line; what is the key or file named in the log.
    void reportWriteError(const char* path, const char* what, const char* systemText);

    AppState& state_;
    ProfileSource& profile_;
    SettingsDialogView& view_;
    // What the controls showed, then what OK wrote over it.
    Settings shown_;
    bool wroteAny_ = false;
};

}  // namespace vorbix
