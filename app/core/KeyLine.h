// Key definition lines of section "ScanCode": one fixed-column text per scan
// code, turned into one entry of the key table, and the listing of an entry
// that the log shows when "KeyDefineList" is on. The table built from the
// lines a load read is KeyTable's. Reads no file and logs nothing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ScanMap.h"

namespace vorbix {

constexpr std::size_t kKeyLineBytes = 256;  // a value of at most 255 bytes
// Positions of a value: two flag digits, a separator, five column groups of
// 28 bytes from position 3; nothing from position 143 on is read.
constexpr std::size_t kFirstGroup = 3;
constexpr std::size_t kGroupBytes = 28;

// The two header lines before the first listing line.
extern const char kListingHeader1[];
extern const char kListingHeader2[];
// A listing line: "MapData -> 0x" three digits "=" and the 140 bytes of the
// value's layout. The buffer for one.
constexpr std::size_t kListingLineBytes = 192;

// Field conversions. A digit is one of "0123456789abcdef" (capitals are not);
// -1 for any other byte.
std::int32_t hexDigitValue(unsigned char c);
// A flag digit: the digit's value, 0 for any other byte.
std::int32_t flagDigit(unsigned char c);
// Three digits as a 12-bit key code; -1 when any byte is not a digit.
std::int32_t tripletValue(const unsigned char* p);
// Two bytes as a character code: a blank in either becomes 0xFF; a first
// byte of 0xFF gives -1, else second * 256 + first.
std::int32_t codeValue(const unsigned char* p);

// One value (NUL terminated; at most the first 255 bytes are used) into an
// entry. An empty value leaves the entry all zero; otherwise the value is
// read as 255 bytes padded with blanks.
void parseKeyLine(const char* value, ScanMapEntry& entry);

// The 8 listing bytes of four character codes: bits 0-7 then 8-15 of each,
// 0xFF shown as a blank. out gets them and a NUL (9 bytes).
void KeyCodeText(std::int32_t k0, std::int32_t k1, std::int32_t k2, std::int32_t k3, char* out);

// The listing line of the entry of scanCode into out (kListingLineBytes).
void listingLine(int scanCode, const ScanMapEntry& entry, char* out, std::size_t size);

// Warnings: what the rules above make of a line where that differs from
// what it says, each one line "KEY DEFINE WARNING 0x%3.3x: <what and where>"
// (positions count from 0 in the value). They only describe: the entry is
// parseKeyLine's either way.
constexpr std::size_t kKeyWarningBytes = 224;
constexpr char kKeyWarningHead[] = "KEY DEFINE WARNING ";

// Takes each warning line as it is made.
class KeyWarnings {
public:
    virtual ~KeyWarnings() = default;
    virtual void add(const char* line) = 0;
    // Each defined entry as buildKeyTable fills it, before its warnings: the
    // place of its listing line.
    virtual void built(int scanCode, const ScanMapEntry& entry) {
        (void)scanCode;
        (void)entry;
    }
};

}  // namespace vorbix
