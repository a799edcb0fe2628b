// One key definition line of any bytes: its entry keeps to the table's
// rules, the blank-marker rule holds, the listing line has its fixed width,
// and nothing is read past the line.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "FuzzChecks.h"
#include "KeyLine.h"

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
    if (length == 0) return 0;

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
    return 0;
}
