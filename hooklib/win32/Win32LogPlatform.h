// The log writer's part of the seam with real Win32 and C run-time calls.
// The hook library's full platform derives from it.
#pragma once

#include "LogLine.h"
#include "Platform.h"

class Win32LogPlatform : public virtual vorbix::LogPlatform {
public:
    Win32LogPlatform() = default;

    void now(vorbix::LogStamp& out) override;
    std::uint32_t monotonicMs() override;
    std::uint32_t fileSize(const char* path) override;
    DirResult createDirectory(const char* path) override;
    int removeFile(const char* path) override;
    int renameFile(const char* from, const char* to) override;
    int appendToFile(const char* path, const char* bytes, std::size_t length, const vorbix::LogDate* keep) override;
    void consoleWrite(const char* text) override;
    void sleepMilliseconds(unsigned milliseconds) override;
    BoxAnswer askYesNoCancel(const char* text, const char* caption) override;
    std::uint32_t lastFileError() override { return lastFileError_; }
    PathKind pathKind(const char* path) override;
    void systemErrorText(std::uint32_t code, char* out, std::size_t size) override;
    void tell(const char* text, const char* caption) override;
    bool underProtectedFolder(const char* path) override;

    // The errno value the C run time would report for a Win32 error code.
    static int errnoOf(unsigned long win32Error);

private:
    // Set by the failed call, read by the writer under its lock.
    std::uint32_t lastFileError_ = 0;
};
