// Runs the benchmarks, then prints each ratio to a peer that ran in the same
// process, so that a ratio is never taken across runs. The ratios use CPU
// time, which other processes on a busy machine disturb less than wall time
// (every benchmark here is single-threaded).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "bench/Ratios.h"

namespace {

class RecordingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            // Plain iterations only; with repetitions the median stands for all.
            if (run.run_type == Run::RT_Iteration && run.repetitions > 1) {
                continue;
            }
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") {
                continue;
            }
            std::string name = run.run_name.str();
            times[name] = run.GetAdjustedCPUTime();  // in the run's own time unit
            units[name] = benchmark::GetTimeUnitString(run.time_unit);
        }
        ConsoleReporter::ReportRuns(runs);
    }

    std::map<std::string, double> times;
    std::map<std::string, std::string> units;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    bool header = false;
    for (const auto& [subject, peer] : bench::RatioPairs()) {
        const auto s = reporter.times.find(subject);
        const auto p = reporter.times.find(peer);
        if (s == reporter.times.end() || p == reporter.times.end() || p->second <= 0.0 ||
            reporter.units[subject] != reporter.units[peer]) {
            continue;
        }
        if (!header) {
            std::printf("\nRatios (CPU time, same run):\n");
            header = true;
        }
        std::printf("  %-40s / %-32s = %.2f\n", subject.c_str(), peer.c_str(), s->second / p->second);
    }
    return 0;
}
