#include "AboutDialogModel.h"

#include <cstring>

#include "Cp932.h"
#include "ProductTexts.h"

namespace vorbix {

bool SupportPageTarget(const char* programDirectory, const char* page, char* out, std::size_t size) {
    const bool address = std::strstr(page, "://") != nullptr;
    if (out == nullptr || size == 0) return !address;
    out[0] = 0;
    if (address) {
        cp932::append(out, size, 0, page);
        return false;
    }
    std::size_t used = cp932::append(out, size, 0, programDirectory);
    used = cp932::append(out, size, used, "\\");
    cp932::append(out, size, used, page);
    return true;
}

const char* SupportPage(bool guideBeside) { return guideBeside ? kGuidePage : kReadmePage; }

const char* AboutBuildText(std::size_t pointerBytes) {
    return pointerBytes == 8 ? VORBIX_BITS64_NAME " (Vorbix64.exe, Vorbix64.dll)"
                             : VORBIX_BITS32_NAME " (Vorbix.exe, Vorbix.dll)";
}

}  // namespace vorbix
