#include "KeyTable.h"

#include <cstring>

#include "KeyLineWarnings.h"

namespace vorbix {

std::size_t buildKeyTable(const KeyLines& lines, ScanMap& table, KeyWarnings& warnings) {
    std::memset(&table, 0, sizeof table);
    std::size_t count = 0;
    for (int s = 0; s <= 0xFF; ++s) {
        const char* value = lines.value[s];
        if (value[0] == 0) continue;
        parseKeyLine(value, table.entries[s]);
        warnings.built(s, table.entries[s]);
        count += keyLineWarnings(s, value, warnings);
    }
    return count + keySectionWarnings(lines.section, lines.sectionLength, lines.sectionCut, table, warnings);
}

}  // namespace vorbix
