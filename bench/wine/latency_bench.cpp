// The key latency benchmark (bench/wine/latency.sh runs it in a directory of
// its own): keys typed with SendInput into the fixture window of another
// process, from the call until the fixture has received what the key
// becomes, under four hooks on the fixture's thread, in turns:
//   - none;
//   - a hook DLL that only calls CallNextHookEx (null_hook.dll);
//   - Vorbix.dll with the trace off, and with it on.
// With the library, B is passed on and Q is rewritten to a tap of A (on its
// press and its release alike); the others pass both. Prints the medians
// and the goals' ratios, all measured in this one run:
//
//   latency_bench.exe [keys per kind and round] [rounds]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "KeyCases.h"
#include "Vorbix.h"
#include "WineHarness.h"

namespace {

using namespace vorbix::cases;

constexpr DWORD kStartTimeoutMs = 15000;
constexpr DWORD kKeyTimeoutMs = 2000;
constexpr int kWarmUpKeys = 10;  // the first keys of a hook load its library into the fixture

enum Hook { NoHook, NullHook, TraceOff, TraceOn, kHooks };
const char* const kHookNames[kHooks] = {"no hook", "do-nothing hook", "Vorbix, trace off", "Vorbix, trace on"};

struct Samples {
    std::vector<double> passed;     // microseconds per keystroke
    std::vector<double> rewritten;
    int lost = 0;
};

double now() {
    static const double perMicrosecond = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return static_cast<double>(f.QuadPart) / 1e6;
    }();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return static_cast<double>(t.QuadPart) / perMicrosecond;
}

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

class Bench {
public:
    Bench(const harness::FixtureView& fixture, HOOKPROC nullProc, HMODULE nullModule)
        : fixture_(fixture), nullProc_(nullProc), nullModule_(nullModule) {}

    // One keystroke: microseconds until `records` more key messages are in, or
    // a negative value when they did not come.
    double keystroke(std::uint32_t scan, bool release, std::uint32_t records) {
        const std::uint32_t before = fixture_.count();
        const double start = now();
        if (!harness::sendKey(static_cast<int>(scan), release)) return -1;
        const double deadline = start + kKeyTimeoutMs * 1000.0;
        while (fixture_.count() < before + records) {
            if (now() > deadline) return -1;
            SwitchToThread();
        }
        return now() - start;
    }

    // keys presses and releases of each kind under the hook, after a warm-up.
    bool round(Hook hook, int keys, Samples& out) {
        HHOOK nullHook = nullptr;
        if (hook == NullHook) {
            nullHook = SetWindowsHookExA(WH_KEYBOARD, nullProc_, nullModule_, fixture_.threadId());
            if (!nullHook) return false;
        } else if (hook != NoHook) {
            library_.KeyTrace(hook == TraceOn);
            GST_HOOK(fixture_.window(), vorbix::GuestHiragana);
        }
        // Q becomes A down and A up under the library, and stays itself otherwise.
        const std::uint32_t qRecords = hook == TraceOff || hook == TraceOn ? 2 : 1;
        // A key that does not arrive in time is left out (and counted): the
        // next one starts from what the fixture has then.
        // Each kind on its own, so that what one key posts does not fall
        // into the other's time.
        for (const std::uint32_t scan : {kB, kQ}) {
            std::vector<double>& into = scan == kB ? out.passed : out.rewritten;
            const std::uint32_t records = scan == kB ? 1 : qRecords;
            for (int i = -kWarmUpKeys; i < keys; ++i) {
                for (bool release : {false, true}) {
                    const double t = keystroke(scan, release, records);
                    if (i < 0) continue;
                    if (t >= 0) into.push_back(t);
                    out.lost += t < 0;
                }
            }
        }
        if (nullHook) UnhookWindowsHookEx(nullHook);
        if (hook == TraceOff || hook == TraceOn) GST_UNHOOK();
        return out.lost * 20 <= static_cast<int>(out.passed.size() + out.rewritten.size());
    }

    void setTable() {
        const KeyCase table{"Q rewritten to A, press and release", 0, vorbix::GuestHiragana,
                            vorbix::GuestHiragana, {{kQ, 1, 0, 0, {keys(kA, -1, -1)}}}, {}, {}};
        vorbix::ScanMap map;
        fillScanMap(table, map);
        library_.SetScanMap(reinterpret_cast<const int*>(&map));
        library_.Pravikon(false);
        library_.SetScanOutput(nullptr, nullptr, nullptr);
    }

    std::string logName() { return library_.GetLogName(); }

private:
    const harness::FixtureView& fixture_;
    HOOKPROC nullProc_;
    HMODULE nullModule_;
    CVorbix library_;
};

