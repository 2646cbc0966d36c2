// The "time/Freq" estimator against known signals: a block of 16384 samples
// at 96000 per second (as the spectrum windows read), the estimate in Hz.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <functional>
#include <vector>

#include "spectrum/CycleCount.h"

namespace {

constexpr double kRate = 96000.0;
constexpr std::size_t kBlock = 16384;
constexpr double kBlockSeconds = kBlock / kRate;

double Estimate(const std::function<double(double t)>& signal) {
    std::vector<double> block(kBlock);
    for (std::size_t i = 0; i < kBlock; ++i) block[i] = signal(static_cast<double>(i) / kRate);
    return cyclecount::Cycles(block.data(), block.size()) / kBlockSeconds;
}

TEST(CycleCount, EstimatesKnownSignals) {
    const double pi = std::acos(-1.0);
    const auto sine = [pi](double hz, double amplitude) {
        return [=](double t) { return amplitude * std::sin(2 * pi * hz * t + 0.3); };
    };
    // 96 samples a period, the falling edge after sample 47 - `shift`.
    const auto square = [](long shift) {
        return [=](double t) { return (std::lround(t * kRate) + shift) % 96 < 48 ? 0.5 : -0.5; };
    };
    const struct {
        const char* name;
        std::function<double(double)> signal;
        double hertz;      // expected estimate
        double tolerance;  // Hz: a cycle more or less in the block is 5.9 Hz
    } cases[] = {
        {"1 kHz sine", sine(1000, 0.5), 1000, 6},
        {"440 Hz sine", sine(440, 0.5), 440, 6},
        {"10 kHz sine", sine(10000, 0.5), 10000, 6},
        {"a swing at the limit counts nothing", sine(1000, 0.0024), 0, 0},
        {"a swing just above it counts", sine(1000, 0.0030), 1000, 6},
        {"silence", [](double) { return 0.0; }, 0, 0},
        {"a constant offset", [](double) { return 0.7; }, 0, 0},
        // A cycle is seen in a pair that falls: a square wave's edges count
        // when they fall inside a pair, not between two.
        {"a 1 kHz square wave, edges inside pairs", square(1), 1000, 6},
        {"a 1 kHz square wave, edges between pairs", square(0), 0, 0},
        // Pairs sample at 48 kHz: a 30 kHz sine counts as 18 kHz.
        {"a 30 kHz sine", sine(30000, 0.5), 18000, 6},
    };
    for (const auto& c : cases) EXPECT_NEAR(Estimate(c.signal), c.hertz, c.tolerance) << c.name;
}

}  // namespace
