// Nanoseconds per keystroke through the hook procedure's logic with a seam
// that does nothing, beside a bare table look-up measured in the same run.
// Goals: a passed-on keystroke costs at most 1.5 times the look-up, and no
// keystroke allocates.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

#include "CountingNew.h"
#include "HookEngine.h"
#include "NullHookPlatform.h"
#include "RatioReporter.h"
#include "SharedHookState.h"

namespace vorbix {
namespace {

// Keystrokes cycled through, so that the branch predictor sees some variety.
constexpr std::uint32_t kStrokes[8] = {0x001e0001, 0xc01e0001, 0x00300001, 0xc0300001,
                                       0x00200001, 0xc0200001, 0x00120001, 0xc0120001};

struct Rig {
    NullHookPlatform platform;
    std::unique_ptr<SharedHookState> shared{new SharedHookState()};
    HookProcessState process;
    HookEngine engine{*shared, process, platform};

    Rig() {
        shared->targetWindow = 0x42;
        shared->targetThreadId = platform.currentThreadId();  // installed on the calling thread
        shared->hookHandle = 1;
        shared->hookInstalled = 1;
        shared->GuestMode = GuestHiragana;
        // Entry 0x10 (Q) rewrites to k0 tapped, then k1 held around k2.
        ScanMapEntry& q = shared->scanMap.entries[0x10];
        q.defined = 1;
        for (ScanMapColumn& c : q.columns) {
            for (auto& v : c.guestKeys) v = -1;
            for (auto& v : c.pravikonGuest) v = -1;
            for (auto& v : c.pravikonChars) v = -1;
        }
        q.columns[0].guestKeys[0] = 0x030;
        q.columns[0].guestKeys[1] = 0x02a;
        q.columns[0].guestKeys[2] = 0x01e;
    }
};

// What any hook must do at least: find the entry and test it.
__attribute__((noinline)) bool lookupOnly(const ScanMap& map, std::uint32_t lParam) {
    return map.entryFor(lParam).matches(lParam);
}

void BM_TableLookupBaseline(benchmark::State& state) {
    Rig rig;
    unsigned i = 0;
    const long before = allocations.load();
    for (auto _ : state) benchmark::DoNotOptimize(lookupOnly(rig.shared->scanMap, kStrokes[i++ & 7]));
    finish(state, before);
}

void BM_PassThroughKeystroke(benchmark::State& state) {
    Rig rig;
    unsigned i = 0;
    const long before = allocations.load();
    for (auto _ : state) benchmark::DoNotOptimize(rig.engine.keyProc(0, 0x41, kStrokes[i++ & 7]));
    finish(state, before);
}

void BM_ThreeKeyRewrite(benchmark::State& state) {
    Rig rig;
    const long before = allocations.load();
    for (auto _ : state) benchmark::DoNotOptimize(rig.engine.keyProc(0, 0x51, 0x00100001));
    finish(state, before);
    if (rig.platform.posts != 6 * static_cast<unsigned long>(state.iterations())) state.SkipWithError("the rewrite did not post six keys");
}

// Medians of a few repetitions: the machines that run this are shared.
BENCHMARK(BM_TableLookupBaseline)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_PassThroughKeystroke)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_ThreeKeyRewrite)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
}  // namespace vorbix

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    vorbix::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto ns = [&](const char* name) { return reporter.time(name); };
    auto allocs = [&](const char* name) { return reporter.counter(name, "allocs"); };
    const double base = ns("BM_TableLookupBaseline");
    if (base <= 0) return 0;  // filtered out: nothing to compare
    const double pass = ns("BM_PassThroughKeystroke");
    const double rewrite = ns("BM_ThreeKeyRewrite");
    std::printf("\nbaseline (table look-up)    %8.2f ns\n", base);
    std::printf("pass-through keystroke      %8.2f ns  = %5.2f x baseline (goal <= 1.50) %s\n", pass, pass / base,
                pass / base <= 1.5 ? "met" : "MISSED");
    std::printf("three-key rewrite           %8.2f ns  = %5.2f x baseline\n", rewrite, rewrite / base);
    std::printf("allocations in the loops: pass-through %.0f, rewrite %.0f (goal 0)\n", allocs("BM_PassThroughKeystroke"),
                allocs("BM_ThreeKeyRewrite"));
    return 0;
}
