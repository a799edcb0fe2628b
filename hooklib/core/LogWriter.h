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
    // Takes the lock only when no thread holds it, this one included (a
    // line written from a message loop inside the writer's own box: false at
    // once). Another thread's hold is waited out for a moment at most
    // (kTryEnterMs), as long as one line takes: two threads ending together
    // lose no line to the console, and a box or retries are not waited for.
    bool tryEnter();
    static constexpr unsigned kTryEnterMs = 200;
    // As tryEnter, but another thread's hold is not waited out at all.
    bool tryEnterAtOnce();
    void leave();
    bool held() const { return held_ != 0; }

private:
    volatile unsigned char held_;
    // Room for a CRITICAL_SECTION (Windows) or a std::mutex (native).
    alignas(8) unsigned char storage_[64];
};

// Holds a LogLock for one scope. Wait: enters it, however long that takes.
// TryOnly: enters it only when tryEnter has it; AtOnce: only when
// tryEnterAtOnce has it; entered() tells.
class LogLockGuard {
public:
    enum class Mode : std::uint8_t { Wait, TryOnly, AtOnce };
    explicit LogLockGuard(LogLock& lock, Mode mode = Mode::Wait) : lock_(lock) {
        if (mode == Mode::TryOnly) {
            entered_ = lock_.tryEnter();
        } else if (mode == Mode::AtOnce) {
            entered_ = lock_.tryEnterAtOnce();
        } else {
            lock_.enter();
            entered_ = true;
        }
    }
    ~LogLockGuard() {
        if (entered_) lock_.leave();
    }
    LogLockGuard(const LogLockGuard&) = delete;
    LogLockGuard& operator=(const LogLockGuard&) = delete;
    bool entered() const { return entered_; }

private:
    LogLock& lock_;
    bool entered_ = false;
};

// Why a log file could not be opened. Folder: the folder itself (it cannot
// be made, a file is in its way, it refuses new files, its drive or medium
// cannot be written, its permissions deny the log); no retry under way mends
// that, but the user may. Passing: the folder cannot be reached now (a
// network path or share that is away). For both the writer says so once,
// and the lines go to the console until the file opens again, tried at most
// once a minute. File: only the file (another program holds it, it is
// read-only, ...); the writer retries and asks.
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

// Called before a line of this process goes to the file directly (the
// drain's pass in the process that drains the ring), outside the writer's
// lock. mayWait: false for a line that must not wait.
using BeforeDirectLine = void (*)(void* context, bool mayWait);

// How the program in its own process shows a folder fault found after its
// start-up: a balloon rather than a box, which would take the focus from the
// emulator. information: the fault is over and the file written again (the
// fault itself is a warning). Called under the writer's lock on the thread
// that logged: it must not log, and it must not wait for another thread that
// logs.
using LogNotice = void (*)(void* context, const char* title, const char* text, bool information);

struct LogRing;

class LogWriter {
public:
    static constexpr std::size_t kPathBytes = 256;     // configured path, 255 + NUL
    static constexpr std::size_t kNameBytes = 280;     // prefix or full file name
    static constexpr std::size_t kMessageBytes = 4096;
    // The stamp prefix is 35 bytes with 4-digit ids and up to 43 with 8-digit
    // ones; the line also carries its CR LF, so a 4095-byte message always fits.
    static constexpr std::size_t kLineBytes = 4160;
    static constexpr std::size_t kBoxBytes = 4096;
    // Lines as written to the file, LF as CR LF: the longest line fits alone.
    static constexpr std::size_t kBatchBytes = 2 * kLineBytes;

    explicit LogWriter(LogPlatform& platform);
    // Writes the lines that still wait.
    ~LogWriter();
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
    // NoWait: for the lines written once the exit is decided (shut-down
    // must not hold up the end of the session): as Once, and the lock only
    // when it is free at once; otherwise the line goes to the console.
    // Hold: the drain's, as Once, but lines whose file does not open are
    // left to the caller, untouched and unsaid.
    enum class Attempts : std::uint8_t { RetryAndAsk, Once, NoWait, Hold };

