// The per-process log writer: destinations, file naming, rotation, retries
// and fallbacks. Every process that maps the library owns one.
//
// The writer allocates nothing: it runs on a hooked window's input thread for
// every traced keystroke, so names and lines live in fixed buffers.
#pragma once

#include <atomic>
#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "Platform.h"

namespace vorbix {

enum LogDestination : std::int32_t { Console = 0, SizeRotated = 1, DateRotated = 2 };
enum DateBasis : std::uint32_t { DayOfMonth = 0, DayOfWeek = 1, Month = 2 };

struct LogStamp {
    std::int32_t year = 0;
    std::int32_t month = 0;
    std::int32_t day = 0;
    std::int32_t hour = 0;
    std::int32_t minute = 0;
    std::int32_t second = 0;
    std::int32_t millisecond = 0;
    std::int32_t weekday = 0;  // 1 Sunday .. 7 Saturday
    std::uint32_t processId = 0;
    std::uint32_t threadId = 0;

    void now(LogPlatform& platform);
};

// Serialises one writer within its process. The held flag lets destruction
// leave a lock that a failure left taken.
class LogLock {
public:
    LogLock();
    ~LogLock();
    LogLock(const LogLock&) = delete;
    LogLock& operator=(const LogLock&) = delete;
    void enter();
    void leave();
    bool held() const { return held_ != 0; }

private:
    volatile unsigned char held_;
    // Room for a CRITICAL_SECTION (Windows) or a std::mutex (native).
    alignas(8) unsigned char storage_[64];
};

// Why a log file could not be opened. Folder: the folder itself (it cannot
// be made, a file is in its way, it refuses new files, its drive or medium
// cannot be written, its permissions deny the log); no retry mends that, so
// the writer says so once and goes to the console. File: only the file
// (another program holds it, it is read-only, ...); the writer retries and asks.
enum class OpenFault : std::uint8_t { Folder, File };
// error: the system's code of the failed open; directory and file: what is
// at the file's directory and at the file's own name now.
OpenFault classifyOpenFailure(std::uint32_t error, LogPlatform::PathKind directory, LogPlatform::PathKind file);

class LogWriter {
public:
    static constexpr std::size_t kPathBytes = 256;     // configured path, 255 + NUL
    static constexpr std::size_t kNameBytes = 280;     // prefix or full file name
    static constexpr std::size_t kMessageBytes = 4096;
    // The stamp prefix is 35 bytes with 4-digit ids and up to 43 with 8-digit
    // ones; the line also carries its CR LF, so a 4095-byte message always fits.
    static constexpr std::size_t kLineBytes = 4160;
    static constexpr std::size_t kBoxBytes = 4096;

    explicit LogWriter(LogPlatform& platform);
    LogWriter(const LogWriter&) = delete;
    LogWriter& operator=(const LogWriter&) = delete;

    void configure(std::int32_t kind, const char* path, std::int32_t value);
    void setLevel(std::int32_t level);
    // Rebuilds the current (and older) file name; "" when no file is used.
    const char* fileNames(bool refresh);
    bool makeDirectories(const char* path);
    std::uint32_t fileSize(const char* path);

    // What a line does when its file cannot be opened. RetryAndAsk: five
    // waits of a second, then the question box. Once: one attempt, then the
    // line goes to the console, and the destination stays; for lines written
    // under the loader lock (the library's entry point) or on a hooked
    // program's input thread (the hook procedure), where a wait freezes the
    // program and a box may deadlock it.
    enum class Attempts : std::uint8_t { RetryAndAsk, Once };

    // printf-style; never lets a failure reach the caller.
    void write(std::int32_t level, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void writeOnce(std::int32_t level, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void writeV(std::int32_t level, const char* format, va_list args, Attempts attempts = Attempts::RetryAndAsk);
    // Writes text as the message, unformatted ("%" stays "%").
    void writeText(std::int32_t level, const char* text);
    // The exported LogPrintf: formats once (a failure logs "[VorbixDll]: LOG
    // EDIT ERROR!"), then writes the result as text.
    void logPrintfV(std::int32_t level, const char* format, va_list args);

    // Copies the current file name for the last line written into out,
    // under the lock (what the exported GetLogName reports).
    void logName(char* out, std::size_t size);

    std::int32_t level() const { return level_.load(std::memory_order_relaxed); }
    std::int32_t destination() const { return destination_; }
    std::uint32_t rotation() const { return rotation_; }
    const char* namePrefix() const { return hasPrefix_ ? namePrefix_ : nullptr; }
    const char* currentFile() const { return hasCurrent_ ? currentFile_ : nullptr; }
    const char* previousFile() const { return hasPrevious_ ? previousFile_ : nullptr; }
    const LogStamp& stamp() const { return stamp_; }

private:
    // Steps after formatting: the message is at most kMessageBytes - 1 bytes.
    void emit(const char* message, std::size_t length, Attempts attempts = Attempts::RetryAndAsk) noexcept;
    void emitLocked(const char* message, std::size_t length, Attempts attempts);
    std::size_t buildLine(const char* message, std::size_t length);
    // line_ (lineLength bytes) and a line end to the console; buildLine leaves the room.
    void writeLineToConsole(std::size_t lineLength);
    void rotateBySize(std::size_t lineLength);
    std::size_t buildFileLine(std::size_t lineLength);
    // keep: the date a file must carry to be appended to rather than emptied first.
    void appendWithRetries(std::size_t lineLength, bool directoriesMade, const LogDate* keep, Attempts attempts);
    void consoleLine(const char* format, int number);
    // After a failed open (error: the system's code): when the folder is at
    // fault, the one box that names it and the system's reason; true then.
    bool toldFolderFault(std::uint32_t error);
    // "<label><path>", a line end and "理由 : <system text> (error N)" into
    // out (cut to size, which the callers make large enough); its length.
    std::size_t explain(char* out, std::size_t size, const char* label, const char* path, std::uint32_t error);
    void switchToConsole();

    LogPlatform& platform_;
    const char emptyName_[1] = {0};
    char namePrefix_[kNameBytes] = {};
    char currentFile_[kNameBytes] = {};
    char previousFile_[kNameBytes] = {};
    bool hasPrefix_ = false;
    bool hasCurrent_ = false;
    bool hasPrevious_ = false;
    std::int32_t destination_ = Console;
    std::uint32_t rotation_ = 0;
    // Read without the lock before formatting, set by another thread at any
    // time: atomic, and a relaxed read is the one plain load the filter costs.
    std::atomic<std::int32_t> level_{999};
    LogStamp stamp_;
    LogLock lock_;
    // The file and date of the last line appended (guarded by lock_).
    bool appended_ = false;
    char appendedFile_[kNameBytes] = {};
    std::int32_t appendedYear_ = 0;
    std::int32_t appendedMonth_ = 0;
    std::int32_t appendedDay_ = 0;
    // The first directory that makeDirectories could not make, and the
    // system's code for it; the folder the box names (guarded by lock_).
    bool directoryFailed_ = false;
    std::uint32_t directoryError_ = 0;
    char failedDirectory_[kNameBytes] = {};
    // Guarded by lock_: kept out of the stack of the hooked thread.
    char line_[kLineBytes] = {};
    char fileLine_[2 * kLineBytes] = {};  // line_ as written to the file
    char box_[kBoxBytes] = {};
};

}  // namespace vorbix
