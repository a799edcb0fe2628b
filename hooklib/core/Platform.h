// The one seam between the hook library's logic and Windows.
//
// Everything the core asks of the system goes through these two interfaces.
// The DLL implements them with Win32 calls (hooklib/win32); the native tests
// implement them with a fake that records every call. No header of the core
// includes <windows.h>.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vorbix {

struct LogStamp;
struct AtokBinding;

// A local date a log file is kept for; day 0 stands for any day of the month.
struct LogDate {
    std::int32_t year;
    std::int32_t month;
    std::int32_t day;

    // Whether a file last written on that date is one to keep appending to.
    constexpr bool covers(std::int32_t y, std::int32_t m, std::int32_t d) const {
        return y == year && m == month && (day == 0 || d == day);
    }
};

// The system's error codes (Win32 numbers) that the log writer tells apart;
// the seam reports them as the system gave them.
namespace syserr {
constexpr std::uint32_t kPathNotFound = 3;
constexpr std::uint32_t kAccessDenied = 5;
constexpr std::uint32_t kInvalidDrive = 15;
constexpr std::uint32_t kWriteProtect = 19;
constexpr std::uint32_t kNotReady = 21;
constexpr std::uint32_t kSharingViolation = 32;
constexpr std::uint32_t kLockViolation = 33;
constexpr std::uint32_t kRemoteNotListening = 51;
constexpr std::uint32_t kBadNetPath = 53;
constexpr std::uint32_t kNetworkBusy = 54;
constexpr std::uint32_t kUnexpectedNetError = 59;
constexpr std::uint32_t kNetNameDeleted = 64;
constexpr std::uint32_t kNetworkAccessDenied = 65;
constexpr std::uint32_t kBadNetName = 67;
constexpr std::uint32_t kCannotMake = 82;
constexpr std::uint32_t kInvalidName = 123;
constexpr std::uint32_t kBadPathname = 161;
constexpr std::uint32_t kAlreadyExists = 183;
constexpr std::uint32_t kFilenameTooLong = 206;
constexpr std::uint32_t kDirectoryName = 267;
constexpr std::uint32_t kNoNetOrBadPath = 1203;
constexpr std::uint32_t kNoNetwork = 1222;
constexpr std::uint32_t kNetworkUnreachable = 1231;
constexpr std::uint32_t kHostUnreachable = 1232;
}  // namespace syserr

// System handles as plain values: window and hook handles are valid in every
// process, so they may live in the shared block. On i686 each is one 32-bit word.
using WindowHandle = std::uintptr_t;
using HookHandle = std::uintptr_t;
using ImeContext = std::uintptr_t;
using ModuleHandle = std::uintptr_t;

// What the log writer needs: clock and ids, the file system, the console,
// a wait, a question box and a notice.
class LogPlatform {
public:
    virtual ~LogPlatform() = default;

    // Local date and time of now (year to second, millisecond, weekday
    // 1 = Sunday) and the calling process and thread ids.
    virtual void now(LogStamp& out) = 0;
    // Milliseconds of a clock that only runs forward (it wraps after 49
    // days): the ring's heartbeat. Read without a system call.
    virtual std::uint32_t monotonicMs() = 0;
    // Size in bytes (low 32 bits), or 0xFFFFFFFF when the file cannot be opened.
    virtual std::uint32_t fileSize(const char* path) = 0;

    enum class DirResult { Created, Exists, Failed };
    virtual DirResult createDirectory(const char* path) = 0;

    // 0 on success, otherwise the run-time error number (errno values).
    virtual int removeFile(const char* path) = 0;
    virtual int renameFile(const char* from, const char* to) = 0;
    // Opens the file for appending (creating it), writes the bytes as they
    // are, closes it. Other processes may append to the same file at the same
    // time; each call's bytes land whole. 0, the errno of the failed open, or
    // kAppendWriteFailed when the file opened but the bytes were not written.
    //
    // With keep set, a file last modified on another date (local time; day 0:
    // in another month) is emptied first. The date is read from the opened
    // file and the emptying and the write are made under the same lock that
    // every writer's append takes, so a line another process appends at the
    // same moment is never emptied away or deleted with a stale file.
    static constexpr int kAppendWriteFailed = -1;
    virtual int appendToFile(const char* path, const char* bytes, std::size_t length, const LogDate* keep) = 0;

    // Standard output of the process, unbuffered; "\n" ends a line.
    virtual void consoleWrite(const char* text) = 0;
    virtual void sleepMilliseconds(unsigned milliseconds) = 0;

