#include "KeyLineWarnings.h"

#include <cstdio>
#include <cstring>

#include "Cp932.h"
#include "SettingsFile.h"

namespace vorbix {

namespace {

constexpr unsigned char kBlank = 0x20;
constexpr std::size_t kValueBytes = kKeyLineBytes - 1;  // what a padded value is read as

const char* const kGroupNames[5] = {"Normal", "L_Shift", "L_Ctrl", "R_Shift", "R_Ctrl"};
constexpr std::size_t kLastReadPosition = kFirstGroup + 5 * kGroupBytes - 1;  // 142
// Relative positions of a group's key codes and of its marker.
constexpr std::size_t kKeyCodeAt[6] = {0, 3, 6, 10, 13, 16};
constexpr std::size_t kMarkerAt = 9;
constexpr std::size_t kGroupTextBytes = 27;  // the group without its separator
constexpr std::size_t kShownNameBytes = 40;
// A warning's text, which fits the line after its head and key.
constexpr std::size_t kWarningTextBytes = 160;

bool isCapital(unsigned char c) { return c >= 'A' && c <= 'Z'; }
bool isPrintable(unsigned char c) { return c > kBlank && c < 0x7F; }
// What a user reads as a hexadecimal digit: capitals too.
bool looksLikeDigit(unsigned char c) { return hexDigitValue(c) >= 0 || (c >= 'A' && c <= 'F'); }

bool isAscii(unsigned char c) { return c < 0x80; }
bool isTrailByte(unsigned char c) { return c >= 0x40 && c <= 0xFC && c != 0x7F; }

// The byte at of a padded line as a warning names it. A double-byte
// character is named whole, also from its second byte: full-width digits
// typed with the input method on look like a key code but are none, and
// shift the codes after them by a byte each.
void describeByte(const unsigned char* line, std::size_t at, char* out, std::size_t size) {
    // Only a walk from the start tells where a character begins.
    std::size_t start = 0;
    bool wide = false;
    while (start <= at) {
        wide = cp932::isLeadByte(line[start]) && isTrailByte(line[start + 1]);
        const std::size_t next = start + (wide ? 2 : 1);
        if (next > at) break;
        start = next;
    }
    const unsigned char c = line[at];
    if (wide) {
        std::snprintf(out, size, "%s full-width character '%c%c'", start < at ? "part of a" : "a", line[start],
                      line[start + 1]);
    } else if (c >= 0xA1 && c <= 0xDF) {
        std::snprintf(out, size, "a half-width katakana '%c'", c);
    } else if (c == kBlank) {
        std::snprintf(out, size, "a blank");
    } else if (c >= 'A' && c <= 'F') {
        std::snprintf(out, size, "a capital letter '%c'", c);
    } else if (isCapital(c) || (c >= 'a' && c <= 'z')) {
        std::snprintf(out, size, "the letter '%c'", c);
    } else if (isPrintable(c)) {
        std::snprintf(out, size, "'%c'", c);
    } else {
        std::snprintf(out, size, "byte 0x%2.2x", static_cast<unsigned>(c));
    }
}

// Formats one warning of the head and a text, hands it on and counts it.
class WarningWriter {
public:
    explicit WarningWriter(KeyWarnings& out) : out_(out) {}
    std::size_t count() const { return count_; }

