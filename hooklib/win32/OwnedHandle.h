// Kernel handles with their closers: closed once, by whoever owns them last.
// The library's Win32 side and the program's both use these.
#pragma once

#include <windows.h>

#include <memory>

namespace vorbix {
namespace win32 {

struct HandleCloser {
    void operator()(HANDLE handle) const noexcept {
        if (handle != nullptr) CloseHandle(handle);
    }
};
// Null when there is none (the thread and mutex calls give null on failure).
using UniqueHandle = std::unique_ptr<void, HandleCloser>;

// A file handle: CreateFileA gives INVALID_HANDLE_VALUE on failure, not null,
// so it has an owner of its own.
class UniqueFile {
public:
    explicit UniqueFile(HANDLE file) : file_(file) {}
    ~UniqueFile() {
        if (valid()) CloseHandle(file_);
    }
    UniqueFile(const UniqueFile&) = delete;
    UniqueFile& operator=(const UniqueFile&) = delete;

    bool valid() const { return file_ != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return file_; }

private:
    HANDLE file_;
};

}  // namespace win32
}  // namespace vorbix
