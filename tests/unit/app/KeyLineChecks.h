// What the key line tests check of an entry, and the warning lines among
// the log lines.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KeyLine.h"
#include "KeyLineCases.h"

namespace vorbix {

inline void expectEntry(const cases::KeyLineCase& row, const ScanMapEntry& e) {
    EXPECT_EQ(e.defined, row.defined);
    EXPECT_EQ(e.flagMask, row.flagMask);
    EXPECT_EQ(e.flagValue, row.flagValue);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(e.reserved[i], 0);
    for (int c = 0; c < 5; ++c) {
        SCOPED_TRACE("column " + std::to_string(c + 1));
        const ScanMapColumn& col = e.columns[c];
        const std::int32_t got[10] = {col.guestKeys[0],     col.guestKeys[1],     col.guestKeys[2],
                                      col.pravikonGuest[0], col.pravikonGuest[1], col.pravikonGuest[2],
                                      col.pravikonChars[0], col.pravikonChars[1], col.pravikonChars[2],
                                      col.pravikonChars[3]};
        for (int i = 0; i < 10; ++i) EXPECT_EQ(got[i], row.columns[c].v[i]) << "field " << i;
    }
}

inline bool isWarning(const std::string& line) { return line.rfind(kKeyWarningHead, 0) == 0; }

inline std::vector<std::string> withoutWarnings(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const std::string& line : lines)
        if (!isWarning(line)) out.push_back(line);
    return out;
}

inline std::vector<std::string> warningsOf(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const std::string& line : lines)
        if (isWarning(line)) out.push_back(line);
    return out;
}

inline const ScanMap kNoTable{};

class CollectedWarnings : public KeyWarnings {
public:
    std::vector<std::string> lines;
    void add(const char* line) override { lines.push_back(line); }
};

}  // namespace vorbix
