// A log's files: the folder and the names, the directories, the rotation by
// size, and the append with its retries and its question box; the folder's
// faults and their texts. It has no lock of its own: its owner's lock
// guards it (the writer's for its lines, the drain's pass for drained ones).
//
// Like the writer, it allocates nothing: names and texts live in fixed buffers.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "LogLine.h"
#include "Platform.h"

namespace vorbix {

enum LogDestination : std::int32_t { Console = 0, SizeRotated = 1, DateRotated = 2 };
enum DateBasis : std::uint32_t { DayOfMonth = 0, DayOfWeek = 1, Month = 2 };

// What lines do when their file cannot be opened. RetryAndAsk: five
// waits of a second, then the question box. Once: one attempt, then the
// lines go to the console, and the destination stays; for lines written
// under the loader lock (the library's entry point) or on a hooked
// program's input thread (the hook procedure), where a wait freezes the
// program and a box may deadlock it.
// NoWait: for the lines written once the exit is decided (shut-down
// must not hold up the end of the session): as Once, and the writer's lock
// only when it is free at once; otherwise the line goes to the console.
// Hold: the drain's, as Once, but lines whose file does not open are
// left to the caller, untouched and unsaid.
enum class Attempts : std::uint8_t { RetryAndAsk, Once, NoWait, Hold };

// Why a log file could not be opened. Folder: the folder itself (it cannot
// be made, a file is in its way, it refuses new files, its drive or medium
// cannot be written, its permissions deny the log); no retry under way mends
// that, but the user may. Passing: the folder cannot be reached now (a
// network path or share that is away). For both the file says so once,
// and the lines go to the console until the file opens again, tried at most
// once a minute. File: only the file (another program holds it, it is
// read-only, ...); the file retries and asks.
enum class OpenFault : std::uint8_t { Folder, Passing, File };
// error: the system's code of the failed open; directory and file: what is
// at the file's directory and at the file's own name now.
OpenFault classifyOpenFailure(std::uint32_t error, LogPlatform::PathKind directory, LogPlatform::PathKind file);
// Whether the system's code is one of a folder that is away for a while.
bool isPassingFault(std::uint32_t error);

// What the folder box names as the cause of a Folder or Passing fault.
enum class FolderCause : std::uint8_t {
    FileInTheWay,   // a file stands where the folder should be
    FileDenied,     // the log file is there and refuses writing
    FolderDenied,   // the folder refuses new files
    Unreachable,    // Passing: the folder is away for now
    Unusable,       // any other fault of the folder (cannot be made, medium, name)
};

// Whether path is folder or lies below it, letters compared without case.
bool isWithinFolder(const char* path, const char* folder);

// How the program in its own process shows a folder fault found after its
// start-up: a balloon rather than a box, which would take the focus from the
// emulator. information: the fault is over and the file written again (the
// fault itself is a warning). Called under the writer's lock on the thread
// that logged: it must not log, and it must not wait for another thread that
// logs.
using LogNotice = void (*)(void* context, const char* title, const char* text, bool information);

class LogFile;

// How a process tells a fault of its log folder: once for a run of faults,
// however many log files meet it (the writer's and the drain's), and the
// end of the run by the file that told it. Shared by the files of one
// process, each under its own lock: atomics only.
class FaultTeller {
public:
    // From now on the fault goes to notice (with context) and to the
    // console instead of the box; null: the box again.
    void setNotice(LogNotice notice, void* context) noexcept;
    LogNotice notice() const noexcept { return notice_.load(std::memory_order_acquire); }
    void* noticeContext() const noexcept { return noticeContext_.load(std::memory_order_relaxed); }
    // Whether file is the one to tell the fault now (no other told it in
    // this run); it then counts as told by file.
    bool takeTelling(const LogFile* file) noexcept;
    bool toldBy(const LogFile* file) const noexcept { return teller_.load(std::memory_order_acquire) == file; }
    // The run that file told is over.
    void endRun(const LogFile* file) noexcept;

private:
    std::atomic<const LogFile*> teller_{nullptr};
    std::atomic<void*> noticeContext_{nullptr};
    std::atomic<LogNotice> notice_{nullptr};
};

class LogFile {
public:
    static constexpr std::size_t kPathBytes = 256;  // configured path, 255 + NUL
    static constexpr std::size_t kNameBytes = 280;  // prefix or full file name
    static constexpr std::size_t kBoxBytes = 4096;

    // teller: the process's, shared with its other log files; null: one of
    // its own.
    explicit LogFile(LogPlatform& platform, FaultTeller* teller = nullptr);
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    void configure(std::int32_t kind, const char* path, std::int32_t value);
    // Rebuilds the current (and older) file name for date; "" when no file is used.
    const char* fileNames(const LogStamp& date);
    bool makeDirectories(const char* path);
    std::uint32_t fileSize(const char* path);

    // An append of lines begun (begin): their date, and what the append
    // must still do for them.
    struct Start {
        LogStamp date;
        bool directoriesMade = false;
        bool checkDate = false;  // the append empties a file of another date
    };
    // The first of the lines to come, of firstLine bytes, for the current
    // file: its directories, the rotation by size, and whether its date
    // must be checked.
    Start begin(const LogStamp& date, std::size_t firstLine);

