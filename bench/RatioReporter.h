// The benchmarks print their goals as ratios against a baseline measured in
// the same run. This reporter prints the usual table and keeps every run, so
// that main can read the figures afterwards.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace vorbix {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(OutputOptions options = OO_Defaults) : ConsoleReporter(options) {}

    void ReportRuns(const std::vector<Run>& report) override {
        ConsoleReporter::ReportRuns(report);
        for (const Run& run : report) runs_[run.benchmark_name()] = run;
    }

    // Time per iteration, in the benchmark's unit (manual time where it
    // used it); 0 when the benchmark did not run (filtered out).
    double time(const char* name) const {
        const Run* run = find(name);
        return run == nullptr ? 0.0 : run->GetAdjustedRealTime();
    }

    // A counter's value; -1 when the benchmark did not run or set no such counter.
    double counter(const char* name, const char* key) const {
        const Run* run = find(name);
        if (run == nullptr) return -1.0;
        auto c = run->counters.find(key);
        return c == run->counters.end() ? -1.0 : static_cast<double>(c->second);
    }

private:
    // The median when repetitions ran, else the single run. A run's name is
    // the benchmark's, or it followed by "/" and its options.
    const Run* find(const char* name) const {
        const std::string prefix = std::string(name) + "/";
        const Run* single = nullptr;
        for (const auto& entry : runs_) {
            const std::string& key = entry.first;
            const bool ours = key == name || key.compare(0, prefix.size(), prefix) == 0;
            if (!ours) continue;
            if (entry.second.run_type == Run::RT_Aggregate) {
                if (entry.second.aggregate_name == "median") return &entry.second;
            } else if (single == nullptr) {
                single = &entry.second;
            }
        }
        return single;
    }

    std::map<std::string, Run> runs_;
};

}  // namespace vorbix
