// "Another copy of the program runs": a named mutex of the session, held for
// the whole run. The library's reference count cannot tell: a hooked program,
// or a killed earlier copy, may still have the library mapped.
#pragma once

#include <windows.h>

namespace vorbix {

class SingleInstance {
public:
    explicit SingleInstance(const char* mutexName);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    bool anotherCopyRuns() const { return anotherCopy_; }

private:
    HANDLE mutex_ = nullptr;
    bool anotherCopy_ = false;
};

}  // namespace vorbix
