#include "Win32LogPlatform.h"

#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "Cp932.h"
#include "LogFile.h"
#include "OwnedHandle.h"
#include "SystemErrorText.h"

namespace {

struct UnixTime {
    std::time_t seconds;
    std::int32_t millisecond;  // within that second
};

// A file time as seconds since 1970-01-01 (UTC); an earlier time counts as
// 1970-01-01 itself.
UnixTime sinceUnixEpoch(const FILETIME& time) {
    const unsigned long long ticks = (static_cast<unsigned long long>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    constexpr unsigned long long kUnixEpoch = 116444736000000000ull;  // 1970-01-01 in 100 ns ticks
    const unsigned long long sinceEpoch = ticks >= kUnixEpoch ? ticks - kUnixEpoch : 0;
    return {static_cast<std::time_t>(sinceEpoch / 10000000ull),
            static_cast<std::int32_t>((sinceEpoch / 10000ull) % 1000ull)};
}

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
    const UnixTime time = sinceUnixEpoch(system);
    fromCalendar(time.seconds, out);
    out.millisecond = time.millisecond;
    out.processId = GetCurrentProcessId();
    out.threadId = GetCurrentThreadId();
}

// A read of the tick count the system keeps in every process's memory.
std::uint32_t Win32LogPlatform::monotonicMs() { return GetTickCount(); }

std::uint32_t Win32LogPlatform::fileSize(const char* path) {
    const vorbix::win32::UniqueFile file(CreateFileA(path, GENERIC_READ,
                                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) return 0xFFFFFFFFu;
    return GetFileSize(file.get(), nullptr);
}

vorbix::LogPlatform::DirResult Win32LogPlatform::createDirectory(const char* path) {
    if (CreateDirectoryA(path, nullptr)) return DirResult::Created;
    const DWORD error = GetLastError();
    if (error == ERROR_ALREADY_EXISTS) return DirResult::Exists;
    lastFileError_ = error;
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
    // The C run time's own mapping of system errors, so the numbers in the
    // console lines are the ones its file functions would have set.
    struct Mapping {
        unsigned long win32;
        int error;
    };
    static constexpr Mapping kMappings[] = {
        {ERROR_INVALID_FUNCTION, EINVAL},    {ERROR_FILE_NOT_FOUND, ENOENT},       {ERROR_PATH_NOT_FOUND, ENOENT},
        {ERROR_TOO_MANY_OPEN_FILES, EMFILE}, {ERROR_ACCESS_DENIED, EACCES},        {ERROR_INVALID_HANDLE, EBADF},
        {ERROR_ARENA_TRASHED, ENOMEM},       {ERROR_NOT_ENOUGH_MEMORY, ENOMEM},    {ERROR_INVALID_BLOCK, ENOMEM},
        {ERROR_BAD_ENVIRONMENT, E2BIG},      {ERROR_BAD_FORMAT, ENOEXEC},          {ERROR_INVALID_ACCESS, EINVAL},
        {ERROR_INVALID_DATA, EINVAL},        {ERROR_INVALID_DRIVE, ENOENT},        {ERROR_CURRENT_DIRECTORY, EACCES},
        {ERROR_NOT_SAME_DEVICE, EXDEV},      {ERROR_NO_MORE_FILES, ENOENT},        {ERROR_LOCK_VIOLATION, EACCES},
        {ERROR_BAD_NETPATH, ENOENT},         {ERROR_NETWORK_ACCESS_DENIED, EACCES}, {ERROR_BAD_NET_NAME, ENOENT},
        {ERROR_FILE_EXISTS, EEXIST},         {ERROR_CANNOT_MAKE, EACCES},          {ERROR_FAIL_I24, EACCES},
        {ERROR_INVALID_PARAMETER, EINVAL},   {ERROR_NO_PROC_SLOTS, EAGAIN},        {ERROR_DRIVE_LOCKED, EACCES},
        {ERROR_BROKEN_PIPE, EPIPE},          {ERROR_DISK_FULL, ENOSPC},            {ERROR_INVALID_TARGET_HANDLE, EBADF},
        {ERROR_WAIT_NO_CHILDREN, ECHILD},    {ERROR_CHILD_NOT_COMPLETE, ECHILD},   {ERROR_DIRECT_ACCESS_HANDLE, EBADF},
        {ERROR_NEGATIVE_SEEK, EINVAL},       {ERROR_SEEK_ON_DEVICE, EACCES},       {ERROR_DIR_NOT_EMPTY, ENOTEMPTY},
        {ERROR_NOT_LOCKED, EACCES},          {ERROR_BAD_PATHNAME, ENOENT},         {ERROR_MAX_THRDS_REACHED, EAGAIN},
        {ERROR_LOCK_FAILED, EACCES},         {ERROR_ALREADY_EXISTS, EEXIST},       {ERROR_FILENAME_EXCED_RANGE, ENOENT},
        {ERROR_NESTING_NOT_ALLOWED, EAGAIN}, {ERROR_NOT_ENOUGH_QUOTA, ENOMEM},
    };
    for (const Mapping& m : kMappings)
        if (m.win32 == win32Error) return m.error;
    if (win32Error >= ERROR_WRITE_PROTECT && win32Error <= ERROR_SHARING_BUFFER_EXCEEDED) return EACCES;
    if (win32Error >= ERROR_INVALID_STARTING_CODESEG && win32Error <= ERROR_INFLOOP_IN_RELOC_CHAIN) return ENOEXEC;
    return EINVAL;
}

namespace {

// Whether the opened file was last modified on the kept date (local time as
// the C run time computes it, as for the line stamps).
bool modifiedOn(HANDLE file, const vorbix::LogDate& keep) {
    FILETIME written;
    if (!GetFileTime(file, nullptr, nullptr, &written)) return false;  // unknown counts as stale
    vorbix::LogStamp stamp;
    fromCalendar(sinceUnixEpoch(written).seconds, stamp);
    return keep.covers(stamp.year, stamp.month, stamp.day);
}

}  // namespace

int Win32LogPlatform::appendToFile(const char* path, const char* bytes, std::size_t length,
                                   const vorbix::LogDate* keep) {
    // Read, write and delete sharing let other writers, readers and a
    // program that moves or deletes the log in at any time.
    const vorbix::win32::UniqueFile owned(CreateFileA(path, GENERIC_WRITE | FILE_READ_ATTRIBUTES,
                                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                                      OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!owned.valid()) {
        lastFileError_ = GetLastError();
        return errnoOf(lastFileError_);
    }
    // An append-only handle is not enough to keep lines of processes writing
    // at once whole (Wine seeks and writes in two steps), so every writer
    // takes a byte-range lock far beyond any log's end for its one seek and
    // write. The lock goes with the handle, also when a process dies; where
    // a file system has no locks, the line is written anyway. The stale-file
    // check runs under the same lock: two processes starting a new day both
    // find the old file, but only the first empties it, and the second finds
    // the first's line of today.
    const HANDLE file = owned.get();
    OVERLAPPED region{};
    region.OffsetHigh = 1;  // at 4 GiB
    const bool locked = LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &region) != 0;
    LARGE_INTEGER zero{};
    DWORD written = 0;
    BOOL ok = TRUE;
    if (keep != nullptr && !modifiedOn(file, *keep))
        ok = SetFilePointerEx(file, zero, nullptr, FILE_BEGIN) && SetEndOfFile(file);
    if (ok) ok = SetFilePointerEx(file, zero, nullptr, FILE_END);
    if (ok) ok = WriteFile(file, bytes, static_cast<DWORD>(length), &written, nullptr);
    if (locked) UnlockFileEx(file, 0, 1, 0, &region);
    // The file was opened: a failed or short write is no open error to be
    // retried (a retry would append the line's first part twice).
    return ok && written == length ? 0 : kAppendWriteFailed;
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

vorbix::LogPlatform::PathKind Win32LogPlatform::pathKind(const char* path) {
    const DWORD attributes = GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) return PathKind::Absent;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return PathKind::Directory;
    return (attributes & FILE_ATTRIBUTE_READONLY) ? PathKind::ReadOnlyFile : PathKind::File;
}

void Win32LogPlatform::systemErrorText(std::uint32_t code, char* out, std::size_t size) {
    vorbix::systemErrorText(code, out, size);
}

void Win32LogPlatform::tell(const char* text, const char* caption) {
    MessageBoxA(nullptr, text, caption, MB_OK | MB_ICONEXCLAMATION);
}

bool Win32LogPlatform::underProtectedFolder(const char* path) {
    // The process's own environment names the folders: KERNEL32 alone, in
    // every process the library is mapped into. ProgramW6432 is the 64-bit
    // folder as a 32-bit process sees it.
    static const char* const kProtected[] = {"ProgramFiles", "ProgramFiles(x86)", "ProgramW6432", "SystemRoot"};
    for (const char* name : kProtected) {
        char folder[MAX_PATH + 1] = {};
        const DWORD length = GetEnvironmentVariableA(name, folder, sizeof folder);
        if (length == 0 || length >= sizeof folder) continue;
        if (vorbix::isWithinFolder(path, folder)) return true;
    }
    return false;
}
