// The first key after a switch (bench/wine/focus.sh runs it): the tray
// program of a given directory watches two fixture windows, both targets.
// A window takes the front, from an ordinary window or from the other
// target, and Q is typed D ms after the target has the front and the focus
// (D = 0, 10, 30, 60, 150); the settings rewrite Q to A. For each delay it
// counts the keys that arrived rewritten, and gives the median and the
// largest time from the front's change to the hook (the library's "KEY HOOK
// SUCCEED" line), beside focus_bare, which only listens for the same
// events (foreground and focus) and stamps them, in the same run, and the
// time from the bare listener's first event of the target to the hook.
// Two kinds of target, one table each: windows that keep the focus
// themselves, and windows that hand it on to a screen inside them (the
// fixture's "screen"), as an emulator does; Wine 8.0 raises an event on
// the activation of the second kind only.
//
//   focus_bench.exe program-directory rounds label
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "FocusStamps.h"
#include "WineHarness.h"

namespace {

constexpr DWORD kStartTimeoutMs = 20000;
constexpr int kQ = 0x10;
constexpr int kA = 0x1E;
constexpr int kDelays[] = {0, 10, 30, 60, 150};
#ifndef VORBIX_PROGRAM_FILE
#define VORBIX_PROGRAM_FILE "Vorbix.exe"
#endif

struct Fixture {
    harness::ChildProcess process;
    harness::FixtureView view;
    HWND window = nullptr;
    DWORD thread = 0;
};

bool copyInto(const std::string& from, const std::string& dir, const char* name) {
    return CopyFileA((from + "\\" + name).c_str(), (dir + "\\" + name).c_str(), FALSE) != 0;
}

class Log {
public:
    explicit Log(std::string dir) : dir_(std::move(dir)) {}
    std::vector<harness::LogLine> lines() const {
        const auto files = harness::listFiles(dir_ + "\\log", "log#0*.txt");
        return files.size() == 1 ? harness::readLog(dir_ + "\\log\\" + files[0]) : std::vector<harness::LogLine>{};
    }
    int count(const char* prefix) const {
        int n = 0;
        for (const auto& line : lines()) n += line.message.rfind(prefix, 0) == 0 ? 1 : 0;
        return n;
    }
    // The ms within the hour of the n-th line that begins with prefix (from 0); -1 when none.
    double stampOf(const char* prefix, int n) const {
        for (const auto& line : lines()) {
            if (line.message.rfind(prefix, 0) != 0 || n-- > 0) continue;
            const std::string& raw = line.raw;
            return (std::atoi(raw.substr(14, 2).c_str()) * 60 + std::atoi(raw.substr(17, 2).c_str())) * 1000.0 +
                   std::atoi(raw.substr(20, 3).c_str()) + 0.5;  // the stamp is cut to the millisecond
        }
        return -1;
    }

private:
    std::string dir_;
};

constexpr const char* kHook = "[VorbixDll]: KEY HOOK SUCCEED";
constexpr const char* kUnhook = "[VorbixDll]: KEY UNHOOK";

bool waitForCount(const Log& log, const char* prefix, int count, DWORD ms) {
    return harness::waitUntil([&] { return log.count(prefix) >= count; }, ms);
}

double median(std::vector<double> v) {
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}
double largest(const std::vector<double>& v) { return v.empty() ? -1 : *std::max_element(v.begin(), v.end()); }

std::string figure(double ms) {
    if (ms < 0) return "    -";
    char text[32];
    std::snprintf(text, sizeof text, "%5.1f", ms);
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: focus_bench program-directory rounds label\n");
        return 2;
    }
    const std::string from = argv[1];
    const int rounds = std::max(1, std::atoi(argv[2]));
    const std::string label = argv[3];
    const std::string bin = harness::moduleDirectory();
    const std::string dir = harness::makeRunDirectory("focus");
    const std::string peer = dir + "\\peer";
    if (dir.empty() || !CreateDirectoryA(peer.c_str(), nullptr)) return 2;
    for (const char* name : {VORBIX_PROGRAM_FILE, VORBIX_DLL_FILE})
        if (!copyInto(from, dir, name)) {
            std::fprintf(stderr, "cannot copy %s from %s\n", name, from.c_str());
            return 2;
        }
    if (!copyInto(bin, peer, "fixture_window.exe") || !copyInto(bin, dir, "focus_bare.exe")) return 2;
    harness::writeWholeFile(dir + "\\Vorbix.ini",
                            "[Settings]\r\nVirtualPC_WindowCaption1=Hanetoki fixture\r\n"
                            "VirtualPC_WindowCaption2=Hanetoki second\r\n"
                            "[ScanCode]\r\n0x010=80,01e------:---------\r\n");
    SetEnvironmentVariableA("TZ", "JST-9");

