// One key definition line of any bytes: its entry is the one a plain
// reading of the fixed columns gives, it keeps to the table's rules, the
// listing line has its fixed width, and nothing is read past the line. Its
// warnings are those a plain reading expects, each about a field as the
// entry has it, one line each of the warning's form.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "FuzzChecks.h"
#include "KeyLine.h"
#include "KeyLineWarnings.h"

namespace {

// The columns read the slow way, straight from the layout: the line padded
// with blanks to 255 bytes, each field by its position.
std::int32_t digitOf(char c) {
    const char* digits = "0123456789abcdef";
    const char* at = c == 0 ? nullptr : std::strchr(digits, c);
    return at == nullptr ? -1 : static_cast<std::int32_t>(at - digits);
}

void reference(const std::string& padded, vorbix::ScanMapEntry& e) {
    std::memset(&e, 0, sizeof e);
    e.defined = 1;
    e.flagMask = digitOf(padded[0]) < 0 ? 0 : digitOf(padded[0]);
    e.flagValue = digitOf(padded[1]) < 0 ? 0 : digitOf(padded[1]);
    auto triplet = [&](std::size_t at) {
        const std::int32_t a = digitOf(padded[at]), b = digitOf(padded[at + 1]), c = digitOf(padded[at + 2]);
        return a < 0 || b < 0 || c < 0 ? -1 : (a << 8) | (b << 4) | c;
    };
    auto code = [&](std::size_t at) {
        unsigned first = static_cast<unsigned char>(padded[at]), second = static_cast<unsigned char>(padded[at + 1]);
        if (first == ' ') first = 0xFF;
        if (second == ' ') second = 0xFF;
        return first == 0xFF ? -1 : static_cast<std::int32_t>(second << 8 | first);
    };
    for (int g = 0; g < 5; ++g) {
        const std::size_t p = 3 + 28 * static_cast<std::size_t>(g);
        std::int32_t f[10] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
        if (padded[p + 9] != ' ') {
            for (int i = 0; i < 3; ++i) f[i] = triplet(p + 3 * static_cast<std::size_t>(i));
            for (int i = 0; i < 3; ++i) f[3 + i] = triplet(p + 10 + 3 * static_cast<std::size_t>(i));
            for (int i = 0; i < 4; ++i) f[6 + i] = code(p + 19 + 2 * static_cast<std::size_t>(i));
        }
        vorbix::ScanMapColumn& c = e.columns[g];
        for (int i = 0; i < 3; ++i) c.guestKeys[i] = f[i];
        for (int i = 0; i < 3; ++i) c.pravikonGuest[i] = f[3 + i];
        for (int i = 0; i < 4; ++i) c.pravikonChars[i] = f[6 + i];
    }
}

// The warnings a plain reading expects, each as the field it is about:
// "flag 0", "code 13", "group 31", "past 150".
std::set<std::string> expectedWarnings(const std::string& padded, std::size_t length, const vorbix::ScanMapEntry& e) {
    std::set<std::string> out;
    auto tag = [&](const char* kind, std::size_t at) { out.insert(std::string(kind) + " " + std::to_string(at)); };
    for (std::size_t i = 0; i < 2; ++i)
        if (digitOf(padded[i]) < 0) tag("flag", i);
    auto looksLikeDigit = [&](char c) { return c != 0 && std::strchr("0123456789abcdefABCDEF", c) != nullptr; };
    const std::size_t codeAt[6] = {0, 3, 6, 10, 13, 16};
    for (int g = 0; g < 5; ++g) {
        const std::size_t p = 3 + 28 * static_cast<std::size_t>(g);
        if (p >= length) break;
        const vorbix::ScanMapColumn& c = e.columns[g];
        const std::int32_t fields[6] = {c.guestKeys[0],     c.guestKeys[1],     c.guestKeys[2],
                                        c.pravikonGuest[0], c.pravikonGuest[1], c.pravikonGuest[2]};
        if (padded[p + 9] != ' ') {
            for (int i = 0; i < 6; ++i) {
                const std::size_t q = p + codeAt[i];
                // Digits, or bytes that are not ASCII (meant as digits: full-width ones).
                bool meant = false;
                for (std::size_t k = 0; k < 3; ++k)
                    meant = meant || looksLikeDigit(padded[q + k]) || static_cast<unsigned char>(padded[q + k]) >= 0x80;
                if (fields[i] == -1 && meant) tag("code", q);
            }
            continue;
        }
        for (std::size_t i = 0; i < 27; ++i) {
            if (padded[p + i] != ' ') {
                tag("group", p);
                break;
            }
        }
    }
    for (std::size_t i = 143; i < length; ++i) {
        if (padded[i] != ' ') {
            tag("past", i);
            break;
        }
    }
    return out;
}

// Each warning line as the field it names, checked for its form on the way.
class TaggedWarnings : public vorbix::KeyWarnings {
public:
    explicit TaggedWarnings(int scanCode) {
        std::snprintf(head_, sizeof head_, "%s0x%3.3x: ", vorbix::kKeyWarningHead, static_cast<unsigned>(scanCode));
    }
    std::set<std::string> tags;
    std::size_t lines = 0;

