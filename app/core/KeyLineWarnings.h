// The warnings of the key definition lines: what the reading rules make of a
// line or a section's names where that differs from what the user wrote.
#pragma once

#include <cstddef>

#include "KeyLine.h"

namespace vorbix {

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

}  // namespace vorbix