    // A Yes/No/Cancel box with an exclamation icon, No as the default
    // button and the desktop as owner. Failed: the box could not be shown.
    enum class BoxAnswer { Yes, No, Cancel, Other, Failed };
    virtual BoxAnswer askYesNoCancel(const char* text, const char* caption) = 0;

    // Why the log could not be written, for the one who reads the box.
    // The system's error code of the last createDirectory that failed, or of
    // the last appendToFile whose open failed; read right after that call.
    virtual std::uint32_t lastFileError() = 0;
    // ReadOnlyFile: a file with the read-only attribute.
    enum class PathKind { Absent, File, ReadOnlyFile, Directory };
    virtual PathKind pathKind(const char* path) = 0;
    // The system's text for an error code as one line, without its line end
    // (empty when the system has none); at most size - 1 bytes and a NUL.
    virtual void systemErrorText(std::uint32_t code, char* out, std::size_t size) = 0;
    // An OK box with an exclamation icon and the desktop as owner.
    virtual void tell(const char* text, const char* caption) = 0;
    // Whether path lies in a folder that the system keeps from ordinary
    // users' writes (the program files folders, the Windows folder), where
    // a program must not be put to keep its log beside it.
    virtual bool underProtectedFolder(const char* path) = 0;
};

// Everything else the hook library needs: posting keys, monitor texts, the
// input method (IMM32 and ATOK), hooks and the module.
class HookPlatform : public virtual LogPlatform {
public:
    // PostMessageA; results are not examined by the core.
    virtual void postMessage(WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                             std::uint32_t lParam) = 0;
    // SendMessageA(WM_SETTEXT, 0, text).
    virtual void setWindowText(WindowHandle window, const char* text) = 0;

    // ImmGetDescriptionA of GetKeyboardLayout(0) into out (size bytes, NUL
    // terminated, empty when the layout has no input method).
    virtual void keyboardLayoutDescription(char* out, int size) = 0;
    virtual ImeContext immGetContext(WindowHandle window) = 0;
    virtual void immReleaseContext(WindowHandle window, ImeContext context) = 0;
    virtual bool immGetOpenStatus(ImeContext context) = 0;
    virtual void immSetOpenStatus(ImeContext context, bool open) = 0;
    virtual bool immGetConversionStatus(ImeContext context, std::uint32_t& conversion,
                                        std::uint32_t& sentence) = 0;
    virtual void immSetConversionStatus(ImeContext context, std::uint32_t conversion,
                                        std::uint32_t sentence) = 0;
    // ImmSetCompositionStringA(SCS_SETSTR, no composition, reading = bytes).
    virtual void immSetReadingA(ImeContext context, const char* reading, int length) = 0;
    // ImmSetCompositionStringW(SCS_SETSTR, one UTF-16 unit, 2 bytes, no reading).
    virtual void immSetCompositionW(ImeContext context, std::uint16_t unit) = 0;
    // First UTF-16 unit of one or two bytes by MultiByteToWideChar(CP_THREAD_ACP).
    virtual std::uint16_t toWideUnit(const char* bytes, int length) = 0;

    // ATOK entry points of the process's binding. The core calls each only
    // when its address was found.
    virtual std::int32_t atokGetKanjiOn(const AtokBinding& atok, ImeContext context) = 0;
    virtual void atokSetKanjiOn(const AtokBinding& atok, ImeContext context) = 0;
    virtual void atokSetInputModeEx(const AtokBinding& atok, ImeContext context,
                                    std::uint32_t mode) = 0;

    // GetWindowThreadProcessId: thread id (0 for a window that is gone).
    virtual std::uint32_t windowThreadProcessId(WindowHandle window, std::uint32_t& processId) = 0;
    // SetWindowsHookExA(WH_KEYBOARD, GST_KeyProc, module, threadId); 0 on failure.
    virtual HookHandle setKeyboardHook(ModuleHandle module, std::uint32_t threadId) = 0;
    virtual bool unhookKeyboard(HookHandle hook) = 0;
    virtual std::uint32_t lastError() = 0;
    // GetCurrentThreadId: the thread the hook procedure is called on.
    virtual std::uint32_t currentThreadId() = 0;

    // Whether the process of that id still runs (true when the system
    // will not say: it may run with higher rights).
    virtual bool processRuns(std::uint32_t processId) = 0;
    // GetModuleFileNameA(module): the full path of that module's file, NUL
    // terminated (the library's own, given its module handle).
    virtual void modulePath(ModuleHandle module, char* out, std::size_t size) = 0;
    // Loads "atoklib.dll" without searching the current directory and looks
    // up its three entry points; leaves the binding empty when it is absent.
    virtual void bindAtok(AtokBinding& out) = 0;
    virtual void freeAtok(AtokBinding& binding) = 0;
};

}  // namespace vorbix
