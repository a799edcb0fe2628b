// Key definition lines of section "ScanCode" and what they become: the
// entry of the key table and the listing line the log shows. Plain data, no
// test framework and no fake, so a Windows test can write the same lines into
// a real settings file.
//
// Values never begin with a blank or a quote: the system's reader drops
// leading blanks and a pair of enclosing quotes, which would shift every
// column.
#pragma once

#include <cstdint>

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

}  // namespace cases
}  // namespace vorbix
