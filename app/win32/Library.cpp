#include "Library.h"

namespace vorbix {
namespace win32 {

HMODULE LoadProgramLibrary(const char* name) {
    if (name == nullptr || *name == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return LoadLibraryA(name);
}

BOOL FreeProgramLibrary(HMODULE module) {
    if (module == nullptr) return FALSE;
    return FreeLibrary(module);
}

}  // namespace win32
}  // namespace vorbix
