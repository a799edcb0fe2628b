// The per-process log writer: the level, the formatting, the write policy,
// the offer to the ring, the batch and the lock; its file (LogFile) does the
// rest. Every process that maps the library owns one.
//
// The writer allocates nothing: it runs on a hooked window's input thread for
// every traced keystroke, so lines live in fixed buffers.
#pragma once

#include <atomic>
#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "LogFile.h"
#include "LogLine.h"
#include "LogLock.h"
#include "Platform.h"

namespace vorbix {

// Called before a line of this process goes to the file directly (the
// drain's pass in the process that drains the ring), outside the writer's
// lock. mayWait: false for a line that must not wait.
using BeforeDirectLine = void (*)(void* context, bool mayWait);

struct LogRing;

class LogWriter {
public:
    static constexpr std::size_t kNameBytes = LogFile::kNameBytes;
    static constexpr std::size_t kMessageBytes = logline::kMessageBytes;
    static constexpr std::size_t kLineBytes = logline::kLineBytes;
    static constexpr std::size_t kBoxBytes = LogFile::kBoxBytes;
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

    // What a line does when its file cannot be opened (LogFile.h says each).
    using Attempts = vorbix::Attempts;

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
    void stopWaiting() noexcept { file_.stopWaiting(); }
    bool waitsEnded() const { return file_.waitsEnded(); }
    // From now on a folder fault of a program line goes to notice (with
    // context) and to the console instead of the box; null: the box again.
    // Not under the lock, so it never waits: clear it only once no other
    // thread of the process can be logging, before what notice uses goes.
    void setNotice(LogNotice notice, void* context) noexcept { file_.teller().setNotice(notice, context); }
    // How this process tells a fault of its log folder: the drain's file
    // tells through it too, so that the process tells a fault once.
    FaultTeller& faultTeller() noexcept { return file_.teller(); }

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

    // Copies the current file name for the last line written into out,
    // under the lock (what the exported GetLogName reports); empty while
    // the lines go to the console, also while a fault of the folder holds them.
    void logName(char* out, std::size_t size);

    std::int32_t level() const { return level_.load(std::memory_order_relaxed); }
    std::int32_t destination() const { return file_.destination(); }
    std::uint32_t rotation() const { return file_.rotation(); }
    const char* namePrefix() const { return file_.namePrefix(); }
    const char* currentFile() const { return file_.currentFile(); }
    const char* previousFile() const { return file_.previousFile(); }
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
    // A NoWait line that found the lock taken: stamped on the stack, to the console.
    void writeUnlockedToConsole(const char* message, std::size_t length);
    // line_ (lineLength bytes) and a line end to the console; formatLine leaves the room.
    void writeLineToConsole(std::size_t lineLength);
    // Adds line_ to the batch in its file form.
    void addFileLine(std::size_t lineLength);
    // The batch to the file, with attempts.
    void flushBatch(Attempts attempts);

    LogPlatform& platform_;
    LogFile file_;
    // Read without the lock before formatting, set by another thread at any
    // time: atomic, and a relaxed read is the one plain load the filter costs.
    std::atomic<std::int32_t> level_{999};
    LogStamp stamp_;
    LogLock lock_;
    // Guarded by lock_: kept out of the stack of the hooked thread.
    char line_[kLineBytes] = {};
    std::size_t lineLength_ = 0;  // of line_, the last line built
    // The lines not yet appended, all of one file and one date (guarded by lock_).
    char batch_[kBatchBytes] = {};
    std::size_t batchLength_ = 0;
    LogFile::Start batchStart_;  // of the batch's first line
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
};

}  // namespace vorbix
