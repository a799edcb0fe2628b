// Key definition lines of section "ScanCode" and what they become: the
// entry of the key table and the listing line the log shows. Plain data, no
// test framework and no fake, so a Windows test can write the same lines into
// a real settings file.
//
// Values never begin with a blank or a quote: the system's reader drops
// leading blanks and a pair of enclosing quotes, which would shift every
// column.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace vorbix {
namespace cases {

struct KeyLineColumn {
    std::int32_t v[10];  // guestKeys[3], pravikonGuest[3], pravikonChars[4]
};

constexpr KeyLineColumn kBlank = {{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1}};
constexpr KeyLineColumn kZero = {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0}};

struct KeyLineCase {
    const char* name;
    int scanCode;
    const char* value;  // nullptr: the file has no line for the scan code
    std::int32_t defined;
    std::int32_t flagMask;
    std::int32_t flagValue;
    KeyLineColumn columns[5];  // no modifier, L_Shift, L_Ctrl, R_Shift, R_Ctrl
    const char* listing;       // nullptr: the entry gets no listing line
};

// Each row has a scan code of its own, so all rows can stand in one file.
constexpr KeyLineCase kKeyLineCases[] = {
    {"two flag digits only",
     0x1e, "80",
     1, 8, 0,
     {kBlank,
      kBlank,
      kBlank,
      kBlank,
      kBlank},
     "MapData -> 0x01e=80,fffffffff:fffffffff        ,fffffffff:fffffffff        ,fffffffff:fffffffff        ,fffffffff:fffffffff        ,fffffffff:fffffffff        "},
    {"a missing key",
     0x1f, nullptr,
     0, 0, 0, {kZero, kZero, kZero, kZero, kZero},
     nullptr},
    {"an empty value",
     0x20, "",
     0, 0, 0, {kZero, kZero, kZero, kZero, kZero},
     nullptr},
    {"capital letters are no digits",
     0x21, "A8,01E070000:",
     1, 0, 8,
     {{{-1, 0x070, 0x000, -1, -1, -1, -1, -1, -1, -1}},
      kBlank,
      kBlank,
      kBlank,
      kBlank},
     "MapData -> 0x021=08,fff070000:fffffffff        ,fffffffff:fffffffff        ,fffffffff:fffffffff        ,fffffffff:fffffffff        ,fffffffff:fffffffff        "},
    {"a blank marker hides valid digits",
     0x23, "00,01e01e01e 002070070a b c d ,03a000000:001000000        ,",
     1, 0, 0,
     {kBlank,
      {{0x03a, 0x000, 0x000, 0x001, 0x000, 0x000, -1, -1, -1, -1}},
      kBlank,
      kBlank,
      kBlank},
     "MapData -> 0x023=00,fffffffff:fffffffff        ,03a000000:001000000        ,fffffffff:fffffffff        ,fffffffff:fffffffff        ,fffffffff:fffffffff        "},
    {"a triplet of zeros is a key code of 0",
     0x24, "00,000000000:000000000",
     1, 0, 0,
     {{{0x000, 0x000, 0x000, 0x000, 0x000, 0x000, -1, -1, -1, -1}},
      kBlank,
      kBlank,
      kBlank,
      kBlank},
     "MapData -> 0x024=00,000000000:000000000        ,fffffffff:fffffffff        ,fffffffff:fffffffff        ,fffffffff:fffffffff        ,fffffffff:fffffffff        "},
    {"codes: a blank first byte, x and a blank, a double-byte and two single-byte characters",
     0x25, "00,070070070:002070070 xx \x82""\xa0""\xb6""\xde"",",
     1, 0, 0,
     {{{0x070, 0x070, 0x070, 0x002, 0x070, 0x070, -1, 0xff78, 0xa082, 0xdeb6}},
      kBlank,
      kBlank,
      kBlank,
      kBlank},
     "MapData -> 0x025=00,070070070:002070070  x \x82""\xa0""\xb6""\xde"",fffffffff:fffffffff        ,fffffffff:fffffffff        ,fffffffff:fffffffff        ,fffffffff:fffffffff        "},
    {"a value that ends after the marker",
     0x26, "00,070070070:00",
     1, 0, 0,
     {{{0x070, 0x070, 0x070, -1, -1, -1, -1, -1, -1, -1}},
      kBlank,
      kBlank,
      kBlank,
      kBlank},
     "MapData -> 0x026=00,070070070:fffffffff        ,fffffffff:fffffffff        ,fffffffff:fffffffff        ,fffffffff:fffffffff        ,fffffffff:fffffffff        "},
    {"a value that ends inside a code",
     0x27, "00,070070070:002070070a",
     1, 0, 0,
     {{{0x070, 0x070, 0x070, 0x002, 0x070, 0x070, 0xff61, -1, -1, -1}},
      kBlank,
      kBlank,
      kBlank,
      kBlank},
     "MapData -> 0x027=00,070070070:002070070a       ,fffffffff:fffffffff        ,fffffffff:fffffffff        ,fffffffff:fffffffff        ,fffffffff:fffffffff        "},
    {"the separators and the bytes past the groups may hold anything",
     0x28, "84\xff""070070070:002070070a x \x82""\xa0""\xb6""\xde""Z02a070000*003000000        \x81""                           ,                           ,11d000000!                 \xfe""\xff""\xfe""\x81""@ trailing text;=[x]",
     1, 8, 4,
     {{{0x070, 0x070, 0x070, 0x002, 0x070, 0x070, 0xff61, 0xff78, 0xa082, 0xdeb6}},
      {{0x02a, 0x070, 0x000, 0x003, 0x000, 0x000, -1, -1, -1, -1}},
      kBlank,
      kBlank,
      {{0x11d, 0x000, 0x000, -1, -1, -1, -1, -1, -1, -1}}},
     "MapData -> 0x028=84,070070070:002070070a x \x82""\xa0""\xb6""\xde"",02a070000:003000000        ,fffffffff:fffffffff        ,fffffffff:fffffffff        ,11d000000:fffffffff        "},
    {"right Ctrl as a key code with the extended flag",
     0x1d, "12,11d000000:",
     1, 1, 2,
     {{{0x11d, 0x000, 0x000, -1, -1, -1, -1, -1, -1, -1}},
      kBlank,
      kBlank,
      kBlank,
      kBlank},
     "MapData -> 0x01d=12,11d000000:fffffffff        ,fffffffff:fffffffff        ,fffffffff:fffffffff        ,fffffffff:fffffffff        ,fffffffff:fffffffff        "},
    {"bytes of any value",
     0x2a, "\xff""\x80""\x01""\x81""\xfe""\x7f""\xa0""\xdf""\xe0""\x10"" 0\x7f""z\xfc""@\x81""\x5c""\x80""\x9f""\xff""\xff""\xfe""@\xa0""\xa0""\xdf""\xdf""\xc0""\xc1""\xd0""\x88""",
     1, 0, 0,
     {{{-1, -1, -1, -1, -1, -1, 0x40fe, 0xa0a0, 0xdfdf, 0xc1c0}},
      kBlank,
      kBlank,
      kBlank,
      kBlank},
     "MapData -> 0x02a=00,fffffffff:fffffffff\xfe""@\xa0""\xa0""\xdf""\xdf""\xc0""\xc1"",fffffffff:fffffffff        ,fffffffff:fffffffff        ,fffffffff:fffffffff        ,fffffffff:fffffffff        "},
    {"a 300-byte value is read as its first 255 bytes",
     0x2b, "80,070070070:002070070a x \x82""\xa0""\xb6""\xde"",02a070000:003000000        ,000000000:                 ,                           ,11d01e11d:001      \x83""J      qqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqq",
     1, 8, 0,
     {{{0x070, 0x070, 0x070, 0x002, 0x070, 0x070, 0xff61, 0xff78, 0xa082, 0xdeb6}},
      {{0x02a, 0x070, 0x000, 0x003, 0x000, 0x000, -1, -1, -1, -1}},
      {{0x000, 0x000, 0x000, -1, -1, -1, -1, -1, -1, -1}},
      kBlank,
      {{0x11d, 0x01e, 0x11d, 0x001, -1, -1, 0x4a83, -1, -1, -1}}},
     "MapData -> 0x02b=80,070070070:002070070a x \x82""\xa0""\xb6""\xde"",02a070000:003000000        ,000000000:fffffffff        ,fffffffff:fffffffff        ,11d01e11d:001ffffff\x83""J      "},
    {"flag digits f and f",
     0x2c, "ff",
     1, 15, 15,
     {kBlank,
      kBlank,
      kBlank,
      kBlank,
      kBlank},
     "MapData -> 0x02c=ff,fffffffff:fffffffff        ,fffffffff:fffffffff        ,fffffffff:fffffffff        ,fffffffff:fffffffff        ,fffffffff:fffffffff        "},
    {"all five groups",
     0x70, "80,070070070:002070070a x \x82""\xa0""\xb6""\xde"",02a070000:003000000        ,000000000:                 ,                           ,11d01e11d:001      \x83""J      ",
     1, 8, 0,
     {{{0x070, 0x070, 0x070, 0x002, 0x070, 0x070, 0xff61, 0xff78, 0xa082, 0xdeb6}},
      {{0x02a, 0x070, 0x000, 0x003, 0x000, 0x000, -1, -1, -1, -1}},
      {{0x000, 0x000, 0x000, -1, -1, -1, -1, -1, -1, -1}},
      kBlank,
      {{0x11d, 0x01e, 0x11d, 0x001, -1, -1, 0x4a83, -1, -1, -1}}},
     "MapData -> 0x070=80,070070070:002070070a x \x82""\xa0""\xb6""\xde"",02a070000:003000000        ,000000000:fffffffff        ,fffffffff:fffffffff        ,11d01e11d:001ffffff\x83""J      "},
};

