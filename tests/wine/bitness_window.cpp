// The bitness of a window's process, asked for real: windows of this process,
// a fixture window of this build in a process of its own, the other build's
// fixture, and handles of no window. Both ways of asking (IsWow64Process2,
// and IsWow64Process alone as on systems without it) must give one answer.
//
//   bitness_window.exe                      the tests
//   bitness_window.exe --probe HWND...      asks about each window (hex) and
//       exits with two bits per window, the first window lowest: 0 own,
//       1 other, 2 unknown; kProbeDisagreed when the two ways differed.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Bitness.h"
#include "WineHarness.h"

namespace {

using vorbix::Bitness;

constexpr DWORD kStartTimeoutMs = 15000;
constexpr DWORD kProbeDisagreed = 0x100;
constexpr DWORD kProbeFailed = 0x200;

const char* nameOf(Bitness bitness) {
    switch (bitness) {
        case Bitness::Own: return "own";
        case Bitness::Other: return "other";
        case Bitness::Unknown: return "unknown";
    }
    return "?";
}

// A fixture window in a process of its own, from this build or another's directory.
struct Fixture {
    harness::ChildProcess process;
    harness::FixtureView view;

    bool start(const std::string& directory) {
        if (!process.start(directory + "\\fixture_window.exe", "60", "")) return false;
        return harness::waitForFixture(view, process, kStartTimeoutMs);
    }
    ~Fixture() {
        if (view.ready()) PostMessageA(view.window(), WM_CLOSE, 0, 0);
        process.wait(kStartTimeoutMs, true);
    }
};

// The way of systems without IsWow64Process2: while it is hidden, the
// lookups of the code linked into this program find nothing.
using LookUpFunction = FARPROC(WINAPI*)(HMODULE, LPCSTR);
LookUpFunction realLookUp = nullptr;
bool hideWow64Process2 = false;
int hiddenLookUps = 0;

FARPROC WINAPI lookUp(HMODULE module, LPCSTR name) {
    if (hideWow64Process2 && !IS_INTRESOURCE(name) && std::strcmp(name, "IsWow64Process2") == 0) {
        ++hiddenLookUps;
        return nullptr;
    }
    return realLookUp(module, name);
}

Bitness askWithoutIsWow64Process2(HWND window) {
    if (realLookUp == nullptr) {
        const auto real = reinterpret_cast<LookUpFunction>(
            reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetProcAddress")));
        if (!harness::redirectImport(reinterpret_cast<void*>(real), reinterpret_cast<void*>(&lookUp))) {
            ADD_FAILURE() << "the import of GetProcAddress was not found";
            return Bitness::Unknown;
        }
        realLookUp = real;
    }
    hideWow64Process2 = true;
    const Bitness bitness = vorbix::bitnessOfWindow(window);
    hideWow64Process2 = false;
    return bitness;
}

// Asks both ways and checks that they agree.
Bitness askBothWays(HWND window) {
    const Bitness best = vorbix::bitnessOfWindow(window);
    const Bitness wow64 = askWithoutIsWow64Process2(window);
    EXPECT_EQ(nameOf(best), std::string(nameOf(wow64))) << "IsWow64Process2 and IsWow64Process disagree";
    return best;
}

int probe(int argc, char** argv) {
    DWORD code = 0;
    for (int i = 2; i < argc; ++i) {
        char* end = nullptr;
        const unsigned long long value = std::strtoull(argv[i], &end, 16);
        if (end == argv[i] || *end != 0 || i - 2 >= 4) return static_cast<int>(kProbeFailed);
        const HWND window = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(value));
        const Bitness best = vorbix::bitnessOfWindow(window);
        if (askWithoutIsWow64Process2(window) != best) code |= kProbeDisagreed;
        code |= static_cast<DWORD>(best) << (2 * (i - 2));
    }
    return static_cast<int>(code);
}

// The way a system without IsWow64Process2 asks is compared with the other
// only where the system has both.
TEST(Bitness, SystemHasBothWaysOfAsking) {
    EXPECT_NE(GetProcAddress(GetModuleHandleA("kernel32.dll"), "IsWow64Process2"), nullptr)
        << "without IsWow64Process2 both ways are the same and the comparisons below prove nothing";
}

TEST(Bitness, WindowsOfThisBuild) {
    const HWND own = CreateWindowExA(0, "STATIC", "bitness", WS_OVERLAPPED, 0, 0, 50, 50, nullptr, nullptr,
                                     GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(own, nullptr);
    const HWND destroyed = CreateWindowExA(0, "STATIC", "gone", WS_OVERLAPPED, 0, 0, 50, 50, nullptr, nullptr,
                                           GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(destroyed, nullptr);
    ASSERT_TRUE(DestroyWindow(destroyed));
    Fixture fixture;
    ASSERT_TRUE(fixture.start(harness::moduleDirectory()));

    struct Row {
        const char* name;
        HWND window;
        Bitness expected;
    };
    const Row rows[] = {
        {"a window of this process", own, Bitness::Own},
        {"the fixture of this build, another process", fixture.view.window(), Bitness::Own},
        // The desktop window belongs to the system's own desktop process,
        // a 64-bit one on a 64-bit system (and in the 64-bit Wine prefix).
        {"the desktop window: a process of the 64-bit system", GetDesktopWindow(),
         sizeof(void*) == 8 ? Bitness::Own : Bitness::Other},
        {"no window", nullptr, Bitness::Unknown},
        {"a destroyed window", destroyed, Bitness::Unknown},
        {"a handle that never was a window", reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x7ffe)),
         Bitness::Unknown},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_STREQ(nameOf(askBothWays(row.window)), nameOf(row.expected));
    }
    EXPECT_GT(hiddenLookUps, 0) << "the second way was never asked without IsWow64Process2";
    DestroyWindow(own);
}

#ifdef VORBIX_I686_BIN
std::string hexOf(HWND window) {
    char text[32];
    std::snprintf(text, sizeof text, "%llx",
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(window)));
    return text;
}