    // What became of lines given to an append.
    enum class Appended : std::uint8_t {
        Written,   // in the file
        Console,   // on the console; the next lines try the file again
        Skipped,   // the user chose to skip them
        Held,      // Hold: the file did not open, the bytes are as they were
        Switched,  // the user chose the console: these and all later lines go there
    };
    // length bytes of lines in their file form, begun with start. The
    // question box quotes quoted (quotedLength bytes), the last line.
    // Throws when the file opened but was not written.
    Appended append(char* bytes, std::size_t length, const Start& start, Attempts attempts,
                    const char* quoted = "", std::size_t quotedLength = 0);
    // The same for lines of another process, all of one date word
    // (packDate): to the file of that date, or to the console when that
    // date is more than a day off or the folder is held. Once or Hold.
    Appended appendOfDate(char* bytes, std::size_t length, std::uint32_t date, Attempts attempts);

    // Whether a fault of the folder holds lines on the console at now (a
    // minute after the fault, the file is tried again).
    bool holds(const LogStamp& now) const { return folderHeld_ && !folderRetryDue(now); }
    // Whether a fault of the folder holds lines on the console.
    bool held() const { return folderHeld_; }
    FaultTeller& teller() { return teller_; }

    // The exit is decided: a retry under way makes no further wait.
    void stopWaiting() noexcept { ending_.store(true, std::memory_order_release); }
    bool waitsEnded() const { return ending_.load(std::memory_order_acquire); }

    // bytes (length bytes of lines in their file form) to the console, as
    // the console shows lines: CR LF as LF. Rewrites bytes in place.
    void toConsole(char* bytes, std::size_t length);

    std::int32_t destination() const { return destination_; }
    std::uint32_t rotation() const { return rotation_; }
    const char* namePrefix() const { return hasPrefix_ ? namePrefix_ : nullptr; }
    const char* currentFile() const { return hasCurrent_ ? currentFile_ : nullptr; }
    const char* previousFile() const { return hasPrevious_ ? previousFile_ : nullptr; }

private:
    // The steps of an append.
    // One append of data; a directory gone since the last line is made again.
    int appendOnce(const char* data, std::size_t length, const Start& start, bool& directoriesMade);
    // After a fault of the folder: the line that says the file is written
    // again goes first, as the attempt; the system's result.
    int resumeFirst(const Start& start, bool& directoriesMade);
    // The lines reached the file: the run of faults ends.
    void wrote(const Start& start);
    // The question box after the waited attempts; its answer.
    LogPlatform::BoxAnswer ask(const char* quoted, std::size_t quotedLength, std::uint32_t error);

    void rotateBySize(std::size_t lineLength);
    void consoleLine(const char* format, int number);

    // What a failed open (error: the system's code) found at the folder.
    struct FolderFinding {
        OpenFault fault = OpenFault::File;
        FolderCause cause = FolderCause::Unusable;
        bool file = false;  // the file is named, not the folder
        std::uint32_t reason = 0;
        bool protectedFolder = false;  // the system protects it: the advice is to move the program
        char named[kNameBytes] = {};
    };
    // passing: the folder is known to be away for now.
    FolderFinding findFolderFault(std::uint32_t error, bool passing);
    // The folder box of a finding into box_.
    void describe(const FolderFinding& finding);
    // The folder is at fault: the lines go to the console, and no line
    // tries the file for a minute. tell: the fault is told, once for the
    // process (found, or what a passing fault finds now).
    void holdFolder(char* bytes, std::size_t length, const Start& start, bool tell, FolderFinding& found,
                    std::uint32_t error, bool passing);
    // box_ as the box, or, once the program registered its notice, as the
    // notice and on the console.
    void sayFolderFault();
    // "<stamp>LOG FILE       -> WRITTEN AGAIN" and CR LF, stamped now, into
    // out; its length, 0 for a stamp out of range.
    std::size_t writtenAgainLine(char (&out)[96]);
    // That line is in the file: the notice that the fault is over.
    void resumedAfterFault();
    // While a passing fault holds the file: whether a minute has gone since
    // (or the clock went back), so that the file may be tried again.
    bool folderRetryDue(const LogStamp& now) const;
    // "<label><path>", a line end and "理由 : <system text> (error N)" into
    // out (cut to size, which the callers make large enough); its length.
    std::size_t explain(char* out, std::size_t size, const char* label, const char* path, std::uint32_t error);
    // From now on the console, starting with the length bytes of lines
    // that were not written (it first ends the open error's line).
    void switchToConsole(char* bytes, std::size_t length);

    LogPlatform& platform_;
    FaultTeller ownTeller_;
    FaultTeller& teller_;
    const char emptyName_[1] = {0};
    char namePrefix_[kNameBytes] = {};
    char currentFile_[kNameBytes] = {};
    char previousFile_[kNameBytes] = {};
    bool hasPrefix_ = false;
    bool hasCurrent_ = false;
    bool hasPrevious_ = false;
    std::int32_t destination_ = Console;
    std::uint32_t rotation_ = 0;
    // The file and date of the last lines appended.
    bool appended_ = false;
    char appendedFile_[kNameBytes] = {};
    std::int32_t appendedYear_ = 0;
    std::int32_t appendedMonth_ = 0;
    std::int32_t appendedDay_ = 0;
    // The first directory that makeDirectories could not make, and the
    // system's code for it; the folder the box names.
    bool directoryFailed_ = false;
    std::uint32_t directoryError_ = 0;
    char failedDirectory_[kNameBytes] = {};
    char box_[kBoxBytes] = {};
    // A fault of the folder: lines go to the console until a minute after
    // folderHeldSince_. Resume due: the next append first says that the file
    // is written again.
    bool folderHeld_ = false;
    bool resumeDue_ = false;
    LogStamp folderHeldSince_;
    // Set once, by the thread that decides the exit; read by every writer.
    std::atomic<bool> ending_{false};
};

}  // namespace vorbix
