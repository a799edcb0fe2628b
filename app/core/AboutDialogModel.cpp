#include "AboutDialogModel.h"

#include <cstring>

#include "Cp932.h"

namespace vorbix {
namespace {

std::size_t append(char* out, std::size_t size, std::size_t used, const char* text) {
    if (used + 1 >= size) return used;
    const std::size_t take = cp932::cut(text, std::strlen(text), size - 1 - used);
    std::memcpy(out + used, text, take);
    out[used + take] = 0;
    return used + take;
}

}  // namespace

bool SupportPageTarget(const char* programDirectory, const char* page, char* out, std::size_t size) {
    const bool address = std::strstr(page, "://") != nullptr;
    if (out == nullptr || size == 0) return !address;
    out[0] = 0;
    if (address) {
        append(out, size, 0, page);
        return false;
    }
    std::size_t used = append(out, size, 0, programDirectory);
    used = append(out, size, used, "\\");
    append(out, size, used, page);
    return true;
}

}  // namespace vorbix