    HANDLE block = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(focus::Stamps),
                                      focus::kBlockName);
    auto* stamps = static_cast<focus::Stamps*>(MapViewOfFile(block, FILE_MAP_WRITE, 0, 0, 0));
    if (stamps == nullptr) return 3;

    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "HanetokiFocusOrdinary";
    RegisterClassA(&windowClass);
    HWND ordinary = CreateWindowExA(0, windowClass.lpszClassName, "Hanetoki ordinary window",
                                    WS_OVERLAPPEDWINDOW | WS_VISIBLE, 500, 100, 240, 120, nullptr, nullptr,
                                    windowClass.hInstance, nullptr);

    harness::ChildProcess bare, program;
    if (!bare.start(dir + "\\focus_bare.exe", "", dir) ||
        !harness::waitUntil([&] { return stamps->listening != 0; }, kStartTimeoutMs))
        return 5;
    harness::settleInFront(ordinary, GetCurrentThreadId(), 300, 5000);
    if (!program.start(dir + "\\" + VORBIX_PROGRAM_FILE, "", dir) ||
        !harness::waitUntil([] { return FindWindowA("Vorbix", nullptr) != nullptr; }, kStartTimeoutMs))
        return 6;
    const Log log(dir);
    std::printf("%s, %d rounds per delay; the bare listener %s\n", label.c_str(), rounds,
                stamps->listening == 1 ? "listens" : "could not listen");

    for (const char* options : {"3600", "3600 screen"}) {
        const bool screen = std::strstr(options, "screen") != nullptr;
        Fixture fixtures[2];
        for (int i = 0; i < 2; ++i) {
            Fixture& f = fixtures[i];
            if (!f.process.start(peer + "\\fixture_window.exe", options, peer) ||
                !harness::waitForFixture(f.view, f.process, kStartTimeoutMs))
                return 4;
            f.window = f.view.window();
            f.thread = f.view.threadId();
            if (i == 1) SetWindowTextA(f.window, "Hanetoki second");
        }
        // Each fixture hooked once: the library is mapped in both processes.
        for (Fixture& f : fixtures) {
            const int hooks = log.count(kHook);
            harness::takeFront(f.window, f.thread, 0);
            waitForCount(log, kHook, hooks + 1, 5000);
        }

        std::printf("\ntargets that %s\n", screen ? "hand the focus to a screen inside them"
                                                    : "keep the focus themselves");
        std::printf("switch                  delay  rewritten  to hook: median largest  "
                    "bare heard: median largest  hook after bare: median largest\n");
        int heardNone = 0;
        for (int kind = 0; kind < 2; ++kind) {
            for (int delay : kDelays) {
                int rewritten = 0;
                std::vector<double> toHook, toBare, bareToHook;
                for (int round = 0; round < rounds; ++round) {
                    Fixture& target = fixtures[round % 2];
                    Fixture& other = fixtures[(round + 1) % 2];
                    // The scene: the ordinary window in front and nothing
                    // hooked, or the other target in front and hooked.
                    if (kind == 0) {
                        const int hooks = log.count(kHook);
                        harness::settleInFront(ordinary, GetCurrentThreadId(), 150, 5000);
                        waitForCount(log, kUnhook, hooks, 2000);
                    } else {
                        const int hooks = log.count(kHook);
                        const bool already = GetForegroundWindow() == other.window;
                        harness::takeFront(other.window, other.thread, 0);
                        if (!already) waitForCount(log, kHook, hooks + 1, 2000);
                        harness::waitUntil([] { return false; }, 150);
                    }
                    // The switch at a spread of moments within the watch's
                    // period: rounds of a steady rhythm would each meet it at
                    // the same point.
                    Sleep(static_cast<DWORD>(round * 37 % 100));
                    const int hooks = log.count(kHook);
                    const LONG heard = stamps->count;
                    harness::takeFront(target.window, target.thread, 0);
                    const std::uint64_t front = focus::nowTicks();
                    if (delay > 0) Sleep(static_cast<DWORD>(delay));
                    const std::uint32_t before = target.view.count();
                    harness::sendKey(kQ, false);
                    harness::sendKey(kQ, true);
                    harness::typeSentinel(target.view, before, 5000);
                    for (const auto& record : target.view.since(before))
                        if (record.message == WM_KEYDOWN) {
                            rewritten += ((record.lParam >> 16) & 0xFF) == kA ? 1 : 0;
                            break;
                        }
                    const bool hooked = waitForCount(log, kHook, hooks + 1, 2000);
                    const double hook = hooked ? log.stampOf(kHook, hooks) : -1;
                    if (hooked) toHook.push_back(hook - focus::msInHour(front));
                    // The bare listener's first event of the target since
                    // the switch began.
                    const auto window = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(target.window));
                    LONG first = -1;
                    for (LONG i = heard; i < stamps->count && i < focus::kCapacity && first < 0; ++i)
                        if (stamps->window[i] == window) first = i;
                    if (first >= 0) {
                        const double at = focus::msInHour(stamps->at[first]);
                        toBare.push_back(at - focus::msInHour(front));
                        if (hooked) bareToHook.push_back(hook - at);
                    } else {
                        ++heardNone;
                    }
                }
                std::printf("%-23s %4d ms  %3d of %d    %s %s         %s %s              %s %s\n",
                            kind == 0 ? "from an ordinary window" : "from another target", delay, rewritten, rounds,
                            figure(median(toHook)).c_str(), figure(largest(toHook)).c_str(),
                            figure(median(toBare)).c_str(), figure(largest(toBare)).c_str(),
                            figure(median(bareToHook)).c_str(), figure(largest(bareToHook)).c_str());
                std::fflush(stdout);
            }
        }
        if (heardNone > 0) std::printf("(the bare listener heard no event of the target in %d of the switches)\n", heardNone);
        for (Fixture& f : fixtures) {
            PostMessageA(f.window, WM_CLOSE, 0, 0);
            f.process.wait(5000, true);
        }
    }
    std::printf("(times in ms from the moment the target had the front and the focus, as this program saw it; "
                "hook after bare: from the bare listener's event to the hook)\n");

    stamps->stop = 1;
    bare.wait(5000, true);
    TerminateProcess(program.handle(), 0);
    program.wait(5000, true);
    DestroyWindow(ordinary);
    harness::removeTree(dir);
    return 0;
}
