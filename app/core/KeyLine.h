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

// Clears table and fills it from the 256 keys "0x000" to "0x0ff" of section
// "ScanCode"; with keyDefineList 1 logs the header lines and one listing line
// per defined entry. utf8Seen, when given, is set when a line reads as UTF-8
// text (see looksLikeUtf8) and left alone otherwise.
void BuildScanMap(ScanMap& table, std::uint8_t keyDefineList, ProfileSource& profile,
                  const char* programDirectory, HookLibrary& library, bool* utf8Seen = nullptr);

}  // namespace vorbix
