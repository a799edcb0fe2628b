// The tray program's seams: what its logic asks of Windows, the hook library
// and the tray, each behind a narrow interface of its own. app/win32 holds the
// real ones; the native tests use fakes that record every call. No header of
// app/core includes <windows.h>.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "Platform.h"
#include "ScanMap.h"

namespace vorbix {

// System error codes the program tells apart.
constexpr std::uint32_t kFileNotFound = 2;  // ERROR_FILE_NOT_FOUND
constexpr std::uint32_t kPathNotFound = 3;  // ERROR_PATH_NOT_FOUND
constexpr std::uint32_t kFileExists = 80;   // ERROR_FILE_EXISTS

// The settings file: the system's initialization-file reader and writer on a
// full path that the caller forms anew for every access.
class ProfileSource {
public:
    virtual ~ProfileSource() = default;

    // GetPrivateProfileStringA(section, key, "", out, size, path): the value,
    // cut to size - 1 bytes and NUL terminated; "" for a missing file,
    // section or key. Returns the number of bytes copied (without the NUL).
    virtual std::size_t read(const char* path, const char* section, const char* key, char* out,
                             std::size_t size) = 0;
    // WritePrivateProfileStringA(section, key, text, path), which creates the
    // file, section and key when needed. false when the system reports that
    // the value was not written.
    virtual bool write(const char* path, const char* section, const char* key, const char* text) = 0;
    // Up to size raw bytes from the start of the file (to tell its encoding
    // and whether it is there); 0 when it is missing or cannot be read. error
    // gets 0 when the file was read, else the system's error code:
    // kFileNotFound or kPathNotFound for a file that is not there, another
    // code (a sharing violation, access denied) for one that is there.
    virtual std::size_t readStart(const char* path, unsigned char* out, std::size_t size,
                                  std::uint32_t& error) = 0;
    // A new file of size bytes (CREATE_NEW: a file that is there already is
    // left as it is and fails with kFileExists). false with the system's
    // error code in error when it was not written whole.
    virtual bool create(const char* path, const void* bytes, std::size_t size, std::uint32_t& error) = 0;
    // The whole file's bytes into out. false with the system's error code in
    // error when it could not be read (kFileNotFound: it is not there).
    virtual bool readFile(const char* path, std::string& out, std::uint32_t& error) = 0;
    // size bytes put into the file at offset (0 to its size): the bytes
    // before offset stay as they are, those from offset on follow the new
    // ones. The system's writer of a value rewrites the whole file in its own
    // form; this keeps every byte the user wrote. false with the system's
    // error code in error when the file was not changed (or not whole).
    virtual bool insert(const char* path, std::size_t offset, const void* bytes, std::size_t size,
                        std::uint32_t& error) = 0;
    // The system's text for an error code of the calls above, on one line,
    // into out (size bytes, NUL terminated); "" when there is none.
    virtual void errorText(std::uint32_t error, char* out, std::size_t size) = 0;
    // GetPrivateProfileSectionA(section, out, size, path): each line of the
    // section as one NUL-terminated text "key=value" (a line without "=" as
    // its text alone), a second NUL after the last; "\0\0" for a missing file
    // or section. Returns the bytes copied without the final NUL, size - 2
    // when the section did not fit (its last text then cut). Only the key
    // checks of a load use it: a source that cannot list a section gives an
    // empty one, and no line is then checked.
    virtual std::size_t readSection(const char* path, const char* section, char* out, std::size_t size) {
        (void)path;
        (void)section;
        if (size >= 2) out[0] = out[1] = 0;
        return 0;
    }
};

// Whether a window's process runs code of the program's own bitness. The
// library can only be mapped into a process of its own bitness.
enum class Bitness : std::uint8_t {
    Own,
    Other,
    Unknown,  // the process could not be asked; treated as Own
};

// The foreground window and what the watch loop asks about it.
class WindowSource {
public:
    virtual ~WindowSource() = default;

    virtual WindowHandle foregroundWindow() = 0;  // 0 when there is none
    virtual bool isWindow(WindowHandle window) = 0;
    virtual bool isWindowEnabled(WindowHandle window) = 0;
    // GetWindowTextA(window, out, size): at most size - 1 bytes, always NUL
    // terminated, "" on failure. Returns the length copied.
    virtual int windowText(WindowHandle window, char* out, int size) = 0;
    // GetWindowThreadProcessId, OpenProcess and IsWow64Process(2).
    virtual Bitness windowBitness(WindowHandle window) = 0;
    // Whether the other build's program runs in this session, the one that
    // serves windows of the other bitness: its single-instance mutex exists.
    virtual bool otherBuildRuns() = 0;
    // FormatMessageA's text for a system error code into out (size bytes,
    // NUL terminated, without its line end); 0 and "" when there is none.
    virtual std::size_t errorText(std::uint32_t error, char* out, std::size_t size) = 0;
};

// What GST_HOOK reported: whether the hook is installed, and the system's
// error code (its last error) when it is not.
struct HookResult {
    bool installed;
    std::uint32_t error;
};

// The hook's error when Windows refuses a hook into a process that runs with
// higher rights (an emulator started as administrator).
constexpr std::uint32_t kHookAccessDenied = 5;
// The hook's error when the window has gone (its thread could not be found).
constexpr std::uint32_t kHookInvalidWindow = 1400;

// The hook library's exports, as the program uses them (the CVorbix object
// and GST_HOOK / GST_UNHOOK).
class HookLibrary {
public:
    virtual ~HookLibrary() = default;

    virtual HookResult hook(WindowHandle window, std::int32_t mode) = 0;  // GST_HOOK
    virtual std::int32_t unhook() = 0;                             // GST_UNHOOK: the GuestMode at that moment
    virtual void keyTrace(bool on) = 0;                            // CVorbix::KeyTrace
    virtual void pravikon(bool on) = 0;                            // CVorbix::Pravikon
    // CVorbix::SetScanMap with the table's 15360 integers; the library copies them.
    virtual void setScanMap(const ScanMap& table) = 0;
    // CVorbix::LogPrintf(1, "%s", text): the program formats its lines itself,
    // into buffers of its own, so nothing a user typed is read as a format.
    virtual void logLine(const char* text) = 0;
    // CVorbix::LogWithoutWaits: the exit is decided, and from now on no line
    // waits for the log.
    virtual void logWithoutWaits() = 0;
};

// A balloon's icon: information for one that only informs, the warning sign
// for one that asks the user to act.
enum class BalloonIcon : std::uint8_t { Info, Warning };

// What the watch shows in the tray: the icon's picture (Win_TrayIcon::
// ChangeIcon: the image changes, the tooltip stays), its tooltip and its
// balloons. Texts are code page 932.
class TrayView {
public:
    virtual ~TrayView() = default;
    virtual void changeIcon(int iconId) = 0;
    // The picture stays.
    virtual void setTooltip(const char* text) = 0;
    // A balloon (the shell's info tip) from the icon; nothing when the icon
    // is not in the notification area.
    virtual void showBalloon(const char* title, const char* text, BalloonIcon icon) = 0;
};

// Icon resources of the tray states.
constexpr int kIconIdle = 143;
constexpr int kIconOtherHooked = 144;
constexpr int kIconTargetHooked = 145;

}  // namespace vorbix