// From the 64-bit side and from the 32-bit side: the 32-bit build's copy of
// this program is the probe that asks as a 32-bit program.
TEST(Bitness, WindowsOfTheOtherBuild) {
    const std::string i686 = VORBIX_I686_BIN;
    ASSERT_TRUE(harness::fileExists(i686 + "\\fixture_window.exe"))
        << "the 32-bit build is not there (" << i686 << "): build the windows preset before these tests";
    Fixture wide;
    ASSERT_TRUE(wide.start(harness::moduleDirectory()));
    Fixture narrow;
    ASSERT_TRUE(narrow.start(i686));

    {
        SCOPED_TRACE("asked by this 64-bit program");
        EXPECT_STREQ(nameOf(askBothWays(wide.view.window())), "own");
        EXPECT_STREQ(nameOf(askBothWays(narrow.view.window())), "other");
    }
    {
        SCOPED_TRACE("asked by the 32-bit probe");
        harness::ChildProcess probe;
        ASSERT_TRUE(probe.start(i686 + "\\bitness_window.exe",
                                "--probe " + hexOf(wide.view.window()) + " " + hexOf(narrow.view.window()), ""));
        ASSERT_TRUE(probe.wait(kStartTimeoutMs, true));
        const DWORD code = probe.exitCode();
        EXPECT_EQ(code & (kProbeDisagreed | kProbeFailed), 0u) << "probe exit code 0x" << std::hex << code;
        EXPECT_STREQ(nameOf(static_cast<Bitness>(code & 3)), "other") << "the 64-bit fixture";
        EXPECT_STREQ(nameOf(static_cast<Bitness>((code >> 2) & 3)), "own") << "the 32-bit fixture";
    }
}
#endif

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "--probe") == 0) return probe(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
