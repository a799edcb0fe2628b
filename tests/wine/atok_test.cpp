// Binding ATOK's library for real: where the library's restricted search
// finds our "atoklib.dll" double it is loaded, logged and unloaded; planted
// only in the loading program's current directory it is never loaded.
// Wine has the restricted search flags, so the fallback for systems without
// them (the system directory by full path) is called directly as well.
//
// Each case copies this program and Vorbix.dll into a fresh directory and runs
// the copy as a probe ("--probe"), so that its log (in that directory's "log")
// holds the probe's lines alone. The test process itself never maps Vorbix.dll.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "SharedHookState.h"
#include "Win32Platform.h"
#include "WineHarness.h"

namespace {

constexpr DWORD kProbeTimeoutMs = 30000;

// What the probe saw, as bits of its exit code.
enum ProbeBits : DWORD {
    kVorbixLoaded = 1,      // LoadLibrary of Vorbix.dll worked
    kAtokMapped = 2,        // atoklib.dll was in the process while Vorbix.dll was
    kAtokGoneAfter = 4,     // and was gone after Vorbix.dll was freed
    kPlainSearchFinds = 8,  // the ordinary search (current directory included) finds one
};

int probe() {
    DWORD bits = 0;
    const HMODULE vorbix = LoadLibraryA((harness::moduleDirectory() + "\\" VORBIX_DLL_FILE).c_str());
    if (vorbix == nullptr) return 0x100;
    bits |= kVorbixLoaded;
    if (GetModuleHandleA("atoklib.dll") != nullptr) bits |= kAtokMapped;
    FreeLibrary(vorbix);
    if (GetModuleHandleA("atoklib.dll") == nullptr) bits |= kAtokGoneAfter;
    // For contrast: the search an unguarded LoadLibraryA would make.
    if (const HMODULE plain = LoadLibraryA("atoklib.dll")) {
        bits |= kPlainSearchFinds;
        FreeLibrary(plain);
    }
    return static_cast<int>(bits);
}

std::string systemDirectory() {
    char path[MAX_PATH] = {};
    GetSystemDirectoryA(path, MAX_PATH);
    return path;
}

// The doubles are built into directories of their own next to bin, so that
// no test program in bin binds one by accident.
std::string doublePath(const char* flavour) {
    return harness::moduleDirectory() + "\\..\\" + flavour + "\\atoklib.dll";
}

// A copy of a double that is removed again however the test leaves its scope:
// one left in the system directory would be bound by every later run.
class PlantedFile {
public:
    explicit PlantedFile(std::string path) : path_(std::move(path)) {}
    PlantedFile(const PlantedFile&) = delete;
    PlantedFile& operator=(const PlantedFile&) = delete;
    ~PlantedFile() { remove(); }
    bool plant(const char* flavour) { return path_.empty() || CopyFileA(doublePath(flavour).c_str(), path_.c_str(), FALSE); }
    void remove() {
        if (!path_.empty()) DeleteFileA(path_.c_str());
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

enum class Place { Nowhere, ProgramDirectory, CurrentDirectoryOnly, SystemDirectory };

struct Row {
    const char* name;
    const char* flavour;  // the build directory of the double (see atok.cmake)
    Place place;
    DWORD expectedBits;
    const char* attachLine;
    bool unloadLine;
};

std::vector<std::string> messagesOf(const std::vector<harness::LogLine>& lines) {
    std::vector<std::string> out;
    for (const auto& line : lines) out.push_back(line.message);
    return out;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) text += "  " + line + "\n";
    return text;
}

TEST(AtokBinding, LoadsOnlyWhereTheRestrictedSearchLooks) {
    const DWORD all = kVorbixLoaded | kAtokMapped | kAtokGoneAfter | kPlainSearchFinds;
    const Row rows[] = {
        {"next to the program", "atok", Place::ProgramDirectory, all, "[VorbixDll]: ATOLLIB.DLL LOADED", true},
        {"in the system directory", "atok", Place::SystemDirectory, all, "[VorbixDll]: ATOLLIB.DLL LOADED", true},
        {"without AT_ImmGetKanjiOn: still bound", "atok-partial", Place::ProgramDirectory, all,
         "[VorbixDll]: ATOLLIB.DLL LOADED", true},
        {"a library of that name without any entry point: not ATOK", "atok-foreign", Place::ProgramDirectory,
         kVorbixLoaded | kAtokGoneAfter | kPlainSearchFinds, "[VorbixDll]: ATOLLIB.DLL NOT FOUND", false},
        {"planted in the current directory only: not loaded", "atok", Place::CurrentDirectoryOnly,
         kVorbixLoaded | kAtokGoneAfter | kPlainSearchFinds, "[VorbixDll]: ATOLLIB.DLL NOT FOUND", false},
        {"absent", "atok", Place::Nowhere, kVorbixLoaded | kAtokGoneAfter, "[VorbixDll]: ATOLLIB.DLL NOT FOUND",
         false},
    };
    const std::string self = harness::moduleDirectory() + "\\atok_test.exe";
    const std::string dll = harness::moduleDirectory() + "\\" VORBIX_DLL_FILE;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string program = harness::makeRunDirectory("atok");
        const std::string current = harness::makeRunDirectory("atok-cwd");
        ASSERT_FALSE(program.empty());
        ASSERT_FALSE(current.empty());
        ASSERT_TRUE(CopyFileA(self.c_str(), (program + "\\atok_test.exe").c_str(), FALSE));
        ASSERT_TRUE(CopyFileA(dll.c_str(), (program + "\\" VORBIX_DLL_FILE).c_str(), FALSE));
        PlantedFile planted(row.place == Place::ProgramDirectory       ? program + "\\atoklib.dll"
                            : row.place == Place::CurrentDirectoryOnly ? current + "\\atoklib.dll"
                            : row.place == Place::SystemDirectory      ? systemDirectory() + "\\atoklib.dll"
                                                                       : std::string());
        ASSERT_TRUE(planted.plant(row.flavour));

        harness::ChildProcess child;
        ASSERT_TRUE(child.start(program + "\\atok_test.exe", "--probe", current));
        ASSERT_TRUE(child.wait(kProbeTimeoutMs, false));
        const DWORD bits = child.exitCode();
        planted.remove();

        EXPECT_EQ(bits, row.expectedBits);
        const auto files = harness::listFiles(program + "\\log", "log#*.txt");
        ASSERT_EQ(files.size(), 1u);
        const auto lines = messagesOf(harness::readLog(program + "\\log\\" + files[0]));
        // The attach block ends with the ATOK line; the detach block starts
        // with the unload line when ATOK was bound.
        std::size_t keyProc = lines.size();
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (lines[i].rfind("[VorbixDll]: DLL KEYPROC ADDR = 0x", 0) == 0) keyProc = i;
        ASSERT_LT(keyProc + 2, lines.size()) << joined(lines);
        EXPECT_EQ(lines[keyProc + 1], row.attachLine) << joined(lines);
        if (row.unloadLine) {
            EXPECT_EQ(lines[keyProc + 2], "[VorbixDll]: ATOLLIB.DLL UNLOADED") << joined(lines);
        } else {
            EXPECT_EQ(lines[keyProc + 2], "[VorbixDll]: PROCESS DETACH, REFERNCE COUNT = 0") << joined(lines);
            EXPECT_EQ(std::count(lines.begin(), lines.end(), "[VorbixDll]: ATOLLIB.DLL UNLOADED"), 0) << joined(lines);
        }
        harness::removeTree(program);
        harness::removeTree(current);
    }
}

// Both ways of the restricted search, called directly in this process with
// the double planted in a directory that is made current.
TEST(AtokBinding, NeitherSearchLooksInTheCurrentDirectory) {
    using Search = Win32Platform::Search;
    struct SearchRow {
        const char* name;
        Search search;
        Place place;
        bool found;
    };
    const SearchRow rows[] = {
        {"default directories, planted in the current directory", Search::DefaultDirectories,
         Place::CurrentDirectoryOnly, false},
        {"system directory only, planted in the current directory", Search::SystemDirectoryOnly,
         Place::CurrentDirectoryOnly, false},
        {"default directories, in the system directory", Search::DefaultDirectories, Place::SystemDirectory, true},
        {"system directory only, in the system directory", Search::SystemDirectoryOnly, Place::SystemDirectory, true},
    };
    char saved[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, saved);
    for (const SearchRow& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_EQ(GetModuleHandleA("atoklib.dll"), nullptr);
        const std::string current = harness::makeRunDirectory("atok-cwd");
        ASSERT_FALSE(current.empty());
        PlantedFile planted(row.place == Place::SystemDirectory ? systemDirectory() + "\\atoklib.dll"
                                                                : current + "\\atoklib.dll");
        ASSERT_TRUE(planted.plant("atok"));
        ASSERT_TRUE(SetCurrentDirectoryA(current.c_str()));

        const HMODULE module = Win32Platform::loadLibraryBy("atoklib.dll", row.search);
        char loadedFrom[MAX_PATH] = {};
        if (module != nullptr) GetModuleFileNameA(module, loadedFrom, MAX_PATH);
        if (module != nullptr) FreeLibrary(module);
        SetCurrentDirectoryA(saved);
        planted.remove();
        harness::removeTree(current);

        EXPECT_EQ(module != nullptr, row.found);
        if (row.found) {
            EXPECT_EQ(lstrcmpiA(loadedFrom, planted.path().c_str()), 0) << loadedFrom;
        }
    }
}

// The seam calls the entry points with ATOK's calling convention (WINAPI)
// and its arguments, and never calls one that is missing.
TEST(AtokBinding, EntryPointsAreCalledWithTheirArgumentsAndOnlyWhenPresent) {
    using LastCall = void(WINAPI*)(HANDLE*, DWORD*, LONG*);
    struct CallRow {
        const char* name;
        const char* flavour;
        bool haveGetKanjiOn;
        std::int32_t kanjiOn;  // what atokGetKanjiOn reports for the context 0x1234
        LONG calls;            // entry point calls that arrived
    };
    const CallRow rows[] = {
        {"all three", "atok", true, 1, 3},
        {"without AT_ImmGetKanjiOn: counts as off, never called", "atok-partial", false, 0, 2},
    };
    for (const CallRow& row : rows) {
        SCOPED_TRACE(row.name);
        PlantedFile planted(systemDirectory() + "\\atoklib.dll");
        ASSERT_TRUE(planted.plant(row.flavour));
        Win32Platform platform(nullptr);
        vorbix::AtokBinding atok;
        platform.bindAtok(atok);
        ASSERT_NE(atok.module, 0u);
        EXPECT_EQ(atok.getKanjiOn != nullptr, row.haveGetKanjiOn);
        ASSERT_NE(atok.setKanjiOn, nullptr);
        ASSERT_NE(atok.setInputModeEx, nullptr);
        const auto lastCall = reinterpret_cast<LastCall>(reinterpret_cast<INT_PTR>(
            GetProcAddress(reinterpret_cast<HMODULE>(atok.module), "AT_DoubleLastCall")));
        ASSERT_NE(lastCall, nullptr);

        EXPECT_EQ(platform.atokGetKanjiOn(atok, 0x1234), row.kanjiOn);
        platform.atokSetKanjiOn(atok, 0x1234);
        platform.atokSetInputModeEx(atok, 0x5678, 0x30001);
        HANDLE context = nullptr;
        DWORD mode = 0;
        LONG calls = 0;
        lastCall(&context, &mode, &calls);
        EXPECT_EQ(context, reinterpret_cast<HANDLE>(0x5678));
        EXPECT_EQ(mode, 0x30001u);
        EXPECT_EQ(calls, row.calls);

        platform.freeAtok(atok);
        EXPECT_EQ(atok.module, 0u);
        EXPECT_EQ(GetModuleHandleA("atoklib.dll"), nullptr);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "--probe") return probe();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
