// Whether a window's process runs code of the program's own bitness: the
// library can only be mapped into a process of its own bitness, and a hook
// into any other stays silent (or, on Windows, runs on the installing thread).
#pragma once

#include <windows.h>

#include "AppPlatform.h"

namespace vorbix {

// Own for a window of this process; Unknown for a window that is gone or a
// process that cannot be opened or asked. IsWow64Process2 where the system
// has it, else IsWow64Process.
Bitness bitnessOfWindow(HWND window);

}  // namespace vorbix
