// The engine's trigger search over the largest block on a noisy 440 Hz tone,
// alternating slopes and shifting the window by a few samples each time.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "kelvaro/Trigger.h"

namespace {

// A steady sine with Gaussian noise, as captured: sample k of the stream.
std::vector<float> NoisySine(double frequency, double amplitude, double noise, int count, unsigned seed) {
    std::mt19937 random(seed);
    std::normal_distribution<double> gauss(0.0, noise * amplitude);
    std::vector<float> out(static_cast<std::size_t>(count));
    for (int k = 0; k < count; ++k)
        out[static_cast<std::size_t>(k)] = static_cast<float>(
            amplitude * std::sin(2 * 3.14159265358979323846 * frequency * k / 96000.0) + gauss(random));
    return out;
}

// One search for a 24000-sample block (0.25 s) in 100000 held samples with
// 3 % noise.
void BM_FindTriggerNoisy440Hz(benchmark::State& state) {
    const std::vector<float> stream = NoisySine(440.0, 0.4, 0.03, 100000, 11);
    const int window = kelvaro::TriggerWindow(100000, 24000);
    int r = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            kelvaro::FindTrigger(stream.data() + 100000 - window - (r % 7), window, 24000, 0.0f, r % 2 == 0));
        ++r;
    }
    state.SetLabel(std::to_string(window) + " samples searched");
}
BENCHMARK(BM_FindTriggerNoisy440Hz)->Unit(benchmark::kMicrosecond);

}  // namespace
