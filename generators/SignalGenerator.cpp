#include "generators/SignalGenerator.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "kelvaro/Trigger.h"

SignalGenerator::SignalGenerator()
    : sampleRate(96000.0), bufferSize(64000), buffer(std::make_unique<ResponseBuffer>(bufferSize)) {}

IDataResponse* SignalGenerator::CutForRequest(IDataRequest* request) {
    const float level = static_cast<float>(request->GetThreshold());
    // Samples across the screen, truncated toward zero (0.001 s gives 96).
    const int loopSize = static_cast<int>(request->GetTimeBase() * sampleRate);
    return buffer->GetBufferWithLoopSize(loopSize, level);
}

int SignalGenerator::SamplesFor(int loopSize) const { return std::clamp(loopSize, 0, std::max(bufferSize, 0)); }

int SignalGenerator::SamplesFor(IDataRequest* request) const {
    // The cut searches the latest TriggerWindow(held, n) samples of what the
    // buffer holds for its crossing, so holding just those gives the same cut.
    const int n = SamplesFor(static_cast<int>(request->GetTimeBase() * sampleRate));
    return kelvaro::TriggerWindow(std::max(bufferSize, 0), n);
}

SinusoidalSignalGenerator::SinusoidalSignalGenerator() : amplitude(0.0f), frequency(0.0f) {}

IDataResponse* SinusoidalSignalGenerator::GetSamples(int loopSize) {
    Refill(SamplesFor(loopSize));
    return buffer->GetBufferWithLoopSize(loopSize);
}

IDataResponse* SinusoidalSignalGenerator::GetSamples(IDataRequest* request) {
    Refill(SamplesFor(request));
    return CutForRequest(request);
}

namespace {
// Parameters are compared by their bits: -0.0 and 0.0 give blocks of zeros of
// different signs, and a NaN parameter never matches, so it is recomputed.
bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }
}  // namespace

// Every refill starts again at phase 0, so blocks with unchanged parameters
// are identical. The phase of sample i is the single-precision product of the
// float counter and the float step (neither accumulated nor in double), which
// fixes every sample bit for bit. Both parameters are read once, at the start:
// a block is computed with one amplitude, and a change made by the GUI thread
// meanwhile shows in the next block.
void SinusoidalSignalGenerator::Refill() { Refill(bufferSize); }

void SinusoidalSignalGenerator::Refill(int count) {
    const float hertz = frequency.load();
    const float volts = amplitude.load();
    const int length = std::max(bufferSize, 0);
    count = std::clamp(count, 0, length);
    if (static_cast<int>(lastBlock.size()) != length || !SameBits(hertz, lastFrequency) ||
        !SameBits(volts, lastAmplitude)) {
        lastBlock.assign(static_cast<std::size_t>(length), 0.0f);
        computedFrom = length;  // nothing computed for these parameters yet
        lastFrequency = hertz;
        lastAmplitude = volts;
    }
    const int first = length - count;
    if (first < computedFrom) {
        const float pi = static_cast<float>(std::atan(1.0) * 4.0);
        const float twoPiF = 2.0f * pi * hertz;
        const float step = static_cast<float>(static_cast<double>(twoPiF) / sampleRate);
        // Sample indices are below 2^24, so the float counter is exact.
        for (int k = first; k < computedFrom; ++k) {
            const float phase = static_cast<float>(k) * step;
            const double value = std::sin(static_cast<double>(phase)) * static_cast<double>(volts);
            lastBlock[static_cast<std::size_t>(k)] = static_cast<float>(value);
        }
        computedFrom = first;
    }
    // The buffer is refilled every time: whoever took blocks from it since the
    // last refill may have left it in any state.
    buffer->Clear();
    buffer->AddValues(lastBlock.data() + first, count);
}

GaussianNoiseGenerator::GaussianNoiseGenerator() : variance(0.0f), mean(0.0f) {}

IDataResponse* GaussianNoiseGenerator::GetSamples(int loopSize) {
    FillFresh(SamplesFor(loopSize));
    return buffer->GetBufferWithLoopSize(loopSize);
}

IDataResponse* GaussianNoiseGenerator::GetSamples(IDataRequest* request) {
    FillFresh(SamplesFor(request));
    return CutForRequest(request);
}

// A fresh seed per refill: blocks are neither reproducible nor continuations
// of each other.
void GaussianNoiseGenerator::FillBuffer() {
    std::random_device source;
    const std::uint32_t seed = static_cast<std::uint32_t>(source());
    std::mt19937 engine(seed);
    FillBuffer(engine);
}

void GaussianNoiseGenerator::FillFresh(int count) {
    std::random_device source;
    std::mt19937 engine(static_cast<std::uint32_t>(source()));
    buffer->Clear();
    Append(engine, std::clamp(count, 0, std::max(bufferSize, 0)));
}

// Appends without emptying: the buffer's capacity equals one block, so after
// the refill it holds exactly the new block.
void GaussianNoiseGenerator::FillBuffer(std::mt19937& engine) { Append(engine, bufferSize); }

void GaussianNoiseGenerator::Append(std::mt19937& engine, int count) {
    // Both parameters are read once, so a block never changes them halfway.
    const float shift = mean.load();
    PolarNormalDistribution normal(shift, variance.load());
    for (int k = 0; k < count; ++k) {
        const float x = normal(engine);
        // The distribution adds the mean and this takes it away again, so the
        // mean only affects rounding; samples spread by variance / 100.
        buffer->AddValue((x - shift) / 100.0f);
    }
}

PolarNormalDistribution::PolarNormalDistribution(float mean, float standardDeviation)
    : mean(mean), standardDeviation(standardDeviation) {}

float PolarNormalDistribution::operator()(std::mt19937& engine) {
    float z;
    if (hasSpare) {
        hasSpare = false;
        z = spare;
    } else {
        // One engine output as a float in [0, 1]: 1.0 occurs when the output
        // rounds up to 2^32.
        auto uniform = [&engine]() { return static_cast<float>(static_cast<std::uint32_t>(engine())) / 4294967296.0f; };
        double p;
        double q;
        double s;
        do {
            const float u1 = uniform();
            const float u2 = uniform();
            p = static_cast<double>(2.0f * u1) - 1.0;
            q = static_cast<double>(2.0f * u2) - 1.0;
            s = p * p + q * q;
            // s == 0 (both uniforms exactly 0.5) would make the factor below
            // infinite and the variates NaN, so that pair is drawn again too.
        } while (s >= 1.0 || s == 0.0);
        const double f = std::sqrt(-2.0 * std::log(s) / s);
        spare = static_cast<float>(f * q);
        hasSpare = true;
        z = static_cast<float>(f * p);
    }
    return z * standardDeviation + mean;
}
