/*
 * Connects two spectrum windows to their signal sources and to one shared callback about whether
 * they can be seen. Choosing a source stores generator settings and swaps pointers while the
 * workers keep running, so the next worker step reads from the new source. The windows are made
 * once and afterwards only shown and hidden, which also starts and stops their running state.
 */
#include "spectrum/SpectrumPair.h"

#include "window/WindowGeometry.h"
#include "window/WindowSight.h"

#include <utility>

namespace {
constexpr double kSampleRate = 96000.0;  // samples per second, engine and generators
}  // namespace

// The members are initialised in the order of their declaration: each sine generator exists before
// the custom provider that is given its pointer, and each audio provider before the window whose
// constructor already starts a worker on it.
SpectrumPair::SpectrumPair()
    : leftAudio(std::make_unique<AudioSingleChannelDataProvider>(Channel::Left)),
      rightAudio(std::make_unique<AudioSingleChannelDataProvider>(Channel::Right)),
      leftSine(std::make_unique<SinusoidalSignalGenerator>()),
      rightSine(std::make_unique<SinusoidalSignalGenerator>()),
      leftNoise(std::make_unique<GaussianNoiseGenerator>()),
      rightNoise(std::make_unique<GaussianNoiseGenerator>()),
      leftCustom(std::make_unique<CustomSingleChannelDataProvider>(leftSine.get())),
      rightCustom(std::make_unique<CustomSingleChannelDataProvider>(rightSine.get())),
      leftWindow(new SpectrumFrame(leftAudio.get())),
      rightWindow(new SpectrumFrame(rightAudio.get())) {
    // Set while no canvas is built yet: the view computes its bin frequencies from the rate when
    // it prepares its columns, not when the rate changes.
    leftWindow->SetSampleRate(kSampleRate);
    rightWindow->SetSampleRate(kSampleRate);
    leftWindow->NameControls("Left");
    rightWindow->NameControls("Right");
    FollowSight(leftWindow);
    FollowSight(rightWindow);
}

void SpectrumPair::FollowSight(SpectrumFrame* window) {
    window->SetSeen(window->IsShown());
    // The handler lives as long as the window: it holds the window (its
    // owner) and the shared callback, never the pair.
    window->sight = windowsight::Follow(*window, *window->canvasPanel, [window, changed = sightChanged](bool seen) {
        // Before the callback, so that NeedsCapture called from it already counts this change.
        window->SetSeen(seen);
        // Empty until FollowSightChanges sets it, and calling an empty std::function would throw.
        if (*changed) (*changed)();
    });
}

// Assigns through the shared pointer, so the handlers made in the constructor see the new
// callback; it replaces an earlier one.
void SpectrumPair::FollowSightChanges(std::function<void()> changed) { *sightChanged = std::move(changed); }

bool SpectrumPair::NeedsCapture() const {
    for (const SpectrumFrame* window : {leftWindow, rightWindow}) {
        // A minimised window that is running counts in "time/Freq" but not in "FFT"; a seen one
        // counts even when paused.
        if (window->Seen() || window->RecordsHistory()) return true;
    }
    return false;
}

SpectrumPair::~SpectrumPair() {
    // Workers first: they read the providers and generators that go with
    // the members after this.
    StopWorkers();
    // Nobody is told from now on: the windows are deleted at the toolkit's
    // next idle time, and their events until then reach no one.
    *sightChanged = nullptr;
    leftWindow->Hide();
    rightWindow->Hide();
    leftWindow->Destroy();
    rightWindow->Destroy();
}

void SpectrumPair::StopWorkers() {
    leftWindow->StopWorker();
    rightWindow->StopWorker();
}

void SpectrumPair::ShowWindow(SpectrumFrame* window, wxTopLevelWindow* from) {
    if (window->IsShown()) return;
    // Has to come before Show, as MoveToMonitorOf ignores a shown window.
    if (from != nullptr) window->MoveToMonitorOf(geometry::WorkArea(from));
    window->Show(true);
    window->SetRunning(true);
}

void SpectrumPair::HideWindow(SpectrumFrame* window) {
    if (!window->IsShown()) return;
    window->Hide();
    window->SetRunning(false);
}

void SpectrumPair::ShowLeftWindow(wxTopLevelWindow* from) { ShowWindow(leftWindow, from); }

void SpectrumPair::ShowRightWindow(wxTopLevelWindow* from) { ShowWindow(rightWindow, from); }

void SpectrumPair::HideWindows() {
    HideWindow(leftWindow);
    HideWindow(rightWindow);
}

void SpectrumPair::UseAudioSources() {
    leftWindow->SetProvider(leftAudio.get());
    rightWindow->SetProvider(rightAudio.get());
}

void SpectrumPair::UseSineSources(float leftAmplitude, float leftFrequency, float rightAmplitude,
                                  float rightFrequency) {
    // Settings go in before the pointers are switched, so a worker coming from another source
    // finds the new values.
    leftSine->amplitude.store(leftAmplitude);
    leftSine->frequency.store(leftFrequency);
    rightSine->amplitude.store(rightAmplitude);
    rightSine->frequency.store(rightFrequency);
    leftCustom->SetGenerator(leftSine.get());
    rightCustom->SetGenerator(rightSine.get());
    leftWindow->SetProvider(leftCustom.get());
    rightWindow->SetProvider(rightCustom.get());
}

void SpectrumPair::UseNoiseSources(double leftVariance, double leftMean, double rightVariance, double rightMean) {
    leftNoise->variance.store(static_cast<float>(leftVariance));
    leftNoise->mean.store(static_cast<float>(leftMean));
    rightNoise->variance.store(static_cast<float>(rightVariance));
    rightNoise->mean.store(static_cast<float>(rightMean));
    leftCustom->SetGenerator(leftNoise.get());
    rightCustom->SetGenerator(rightNoise.get());
    // Changes nothing when coming from sine, which uses the same custom providers; needed when
    // coming from audio.
    leftWindow->SetProvider(leftCustom.get());
    rightWindow->SetProvider(rightCustom.get());
}
