// The tray program at rest: Vorbix.exe runs with a settings file whose first
// target is a fixture window that is open but not in front, beside a bare
// Win32 program that only waits in its message loop. Both are measured over
// the same stretch of the same run: CPU time as a share of one core, and the
// private memory (commit charge) at its end.
//
//   idle_bench.exe [seconds]     (60 unless given)
//
// Goals: at most 0.1 % of one core and at most 4 MB of private memory.
#include <windows.h>

#include <psapi.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "WineHarness.h"

namespace {

constexpr DWORD kStartTimeoutMs = 15000;
constexpr const char* kFixtureCaption = "Hanetoki fixture";

struct Sample {
    ULONGLONG cpu100ns = 0;  // kernel and user time
    ULONGLONG wall100ns = 0;
    SIZE_T privateBytes = 0;
};

ULONGLONG asNumber(const FILETIME& time) {
    return (static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

Sample sample(HANDLE process) {
    Sample out;
    FILETIME created, ended, kernel, user, now;
    if (GetProcessTimes(process, &created, &ended, &kernel, &user)) out.cpu100ns = asNumber(kernel) + asNumber(user);
    GetSystemTimeAsFileTime(&now);
    out.wall100ns = asNumber(now);
    PROCESS_MEMORY_COUNTERS_EX memory{};
    memory.cb = sizeof memory;
    if (GetProcessMemoryInfo(process, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory), sizeof memory))
        out.privateBytes = memory.PrivateUsage;
    return out;
}

double cpuShare(const Sample& from, const Sample& to) {
    const double wall = static_cast<double>(to.wall100ns - from.wall100ns);
    return wall > 0 ? 100.0 * static_cast<double>(to.cpu100ns - from.cpu100ns) / wall : 0.0;
}

void print(const char* name, const Sample& from, const Sample& to) {
    std::printf("%-12s CPU %.4f %% of one core (%.1f ms in %.1f s), private memory %.2f MB\n", name,
                cpuShare(from, to), static_cast<double>(to.cpu100ns - from.cpu100ns) / 1e4,
                static_cast<double>(to.wall100ns - from.wall100ns) / 1e7,
                static_cast<double>(to.privateBytes) / (1024.0 * 1024.0));
}

bool copyInto(const std::string& from, const std::string& dir, const char* name) {
    return CopyFileA((from + "\\" + name).c_str(), (dir + "\\" + name).c_str(), FALSE) != 0;
}

}  // namespace

int main(int argc, char** argv) {
    const long seconds = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 60;
    const std::string bin = harness::moduleDirectory();
    const std::string dir = harness::makeRunDirectory("idle");
    const std::string peer = dir + "\\peer";
    if (dir.empty() || !CreateDirectoryA(peer.c_str(), nullptr)) return 2;
    for (const char* name : {"Vorbix.exe", "Vorbix.dll", "idle_bare.exe"})
        if (!copyInto(bin, dir, name)) {
            std::fprintf(stderr, "cannot copy %s\n", name);
            return 2;
        }
    if (!copyInto(bin, peer, "fixture_window.exe")) return 2;
    harness::writeWholeFile(dir + "\\Vorbix.ini", std::string("[Settings]\r\nVirtualPC_WindowCaption1=") +
                                                      kFixtureCaption + "\r\n");
    SetEnvironmentVariableA("TZ", "JST-9");

    // A window of ours stays in front, so the target is open but not hooked.
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "HanetokiIdleFront";
    RegisterClassA(&windowClass);
    HWND front = CreateWindowExA(0, windowClass.lpszClassName, "Hanetoki idle front", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                 400, 100, 200, 100, nullptr, nullptr, windowClass.hInstance, nullptr);

    harness::ChildProcess fixture, program, bare;
    harness::FixtureView view;
    if (!fixture.start(peer + "\\fixture_window.exe", std::to_string(seconds + 60), peer) ||
        !harness::waitUntil([&] { return view.open(fixture.id()) && view.ready(); }, kStartTimeoutMs))
        return 3;
    harness::bringToFront(front, GetCurrentThreadId(), 5000);
    if (!program.start(dir + "\\Vorbix.exe", "", dir) || !bare.start(dir + "\\idle_bare.exe", "", dir)) return 4;
    HWND bareWindow = nullptr;
    if (!harness::waitUntil(
            [&] {
                bareWindow = FindWindowA("HanetokiIdleBaseline", nullptr);
                return bareWindow && FindWindowA("Vorbix", nullptr);
            },
            kStartTimeoutMs)) {
        std::fprintf(stderr, "the programs did not start\n");
        return 5;
    }
    // Start-up (the settings, the first passes) is not part of the idle figures.
    harness::waitUntil([] { return false; }, 2000);

    const Sample programFrom = sample(program.handle()), bareFrom = sample(bare.handle());
    harness::waitUntil([] { return false; }, static_cast<DWORD>(seconds) * 1000);
    const Sample programTo = sample(program.handle()), bareTo = sample(bare.handle());
    const bool frontKept = GetForegroundWindow() == front;

    std::printf("idle for %ld s, a target window open but not in front%s\n", seconds,
                frontKept ? "" : " (the front window lost the focus during the run)");
    print("Vorbix.exe", programFrom, programTo);
    print("bare loop", bareFrom, bareTo);
    const double bareCpu = cpuShare(bareFrom, bareTo);
    std::printf("ratios Vorbix / bare: CPU %.2f, private memory %.2f\n",
                bareCpu > 0 ? cpuShare(programFrom, programTo) / bareCpu : 0.0,
                bareTo.privateBytes ? static_cast<double>(programTo.privateBytes) / bareTo.privateBytes : 0.0);
    std::printf("goals: CPU at most 0.1 %% (%s), private memory at most 4 MB (%s)\n",
                cpuShare(programFrom, programTo) <= 0.1 ? "met" : "missed",
                programTo.privateBytes <= 4u * 1024 * 1024 ? "met" : "missed");

    PostMessageA(bareWindow, WM_CLOSE, 0, 0);
    bare.wait(5000, true);
    PostMessageA(view.window(), WM_CLOSE, 0, 0);
    fixture.wait(5000, true);
    // The program has no way to be closed but its menu; the figures are taken.
    TerminateProcess(program.handle(), 0);
    program.wait(5000, true);
    DestroyWindow(front);
    harness::removeTree(dir);
    return 0;
}
