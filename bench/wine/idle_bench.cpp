// The scene of the idle benchmark (bench/wine/idle.sh measures it from the
// Linux side, where Wine's processes are ordinary processes): Vorbix.exe
// runs with a settings file whose first target is a fixture window that is
// open but not in front, beside a bare Win32 program that only waits in its
// message loop, and the same program polling the watch thread's calls.
// Once all are up it prints "READY <directory>", keeps the scene for the
// given seconds and a little more, then takes it down.
//
//   idle_bench.exe seconds [program directory]   (this program's own unless given)
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "WineHarness.h"

namespace {

constexpr DWORD kStartTimeoutMs = 15000;
constexpr DWORD kSettleMs = 2000;  // start-up (the settings, the first passes) is not idle
constexpr DWORD kSlackMs = 3000;   // the measurement ends before the scene does
constexpr const char* kFixtureCaption = "Hanetoki fixture";
#ifndef VORBIX_PROGRAM_FILE
#define VORBIX_PROGRAM_FILE "Vorbix.exe"
#endif

bool copyInto(const std::string& from, const std::string& dir, const char* name) {
    return CopyFileA((from + "\\" + name).c_str(), (dir + "\\" + name).c_str(), FALSE) != 0;
}

// Waits without polling (the harness's waits poll every 5 ms, which would
// keep wineserver busy during the measurement), handling our window's messages.
void pause(DWORD milliseconds) {
    const ULONGLONG end = GetTickCount64() + milliseconds;
    for (ULONGLONG now = GetTickCount64(); now < end; now = GetTickCount64()) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(end - now), QS_ALLINPUT);
        harness::pumpMessages();
    }
}

}  // namespace

int main(int argc, char** argv) {
    const long seconds = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 60;
    const std::string bin = harness::moduleDirectory();
    const std::string programFrom = argc > 2 ? argv[2] : bin;
    const std::string dir = harness::makeRunDirectory("idle");
    const std::string peer = dir + "\\peer";
    if (dir.empty() || !CreateDirectoryA(peer.c_str(), nullptr)) return 2;
    for (const char* name : {VORBIX_PROGRAM_FILE, VORBIX_DLL_FILE, "idle_bare.exe"})
        if (!copyInto(std::string(name) == "idle_bare.exe" ? bin : programFrom, dir, name)) {
            std::fprintf(stderr, "cannot copy %s\n", name);
            return 2;
        }
    if (!copyInto(bin, peer, "fixture_window.exe") ||
        !CopyFileA((dir + "\\idle_bare.exe").c_str(), (dir + "\\idle_poll.exe").c_str(), FALSE))
        return 2;
    harness::writeWholeFile(dir + "\\Vorbix.ini",
                            std::string("[Settings]\r\nVirtualPC_WindowCaption1=") + kFixtureCaption + "\r\n");
    SetEnvironmentVariableA("TZ", "JST-9");

    // A window of ours stays in front, so the target is open but not hooked.
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "HanetokiIdleFront";
    RegisterClassA(&windowClass);
    HWND front = CreateWindowExA(0, windowClass.lpszClassName, "Hanetoki idle front", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                 400, 100, 200, 100, nullptr, nullptr, windowClass.hInstance, nullptr);

    harness::ChildProcess fixture, program, bare, poller;
    harness::FixtureView view;
    if (!fixture.start(peer + "\\fixture_window.exe", std::to_string(seconds + 60), peer) ||
        !harness::waitUntil([&] { return view.open(fixture.id()) && view.ready(); }, kStartTimeoutMs))
        return 3;
    harness::bringToFront(front, GetCurrentThreadId(), 5000);
    if (!program.start(dir + "\\" + VORBIX_PROGRAM_FILE, "", dir) || !bare.start(dir + "\\idle_bare.exe", "", dir) ||
        !poller.start(dir + "\\idle_poll.exe", "poll", dir))
        return 4;
    HWND bareWindow = nullptr;
    if (!harness::waitUntil(
            [&] {
                bareWindow = harness::findWindowOf(bare.id(), "HanetokiIdleBaseline", nullptr);
                return bareWindow && FindWindowA("Vorbix", nullptr);
            },
            kStartTimeoutMs)) {
        std::fprintf(stderr, "the programs did not start\n");
        return 5;
    }
    pause(kSettleMs);
    std::printf("READY %s\n", dir.c_str());
    std::fflush(stdout);
    pause(static_cast<DWORD>(seconds) * 1000 + kSlackMs);
    const bool frontKept = GetForegroundWindow() == front;
    // No log file at all counts as no hook.
    const auto logs = harness::listFiles(dir + "\\log", "log#0*.txt");
    const bool hooked = !logs.empty() && harness::readWholeFile(dir + "\\log\\" + logs[0]).find("WINDOW -> FOUND") !=
                                             std::string::npos;
    std::printf("DONE front window kept: %s, a window hooked during the run: %s\n", frontKept ? "yes" : "no",
                hooked ? "yes" : "no");
    std::fflush(stdout);

    PostMessageA(bareWindow, WM_CLOSE, 0, 0);
    bare.wait(5000, true);
    TerminateProcess(poller.handle(), 0);
    poller.wait(5000, true);
    PostMessageA(view.window(), WM_CLOSE, 0, 0);
    fixture.wait(5000, true);
    // The program is ended from its menu only; the figures are taken.
    TerminateProcess(program.handle(), 0);
    program.wait(5000, true);
    DestroyWindow(front);
    harness::removeTree(dir);
    return 0;
}
