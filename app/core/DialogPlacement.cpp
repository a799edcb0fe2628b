#include "DialogPlacement.h"

namespace vorbix {

void CentredIn(const ScreenRect& work, int width, int height, int& left, int& top) {
    // In 64 bits: a rectangle from the system may be anything.
    const auto centre = [](int from, int to, int size) {
        const long long start = (static_cast<long long>(from) + to - size) / 2;
        return static_cast<int>(start < from ? from : start);
    };
    left = centre(work.left, work.right, width);
    top = centre(work.top, work.bottom, height);
}

}  // namespace vorbix
