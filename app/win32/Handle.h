// A kernel handle with its closer, for the handles the program holds for a
// while (threads, mutexes): closed once, by whoever owns it last.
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

}  // namespace win32
}  // namespace vorbix
