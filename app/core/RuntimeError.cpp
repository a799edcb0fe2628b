#include "RuntimeError.h"

#include <cstring>

#include "Cp932.h"

namespace vorbix {

void composeRuntimeError(const char* message, const char* systemText, std::size_t systemLength,
                         char (&out)[kRuntimeErrorTextSize]) {
    char system[kRuntimeErrorSystemLimit + 1] = {};
    std::size_t length = 0;
    if (systemText) {
        // The reported length may run past a NUL inside the buffer: stop there.
        const std::size_t readable = ::strnlen(systemText, systemLength < kRuntimeErrorTextSize ? systemLength
                                                                                            : kRuntimeErrorTextSize);
        length = cp932::cut(systemText, readable, kRuntimeErrorSystemLimit);
        std::memcpy(system, systemText, length);
    }
    while (length > 0 && static_cast<unsigned char>(system[length - 1]) <= 0x20) --length;
    system[length] = '\0';

    const char* parts[] = {message ? message : "", "\r", system};
    std::size_t used = 0;
    for (const char* part : parts) {
        const std::size_t room = kRuntimeErrorTextSize - 1 - used;
        const std::size_t take = cp932::cut(part, ::strnlen(part, room + 1), room);
        std::memcpy(out + used, part, take);
        used += take;
        if (take < std::strlen(part)) break;
    }
    out[used] = '\0';
}

}  // namespace vorbix
