// Kernel handles with their closers: closed once, by whoever owns them last.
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

// Waits at most timeoutMs for handle (a thread's end), handling the messages
// sent to the calling thread meanwhile: the thread waited for may send to one
// of its windows. true when the handle was signalled.
inline bool waitHandlingSentMessages(HANDLE handle, DWORD timeoutMs) {
    const ULONGLONG end = GetTickCount64() + timeoutMs;
    for (;;) {
        const ULONGLONG now = GetTickCount64();
        const DWORD left = now < end ? static_cast<DWORD>(end - now) : 0;
        const DWORD woken = MsgWaitForMultipleObjects(1, &handle, FALSE, left, QS_SENDMESSAGE);
        if (woken != WAIT_OBJECT_0 + 1) return woken == WAIT_OBJECT_0;
        // Sent messages are handled inside PeekMessage; nothing is taken
        // from the queue.
        MSG msg;
        PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
}

}  // namespace win32
}  // namespace vorbix