// Lines and the warnings their load logs, in order: what the rules above
// make of a line where that differs from what it says. A line may give none.
// Each row has a scan code of its own, apart from kKeyLineCases' too, so all
// rows can stand in one file.
struct KeyWarningCase {
    const char* name;
    int scanCode;
    const char* value;
    const char* warnings[3];  // up to the first nullptr
};

constexpr KeyWarningCase kKeyWarningCases[] = {
    {"a capital letter in a key code", 0x40, "80,02B000000:",
     {"KEY DEFINE WARNING 0x040: the key code \"02B\" at positions 3-5 (Normal) has a capital letter 'B' at"
      " position 5: read as no key"}},
    {"another letter in a key code", 0x41, "80,0g1000000:",
     {"KEY DEFINE WARNING 0x041: the key code \"0g1\" at positions 3-5 (Normal) has the letter 'g' at position 4:"
      " read as no key"}},
    {"a blank inside a key code", 0x42, "80,0 1000000:",
     {"KEY DEFINE WARNING 0x042: the key code \"0 1\" at positions 3-5 (Normal) has a blank at position 4: read as"
      " no key"}},
    {"a double-byte character inside a key code, not shown", 0x43, "80,000038\x82\xa0" "0:",
     {"KEY DEFINE WARNING 0x043: the key code at positions 9-11 (Normal) has a full-width character '\x82\xa0' at"
      " position 9: read as no key"}},
    // ０２ｂ: each character two bytes, so the codes after it shift too.
    {"full-width digits typed with the input method on", 0x4d, "80,\x82\x4f\x82\x51\x82\x82" "000:---------",
     {"KEY DEFINE WARNING 0x04d: the key code at positions 3-5 (Normal) has a full-width character '\x82\x4f' at"
      " position 3: read as no key",
      "KEY DEFINE WARNING 0x04d: the key code at positions 6-8 (Normal) has part of a full-width character"
      " '\x82\x51' at position 6: read as no key"}},
    {"a full-width flag digit and a half-width katakana in a Pravikon key code", 0x4e,
     "\x82\x57,01e000000:\xb1--------",  // ８ and ｱ
     {"KEY DEFINE WARNING 0x04e: the flag digit at position 0 is a full-width character '\x82\x57', not a lowercase"
      " hexadecimal digit: read as 0",
      "KEY DEFINE WARNING 0x04e: the flag digit at position 1 is part of a full-width character '\x82\x57', not a"
      " lowercase hexadecimal digit: read as 0",
      "KEY DEFINE WARNING 0x04e: the key code at positions 13-15 (Normal) has a half-width katakana '\xb1' at"
      " position 13: read as no key"}},
    {"codes of no digit at all are no key on purpose", 0x44, "80,---   GGG:---------", {}},
    {"flag digits: a capital letter and a blank", 0x45, "F ,01e000000:",
     {"KEY DEFINE WARNING 0x045: the flag digit at position 0 is a capital letter 'F', not a lowercase hexadecimal"
      " digit: read as 0",
      "KEY DEFINE WARNING 0x045: the flag digit at position 1 is a blank, not a lowercase hexadecimal digit: read"
      " as 0"}},
    {"a line that ends before its second flag digit", 0x46, "8",
     {"KEY DEFINE WARNING 0x046: the line ends before the flag digit at position 1: read as 0"}},
    {"a group that ends before its marker", 0x47, "80,01e000",
     {"KEY DEFINE WARNING 0x047: group Normal (positions 3-30) ends at position 8, before its marker at position"
      " 12: the whole group is read as no key"}},
    {"a group with text and a blank marker", 0x48, "80,01e000000:---------        ,02a01e000 002000000",
     {"KEY DEFINE WARNING 0x048: group L_Shift (positions 31-58) has text but a blank marker at position 40: the"
      " whole group is read as no key"}},
    {"a line that ends inside a key code after the marker", 0x49, "80,01e000000:00",
     {"KEY DEFINE WARNING 0x049: the line ends inside the key code at positions 13-15 (Normal): read as no key"}},
    {"a capital letter in the last group's Pravikon keys", 0x4a,
     "80,---------:---------        ,---------:---------        ,---------:---------        ,"
     "---------:---------        ,---------:00111D000",
     {"KEY DEFINE WARNING 0x04a: the key code \"11D\" at positions 128-130 (R_Ctrl) has a capital letter 'D' at"
      " position 130: read as no key"}},
    {"text past the last group", 0x4b,
     "80,01e000000:---------        ,---------:---------        ,---------:---------        ,"
     "---------:---------        ,---------:---------        ,; note",
     {"KEY DEFINE WARNING 0x04b: text at positions 143-148 is past the last group (R_Ctrl ends at position 142):"
      " never read"}},
    {"the README's example line", 0x73, "80,02b000000:         \x82\xeb\xdb \x83\x8d\xdb ,00002a00c:", {}},
    {"zeros, right Ctrl and separators of any byte", 0x4c, "c0x11d000000:000000000;;;;;;;;*02a01e000!", {}},
};

