// Nanoseconds per idle watch pass (a window in front that matches no target,
// Pravikon off) with seams that do nothing, beside what any such pass must do
// at least, measured in the same run: copy a window text of GetWindowTextA's
// size and compare it with three captions. Goal: no pass allocates. The
// thread makes ten passes a second, so the ratio shows what the logic adds
// to the system calls that dominate a real pass.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "AppState.h"
#include "CountingNew.h"
#include "QuietAppSeams.h"
#include "RatioReporter.h"
#include "WindowWatch.h"

namespace vorbix {
namespace {

constexpr char kWindowText[] = "Untitled - Notepad";
constexpr const char* kCaptions[3] = {"Virtual PC - Windows 98", "Windows XP Mode", "Microsoft Virtual PC"};

struct Rig {
    std::unique_ptr<AppState> state{new AppState()};
    QuietProfile profile;
    QuietWindows windows;
    QuietHookLibrary library;
    QuietTray tray;
    TrayStatus status{BuildBits::Bits32, "Vorbix64.exe"};
    WindowWatch watch{*state, windows, library, tray, profile, "Vorbix64.exe", status};

    Rig() {
        for (int n = 0; n < 3; ++n) std::snprintf(state->targets.caption[n], kCaptionBytes, "%s", kCaptions[n]);
        state->targets.prefixMatch[2] = 1;
        setStartModes(state->targets);
        windows.foreground = 0x50;
        windows.text = kWindowText;
    }
};

// The least an idle pass does: the text copy and three comparisons.
__attribute__((noinline)) int copyAndCompare(const char* text, char (&buffer)[80], const char* const* captions) {
    std::size_t n = std::strlen(text);
    if (n > 79) n = 79;
    std::memcpy(buffer, text, n);
    buffer[n] = 0;
    int found = 0;
    for (int i = 0; i < 3; ++i) {
        if (std::strcmp(buffer, captions[i]) == 0) found = i + 1;
    }
    return found;
}

void BM_CopyAndThreeComparesBaseline(benchmark::State& state) {
    char buffer[80];
    const long before = allocations.load();
    for (auto _ : state) {
        benchmark::DoNotOptimize(copyAndCompare(kWindowText, buffer, kCaptions));
        benchmark::ClobberMemory();
    }
    finish(state, before);
}

void BM_IdlePass(benchmark::State& state) {
    Rig rig;
    const long before = allocations.load();
    for (auto _ : state) benchmark::DoNotOptimize(rig.watch.pass());
    finish(state, before);
    if (rig.library.hooks != 0 || rig.library.lines != 0) state.SkipWithError("the idle pass hooked or logged");
}

// A target hooked and still in front: the pass only checks that it is.
void BM_HookedPass(benchmark::State& state) {
    Rig rig;
    rig.windows.text = kCaptions[0];
    rig.watch.pass();
    const long before = allocations.load();
    for (auto _ : state) benchmark::DoNotOptimize(rig.watch.pass());
    finish(state, before);
    if (rig.library.hooks != 1 || rig.library.unhooks != 0) state.SkipWithError("the target was not kept hooked");
}

BENCHMARK(BM_CopyAndThreeComparesBaseline)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_IdlePass)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_HookedPass)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
}  // namespace vorbix

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    vorbix::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto ns = [&](const char* name) { return reporter.time(name); };
    auto allocs = [&](const char* name) { return reporter.counter(name, "allocs"); };
    const double base = ns("BM_CopyAndThreeComparesBaseline");
    if (base <= 0) return 0;  // filtered out: nothing to compare
    const double idle = ns("BM_IdlePass");
    const double hooked = ns("BM_HookedPass");
    std::printf("\nbaseline (text copy, three comparisons) %8.2f ns\n", base);
    std::printf("idle watch pass                         %8.2f ns  = %5.2f x baseline\n", idle, idle / base);
    std::printf("hooked watch pass                       %8.2f ns  = %5.2f x baseline\n", hooked, hooked / base);
    const double idleAllocs = allocs("BM_IdlePass"), hookedAllocs = allocs("BM_HookedPass");
    std::printf("allocations in the passes: idle %.0f, hooked %.0f (goal 0) %s\n", idleAllocs, hookedAllocs,
                idleAllocs == 0 && hookedAllocs == 0 ? "met" : "MISSED");
    return 0;
}