    void add(const char* line) override {
        ++lines;
        const std::size_t length = std::strlen(line);
        vorbix::fuzz::require(length < vorbix::kKeyWarningBytes && std::strncmp(line, head_, std::strlen(head_)) == 0);
        const char* text = line + std::strlen(head_);
        unsigned a = 0;
        std::string kind;
        if (std::sscanf(text, "the flag digit at position %u", &a) == 1 ||
            std::sscanf(text, "the line ends before the flag digit at position %u", &a) == 1) {
            kind = "flag";
        } else if (std::sscanf(text, "group %*s (positions %u-", &a) == 1) {
            kind = "group";
        } else if (std::sscanf(text, "text at positions %u-", &a) == 1) {
            kind = "past";
        } else if (const char* code = std::strstr(text, "at positions ")) {
            vorbix::fuzz::require(std::strstr(text, "key code") != nullptr && std::sscanf(code, "at positions %u-", &a) == 1);
            kind = "code";
        }
        vorbix::fuzz::require(!kind.empty());
        // One line per field.
        vorbix::fuzz::require(tags.insert(kind + " " + std::to_string(a)).second);
    }

private:
    char head_[32];
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorbix;
    // The value as the reader hands it over: up to its first NUL, at most
    // 255 bytes, in a buffer of exactly that size so ASan sees any overread.
    std::size_t length = 0;
    while (length < size && length < 255 && data[length] != 0) ++length;
    std::vector<char> value(data, data + length);
    value.push_back(0);

    ScanMapEntry entry;
    std::memset(&entry, 0xA5, sizeof entry);
    parseKeyLine(value.data(), entry);
    fuzz::checkEntry(entry, length > 0);
    if (length == 0) {
        TaggedWarnings none(0);
        fuzz::require(keyLineWarnings(0, value.data(), none) == 0 && none.lines == 0);
        return 0;
    }

    ScanMapEntry expected;
    std::string padded(value.data(), length);
    padded.resize(255, ' ');
    reference(padded, expected);
    fuzz::require(std::memcmp(&entry, &expected, sizeof entry) == 0);

    for (int g = 0; g < 5; ++g) {
        const std::size_t marker = kFirstGroup + kGroupBytes * g + 9;
        const bool blank = marker >= length || value[marker] == ' ';
        if (!blank) continue;
        const ScanMapColumn& c = entry.columns[g];
        for (std::int32_t v : c.guestKeys) fuzz::require(v == -1);
        for (std::int32_t v : c.pravikonGuest) fuzz::require(v == -1);
        for (std::int32_t v : c.pravikonChars) fuzz::require(v == -1);
    }

    char line[kListingLineBytes];
    listingLine(static_cast<int>(data[0]), entry, line, sizeof line);
    // "MapData -> 0x" + 3 digits + "=" + 2 flag digits + 5 groups of 28.
    fuzz::require(std::strlen(line) == 17 + 2 + 5 * 28);

    TaggedWarnings warnings(data[0]);
    fuzz::require(keyLineWarnings(data[0], value.data(), warnings) == warnings.lines);
    fuzz::require(warnings.tags == expectedWarnings(padded, length, entry));
    return 0;
}
