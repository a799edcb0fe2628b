#include "LogWriter.h"

#include <cstdio>
#include <cstring>

#include "Cp932.h"
#include "LogRing.h"

namespace vorbix {

namespace {

constexpr char kFormatError[] = "< There is an error in the message ! >";
constexpr char kEditError[] = "[VorbixDll]: LOG EDIT ERROR!";

}  // namespace

LogWriter::LogWriter(LogPlatform& platform) : platform_(platform), file_(platform) { stamp_.now(platform_); }

void LogWriter::configure(std::int32_t kind, const char* path, std::int32_t value) {
    batchLength_ = 0;
    batchWaiting_.store(false, std::memory_order_relaxed);
    file_.configure(kind, path, value);
    // Only date rotation goes through the ring: a size-rotated file is
    // rotated by the size its own writer sees.
    toFile_.store(file_.destination() == DateRotated, std::memory_order_relaxed);
}

const char* LogWriter::fileNames(bool refresh) {
    if (refresh) stamp_.now(platform_);
    return file_.fileNames(stamp_);
}

bool LogWriter::makeDirectories(const char* path) { return file_.makeDirectories(path); }

std::uint32_t LogWriter::fileSize(const char* path) { return file_.fileSize(path); }

void LogWriter::setLevel(std::int32_t level) {
    if (level >= 0 && level <= 999) level_.store(level, std::memory_order_relaxed);
}

void LogWriter::write(std::int32_t level, const char* format, ...) {
    if (level > level_.load(std::memory_order_relaxed)) return;
    va_list args;
    va_start(args, format);
    writeV(level, format, args);
    va_end(args);
}

void LogWriter::writeOnce(std::int32_t level, const char* format, ...) {
    if (level > level_.load(std::memory_order_relaxed)) return;
    va_list args;
    va_start(args, format);
    writeV(level, format, args, {Attempts::Once, Flush::Now});
    va_end(args);
}

void LogWriter::writeV(std::int32_t level, const char* format, va_list args, WritePolicy policy) {
    if (level > level_.load(std::memory_order_relaxed)) return;
    char message[kMessageBytes];
    int n = format != nullptr ? std::vsnprintf(message, kMessageBytes, format, args) : -1;
    std::size_t length;
    if (n < 0) {
        std::memcpy(message, kFormatError, sizeof kFormatError);
        length = sizeof kFormatError - 1;
    } else {
        // A longer result was cut by vsnprintf; cut it again so no half
        // double-byte character is left at the end.
        length = cp932::cut(message, static_cast<std::size_t>(n), kMessageBytes - 1);
    }
    emit(message, length, policy);
}

void LogWriter::writeText(std::int32_t level, const char* text) {
    if (level > level_.load(std::memory_order_relaxed)) return;
    if (text == nullptr) text = "";
    emit(text, cp932::cut(text, strnlen(text, kMessageBytes), kMessageBytes - 1), {Attempts::RetryAndAsk, Flush::Now});
}

void LogWriter::logPrintfV(std::int32_t level, const char* format, va_list args) {
    if (level > level_.load(std::memory_order_relaxed)) return;
    char text[kMessageBytes];
    int n = format != nullptr ? std::vsnprintf(text, kMessageBytes, format, args) : -1;
    if (n < 0) {
        writeText(level, kEditError);
        return;
    }
    text[cp932::cut(text, static_cast<std::size_t>(n), kMessageBytes - 1)] = 0;
    writeText(level, text);
}

void LogWriter::logName(char* out, std::size_t size) {
    if (out == nullptr || size == 0) return;
    out[0] = 0;
    try {
        const LogLockGuard guard(lock_);
        // While a fault of the folder holds the lines on the console, no
        // file is written.
        if (!file_.held()) cp932::append(out, size, 0, fileNames(false));
    } catch (...) {
        out[0] = 0;
    }
}

// At detach, under the loader lock: one attempt.
LogWriter::~LogWriter() { endBatch(Attempts::Once); }

void LogWriter::endBatch(Attempts attempts) noexcept { emit(nullptr, 0, {attempts, Flush::Now}); }

void LogWriter::emit(const char* message, std::size_t length, WritePolicy policy) noexcept {
    // The end of a batch with nothing in it (every call of the hook
    // procedure, whose lines went to the ring) takes no lock.
    const bool waiting = batchWaiting_.load(std::memory_order_acquire);
    if (message == nullptr && !waiting) return;
    // In a process that another one drains for, the line goes to the ring,
    // before any lock: the process's lines waiting in its batch go first.
    if (message != nullptr && !waiting && toFile_.load(std::memory_order_relaxed)) {
        if (LogRing* ring = ring_.load(std::memory_order_relaxed))
            if (putInRing(*ring, message, length)) return;
    }
    if (waitsEnded()) policy.attempts = Attempts::NoWait;
    if (message != nullptr)
        if (const BeforeDirectLine before = before_.load(std::memory_order_acquire))
            before(beforeContext_.load(std::memory_order_relaxed), policy.attempts != Attempts::NoWait);
    try {
        const LogLockGuard guard(lock_, policy.attempts == Attempts::NoWait ? LogLockGuard::Mode::TryOnly
                                                                            : LogLockGuard::Mode::Wait);
        if (guard.entered())
            emitLocked(message, length, policy);
        else if (message != nullptr)
            writeUnlockedToConsole(message, length);
    } catch (...) {
        try {
            platform_.consoleWrite(logline::kException);
        } catch (...) {
        }
    }
}

bool LogWriter::putInRing(LogRing& ring, const char* message, std::size_t length) noexcept {
    LogStamp stamp;
    platform_.now(stamp);
    char prefix[logline::kStampBytes];
    const std::size_t prefixLength = logline::formatStamp(prefix, stamp);
    if (prefixLength == 0) return false;
    const ring::LineParts line{prefix, prefixLength, message, length,
                               packDate(stamp.year, stamp.month, stamp.day, stamp.weekday)};
    std::uint32_t end = 0;
    if (ring::put(ring, stamp.processId, platform_.monotonicMs(), line, &end) != ring::PutResult::Put) return false;
    ringEnd_.store(end, std::memory_order_relaxed);
    ringUsed_.store(true, std::memory_order_release);
    return true;
}

void LogWriter::awaitRingTaken(unsigned waitMs) noexcept {
    LogRing* ring = ring_.load(std::memory_order_relaxed);
    if (ring == nullptr || !ringUsed_.load(std::memory_order_acquire)) return;
    constexpr unsigned kStepMs = 5;
    try {
        for (unsigned waited = 0; waited < waitMs; waited += kStepMs) {
            if (ring::drainedUpTo(*ring, ringEnd_.load(std::memory_order_relaxed))) return;
            platform_.sleepMilliseconds(kStepMs);
        }
    } catch (...) {
    }
}

void LogWriter::writeUnlockedToConsole(const char* message, std::size_t length) {
    LogStamp stamp;
    platform_.now(stamp);
    char line[kLineBytes];
    const std::size_t lineLength = logline::formatLine(line, stamp, message, length);
    line[lineLength] = '\n';
    line[lineLength + 1] = 0;
    platform_.consoleWrite(line);
}

void LogWriter::emitLocked(const char* message, std::size_t length, WritePolicy policy) {
    // Published however the line ends, a failure too.
    struct Publish {
        LogWriter& writer;
        ~Publish() { writer.batchWaiting_.store(writer.batchLength_ > 0, std::memory_order_release); }
    } publish{*this};
    emitBatched(message, length, policy);
}

void LogWriter::emitBatched(const char* message, std::size_t length, WritePolicy policy) {
    const Attempts attempts = policy.attempts;
    if (message == nullptr) {
        flushBatch(attempts);
        return;
    }
    stamp_.now(platform_);
    // A line of another date may belong to another file, or to one that must
    // be checked first: the waiting lines go before it, to their own file.
    if (batchLength_ > 0 && (stamp_.year != batchStart_.date.year || stamp_.month != batchStart_.date.month ||
                             stamp_.day != batchStart_.date.day))
        flushBatch(attempts);
    const std::size_t lineLength = logline::formatLine(line_, stamp_, message, length);
    lineLength_ = lineLength;
    fileNames(false);
    if (file_.destination() == Console) {
        writeLineToConsole(lineLength);
        return;
    }
    if (file_.currentFile() == nullptr) return;
    // A folder that is away: no attempt until a minute has gone.
    if (file_.holds(stamp_)) {
        writeLineToConsole(lineLength);
        return;
    }
    if (batchLength_ > 0 && batchLength_ + logline::fileLengthOf(line_, lineLength) > kBatchBytes)
        flushBatch(attempts);
    if (batchLength_ == 0) batchStart_ = file_.begin(stamp_, lineLength);
    addFileLine(lineLength);
    // Size rotation decides line by line, on the file's size: no line waits.
    if (policy.flush == Flush::Now || attempts == Attempts::NoWait || file_.destination() != DateRotated)
        flushBatch(attempts);
}

void LogWriter::flushBatch(Attempts attempts) {
    if (batchLength_ == 0) return;
    const std::size_t length = batchLength_;
    batchLength_ = 0;
    if (file_.append(batch_, length, batchStart_, attempts, line_, lineLength_) == LogFile::Appended::Switched)
        toFile_.store(false, std::memory_order_relaxed);
}

void LogWriter::writeLineToConsole(std::size_t lineLength) {
    line_[lineLength] = '\n';
    line_[lineLength + 1] = 0;
    platform_.consoleWrite(line_);
}

void LogWriter::addFileLine(std::size_t lineLength) {
    logline::putFileForm(line_, lineLength, [this](const char* piece, std::size_t count) {
        std::memcpy(batch_ + batchLength_, piece, count);
        batchLength_ += count;
    });
}

void LogWriter::setBeforeDirectLine(BeforeDirectLine before, void* context) noexcept {
    if (before != nullptr) beforeContext_.store(context, std::memory_order_relaxed);
    before_.store(before, std::memory_order_release);
}

}  // namespace vorbix
