// Loading and freeing a library by name, as a plain pair (no owner object):
// the main routine holds the reference from start-up to shut-down itself.
#pragma once

#include <windows.h>

namespace vorbix {
namespace win32 {

// LoadLibraryA of name; null when it fails, with GetLastError telling why
// (nothing after the load call touches the last error).
HMODULE LoadProgramLibrary(const char* name);
// FreeLibrary of a module from LoadProgramLibrary; a null module is ignored.
// TRUE when a reference was freed.
BOOL FreeProgramLibrary(HMODULE module);

}  // namespace win32
}  // namespace vorbix
