#include "Win32LogPlatform.h"

#include <windows.h>

#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <cstdio>
#include <ctime>

namespace {

// Local broken-down time through the C run time, so the process's TZ
// setting (the program sets "TZ=JST-9") decides, not the system's zone.
void fromCalendar(std::time_t when, vorbix::LogStamp& out) {
    const std::tm* local = std::localtime(&when);
    if (local == nullptr) {
        out = vorbix::LogStamp{};
        return;
    }
    out.year = local->tm_year + 1900;
    out.month = local->tm_mon + 1;
    out.day = local->tm_mday;
    out.hour = local->tm_hour;
    out.minute = local->tm_min;
    out.second = local->tm_sec;
    out.weekday = local->tm_wday + 1;
}

}  // namespace

void Win32LogPlatform::now(vorbix::LogStamp& out) {
    // Seconds and milliseconds come from one reading of the clock: two
    // readings could straddle a second and show a time that runs backwards.
    FILETIME system;
    GetSystemTimeAsFileTime(&system);
    const unsigned long long ticks =
        (static_cast<unsigned long long>(system.dwHighDateTime) << 32) | system.dwLowDateTime;
    constexpr unsigned long long kUnixEpoch = 116444736000000000ull;  // 1970-01-01 in 100 ns ticks
    const unsigned long long sinceEpoch = ticks >= kUnixEpoch ? ticks - kUnixEpoch : 0;
    fromCalendar(static_cast<std::time_t>(sinceEpoch / 10000000ull), out);
    out.millisecond = static_cast<std::int32_t>((sinceEpoch / 10000ull) % 1000ull);
    out.processId = GetCurrentProcessId();
    out.threadId = GetCurrentThreadId();
}

bool Win32LogPlatform::fileModified(const char* path, vorbix::LogStamp& out) {
    struct _stat64 status;
    if (_stat64(path, &status) != 0) return false;
    fromCalendar(static_cast<std::time_t>(status.st_mtime), out);
    return true;
}

std::uint32_t Win32LogPlatform::fileSize(const char* path) {
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 0xFFFFFFFFu;
    const DWORD size = GetFileSize(file, nullptr);
    CloseHandle(file);
    return size;
}

vorbix::LogPlatform::DirResult Win32LogPlatform::createDirectory(const char* path) {
    if (CreateDirectoryA(path, nullptr)) return DirResult::Created;
    if (GetLastError() == ERROR_ALREADY_EXISTS) return DirResult::Exists;
    // A drive ("C:") or a share's root may refuse creation with another
    // error although it exists.
    const DWORD attributes = GetFileAttributesA(path);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return DirResult::Exists;
    return DirResult::Failed;
}

int Win32LogPlatform::removeFile(const char* path) {
    errno = 0;
    if (std::remove(path) == 0) return 0;
    return errno != 0 ? errno : EACCES;
}

int Win32LogPlatform::renameFile(const char* from, const char* to) {
    errno = 0;
    if (std::rename(from, to) == 0) return 0;
    return errno != 0 ? errno : EACCES;
}

int Win32LogPlatform::errnoOf(unsigned long win32Error) {
    switch (win32Error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
    case ERROR_CURRENT_DIRECTORY:
        return EACCES;
    case ERROR_TOO_MANY_OPEN_FILES:
        return EMFILE;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return ENOMEM;
    case ERROR_FILENAME_EXCED_RANGE:
        return ENAMETOOLONG;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    default:
        return EINVAL;
    }
}

int Win32LogPlatform::appendToFile(const char* path, const char* bytes, std::size_t length) {
    // Read, write and delete sharing let other writers, readers and the date
    // rotation of another process in at any time.
    HANDLE file = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return errnoOf(GetLastError());
    // An append-only handle is not enough to keep lines of processes writing
    // at once whole (Wine seeks and writes in two steps), so every writer
    // takes a byte-range lock far beyond any log's end for its one seek and
    // write. The lock goes with the handle, also when a process dies; where
    // a file system has no locks, the line is written anyway.
    OVERLAPPED region{};
    region.OffsetHigh = 1;  // at 4 GiB
    const bool locked = LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &region) != 0;
    LARGE_INTEGER zero{};
    DWORD written = 0;
    BOOL ok = SetFilePointerEx(file, zero, nullptr, FILE_END);
    if (ok) ok = WriteFile(file, bytes, static_cast<DWORD>(length), &written, nullptr);
    const DWORD error = ok ? ERROR_SUCCESS : GetLastError();
    if (locked) UnlockFileEx(file, 0, 1, 0, &region);
    CloseHandle(file);
    if (!ok) return errnoOf(error);
    return written == length ? 0 : ENOSPC;
}

void Win32LogPlatform::consoleWrite(const char* text) {
    std::fputs(text, stdout);
    std::fflush(stdout);
    std::clearerr(stdout);
}

void Win32LogPlatform::sleepMilliseconds(unsigned milliseconds) { Sleep(milliseconds); }

vorbix::LogPlatform::BoxAnswer Win32LogPlatform::askYesNoCancel(const char* text, const char* caption) {
    switch (MessageBoxA(nullptr, text, caption, MB_YESNOCANCEL | MB_ICONEXCLAMATION | MB_DEFBUTTON2)) {
    case 0:
        return BoxAnswer::Failed;
    case IDYES:
        return BoxAnswer::Yes;
    case IDNO:
        return BoxAnswer::No;
    case IDCANCEL:
        return BoxAnswer::Cancel;
    default:
        return BoxAnswer::Other;
    }
}
