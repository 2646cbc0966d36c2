// The per-frame work of the running program: generator refills, one
// oscilloscope frame, one step of each spectrum picture and the engine's
// trigger search.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "acquisition/AcquisitionController.h"
#include "acquisition/ChannelPlot.h"
#include "contracts/DataContracts.h"
#include "acquisition/Providers.h"
#include "acquisition/TraceRenderer.h"
#include "generators/SignalGenerator.h"
#include "kelvaro/Trigger.h"
#include "spectrum/SpectrumView.h"

namespace {

// The dialog's "50" amplitude (0.05 V) at 1000 Hz: a full-height trace at the
// default vertical size of 50 mV.
constexpr float kAmplitude = 0.05f;
constexpr float kFrequency = 1000.0f;

// Parameters change before every refill, so every block is computed.
void BM_SineRefillChanged(benchmark::State& state) {
    SinusoidalSignalGenerator sine;
    sine.amplitude = kAmplitude;
    bool flip = false;
    for (auto _ : state) {
        sine.frequency = flip ? kFrequency : kFrequency + 0.5f;
        flip = !flip;
        sine.Refill();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * sine.bufferSize);
}
BENCHMARK(BM_SineRefillChanged)->Name("BM_SineRefill/changed");

// Unchanged parameters: the last block is reused.
void BM_SineRefillUnchanged(benchmark::State& state) {
    SinusoidalSignalGenerator sine;
    sine.amplitude = kAmplitude;
    sine.frequency = kFrequency;
    for (auto _ : state) {
        sine.Refill();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * sine.bufferSize);
}
BENCHMARK(BM_SineRefillUnchanged)->Name("BM_SineRefill/unchanged");

void BM_NoiseRefill(benchmark::State& state) {
    GaussianNoiseGenerator noise;
    noise.variance = 1.0f;
    for (auto _ : state) {
        noise.FillBuffer();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * noise.bufferSize);
}
BENCHMARK(BM_NoiseRefill);

// One oscilloscope frame on the sine generators with the main window's
// largest screen (1350 x 450): fetch both blocks, copy, draw both traces,
// publish, release. range(0) is the time base in ms.
void BM_ScopeFrameSine(benchmark::State& state) {
    ChannelPlot left(1350, 450, 1350);
    ChannelPlot right(1350, 450, 1350);
    right.ShareWorkCanvas(left);
    const double timeBase = static_cast<double>(state.range(0)) / 1000.0;
    for (ChannelPlot* plot : {&left, &right}) {
        plot->enabled = true;
        plot->timeBase = timeBase;
    }
    AcquisitionController controller(&left, &right);
    controller.UseSineSource(kAmplitude, kFrequency, kAmplitude, kFrequency);
    for (auto _ : state) {
        controller.Step();
    }
    state.SetLabel(std::to_string(static_cast<int>(timeBase * 96000.0)) + " samples per channel");
}
BENCHMARK(BM_ScopeFrameSine)->Arg(1)->Arg(250)->Unit(benchmark::kMicrosecond);

// The parts of that frame: fetching and releasing both blocks (refills and
// trigger cuts), reading them into float vectors, and drawing.
void BM_ScopeFetchSine(benchmark::State& state) {
    SinusoidalSignalGenerator left, right;
    for (SinusoidalSignalGenerator* sine : {&left, &right}) {
        sine->amplitude = kAmplitude;
        sine->frequency = kFrequency;
    }
    CustomDualChannelDataProvider provider(&left, &right);
    const double timeBase = static_cast<double>(state.range(0)) / 1000.0;
    DataRequest request(timeBase, 0.001);
    for (auto _ : state) {
        ResponsePair* pair = provider.GetSamples(&request, &request);
        pair->left->Destroy();
        pair->right->Destroy();
    }
}
BENCHMARK(BM_ScopeFetchSine)->Arg(1)->Arg(250)->Unit(benchmark::kMicrosecond);

void BM_ScopeCopyBlocks(benchmark::State& state) {
    SinusoidalSignalGenerator sine;
    sine.amplitude = kAmplitude;
    sine.frequency = kFrequency;
    const int n = static_cast<int>(state.range(0)) * 96;
    IDataResponse* block = sine.GetSamples(n);
    std::vector<float> samples;
    for (auto _ : state) {
        for (int channel = 0; channel < 2; ++channel) {
            samples.clear();
            for (int i = 0; i < block->size(); ++i) {
                samples.push_back(static_cast<float>((*block)[i]));
            }
            benchmark::DoNotOptimize(samples.data());
        }
    }
    block->Destroy();
}
BENCHMARK(BM_ScopeCopyBlocks)->Arg(1)->Arg(250)->Unit(benchmark::kMicrosecond);

void BM_ScopeRender(benchmark::State& state) {
    ChannelPlot left(1350, 450, 1350);
    ChannelPlot right(1350, 450, 1350);
    right.ShareWorkCanvas(left);
    left.enabled = true;
    right.enabled = true;
    TraceRenderer renderer(&left, &right);
    const std::size_t n = static_cast<std::size_t>(state.range(0)) * 96;
    std::vector<float> samples(n);
    for (std::size_t k = 0; k < n; ++k) {
        samples[k] = kAmplitude * static_cast<float>(std::sin(2.0 * 3.141592653589793 * kFrequency * k / 96000.0));
    }
    for (auto _ : state) {
        renderer.Render(samples, samples);
    }
}
BENCHMARK(BM_ScopeRender)->Arg(1)->Arg(250)->Unit(benchmark::kMicrosecond);

// Only the two canvas copies of a frame (grid to work, work to view).
void BM_ScopeCanvasCopies(benchmark::State& state) {
    ChannelPlot plot(1350, 450, 1350);
    for (auto _ : state) {
        plot.workDC->Blit(0, 0, plot.bitmapWidth, 450, plot.gridDC, 0, 0);
        plot.viewDC.Blit(0, 0, 1350, 450, *plot.workDC, 0, 0);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ScopeCanvasCopies)->Unit(benchmark::kMicrosecond);

// The same frame on noise generators.
void BM_ScopeFrameNoise(benchmark::State& state) {
    ChannelPlot left(1350, 450, 1350);
    ChannelPlot right(1350, 450, 1350);
    right.ShareWorkCanvas(left);
    const double timeBase = static_cast<double>(state.range(0)) / 1000.0;
    for (ChannelPlot* plot : {&left, &right}) {
        plot->enabled = true;
        plot->timeBase = timeBase;
    }
    AcquisitionController controller(&left, &right);
    controller.UseNoiseSource(1.0, 0.0, 1.0, 0.0);
    for (auto _ : state) {
        controller.Step();
    }
}
BENCHMARK(BM_ScopeFrameNoise)->Arg(1)->Arg(250)->Unit(benchmark::kMicrosecond);

// One spectrum step on a sine generator, with a canvas of a maximised window
// on a 1600 x 1000 screen.
void SpectrumStep(benchmark::State& state, bool fft) {
    SinusoidalSignalGenerator sine;
    sine.amplitude = kAmplitude;
    sine.frequency = kFrequency;
    CustomSingleChannelDataProvider provider(&sine);
    SpectrumView view;
    view.SetSampleRate(96000.0);
    view.BuildCanvases(1600, 880);
    view.SelectMode(fft ? 0 : 1);
    for (auto _ : state) {
        benchmark::DoNotOptimize(view.Step(&provider));
    }
}
void BM_SpectrumFftStep(benchmark::State& state) { SpectrumStep(state, true); }
void BM_SpectrumTimeFreqStep(benchmark::State& state) { SpectrumStep(state, false); }
BENCHMARK(BM_SpectrumFftStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SpectrumTimeFreqStep)->Unit(benchmark::kMicrosecond);

// `count` samples of the 1 kHz benchmark sine with Gaussian noise of
// 5 mV, the same every time (fixed seed).
std::vector<float> NoisySine(int count) {
    std::vector<float> samples(static_cast<std::size_t>(count));
    std::mt19937 engine(7u);
    std::normal_distribution<float> noise(0.0f, 0.005f);
    for (int k = 0; k < count; ++k) {
        samples[static_cast<std::size_t>(k)] =
            kAmplitude * static_cast<float>(std::sin(2.0 * 3.141592653589793 * kFrequency * k / 96000.0)) +
            noise(engine);
    }
    return samples;
}

// The engine's trigger search for the block of one time base on a noisy
// 1 kHz sine, in the window the engine searches (the block, the sample after
// it and two search spans), within the 64000 samples a generator holds.
// range(0) is the block length: 96 (1 ms) or 24000 (250 ms).
void BM_FindTrigger(benchmark::State& state) {
    const int blockLength = static_cast<int>(state.range(0));
    const int held = 64000;
    const std::vector<float> samples = NoisySine(held);
    const int window = kelvaro::TriggerWindow(held, blockLength);
    const float* searched = samples.data() + (held - window);
    for (auto _ : state) {
        benchmark::DoNotOptimize(kelvaro::FindTrigger(searched, window, blockLength, 0.001f, true));
    }
    state.SetLabel(std::to_string(window) + " samples searched");
}
BENCHMARK(BM_FindTrigger)->Arg(96)->Arg(24000)->Unit(benchmark::kMicrosecond);

// The same search followed by copying the block from the crossing: what the
// engine does for each triggered block.
void BM_TriggerCut(benchmark::State& state) {
    const int blockLength = static_cast<int>(state.range(0));
    const int held = 64000;
    const std::vector<float> samples = NoisySine(held);
    const int window = kelvaro::TriggerWindow(held, blockLength);
    const float* searched = samples.data() + (held - window);
    std::vector<float> out(static_cast<std::size_t>(blockLength));
    for (auto _ : state) {
        kelvaro::CutTriggered(searched, window, blockLength, 0.001f, true, out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetLabel(std::to_string(window) + " samples searched");
}
BENCHMARK(BM_TriggerCut)->Arg(96)->Arg(24000)->Unit(benchmark::kMicrosecond);

}  // namespace