const char* verdict(double ratio, double goal) { return ratio <= goal ? "met" : "missed"; }

}  // namespace

int main(int argc, char** argv) {
    // A round's records must fit one fixture's 4096.
    const int keys = argc > 1 ? std::min(std::max(1, std::atoi(argv[1])), 190) : 40;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 20;
    const std::string dir = harness::moduleDirectory();

    HMODULE nullModule = LoadLibraryA((dir + "\\null_hook.dll").c_str());
    const auto nullProc = reinterpret_cast<HOOKPROC>(
        reinterpret_cast<void*>(nullModule ? GetProcAddress(nullModule, "NullKeyProc") : nullptr));
    if (!nullProc) {
        std::fprintf(stderr, "latency: null_hook.dll or its NullKeyProc not found\n");
        return 2;
    }
    Samples samples[kHooks];
    std::string logName;
    std::unique_ptr<harness::ChildProcess> fixtureProcess;
    harness::FixtureView fixture;
    // A round's keys fill at most 20 records per key of each kind.
    const std::uint32_t roundRecords = static_cast<std::uint32_t>(20 * (keys + kWarmUpKeys));
    // The hooks take turns, so that a change in the machine's load falls on all of them.
    for (int r = 0; r < rounds; ++r) {
        // A fixture of its own when the last one's record would overflow.
        if (!fixture.ready() || fixture.count() + roundRecords > harness::kFixtureCapacity) {
            if (fixture.ready()) {
                PostMessageA(fixture.window(), WM_CLOSE, 0, 0);
                fixtureProcess->wait(kStartTimeoutMs, true);
            }
            fixture.close();
            fixtureProcess = std::make_unique<harness::ChildProcess>();
            if (!fixtureProcess->start(dir + "\\fixture_window.exe", "600", dir) ||
                !harness::waitForFixture(fixture, *fixtureProcess, kStartTimeoutMs) ||
                !harness::settleInFront(fixture.window(), fixture.threadId(), 1000, kStartTimeoutMs)) {
                std::fprintf(stderr, "latency: the fixture did not come up in front\n");
                return 3;
            }
        }
        Bench bench(fixture, nullProc, nullModule);
        bench.setTable();
        for (int h = 0; h < kHooks; ++h) {
            if (!bench.round(static_cast<Hook>(h), keys, samples[h])) {
                std::fprintf(stderr, "latency: too many keys did not arrive (%s, round %d); %s\n", kHookNames[h],
                             r + 1, harness::describeInput(fixture.threadId()).c_str());
                return 4;
            }
        }
        logName = bench.logName();
    }
    PostMessageA(fixture.window(), WM_CLOSE, 0, 0);
    fixtureProcess->wait(kStartTimeoutMs, true);

    std::printf("key latency under Wine (%s): SendInput until the fixture in another process has the key,\n",
                sizeof(void*) == 8 ? "64-bit" : "32-bit");
    std::printf("median of %d presses and releases per kind (%d rounds, hooks in turn), microseconds\n",
                keys * 2 * rounds, rounds);
    double passed[kHooks], rewritten[kHooks];
    for (int h = 0; h < kHooks; ++h) {
        passed[h] = median(samples[h].passed);
        rewritten[h] = median(samples[h].rewritten);
        if (h >= TraceOff)
            std::printf("  %-18s passed %8.1f   rewritten %8.1f\n", kHookNames[h], passed[h], rewritten[h]);
        else
            std::printf("  %-18s passed %8.1f\n", kHookNames[h], passed[h]);
        if (samples[h].lost) std::printf("    (%d keys left out: not in within %u ms)\n", samples[h].lost, static_cast<unsigned>(kKeyTimeoutMs));
    }
    const double tracedPassed = passed[TraceOn] / passed[TraceOff];
    const double tracedRewritten = rewritten[TraceOn] / rewritten[TraceOff];
    const double untraced = passed[TraceOff] / passed[NullHook];
    std::printf("traced / untraced, passed:      %.3f (goal at most 1.05: %s)\n", tracedPassed,
                verdict(tracedPassed, 1.05));
    std::printf("traced / untraced, rewritten:   %.3f (goal at most 1.05: %s)\n", tracedRewritten,
                verdict(tracedRewritten, 1.05));
    std::printf("untraced / do-nothing, passed:  %.3f (goal at most 1.05: %s)\n", untraced, verdict(untraced, 1.05));
    std::printf("do-nothing / no hook, passed:   %.3f\n", passed[NullHook] / passed[NoHook]);
    std::printf("log: %s, %zu bytes\n", logName.c_str(), harness::readWholeFile(logName).size());
    return 0;
}
