// Key definition lines of section "ScanCode": one fixed-column text per scan
// code, turned into one entry of the key table, and the listing of an entry
// that the log shows when "KeyDefineList" is on.
#pragma once

#include <cstddef>
#include <cstdint>

#include "AppPlatform.h"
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
};

// The warnings of the value of scanCode (as the reader returned it; at most
// its first 255 bytes are used): a flag digit that is no lowercase digit; a
// key code of a present group that mixes digits with other bytes, or holds a
// byte that is not ASCII (full-width digits typed with the input method on;
// a code of no digit at all, such as "---" or blanks, means "no key" on
// purpose); a
// group with text whose marker is a blank or lies past the line's end; a line
// that ends inside a key code; text past the last group. An empty value has
// none. Returns how many were added.
std::size_t keyLineWarnings(int scanCode, const char* value, KeyWarnings& out);

// The warnings of the names in section "ScanCode", as readSection returned it
// (length bytes; cut: it did not fit, so its last text is left unchecked),
// with table as built from the same file: a name that is none of the 256
// keys, a line of a key without "=", each line with "=" of a key after its
// first, which the reader never returns, and a key's first line with "=" and
// a value that left the entry undefined (Wine's reader takes a line without
// "=" before it for the key). Comment lines and empty lines have none.
// Returns how many were added.
std::size_t keySectionWarnings(const char* section, std::size_t length, bool cut, const ScanMap& table,
                               KeyWarnings& out);

// The section buffer of a load: room for 256 full lines and some more.
constexpr std::size_t kKeySectionBytes = 65536;

// Clears table and fills it from the 256 keys "0x000" to "0x0ff" of section
// "ScanCode"; with keyDefineList 1 logs the header lines and one listing line
// per defined entry. Logs each key's warnings after its listing line (or in
// its place), then those of the section's names, and returns how many
// warnings it logged, for the caller to tell the user. utf8Seen, when given,
// is set when a line reads as UTF-8 text (see looksLikeUtf8) and left alone
// otherwise. Allocates nothing.
std::size_t BuildScanMap(ScanMap& table, std::uint8_t keyDefineList, ProfileSource& profile,
                         const char* programDirectory, HookLibrary& library, bool* utf8Seen = nullptr);

}  // namespace vorbix