    // When a line goes to its file. AtBatchEnd: it waits in the writer's
    // fixed batch buffer, and the batch goes with one append at endBatch;
    // earlier when the buffer is full, when a line of another date comes, or
    // when a line that does not wait comes (which joins the batch, so the
    // process's lines keep their order). The hook procedure's lines of one
    // call wait: each append opens, locks and closes the file once.
    enum class Flush : std::uint8_t { Now, AtBatchEnd };

    // How a line is written. The caller says it with every line: the writer
    // keeps no policy of its own between lines (only the exit's decision,
    // which makes every later line NoWait).
    struct WritePolicy {
        Attempts attempts;
        Flush flush;
    };

    // printf-style; never lets a failure reach the caller.
    void write(std::int32_t level, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void writeOnce(std::int32_t level, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void writeV(std::int32_t level, const char* format, va_list args,
                WritePolicy policy = {Attempts::RetryAndAsk, Flush::Now});
    // Writes the waiting lines, if any, with attempts (the lines that wait
    // are the hook procedure's, which make one attempt).
    void endBatch(Attempts attempts = Attempts::Once) noexcept;
    // Writes text as the message, unformatted ("%" stays "%").
    void writeText(std::int32_t level, const char* text);
    // The exported LogPrintf: formats once (a failure logs "[VorbixDll]: LOG
    // EDIT ERROR!"), then writes the result as text.
    void logPrintfV(std::int32_t level, const char* format, va_list args);

    // The exit is decided: from now on every line of this process is
    // written as NoWait, and a retry under way makes no further wait.
    void stopWaiting() noexcept { ending_.store(true, std::memory_order_release); }
    bool waitsEnded() const { return ending_.load(std::memory_order_acquire); }
    // From now on a folder fault of a program line goes to notice (with
    // context) and to the console instead of the box; null: the box again.
    // Not under the lock, so it never waits: clear it only once no other
    // thread of the process can be logging, before what notice uses goes.
    void setNotice(LogNotice notice, void* context) noexcept;

    // The ring of the shared block: from now on, while another process
    // drains it, this process's lines go there rather than to the file
    // (null: none, the file directly, as in a process that holds the
    // library's object).
    void setRing(LogRing* ring) noexcept { ring_.store(ring, std::memory_order_relaxed); }
    // Waits up to waitMs until the drain has taken this process's lines in
    // the ring: a process that writes directly from now on keeps its order.
    void awaitRingTaken(unsigned waitMs) noexcept;
    // From now on before calls before each line (null: nothing); set it
    // before what it uses is made, clear it before that goes.
    void setBeforeDirectLine(BeforeDirectLine before, void* context) noexcept;
    // The drain's side: length bytes of lines in their file form, all of
    // the date word's date (ring::packDate), appended to the file of that
    // date with one attempt, under this writer's lock. When the file cannot
    // be opened: with hold, false, and the bytes are left as they are (the
    // drain tries them again later); otherwise the console has them.
    bool appendDrained(char* bytes, std::size_t length, std::uint32_t date, bool hold) noexcept;

    // Copies the current file name for the last line written into out,
    // under the lock (what the exported GetLogName reports); empty while
    // the lines go to the console, also while a fault of the folder holds them.
    void logName(char* out, std::size_t size);

    std::int32_t level() const { return level_.load(std::memory_order_relaxed); }
    std::int32_t destination() const { return destination_; }
    std::uint32_t rotation() const { return rotation_; }
    const char* namePrefix() const { return hasPrefix_ ? namePrefix_ : nullptr; }
    const char* currentFile() const { return hasCurrent_ ? currentFile_ : nullptr; }
    const char* previousFile() const { return hasPrevious_ ? previousFile_ : nullptr; }
    const LogStamp& stamp() const { return stamp_; }

private:
    // The one write path, after formatting: under the lock, the line of
    // message (at most kMessageBytes - 1 bytes; null: no line, as at a
    // batch's end), then the batch as policy says. A NoWait line that finds
    // the lock taken goes to the console; the waiting lines then wait on.
    void emit(const char* message, std::size_t length, WritePolicy policy) noexcept;
    void emitLocked(const char* message, std::size_t length, WritePolicy policy);
    void emitBatched(const char* message, std::size_t length, WritePolicy policy);
    // The line, stamped now, into the ring; false when it must be written
    // directly (no drain, no room, a header not the ring's, ...).
    bool putInRing(LogRing& ring, const char* message, std::size_t length) noexcept;
    // The stamp "YYYY-MM-DD hh:mm:ss.mmm PPPP-TTTT> " into out (48 bytes);
    // its length, 0 for a stamp out of the fields' ranges.
    static std::size_t formatStamp(char* out, const LogStamp& t);
    std::size_t buildLine(const char* message, std::size_t length);
    // The line of message with stamp t into out (kLineBytes, room left for
    // a line end and the NUL); its length.
    static std::size_t formatLine(char* out, const LogStamp& t, const char* message, std::size_t length);
    // A NoWait line that found the lock taken: stamped on the stack, to the console.
    void writeUnlockedToConsole(const char* message, std::size_t length);
    // line_ (lineLength bytes) and a line end to the console; buildLine leaves the room.
    void writeLineToConsole(std::size_t lineLength);
    // The batch's lines to the console, as writeLineToConsole writes each.
    void writeBatchToConsole(char* bytes, std::size_t batchLength);
    void rotateBySize(std::size_t lineLength);
    // The first line of a batch: directories, size rotation, the stale check.
    void startBatch(std::size_t lineLength);
    // Adds line_ to the batch as the file holds it.
    void addFileLine(std::size_t lineLength);
    void flushBatch(Attempts attempts);
    // fileLength bytes of lines in their file form (the batch's, or lines
    // drained from the ring); keep: the date a file must carry to be
    // appended to rather than emptied first.
    // true only for Hold when the file did not open: the bytes are left.
    bool appendWithRetries(char* bytes, std::size_t fileLength, bool directoriesMade, const LogDate* keep, Attempts attempts);
    // The append of bytes that startBatch began: to the batch's file, with
    // the date check it decided; appendWithRetries's result.
    bool appendStarted(char* bytes, std::size_t length, Attempts attempts);
    void consoleLine(const char* format, int number);
    // After a failed open (error: the system's code): whether the folder is
    // at fault (passing: it is known to be away for now) and, when it is,
    // the text that names the cause in box_.
    OpenFault folderFault(std::uint32_t error, bool passing);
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
    bool folderRetryDue() const;
    // "<label><path>", a line end and "理由 : <system text> (error N)" into
    // out (cut to size, which the callers make large enough); its length.
    std::size_t explain(char* out, std::size_t size, const char* label, const char* path, std::uint32_t error);
    // From now on the console, starting with the batchLength bytes of lines
    // that were not written (switchToConsole first ends the open error's line).
    void switchToConsole(char* bytes, std::size_t batchLength);
    void toConsole(char* bytes, std::size_t batchLength);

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
    std::size_t lineLength_ = 0;  // of line_, the last line built
    // The lines not yet appended, all of one file and one date (guarded by lock_).
    char batch_[kBatchBytes] = {};
    std::size_t batchLength_ = 0;
    LogStamp batchStamp_;          // of the batch's first line
    bool batchDirectoriesMade_ = false;
    bool batchCheck_ = false;      // the append checks the file's date
    char box_[kBoxBytes] = {};
    std::atomic<LogRing*> ring_{nullptr};
    // The end of this process's last record in the ring, once it put one.
    std::atomic<bool> ringUsed_{false};
    std::atomic<std::uint32_t> ringEnd_{0};
    std::atomic<void*> beforeContext_{nullptr};
    std::atomic<BeforeDirectLine> before_{nullptr};
    // Read before the lock: whether lines go to a file by date (the ring's
    // only kind), and whether lines wait in the batch (which go first).
    std::atomic<bool> toFile_{false};
    std::atomic<bool> batchWaiting_{false};
    // Set once, by the thread that decides the exit; read by every writer.
    std::atomic<bool> ending_{false};
    // The notice, set before it is published (context first).
    std::atomic<void*> noticeContext_{nullptr};
    std::atomic<LogNotice> notice_{nullptr};
    // A fault of the folder: lines go to the console until a minute after
    // folderHeldSince_ (guarded by lock_). Told: its text was shown in this
    // run of faults; a line that reaches the file ends the run. Resume due:
    // the next append first says that the file is written again.
    bool folderHeld_ = false;
    bool faultTold_ = false;
    bool resumeDue_ = false;
    LogStamp folderHeldSince_;
};

}  // namespace vorbix
