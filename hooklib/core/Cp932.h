// Code page 932 text, walked character by character. Lead and trail byte
// ranges overlap, and a trail byte may be 0x5C (the backslash: "ソ" is
// 0x83 0x5C), so only a walk from the start tells where a character begins.
// Used by the log writer, the log directory and the program's caption and
// key-line handling.
#pragma once

#include <cstddef>
#include <cstring>

namespace vorbix {
namespace cp932 {

// The first byte of a double-byte character.
constexpr bool isLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// Bytes of the character at p in a NUL-terminated text: a lead byte before
// the terminator counts as a character of its own.
constexpr std::size_t characterLength(const char* p) {
    return isLeadByte(static_cast<unsigned char>(*p)) && p[1] != 0 ? 2 : 1;
}

// Length of text (length bytes, of which at least min(length, limit) are
// readable) cut to at most limit bytes without leaving the lead byte of a
// double-byte character at the end.
constexpr std::size_t cut(const char* text, std::size_t length, std::size_t limit) {
    if (length <= limit) return length;
    std::size_t i = 0;
    while (i < limit) {
        const std::size_t step = isLeadByte(static_cast<unsigned char>(text[i])) ? 2 : 1;
        if (i + step > limit) break;
        i += step;
    }
    return i;
}

// Appends length bytes of text to out (size bytes, NUL-terminated, used
// bytes taken), cut to the room left without half a character. Returns the
// new used length.
inline std::size_t append(char* out, std::size_t size, std::size_t used, const char* text, std::size_t length) {
    if (used + 1 >= size) return used;
    const std::size_t take = cut(text, length, size - 1 - used);
    std::memcpy(out + used, text, take);
    out[used + take] = 0;
    return used + take;
}

inline std::size_t append(char* out, std::size_t size, std::size_t used, const char* text) {
    return append(out, size, used, text, std::strlen(text));
}

// The last byte c of a NUL-terminated text that is a character of its own
// (not the second byte of a double-byte character), or nullptr.
inline const char* findLast(const char* text, char c) {
    const char* found = nullptr;
    for (const char* p = text; *p != 0; p += characterLength(p)) {
        if (*p == c) found = p;
    }
    return found;
}

}  // namespace cp932
}  // namespace vorbix
