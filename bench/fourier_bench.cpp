// The spectrum's transform against FFTW on the spectrum's size (8192 complex
// points), and the plain recurrence it reproduces; the magnitudes of a block
// of 16384 real values (transform and split step) against FFTW's real
// transform.
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "bench/Ratios.h"
#include "spectrum/FourierTransform.h"
#include "spectrum/RealSpectrum.h"

namespace {

constexpr std::size_t kPoints = 8192;

std::vector<double> Input() {
    std::mt19937 engine(12345u);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    std::vector<double> data(2 * kPoints);
    for (double& d : data) {
        d = value(engine);
    }
    return data;
}

// Both in-place forms start every iteration from the same input (a transform
// of a transform grows by n and soon overflows); the copy is part of the time
// and is measured alone below.
void BM_InputCopy(benchmark::State& state) {
    const std::vector<double> input = Input();
    std::vector<double> data(input.size());
    for (auto _ : state) {
        std::memcpy(data.data(), input.data(), sizeof(double) * input.size());
        benchmark::DoNotOptimize(data.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_InputCopy);

void BM_FourierTransform(benchmark::State& state) {
    const std::vector<double> input = Input();
    std::vector<double> data(input.size());
    FourierTransform(data.data(), kPoints);  // tables built outside the timing
    for (auto _ : state) {
        std::memcpy(data.data(), input.data(), sizeof(double) * input.size());
        FourierTransform(data.data(), kPoints);
        benchmark::DoNotOptimize(data.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FourierTransform);

// Every compiled form that this processor runs.
void BM_FourierTransformPath(benchmark::State& state) {
    const auto path = static_cast<FourierPath>(state.range(0));
    bool available = false;
    for (FourierPath p : AvailableFourierPaths()) {
        available = available || p == path;
    }
    if (!available) {
        state.SkipWithError("not supported by this processor");
        for (auto _ : state) {}
        return;
    }
    RestrictFourierPath(path);
    const std::vector<double> input = Input();
    std::vector<double> data(input.size());
    FourierTransform(data.data(), kPoints);
    for (auto _ : state) {
        std::memcpy(data.data(), input.data(), sizeof(double) * input.size());
        FourierTransform(data.data(), kPoints);
        benchmark::DoNotOptimize(data.data());
        benchmark::ClobberMemory();
    }
    RestrictFourierPath(FourierPath::Avx512);
    static const char* const names[] = {"baseline (SSE2 or portable)", "AVX", "AVX-512"};
    state.SetLabel(names[state.range(0)]);
}
BENCHMARK(BM_FourierTransformPath)->DenseRange(0, 2);

void BM_FourierTransformReference(benchmark::State& state) {
    const std::vector<double> input = Input();
    std::vector<double> data(input.size());
    for (auto _ : state) {
        std::memcpy(data.data(), input.data(), sizeof(double) * input.size());
        FourierTransformReference(data.data(), kPoints);
        benchmark::DoNotOptimize(data.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FourierTransformReference);

// FFTW's complex forward transform of the same size, planned once with
// FFTW_MEASURE. In place with the same copy as ours; and out of place, its
// fastest form, which keeps its input and needs no copy.
void BM_FftwInPlace(benchmark::State& state) {
    const std::vector<double> input = Input();
    auto* data = static_cast<fftw_complex*>(fftw_malloc(sizeof(fftw_complex) * kPoints));
    fftw_plan plan = fftw_plan_dft_1d(static_cast<int>(kPoints), data, data, FFTW_FORWARD, FFTW_MEASURE);
    for (auto _ : state) {
        std::memcpy(data, input.data(), sizeof(double) * input.size());
        fftw_execute(plan);
        benchmark::DoNotOptimize(data);
        benchmark::ClobberMemory();
    }
    fftw_destroy_plan(plan);
    fftw_free(data);
}
BENCHMARK(BM_FftwInPlace);

void BM_FftwOutOfPlace(benchmark::State& state) {
    const std::vector<double> input = Input();
    auto* in = static_cast<fftw_complex*>(fftw_malloc(sizeof(fftw_complex) * kPoints));
    auto* out = static_cast<fftw_complex*>(fftw_malloc(sizeof(fftw_complex) * kPoints));
    fftw_plan plan = fftw_plan_dft_1d(static_cast<int>(kPoints), in, out, FFTW_FORWARD, FFTW_MEASURE);
    std::memcpy(in, input.data(), sizeof(double) * input.size());  // after planning, which may scribble
    for (auto _ : state) {
        fftw_execute(plan);
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
    fftw_destroy_plan(plan);
    fftw_free(out);
    fftw_free(in);
}
BENCHMARK(BM_FftwOutOfPlace);

// The "FFT" step's arithmetic: 16384 real values packed as 8192 complex
// points, transformed, split into the magnitudes of the real spectrum's bins
// 0 to 4095, in place as the step does it (input copy included).
constexpr std::size_t kRealValues = 2 * kPoints;
constexpr std::size_t kDrawnBins = kRealValues / 4;

void BM_RealSpectrum(benchmark::State& state) {
    const std::vector<double> input = Input();
    std::vector<double> data(input.size());
    FourierTransform(data.data(), kPoints);
    RealSpectrumMagnitudes(data.data(), kRealValues, data.data(), kDrawnBins);  // tables built outside
    for (auto _ : state) {
        std::memcpy(data.data(), input.data(), sizeof(double) * input.size());
        FourierTransform(data.data(), kPoints);
        RealSpectrumMagnitudes(data.data(), kRealValues, data.data(), kDrawnBins);
        benchmark::DoNotOptimize(data.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_RealSpectrum);

// The split step alone, from the transform's bins to 4096 magnitudes.
void BM_RealSpectrumSplit(benchmark::State& state) {
    std::vector<double> bins = Input();
    FourierTransform(bins.data(), kPoints);
    std::vector<double> magnitudes(kDrawnBins);
    RealSpectrumMagnitudes(bins.data(), kRealValues, magnitudes.data(), kDrawnBins);
    for (auto _ : state) {
        RealSpectrumMagnitudes(bins.data(), kRealValues, magnitudes.data(), kDrawnBins);
        benchmark::DoNotOptimize(magnitudes.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_RealSpectrumSplit);

// FFTW's real-to-complex transform of the same 16384 values (planned with
// FFTW_MEASURE, out of place, no copy) and the same 4096 magnitudes.
void BM_FftwRealSpectrum(benchmark::State& state) {
    const std::vector<double> input = Input();
    auto* in = static_cast<double*>(fftw_malloc(sizeof(double) * kRealValues));
    auto* out = static_cast<fftw_complex*>(fftw_malloc(sizeof(fftw_complex) * (kRealValues / 2 + 1)));
    fftw_plan plan = fftw_plan_dft_r2c_1d(static_cast<int>(kRealValues), in, out, FFTW_MEASURE);
    std::memcpy(in, input.data(), sizeof(double) * kRealValues);
    std::vector<double> magnitudes(kDrawnBins);
    for (auto _ : state) {
        fftw_execute(plan);
        for (std::size_t k = 0; k < kDrawnBins; ++k) {
            magnitudes[k] = std::sqrt(out[k][0] * out[k][0] + out[k][1] * out[k][1]);
        }
        benchmark::DoNotOptimize(magnitudes.data());
        benchmark::ClobberMemory();
    }
    fftw_destroy_plan(plan);
    fftw_free(out);
    fftw_free(in);
}
BENCHMARK(BM_FftwRealSpectrum);

}  // namespace

std::vector<std::pair<std::string, std::string>> bench::RatioPairs() {
    return {
        {"BM_FourierTransform", "BM_FftwInPlace"},
        {"BM_FourierTransform", "BM_FftwOutOfPlace"},
        {"BM_FourierTransformReference", "BM_FourierTransform"},
        {"BM_RealSpectrum", "BM_FftwRealSpectrum"},
        {"BM_RealSpectrumSplit", "BM_FourierTransform"},
        {"BM_FourierTransformPath/0", "BM_FftwInPlace"},
        {"BM_FourierTransformPath/1", "BM_FftwInPlace"},
        {"BM_FourierTransformPath/2", "BM_FftwInPlace"},
        {"BM_SineRefill/changed", "BM_SineRefill/unchanged"},
        {"BM_TriggerCut/96", "BM_FindTrigger/96"},
        {"BM_TriggerCut/24000", "BM_FindTrigger/24000"},
    };
}
