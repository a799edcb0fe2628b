// Loading and freeing a library by name: the plain pair, and the owner that
// holds one reference from load to release.
#pragma once

#include <windows.h>

#include <memory>
#include <type_traits>

namespace vorbix {
namespace win32 {

// LoadLibraryA of name; null when it fails, with GetLastError telling why
// (nothing after the load call touches the last error).
inline HMODULE loadProgramLibrary(const char* name) {
    if (name == nullptr || *name == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return LoadLibraryA(name);
}

// FreeLibrary of a module from loadProgramLibrary; a null module is ignored.
// TRUE when a reference was freed.
inline BOOL freeProgramLibrary(HMODULE module) {
    if (module == nullptr) return FALSE;
    return FreeLibrary(module);
}

struct LibraryFreer {
    void operator()(HMODULE module) const noexcept { freeProgramLibrary(module); }
};
// One reference to a library, freed with its owner.
using ProgramLibrary = std::unique_ptr<std::remove_pointer_t<HMODULE>, LibraryFreer>;

}  // namespace win32
}  // namespace vorbix
