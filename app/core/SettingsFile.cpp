#include "SettingsFile.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "AppPlatform.h"

namespace vorbix {

void SettingsPath(const char* programDirectory, char* out, std::size_t size) {
    std::snprintf(out, size, "%s\\%s", programDirectory, kSettingsFileName);
}

void TargetKey(const char* stem, int number, char (&key)[kTargetKeyBytes]) {
    std::snprintf(key, sizeof key, "%s%d", stem, number);
}

void ReadSetting(ProfileSource& profile, const char* programDirectory, const char* section, const char* key,
                 char* buffer, std::size_t size) {
    if (size == 0) return;
    char path[kSettingsPathBytes];
    SettingsPath(programDirectory, path, sizeof path);
    const std::size_t copied = profile.read(path, section, key, buffer, size);
    // Whatever the reader did, the value ends inside the buffer.
    buffer[copied < size ? copied : size - 1] = 0;
    buffer[size - 1] = 0;
}

bool WriteSetting(ProfileSource& profile, const char* programDirectory, const char* section, const char* key,
                  const char* text) {
    char path[kSettingsPathBytes];
    SettingsPath(programDirectory, path, sizeof path);
    return profile.write(path, section, key, text);
}

bool isOnValue(const char* value) { return std::strcmp(value, "on") == 0; }

bool looksLikeUtf8(const char* text) {
    bool wide = false;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    while (*p != 0) {
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        std::size_t extra;
        std::uint32_t least;  // the smallest code point of that length: shorter forms are invalid
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
            least = 0x80;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            least = 0x800;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            least = 0x10000;
        } else {
            return false;
        }
        std::uint32_t point = c & (0x3Fu >> extra);
        for (std::size_t i = 1; i <= extra; ++i) {
            if ((p[i] & 0xC0) != 0x80) return false;  // the NUL ends the loop here too
            point = (point << 6) | (p[i] & 0x3Fu);
        }
        if (point < least || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return false;
        wide = true;
        p += extra + 1;
    }
    return wide;
}

void trimReaderBlanks(const char*& begin, const char*& end) {
    while (begin < end && isReaderBlank(static_cast<unsigned char>(*begin))) ++begin;
    while (end > begin && isReaderBlank(static_cast<unsigned char>(end[-1]))) --end;
}

void valueAsWritten(const char* text, char* out, std::size_t size) {
    if (size == 0) return;
    const std::size_t length = std::strlen(text);
    // A trail byte of code page 932 is 0x40 or above: a last byte that is a
    // blank or a quote is that character, never the half of another.
    const bool enclose = length > 0 && (isReaderBlank(static_cast<unsigned char>(text[0])) ||
                                        isReaderBlank(static_cast<unsigned char>(text[length - 1])) ||
                                        (length >= 2 && isReaderQuote(text[0]) && text[length - 1] == text[0]));
    std::snprintf(out, size, enclose ? "\"%s\"" : "%s", text);
}

namespace {

// Whether [begin, end) is a header line of section name: after the
// reader's blanks a '[', the name up to the first ']' without blanks around
// it, compared without regard to ASCII case.
bool isHeaderOf(const char* begin, const char* end, const char* name) {
    trimReaderBlanks(begin, end);
    if (begin == end || *begin != '[') return false;
    const char* nameEnd = static_cast<const char*>(std::memchr(begin, ']', static_cast<std::size_t>(end - begin)));
    const char* nameBegin = begin + 1;
    if (nameEnd == nullptr) nameEnd = end;
    trimReaderBlanks(nameBegin, nameEnd);
    const std::size_t length = static_cast<std::size_t>(nameEnd - nameBegin);
    if (length != std::strlen(name)) return false;
    for (std::size_t i = 0; i < length; ++i) {
        char a = nameBegin[i], b = name[i];
        if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
        if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
        if (a != b) return false;
    }
    return true;
}

bool isAnyHeader(const char* begin, const char* end) {
    trimReaderBlanks(begin, end);
    return begin != end && *begin == '[';
}

// The offset just after the first header line of section name (after its
// '\n', or the end of the text when it is the last line without one), or
// npos.
std::size_t afterHeader(const std::string& text, const char* name, bool& lineEnded) {
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t newline = text.find('\n', at);
        const std::size_t end = newline == std::string::npos ? text.size() : newline;
        if (isHeaderOf(text.data() + at, text.data() + end, name)) {
            lineEnded = newline != std::string::npos;
            return lineEnded ? newline + 1 : text.size();
        }
        at = end + 1;
    }
    return std::string::npos;
}

}  // namespace

bool sampleKeyLinesInsertion(const std::string& file, const std::string& sample, KeyLinesInsertion& out) {
    bool ended = false;
    const std::size_t bodyStart = afterHeader(sample, kScanCodeSection, ended);
    if (bodyStart == std::string::npos) return false;
    std::size_t bodyEnd = bodyStart;
    while (bodyEnd < sample.size()) {
        const std::size_t newline = sample.find('\n', bodyEnd);
        const std::size_t end = newline == std::string::npos ? sample.size() : newline;
        if (isAnyHeader(sample.data() + bodyEnd, sample.data() + end)) break;
        bodyEnd = newline == std::string::npos ? sample.size() : newline + 1;
    }
    std::string body = sample.substr(bodyStart, bodyEnd - bodyStart);
    if (!body.empty() && body.back() != '\n') body += "\r\n";

    const std::size_t header = afterHeader(file, kScanCodeSection, ended);
    const bool lastLineOpen = !file.empty() && file.back() != '\n';
    out.bytes.clear();
    if (header != std::string::npos) {
        out.offset = header;
        if (!ended) out.bytes = "\r\n";
    } else {
        out.offset = file.size();
        if (lastLineOpen) out.bytes = "\r\n";
        out.bytes += std::string("[") + kScanCodeSection + "]\r\n";
    }
    out.bytes += body;
    return true;
}

}  // namespace vorbix