// Lines of section "ScanCode" whose names the reader never returns as
// written, and the warnings of the section. The rows stand in files of their
// own; values are ones without warnings.
struct KeySectionCase {
    const char* name;
    const char* lines;  // the section's lines, CR LF after each
    const char* warnings[3];
};

constexpr KeySectionCase kKeySectionCases[] = {
    {"a key of two digits", "0x21=80,01e000000:\r\n",
     {"KEY DEFINE WARNING 0x21: a key name that is never read (the keys are 0x000 to 0x0ff)"}},
    {"a key past 0x0ff", "0x1ff=80,01e000000:\r\n",
     {"KEY DEFINE WARNING 0x1ff: a key name that is never read (the keys are 0x000 to 0x0ff)"}},
    {"a second and a third line of a key", "0x050=80,01e000000:\r\n0x050=80,030000000:\r\n0X050=80,\r\n",
     {"KEY DEFINE WARNING 0x050: line 2 of this key, never read (only its first line with \"=\" counts)",
      "KEY DEFINE WARNING 0x050: line 3 of this key, never read (only its first line with \"=\" counts)"}},
    {"a line of a key without =", "0x051\r\n",
     {"KEY DEFINE WARNING 0x051: a line without \"=\", never read as a definition"}},
    {"a Japanese name", "\x83\x4c\x81\x5b=80\r\n",  // キー
     {"KEY DEFINE WARNING \x83\x4c\x81\x5b: a key name that is never read (the keys are 0x000 to 0x0ff)"}},
    {"a key in capitals, blanks around =, comments and empty lines are read as meant",
     "0X05A=80,01e000000:\r\n0x05b = 80,01e000000:\r\n; 0x21=a comment\r\n\r\n  ;indented\r\n", {}},
};

// A key's name as the file writes it: "0x01e".
inline std::string keyOf(int scanCode) {
    char key[8];
    std::snprintf(key, sizeof key, "0x%3.3x", static_cast<unsigned>(scanCode));
    return key;
}

// A row's warnings, up to the first nullptr.
template <std::size_t N>
std::vector<std::string> listOf(const char* const (&texts)[N]) {
    std::vector<std::string> out;
    for (const char* text : texts)
        if (text != nullptr) out.push_back(text);
    return out;
}

}  // namespace cases
}  // namespace vorbix
