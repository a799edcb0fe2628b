#include "KeyLine.h"

#include <cstdio>
#include <cstring>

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

}  // namespace vorbix
