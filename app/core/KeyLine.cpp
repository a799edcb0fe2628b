#include "KeyLine.h"

#include <cstdio>
#include <cstring>

#include "Cp932.h"
#include "Modes.h"
#include "Settings.h"

namespace vorbix {

const char kListingHeader1[] =
    "                 TP Normal                      L_Shift                     L_Ctrl                      "
    "R_Shift                     R_Ctrl";
const char kListingHeader2[] =
    "                 --,---------------------------,---------------------------,---------------------------,"
    "---------------------------,---------------------------";

namespace {

constexpr unsigned char kBlank = 0x20;
constexpr std::size_t kValueBytes = kKeyLineBytes - 1;  // what a padded value is read as

void fillColumn(const unsigned char* group, ScanMapColumn& column) {
    if (group[9] == kBlank) {
        for (auto& v : column.guestKeys) v = -1;
        for (auto& v : column.pravikonGuest) v = -1;
        for (auto& v : column.pravikonChars) v = -1;
        return;
    }
    for (int i = 0; i < 3; ++i) column.guestKeys[i] = tripletValue(group + 3 * i);
    for (int i = 0; i < 3; ++i) column.pravikonGuest[i] = tripletValue(group + 10 + 3 * i);
    for (int i = 0; i < 4; ++i) column.pravikonChars[i] = codeValue(group + 19 + 2 * i);
}

unsigned field(std::int32_t v) { return static_cast<unsigned>(v) & 0xFFFu; }

}  // namespace

std::int32_t hexDigitValue(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::int32_t flagDigit(unsigned char c) {
    const std::int32_t v = hexDigitValue(c);
    return v < 0 ? 0 : v;
}

std::int32_t tripletValue(const unsigned char* p) {
    const std::int32_t d1 = hexDigitValue(p[0]), d2 = hexDigitValue(p[1]), d3 = hexDigitValue(p[2]);
    if (d1 < 0 || d2 < 0 || d3 < 0) return -1;
    return d1 * 256 + d2 * 16 + d3;
}

std::int32_t codeValue(const unsigned char* p) {
    const std::int32_t b1 = p[0] == kBlank ? 0xFF : p[0];
    const std::int32_t b2 = p[1] == kBlank ? 0xFF : p[1];
    if (b1 == 0xFF) return -1;
    return b2 * 256 + b1;
}

void parseKeyLine(const char* value, ScanMapEntry& entry) {
    std::memset(&entry, 0, sizeof entry);
    if (value[0] == 0) return;
    // The value as 255 bytes padded with blanks: every field past its end
    // reads as blanks, so a short line never reads beyond its own text.
    unsigned char line[kKeyLineBytes];
    std::memset(line, kBlank, kValueBytes);
    line[kValueBytes] = 0;
    std::memcpy(line, value, strnlen(value, kValueBytes));

    entry.defined = 1;
    entry.flagMask = flagDigit(line[0]);
    entry.flagValue = flagDigit(line[1]);
    for (int g = 0; g < 5; ++g) fillColumn(line + kFirstGroup + kGroupBytes * g, entry.columns[g]);
}

void KeyCodeText(std::int32_t k0, std::int32_t k1, std::int32_t k2, std::int32_t k3, char* out) {
    const std::int32_t codes[4] = {k0, k1, k2, k3};
    for (int i = 0; i < 4; ++i) {
        const unsigned char low = static_cast<unsigned char>(codes[i] & 0xFF);
        const unsigned char high = static_cast<unsigned char>((codes[i] >> 8) & 0xFF);
        out[2 * i] = static_cast<char>(low == 0xFF ? kBlank : low);
        out[2 * i + 1] = static_cast<char>(high == 0xFF ? kBlank : high);
    }
    out[8] = 0;
}

void listingLine(int scanCode, const ScanMapEntry& entry, char* out, std::size_t size) {
    char chars[5][9];
    for (int j = 0; j < 5; ++j) {
        const std::int32_t* c = entry.columns[j].pravikonChars;
        KeyCodeText(c[0], c[1], c[2], c[3], chars[j]);
    }
    const ScanMapColumn* col = entry.columns;
    std::snprintf(out, size,
                  "MapData -> 0x%3.3x=%1.1x%1.1x,%3.3x%3.3x%3.3x:%3.3x%3.3x%3.3x%8.8s,%3.3x%3.3x%3.3x:%3.3x%3.3x%3.3x%8.8s,"
                  "%3.3x%3.3x%3.3x:%3.3x%3.3x%3.3x%8.8s,%3.3x%3.3x%3.3x:%3.3x%3.3x%3.3x%8.8s,"
                  "%3.3x%3.3x%3.3x:%3.3x%3.3x%3.3x%8.8s",
                  static_cast<unsigned>(scanCode) & 0xFFFu, static_cast<unsigned>(entry.flagMask) & 0xFu,
                  static_cast<unsigned>(entry.flagValue) & 0xFu,
                  field(col[0].guestKeys[0]), field(col[0].guestKeys[1]), field(col[0].guestKeys[2]),
                  field(col[0].pravikonGuest[0]), field(col[0].pravikonGuest[1]), field(col[0].pravikonGuest[2]),
                  chars[0],
                  field(col[1].guestKeys[0]), field(col[1].guestKeys[1]), field(col[1].guestKeys[2]),
                  field(col[1].pravikonGuest[0]), field(col[1].pravikonGuest[1]), field(col[1].pravikonGuest[2]),
                  chars[1],
                  field(col[2].guestKeys[0]), field(col[2].guestKeys[1]), field(col[2].guestKeys[2]),
                  field(col[2].pravikonGuest[0]), field(col[2].pravikonGuest[1]), field(col[2].pravikonGuest[2]),
                  chars[2],
                  field(col[3].guestKeys[0]), field(col[3].guestKeys[1]), field(col[3].guestKeys[2]),
                  field(col[3].pravikonGuest[0]), field(col[3].pravikonGuest[1]), field(col[3].pravikonGuest[2]),
                  chars[3],
                  field(col[4].guestKeys[0]), field(col[4].guestKeys[1]), field(col[4].guestKeys[2]),
                  field(col[4].pravikonGuest[0]), field(col[4].pravikonGuest[1]), field(col[4].pravikonGuest[2]),
                  chars[4]);
}

namespace {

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

bool isSpace(char c) { return isReaderBlank(static_cast<unsigned char>(c)); }

// Whether a listed value [begin, end) reads as a value that is not empty:
// without the blanks around it and one pair of enclosing quotes, which the
// value reader drops.
bool hasValue(const char* begin, const char* end) {
    while (begin < end && isSpace(*begin)) ++begin;
    while (end > begin && isSpace(end[-1])) --end;
    const std::size_t length = static_cast<std::size_t>(end - begin);
    const bool quoted = length >= 2 && isReaderQuote(*begin) && end[-1] == *begin;
    return length > (quoted ? 2u : 0u);
}

class LoggedWarnings : public KeyWarnings {
public:
    explicit LoggedWarnings(HookLibrary& library) : library_(library) {}
    void add(const char* line) override { library_.logLine(line); }

private:
    HookLibrary& library_;
};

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
        std::size_t begin = 0, end = equals != nullptr ? static_cast<std::size_t>(equals - entry) : size;
        while (begin < end && isSpace(entry[begin])) ++begin;
        while (end > begin && isSpace(entry[end - 1])) --end;
        if (begin == end && equals == nullptr) continue;
        if (begin < end && entry[begin] == ';') continue;

        const int scanCode = readKeyOf(entry + begin, end - begin);
        if (scanCode < 0) {
            char name[kShownNameBytes + 3];
            const std::size_t shown = cp932::cut(entry + begin, end - begin, kShownNameBytes);
            if (shown == 0) {
                std::snprintf(name, sizeof name, "\"\"");
            } else {
                std::memcpy(name, entry + begin, shown);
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

std::size_t BuildScanMap(ScanMap& table, std::uint8_t keyDefineList, ProfileSource& profile,
                         const char* programDirectory, HookLibrary& library, bool* utf8Seen) {
    std::memset(&table, 0, sizeof table);
    LoggedWarnings logged(library);
    std::size_t warnings = 0;
    const bool listing = isOn(keyDefineList);
    if (listing) {
        library.logLine(kListingHeader1);
        library.logLine(kListingHeader2);
    }
    char key[8];
    char value[kKeyLineBytes];
    char line[kListingLineBytes];
    for (int s = 0; s <= 0xFF; ++s) {
        std::snprintf(key, sizeof key, "0x%3.3x", static_cast<unsigned>(s));
        std::memset(value, kBlank, sizeof value);
        ReadSetting(profile, programDirectory, kScanCodeSection, key, value, sizeof value);
        if (value[0] == 0) continue;
        if (utf8Seen != nullptr && looksLikeUtf8(value)) *utf8Seen = true;
        parseKeyLine(value, table.entries[s]);
        if (listing) {
            listingLine(s, table.entries[s], line, sizeof line);
            library.logLine(line);
        }
        warnings += keyLineWarnings(s, value, logged);
    }

    char path[kSettingsPathBytes];
    SettingsPath(programDirectory, path, sizeof path);
    char section[kKeySectionBytes];
    std::size_t length = profile.readSection(path, kScanCodeSection, section, sizeof section);
    // Whatever the reader did, the texts end inside the buffer.
    if (length > sizeof section - 2) length = sizeof section - 2;
    section[length] = section[length + 1] = 0;
    warnings += keySectionWarnings(section, length, length == sizeof section - 2, table, logged);
    return warnings;
}

}  // namespace vorbix