    void keyWarning(int scanCode, const char* text) {
        char line[kKeyWarningBytes];
        std::snprintf(line, sizeof line, "%s0x%3.3x: %.160s", kKeyWarningHead, static_cast<unsigned>(scanCode) & 0xFFFu,
                      text);
        emit(line);
    }
    void nameWarning(const char* name, const char* text) {
        char line[kKeyWarningBytes];
        std::snprintf(line, sizeof line, "%s%.40s: %.160s", kKeyWarningHead, name, text);
        emit(line);
    }

private:
    void emit(const char* line) {
        out_.add(line);
        ++count_;
    }
    KeyWarnings& out_;
    std::size_t count_ = 0;
};

// A key code of a present group at position at: three lowercase digits, or
// none at all, else one warning.
void checkKeyCode(const unsigned char* line, std::size_t length, std::size_t at, const char* group, int scanCode,
                  WarningWriter& w) {
    const unsigned char* code = line + at;
    // A code of no digit at all means no key on purpose, unless it is not
    // ASCII: then it was meant as one (full-width digits) and is read as none.
    bool meant = false;
    for (std::size_t i = 0; i < 3; ++i) meant = meant || looksLikeDigit(code[i]) || !isAscii(code[i]);
    if (!meant || tripletValue(code) >= 0) return;
    std::size_t bad = 0;
    while (bad < 3 && hexDigitValue(code[bad]) >= 0) ++bad;
    char text[kWarningTextBytes];
    if (at + bad >= length) {
        std::snprintf(text, sizeof text, "the line ends inside the key code at positions %u-%u (%s): read as no key",
                      static_cast<unsigned>(at), static_cast<unsigned>(at + 2), group);
        w.keyWarning(scanCode, text);
        return;
    }
    // The code itself only when it is plain ASCII: half a double-byte
    // character would garble the rest of the line.
    char shown[8] = "";
    bool plain = true;
    for (std::size_t i = 0; i < 3; ++i) plain = plain && (isPrintable(code[i]) || code[i] == kBlank);
    if (plain) std::snprintf(shown, sizeof shown, "\"%c%c%c\" ", code[0], code[1], code[2]);
    char what[48];
    describeByte(line, at + bad, what, sizeof what);
    std::snprintf(text, sizeof text, "the key code %sat positions %u-%u (%s) has %s at position %u: read as no key",
                  shown, static_cast<unsigned>(at), static_cast<unsigned>(at + 2), group, what,
                  static_cast<unsigned>(at + bad));
    w.keyWarning(scanCode, text);
}

// A key name that the reader matches, ignoring ASCII case, with one of
// "0x000" to "0x0ff": its scan code, else -1.
int readKeyOf(const char* name, std::size_t length) {
    if (length != 5 || name[0] != '0' || (name[1] != 'x' && name[1] != 'X')) return -1;
    int value = 0;
    for (std::size_t i = 2; i < 5; ++i) {
        unsigned char c = static_cast<unsigned char>(name[i]);
        if (c >= 'A' && c <= 'F') c = static_cast<unsigned char>(c - 'A' + 'a');
        const std::int32_t d = hexDigitValue(c);
        if (d < 0) return -1;
        value = value * 16 + d;
    }
    return value <= 0xFF ? value : -1;
}

// Whether a listed value [begin, end) reads as a value that is not empty:
// without the blanks around it and one pair of enclosing quotes, which the
// value reader drops.
bool hasValue(const char* begin, const char* end) {
    trimReaderBlanks(begin, end);
    const std::size_t length = static_cast<std::size_t>(end - begin);
    const bool quoted = length >= 2 && isReaderQuote(*begin) && end[-1] == *begin;
    return length > (quoted ? 2u : 0u);
}

}  // namespace

std::size_t keyLineWarnings(int scanCode, const char* value, KeyWarnings& out) {
    WarningWriter w(out);
    const std::size_t length = strnlen(value, kValueBytes);
    if (length == 0) return 0;
    unsigned char line[kKeyLineBytes];
    std::memset(line, kBlank, kValueBytes);
    line[kValueBytes] = 0;
    std::memcpy(line, value, length);
    char text[kWarningTextBytes];

    for (std::size_t at = 0; at < 2; ++at) {
        if (hexDigitValue(line[at]) >= 0) continue;
        if (at >= length) {
            std::snprintf(text, sizeof text, "the line ends before the flag digit at position %u: read as 0",
                          static_cast<unsigned>(at));
        } else {
            char what[48];
            describeByte(line, at, what, sizeof what);
            std::snprintf(text, sizeof text,
                          "the flag digit at position %u is %s, not a lowercase hexadecimal digit: read as 0",
                          static_cast<unsigned>(at), what);
        }
        w.keyWarning(scanCode, text);
    }

    for (std::size_t g = 0; g < 5; ++g) {
        const std::size_t p = kFirstGroup + kGroupBytes * g;
        if (p >= length) break;
        const char* name = kGroupNames[g];
        if (line[p + kMarkerAt] != kBlank) {
            for (std::size_t at : kKeyCodeAt) checkKeyCode(line, length, p + at, name, scanCode, w);
            continue;
        }
        bool hasText = false;
        for (std::size_t i = 0; i < kGroupTextBytes; ++i) hasText = hasText || line[p + i] != kBlank;
        if (!hasText) continue;
        if (length <= p + kMarkerAt) {
            std::snprintf(text, sizeof text,
                          "group %s (positions %u-%u) ends at position %u, before its marker at position %u:"
                          " the whole group is read as no key",
                          name, static_cast<unsigned>(p), static_cast<unsigned>(p + kGroupBytes - 1),
                          static_cast<unsigned>(length - 1), static_cast<unsigned>(p + kMarkerAt));
        } else {
            std::snprintf(text, sizeof text,
                          "group %s (positions %u-%u) has text but a blank marker at position %u:"
                          " the whole group is read as no key",
                          name, static_cast<unsigned>(p), static_cast<unsigned>(p + kGroupBytes - 1),
                          static_cast<unsigned>(p + kMarkerAt));
        }
        w.keyWarning(scanCode, text);
    }

    std::size_t past = kLastReadPosition + 1;
    while (past < length && line[past] == kBlank) ++past;
    if (past < length) {
        std::snprintf(text, sizeof text, "text at positions %u-%u is past the last group (R_Ctrl ends at position %u):"
                      " never read",
                      static_cast<unsigned>(past), static_cast<unsigned>(length - 1),
                      static_cast<unsigned>(kLastReadPosition));
        w.keyWarning(scanCode, text);
    }
    return w.count();
}

std::size_t keySectionWarnings(const char* section, std::size_t length, bool cut, const ScanMap& table,
                               KeyWarnings& out) {
    WarningWriter w(out);
    std::uint16_t lines[256] = {};        // lines of the key so far
    std::uint16_t definitions[256] = {};  // of them with "="
    std::size_t at = 0;
    while (at < length && section[at] != 0) {
        const char* entry = section + at;
        const std::size_t size = strnlen(entry, length - at);
        at += size + 1;
        // The text that did not fit is cut somewhere: its name may be too.
        if (cut && (at >= length || section[at] == 0)) break;

        const char* equals = static_cast<const char*>(std::memchr(entry, '=', size));
        // Wine's reader drops the blanks around "=" and the comment lines;
        // Windows' may hand the line over as it stands. Either way the name
        // is the text before "=" without blanks around it, as both look keys up.
        const char* begin = entry;
        const char* end = equals != nullptr ? equals : entry + size;
        trimReaderBlanks(begin, end);
        const std::size_t nameLength = static_cast<std::size_t>(end - begin);
        if (nameLength == 0 && equals == nullptr) continue;
        if (nameLength > 0 && *begin == ';') continue;

        const int scanCode = readKeyOf(begin, nameLength);
        if (scanCode < 0) {
            char name[kShownNameBytes + 3];
            const std::size_t shown = cp932::cut(begin, nameLength, kShownNameBytes);
            if (shown == 0) {
                std::snprintf(name, sizeof name, "\"\"");
            } else {
                std::memcpy(name, begin, shown);
                name[shown] = 0;
            }
            w.nameWarning(name, "a key name that is never read (the keys are 0x000 to 0x0ff)");
            continue;
        }
        const unsigned line = ++lines[scanCode];
        if (equals == nullptr) {
            w.keyWarning(scanCode, "a line without \"=\", never read as a definition");
            continue;
        }
        char text[kWarningTextBytes];
        if (++definitions[scanCode] > 1) {
            std::snprintf(text, sizeof text, "line %u of this key, never read (only its first line with \"=\" counts)",
                          line);
            w.keyWarning(scanCode, text);
        } else if (line > 1 && table.entries[scanCode].defined == 0 && hasValue(equals + 1, entry + size)) {
            std::snprintf(text, sizeof text,
                          "line %u of this key, never read (the reader took the line without \"=\" before it)", line);
            w.keyWarning(scanCode, text);
        }
    }
    return w.count();
}

}  // namespace vorbix
