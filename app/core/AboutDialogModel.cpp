#include "AboutDialogModel.h"

#include <cstring>

#include "Cp932.h"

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

const char* AboutBuildText(std::size_t pointerBytes) {
    // 32ビット版 (Vorbix.exe, Vorbix.dll) and 64ビット版 (Vorbix64.exe, Vorbix64.dll)
    return pointerBytes == 8 ? "64\x83\x72\x83\x62\x83\x67\x94\xc5 (Vorbix64.exe, Vorbix64.dll)"
                             : "32\x83\x72\x83\x62\x83\x67\x94\xc5 (Vorbix.exe, Vorbix.dll)";
}

}  // namespace vorbix
