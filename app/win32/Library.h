// Loading and freeing a library by name: the plain pair, and the owner that
// the main routine holds from start-up to shut-down.
#pragma once

#include <windows.h>

#include <memory>
#include <type_traits>

namespace vorbix {
namespace win32 {

// LoadLibraryA of name; null when it fails, with GetLastError telling why
// (nothing after the load call touches the last error).
HMODULE LoadProgramLibrary(const char* name);
// FreeLibrary of a module from LoadProgramLibrary; a null module is ignored.
// TRUE when a reference was freed.
BOOL FreeProgramLibrary(HMODULE module);

struct LibraryFreer {
    void operator()(HMODULE module) const noexcept { FreeProgramLibrary(module); }
};
// One reference to a library, freed with its owner.
using ProgramLibrary = std::unique_ptr<std::remove_pointer_t<HMODULE>, LibraryFreer>;

}  // namespace win32
}  // namespace vorbix
