// The key table from the key definition lines a load read: above a line's
// own rules (KeyLine) and its warnings (KeyLineWarnings), which it uses both.
// Reads no file and logs nothing: the lines come in, the table and the
// warnings go out.
#pragma once

#include <cstddef>

#include "KeyLine.h"
#include "ScanMap.h"

namespace vorbix {

// The section buffer of a load: room for 256 full lines and some more.
constexpr std::size_t kKeySectionBytes = 65536;

// The key definitions of a file as the system's reader gave them: the value
// of each key "0x000" to "0x0ff" (NUL terminated, "" when there is none), and
// the section as listed (see keySectionWarnings), which only the warnings read.
struct KeyLines {
    char value[256][kKeyLineBytes] = {};
    char section[kKeySectionBytes] = {};
    std::size_t sectionLength = 0;
    bool sectionCut = false;
};

// Clears table and fills it from lines. Hands each defined entry to
// warnings.built, then that key's warnings, and after the 256 keys those of
// the section's names; returns how many warnings it handed over. Allocates
// nothing.
std::size_t buildKeyTable(const KeyLines& lines, ScanMap& table, KeyWarnings& warnings);

}  // namespace vorbix
