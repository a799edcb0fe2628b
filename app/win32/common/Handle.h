// The program's handle owners: the library's (UniqueHandle, UniqueFile), and
// a wait that handles sent messages.
#pragma once

#include <windows.h>

#include "win32/OwnedHandle.h"

namespace vorbix {
namespace win32 {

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
