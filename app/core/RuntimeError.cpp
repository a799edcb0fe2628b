#include "RuntimeError.h"

#include <cstring>

#include "Cp932.h"

namespace vorbix {

void composeRuntimeError(const char* message, const char* systemText, std::size_t systemLength,
                         char (&out)[kRuntimeErrorTextSize], const char* insert) {
    // The system text with its insert, before the cut to 220 bytes.
    char system[kRuntimeErrorTextSize * 2] = {};
    std::size_t length = 0;
    if (systemText) {
        // The reported length may run past a NUL inside the buffer: stop there.
        const std::size_t readable = ::strnlen(systemText, systemLength < kRuntimeErrorTextSize ? systemLength
                                                                                            : kRuntimeErrorTextSize);
        const char* const replacement = insert ? insert : "";
        const std::size_t replacementLength = ::strnlen(replacement, kRuntimeErrorTextSize);
        // '%' and digits are never the second byte of a double-byte character:
        // a plain byte walk finds the inserts.
        std::size_t from = 0;
        for (std::size_t i = 0; i < readable && length < kRuntimeErrorSystemLimit + 1;) {
            const bool insertOne = systemText[i] == '%' && i + 1 < readable && systemText[i + 1] == '1' &&
                                   (i + 2 >= readable || systemText[i + 2] < '0' || systemText[i + 2] > '9');
            if (!insertOne) {
                ++i;
                continue;
            }
            length = cp932::append(system, sizeof system, length, systemText + from, i - from);
            length = cp932::append(system, sizeof system, length, replacement, replacementLength);
            i += 2;
            from = i;
        }
        if (from < readable) length = cp932::append(system, sizeof system, length, systemText + from, readable - from);
        length = cp932::cut(system, length, kRuntimeErrorSystemLimit);
    }
    while (length > 0 && static_cast<unsigned char>(system[length - 1]) <= 0x20) --length;
    system[length] = '\0';

    out[0] = '\0';
    std::size_t used = 0;
    const char* parts[] = {message ? message : "", "\r", system};
    for (const char* part : parts) {
        const std::size_t room = kRuntimeErrorTextSize - 1 - used;
        const std::size_t partLength = ::strnlen(part, room + 1);
        const std::size_t before = used;
        used = cp932::append(out, kRuntimeErrorTextSize, used, part, partLength);
        if (used - before < partLength) break;
    }
}

}  // namespace vorbix
