// The oscilloscope's acquisition worker: every frame it fetches one block per
// channel from the current provider, draws both traces and releases the
// blocks, then pauses 50 ms.
//
// Threads: Start/Stop and the source and slope operations run on the GUI
// thread; Run on the worker. The current provider, the slopes, `running` and
// `seen` are atomics (the last two stored under pauseMutex, so that the
// worker's wait misses no change);
// the generators' parameters and attached generators are atomics of their own.
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "contracts/DataContracts.h"
#include "acquisition/Providers.h"
#include "acquisition/TraceRenderer.h"
#include "generators/SignalGenerator.h"
#include "generators/SourceSwitch.h"

class ChannelPlot;

class AcquisitionController final : public ISourceSwitch {
public:
    AcquisitionController(ChannelPlot* left, ChannelPlot* right);
    ~AcquisitionController();

    void Start();
    // Stops the worker and joins it; safe to call twice or before Start().
    void Stop();
    // Whether the screen can be seen. Unseen, the worker draws no frame and
    // fetches nothing; seen again, it draws the next frame at once.
    void SetSeen(bool visible);

    void UseAudioSource();
    void UseSineSource(float leftAmplitude, float leftFrequency, float rightAmplitude, float rightFrequency);
    void UseNoiseSource(double leftVariance, double leftMean, double rightVariance, double rightMean);
    void SetLeftSlope(bool positive);
    void SetRightSlope(bool positive);

    // The signal source dialog's choice: the three operations above.
    void SwitchToAudio() override { UseAudioSource(); }
    void SwitchToSine(float leftAmplitude, float leftFrequency, float rightAmplitude, float rightFrequency) override {
        UseSineSource(leftAmplitude, leftFrequency, rightAmplitude, rightFrequency);
    }
    void SwitchToNoise(double leftVariance, double leftMean, double rightVariance, double rightMean) override {
        UseNoiseSource(leftVariance, leftMean, rightVariance, rightMean);
    }

    // One frame without the pause (fetch, copy, draw, release). The worker
    // calls it in its loop; tests call it directly with no worker running.
    void Step();
    // Makes `provider` current and re-applies the stored slopes to it.
    void UseProvider(IDualChannelDataProvider* provider);

    ChannelPlot* leftPlot;   // not owned
    ChannelPlot* rightPlot;  // not owned
    // Owned, made with the controller and never replaced.
    std::unique_ptr<AudioDualChannelDataProvider> audioProvider;
    std::unique_ptr<SinusoidalSignalGenerator> leftSine;
    std::unique_ptr<SinusoidalSignalGenerator> rightSine;
    std::unique_ptr<GaussianNoiseGenerator> leftNoise;
    std::unique_ptr<GaussianNoiseGenerator> rightNoise;
    std::unique_ptr<CustomDualChannelDataProvider> customProvider;
    std::atomic<IDualChannelDataProvider*> currentProvider;  // one of the two above
    std::unique_ptr<TraceRenderer> renderer;
    std::atomic<bool> running;
    std::atomic<bool> seen{true};
    std::atomic<bool> leftSlope;
    std::atomic<bool> rightSlope;
    std::vector<float> leftSamples;   // worker only
    std::vector<float> rightSamples;  // worker only
    // Where each channel's samples sit on the screen (their block's trigger
    // lead and the samples around it), kept with them when a frame delivers
    // no block. Worker only.
    TracePlacement leftPlacement;
    TracePlacement rightPlacement;

private:
    void Run();

    std::thread worker;
    std::mutex pauseMutex;
    std::condition_variable pauseWake;  // running or seen changed
};
