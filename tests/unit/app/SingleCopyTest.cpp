// What each result of creating a named mutex means for the start, and the
// line it logs.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "SingleCopy.h"

namespace vorbix {
namespace {

struct MutexRow {
    const char* name;
    MutexScope scope;
    bool handle;          // CreateMutexA gave a handle
    std::uint32_t error;  // the last error after it
    MutexFound found;
    bool anotherCopy;
    std::string line;  // "" for no line
};

const MutexRow kMutexRows[] = {
    {"created", MutexScope::Session, true, 0, MutexFound::Created, false, ""},
    {"created, with a stale error before it", MutexScope::Session, true, 2, MutexFound::Created, false, ""},
    {"exists", MutexScope::Session, true, 183, MutexFound::Exists, true,
     "ANOTHER COPY RUNS (SESSION MUTEX Local\\Hanetoki.Vorbix) -> END"},
    {"exists, machine-wide", MutexScope::Machine, true, 183, MutexFound::Exists, true,
     "ANOTHER COPY RUNS (MACHINE MUTEX Global\\Hanetoki.Vorbix.0123456789abcdef) -> END"},
    {"access denied: an elevated copy's", MutexScope::Session, false, 5, MutexFound::AccessDenied, true,
     "ANOTHER COPY RUNS (SESSION MUTEX Local\\Hanetoki.Vorbix, ACCESS DENIED) -> END"},
    {"access denied: another user's, machine-wide", MutexScope::Machine, false, 5, MutexFound::AccessDenied, true,
     "ANOTHER COPY RUNS (MACHINE MUTEX Global\\Hanetoki.Vorbix.0123456789abcdef, ACCESS DENIED) -> END"},
    {"another object of that name", MutexScope::Session, false, 6, MutexFound::Failed, false,
     "MUTEX NOT CREATED (SESSION MUTEX Local\\Hanetoki.Vorbix, error 6) -> START"},
    {"a name the system refuses", MutexScope::Machine, false, 123, MutexFound::Failed, false,
     "MUTEX NOT CREATED (MACHINE MUTEX Global\\Hanetoki.Vorbix.0123456789abcdef, error 123) -> START"},
    {"no handle and no error", MutexScope::Session, false, 0, MutexFound::Failed, false,
     "MUTEX NOT CREATED (SESSION MUTEX Local\\Hanetoki.Vorbix, error 0) -> START"},
};

TEST(SingleCopy, EachMutexResultDecidesAndLogs) {
    for (const MutexRow& row : kMutexRows) {
        SCOPED_TRACE(row.name);
        const char* name = row.scope == MutexScope::Session ? "Local\\Hanetoki.Vorbix"
                                                            : "Global\\Hanetoki.Vorbix.0123456789abcdef";
        const MutexFound found = mutexFound(row.handle, row.error);
        EXPECT_EQ(found, row.found);
        EXPECT_EQ(anotherCopyRuns(found), row.anotherCopy);
        char line[192];
        std::memset(line, 'x', sizeof line);
        mutexLine(row.scope, name, found, row.error, line, sizeof line);
        EXPECT_EQ(std::string(line), row.line);
    }
}

// The other build's mutex is only opened: it runs while the mutex exists,
// even one this copy may not open; any other failure is no program.
TEST(SingleCopy, TheOtherBuildRunsWhileItsMutexExists) {
    const struct {
        const char* name;
        bool handle;
        std::uint32_t error;
        bool runs;
    } rows[] = {
        {"opened", true, 0, true},
        {"opened, with a stale error", true, 2, true},
        {"not there", false, 2, false},
        {"access denied: an elevated copy's", false, 5, true},
        {"another object of that name", false, 6, false},
        {"no handle and no error", false, 0, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(otherBuildMutexExists(row.handle, row.error), row.runs);
    }
}

}  // namespace
}  // namespace vorbix
