// The two sample sources (engine, generators) behind the provider contracts.
// GetSamples runs on the consumer's worker thread; the setters run on the GUI
// thread, so every pointer that a setter replaces is atomic.
#pragma once

#include <atomic>

#include "contracts/DataContracts.h"

class SignalGenerator;

using SignalFunction = IDataResponse* (*)(IDataRequest*);
using SlopeFunction = void (*)(bool);
using SpectrumFunction = IDataResponse* (*)(int);

class AudioDualChannelDataProvider final : public IDualChannelDataProvider {
public:
    // Defaults to the engine's functions; tests pass recording fakes.
    AudioDualChannelDataProvider();
    AudioDualChannelDataProvider(SignalFunction left, SignalFunction right, SlopeFunction leftSlope,
                                 SlopeFunction rightSlope);
    ResponsePair* GetSamples(IDataRequest* left, IDataRequest* right) override;
    void SetLeftSlope(bool positive) override;
    void SetRightSlope(bool positive) override;

private:
    SignalFunction leftSignal;
    SignalFunction rightSignal;
    SlopeFunction leftSlopeFunction;
    SlopeFunction rightSlopeFunction;
};

class CustomDualChannelDataProvider final : public IDualChannelDataProvider {
public:
    CustomDualChannelDataProvider(SignalGenerator* left, SignalGenerator* right);
    void SetGenerators(SignalGenerator* left, SignalGenerator* right);
    ResponsePair* GetSamples(IDataRequest* left, IDataRequest* right) override;
    void SetLeftSlope(bool positive) override;
    void SetRightSlope(bool positive) override;

    std::atomic<SignalGenerator*> leftGenerator;   // not owned
    std::atomic<SignalGenerator*> rightGenerator;  // not owned
};

// A channel of the stereo input.
enum class Channel { Left, Right };

class AudioSingleChannelDataProvider final : public ISingleChannelDataProvider {
public:
    // Reads the engine's spectrum blocks of `channel`.
    explicit AudioSingleChannelDataProvider(Channel channel);
    // Reads through `spectrumFunction`; tests pass fakes.
    explicit AudioSingleChannelDataProvider(SpectrumFunction spectrumFunction);
    IDataResponse* GetSamples(int count) override;

private:
    SpectrumFunction spectrumFunction;
};

class CustomSingleChannelDataProvider final : public ISingleChannelDataProvider {
public:
    explicit CustomSingleChannelDataProvider(SignalGenerator* generator);
    void SetGenerator(SignalGenerator* generator);
    IDataResponse* GetSamples(int count) override;

    std::atomic<SignalGenerator*> generator;  // not owned
};
