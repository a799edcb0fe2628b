#include "TargetMatch.h"

#include <cstring>

namespace vorbix {

int matchTarget(const TargetWindowTable& targets, const char* windowText) {
    for (int n = 1; n <= kTargetCount; ++n) {
        const char* caption = targets.caption[n - 1];
        // A caption buffer filled to the brim by a misbehaving writer still
        // ends inside the buffer.
        const std::size_t length = strnlen(caption, kCaptionBytes - 1);
        if (length == 0) continue;
        if (targets.prefixMatch[n - 1]) {
            if (std::strncmp(windowText, caption, length) == 0) return n;
        } else if (std::strncmp(windowText, caption, length) == 0 && windowText[length] == 0) {
            return n;
        }
    }
    return 0;
}

}  // namespace vorbix
