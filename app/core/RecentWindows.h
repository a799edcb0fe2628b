// The last few windows that something was told of, so that a window left in
// front is told once and not in every pass, in a fixed ring: a window is told
// again only after N others have pushed it out. Nothing allocates.
#pragma once

#include "Platform.h"

namespace vorbix {

template <int N>
class RecentWindows {
public:
    // true the first time for window among the last N, which is then remembered.
    bool first(WindowHandle window) {
        for (WindowHandle seen : windows_) {
            if (seen == window) return false;
        }
        windows_[next_] = window;
        next_ = (next_ + 1) % N;
        return true;
    }

private:
    WindowHandle windows_[N] = {};
    int next_ = 0;
};

}  // namespace vorbix
