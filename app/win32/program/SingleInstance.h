// "Another copy of the program runs", as wide as what a second copy would
// share: a named mutex of the session (one copy per desktop, from any
// folder, so that no window is hooked twice), and one of the whole machine
// named after the library file (its shared block is one per file for every
// session). Both are held for the whole run. The library's reference count
// cannot tell: a hooked program, or a killed earlier copy, may still have
// the library mapped.
#pragma once

#include <windows.h>

#include <cstddef>

#include "AppPlatform.h"
#include "Handle.h"
#include "SingleCopy.h"

namespace vorbix {

class SingleInstance {
public:
    enum class Held : unsigned char { None, Session, Machine };

    // sessionName: the session's mutex; machinePrefix: the start of the
    // machine-wide one's name ("Global\\..."), to which the hash of the
    // library's full path is appended. The session's is asked first. What
    // each mutex found is logged, unless it was created.
    SingleInstance(const char* sessionName, const char* machinePrefix, HMODULE module, HookLibrary& log);

    // Which mutex another copy holds; None when this copy is the only one.
    Held held() const { return held_; }

    // The machine-wide mutex's name for the library file at path: the prefix
    // and 16 hexadecimal digits of a hash of the path, taken without regard
    // to case (the file system's way).
    static void machineName(const char* prefix, const wchar_t* path, char* out, std::size_t size);

private:
    // true when another copy holds the mutex.
    static bool heldByAnother(MutexScope scope, const char* name, win32::UniqueHandle& mutex, HookLibrary& log);

    char sessionName_[64] = {};
    char machineName_[96] = {};
    win32::UniqueHandle session_;
    win32::UniqueHandle machine_;
    Held held_ = Held::None;
};

}  // namespace vorbix
