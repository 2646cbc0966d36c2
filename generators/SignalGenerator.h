// Software signal sources. Each request puts into the generator's own
// ResponseBuffer the latest samples of a block of `bufferSize` (only as many
// as the request returns or, for a triggered request, searches) and returns an
// engine block cut from it.
//
// Threads: GetSamples runs on the one consumer thread of the generator (the
// acquisition worker or a spectrum worker); the GUI thread writes the
// parameters meanwhile, so they are atomics.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "contracts/DataContracts.h"
#include "kelvaro/Kelvaro.h"

class SignalGenerator {
public:
    SignalGenerator();
    SignalGenerator(const SignalGenerator&) = delete;
    SignalGenerator& operator=(const SignalGenerator&) = delete;

    // `loopSize` latest samples of a fresh block, not trigger-aligned.
    virtual IDataResponse* GetSamples(int loopSize) = 0;
    // (int)(timeBase * sampleRate) samples aligned on the request's threshold.
    virtual IDataResponse* GetSamples(IDataRequest* request) = 0;

    double sampleRate;                       // samples per second
    int bufferSize;                          // samples per refill and buffer capacity
    std::unique_ptr<ResponseBuffer> buffer;  // never null

protected:
    ~SignalGenerator() = default;
    // Cuts the request's window from the refilled buffer.
    IDataResponse* CutForRequest(IDataRequest* request);
    // Latest samples of the block that a request needs in the buffer: the
    // `loopSize` it returns, or for `request` the ones its trigger searches.
    int SamplesFor(int loopSize) const;
    int SamplesFor(IDataRequest* request) const;
};

class SinusoidalSignalGenerator final : public SignalGenerator {
public:
    SinusoidalSignalGenerator();
    IDataResponse* GetSamples(int loopSize) override;
    IDataResponse* GetSamples(IDataRequest* request) override;

    std::atomic<float> amplitude;  // peak value, sample units (volts)
    std::atomic<float> frequency;  // Hz

    // Empties `buffer` and appends the latest `count` samples of one block
    // (the whole block without an argument). The block depends only on the
    // two parameters, so while they keep the values of the last computed
    // samples those are appended again instead of being recomputed, and only
    // samples not computed yet are.
    void Refill();
    void Refill(int count);

private:
    // Refill thread only: the block as far as computed (samples from
    // `computedFrom` to its end) and the parameters it was computed with.
    std::vector<float> lastBlock;
    int computedFrom = 0;
    float lastAmplitude = 0.0f;
    float lastFrequency = 0.0f;
};

class GaussianNoiseGenerator final : public SignalGenerator {
public:
    GaussianNoiseGenerator();
    IDataResponse* GetSamples(int loopSize) override;
    IDataResponse* GetSamples(IDataRequest* request) override;

    // Used as the standard deviation as it stands (no square root is taken).
    std::atomic<float> variance;
    std::atomic<float> mean;

    // Appends one block drawn from a freshly seeded Mersenne Twister.
    void FillBuffer();
    // The same from a given engine, so that a block can be reproduced.
    void FillBuffer(std::mt19937& engine);
    // Empties the buffer and appends `count` samples drawn from a freshly
    // seeded engine: what a request returns or searches, no more.
    void FillFresh(int count);

private:
    // Appends `count` samples drawn from `engine`.
    void Append(std::mt19937& engine, int count);
};

// Normal variates by Marsaglia's polar method, each 32-bit engine output turned
// into a single-precision uniform in [0, 1]; accepted pairs give two variates,
// f * p first, then f * q. Lives for one refill.
class PolarNormalDistribution {
public:
    PolarNormalDistribution(float mean, float standardDeviation);
    float operator()(std::mt19937& engine);

private:
    float mean;
    float standardDeviation;
    bool hasSpare = false;
    float spare = 0.0f;
};
