// The drain: in the process that holds the library's object, it takes the
// lines other processes put into the ring and appends them to the files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "LogRing.h"
#include "LogWriter.h"
#include "Platform.h"
#include "SharedHookState.h"

namespace vorbix {

class LogDrain final : private RingReader::Sink {
public:
    // Lines wait in the ring at most this long while the drain runs.
    static constexpr std::uint32_t kPeriodMs = 50;
    // While lines come, the drain looks this often whether the ring is more
    // than half full, and drains it at once then.
    static constexpr std::uint32_t kLookMs = 10;
    // How long the last drain waits for lines still being written.
    static constexpr std::uint32_t kCloseWaitMs = 200;

    // Its buffer and its own writer, of the files every process writes to
    // (the program's own writer may have gone to the console at a box).
    LogDrain(SharedHookState& shared, HookPlatform& platform);
    LogDrain(const LogDrain&) = delete;
    LogDrain& operator=(const LogDrain&) = delete;

    // One wake of the drain's thread: takes the ring when no other process
    // drains it, drains it when it is due, and says how many milliseconds
    // to wait until the next wake.
    std::uint32_t step() noexcept;
    // The last drain: the ring is closed to new lines (they are written
    // directly from now on), emptied, and given up.
    void stop() noexcept;
    // Whether this process drains the ring.
    bool drains() const noexcept { return reader_.holds(processId_); }

private:
    void lines(char* bytes, std::size_t length, std::uint32_t date) override;

    HookPlatform& platform_;
    std::unique_ptr<char[]> buffer_;
    LogWriter writer_;
    RingReader reader_;
    std::uint32_t processId_ = 0;
    std::uint32_t lastPass_ = 0;
    bool passed_ = false;
    bool linesCame_ = false;  // at the last pass
};

}  // namespace vorbix
