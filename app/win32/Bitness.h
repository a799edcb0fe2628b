// Whether a window's process runs code of the program's own bitness.
#pragma once

#include <windows.h>

#include "AppPlatform.h"

namespace vorbix {

Bitness bitnessOfWindow(HWND window);

}  // namespace vorbix
