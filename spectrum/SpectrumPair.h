// The two spectrum windows (left and right channel) with everything they can
// read from: the engine's spectrum blocks, and a generator source per side
// with its own sine and noise generators (separate from the oscilloscope's).
//
// Threads: every operation runs on the GUI thread while the windows' workers
// may be fetching; providers, generator pointers and generator parameters are
// atomics, and nothing is released while a worker runs.
#pragma once

#include <functional>
#include <memory>

#include "acquisition/Providers.h"
#include "generators/SignalGenerator.h"
#include "generators/SourceSwitch.h"
#include "spectrum/SpectrumFrame.h"

class SpectrumPair final : public ISourceSwitch {
public:
    // Both windows hidden and idle, reading the engine; workers started.
    SpectrumPair();
    // Stops both workers, then destroys the windows and the sources.
    ~SpectrumPair();
    SpectrumPair(const SpectrumPair&) = delete;
    SpectrumPair& operator=(const SpectrumPair&) = delete;

    // Shows a hidden window and sets it running; a shown one is left as it
    // is (neither raised nor resumed). Given the window it is opened from
    // (the main window), a hidden one opens on that window's monitor.
    void ShowLeftWindow(wxTopLevelWindow* from = nullptr);
    void ShowRightWindow(wxTopLevelWindow* from = nullptr);
    // Hides each shown window and clears its running flag.
    void HideWindows();

    void UseAudioSources();
    void UseSineSources(float leftAmplitude, float leftFrequency, float rightAmplitude, float rightFrequency);
    void UseNoiseSources(double leftVariance, double leftMean, double rightVariance, double rightMean);

    // The signal source dialog's choice: the three operations above.
    void SwitchToAudio() override { UseAudioSources(); }
    void SwitchToSine(float leftAmplitude, float leftFrequency, float rightAmplitude, float rightFrequency) override {
        UseSineSources(leftAmplitude, leftFrequency, rightAmplitude, rightFrequency);
    }
    void SwitchToNoise(double leftVariance, double leftMean, double rightVariance, double rightMean) override {
        UseNoiseSources(leftVariance, leftMean, rightVariance, rightMean);
    }

    // Stops and joins both windows' workers (at shutdown); idempotent.
    void StopWorkers();

    // Whether either window needs captured samples: one can be seen, or one
    // records a "time/Freq" history (seen or not).
    bool NeedsCapture() const;
    // `changed` is called on the GUI thread whenever a window's sight
    // changes (shown, hidden, minimised, restored, covered, uncovered), until
    // the pair is destroyed: the windows may outlive it until the toolkit
    // deletes them, and then tell nobody.
    void FollowSightChanges(std::function<void()> changed);

    // Owned by the pair, made with it and never replaced. The sources are
    // declared first so that they outlive the windows' workers.
    std::unique_ptr<AudioSingleChannelDataProvider> leftAudio;
    std::unique_ptr<AudioSingleChannelDataProvider> rightAudio;
    std::unique_ptr<SinusoidalSignalGenerator> leftSine;
    std::unique_ptr<SinusoidalSignalGenerator> rightSine;
    std::unique_ptr<GaussianNoiseGenerator> leftNoise;
    std::unique_ptr<GaussianNoiseGenerator> rightNoise;
    std::unique_ptr<CustomSingleChannelDataProvider> leftCustom;
    std::unique_ptr<CustomSingleChannelDataProvider> rightCustom;
    // Top-level windows: released with the toolkit's Destroy() by the
    // pair's destructor.
    SpectrumFrame* leftWindow;
    SpectrumFrame* rightWindow;

private:
    // Shared with the windows' sight handlers, which hold no pointer to the
    // pair; emptied by the destructor.
    std::shared_ptr<std::function<void()>> sightChanged = std::make_shared<std::function<void()>>();

    static void ShowWindow(SpectrumFrame* window, wxTopLevelWindow* from);
    static void HideWindow(SpectrumFrame* window);
    void FollowSight(SpectrumFrame* window);
};
