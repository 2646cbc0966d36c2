#include "spectrum/SpectrumPair.h"

#include "kelvaro/Kelvaro.h"

namespace {
constexpr double kSampleRate = 96000.0;  // samples per second, engine and generators
}  // namespace

SpectrumPair::SpectrumPair() {
    leftAudio = new AudioSingleChannelDataProvider(&GetSpectrumLeftSamples);
    rightAudio = new AudioSingleChannelDataProvider(&GetSpectrumRightSamples);
    leftSine = new SinusoidalSignalGenerator();
    rightSine = new SinusoidalSignalGenerator();
    leftNoise = new GaussianNoiseGenerator();
    rightNoise = new GaussianNoiseGenerator();
    leftCustom = new CustomSingleChannelDataProvider(leftSine);
    rightCustom = new CustomSingleChannelDataProvider(rightSine);
    leftWindow = new SpectrumFrame(leftAudio);
    rightWindow = new SpectrumFrame(rightAudio);
    leftWindow->SetSampleRate(kSampleRate);
    rightWindow->SetSampleRate(kSampleRate);
}

SpectrumPair::~SpectrumPair() {
    // Workers first: they read the providers and generators deleted below.
    StopWorkers();
    leftWindow->Destroy();
    rightWindow->Destroy();
    delete leftCustom;
    delete rightCustom;
    delete leftAudio;
    delete rightAudio;
    delete leftSine;
    delete rightSine;
    delete leftNoise;
    delete rightNoise;
}

void SpectrumPair::StopWorkers() {
    leftWindow->StopWorker();
    rightWindow->StopWorker();
}

void SpectrumPair::ShowWindow(SpectrumFrame* window) {
    if (window->IsShown()) return;
    window->Show(true);
    window->SetRunning(true);
}

void SpectrumPair::HideWindow(SpectrumFrame* window) {
    if (!window->IsShown()) return;
    window->Hide();
    window->SetRunning(false);
}

void SpectrumPair::ShowLeftWindow() { ShowWindow(leftWindow); }

void SpectrumPair::ShowRightWindow() { ShowWindow(rightWindow); }

void SpectrumPair::HideWindows() {
    HideWindow(leftWindow);
    HideWindow(rightWindow);
}

void SpectrumPair::UseAudioSources() {
    leftWindow->SetProvider(leftAudio);
    rightWindow->SetProvider(rightAudio);
}

void SpectrumPair::UseSineSources(float leftAmplitude, float leftFrequency, float rightAmplitude,
                                  float rightFrequency) {
    leftSine->amplitude.store(leftAmplitude);
    leftSine->frequency.store(leftFrequency);
    rightSine->amplitude.store(rightAmplitude);
    rightSine->frequency.store(rightFrequency);
    leftCustom->SetGenerator(leftSine);
    rightCustom->SetGenerator(rightSine);
    leftWindow->SetProvider(leftCustom);
    rightWindow->SetProvider(rightCustom);
}

void SpectrumPair::UseNoiseSources(double leftVariance, double leftMean, double rightVariance, double rightMean) {
    leftNoise->variance.store(static_cast<float>(leftVariance));
    leftNoise->mean.store(static_cast<float>(leftMean));
    rightNoise->variance.store(static_cast<float>(rightVariance));
    rightNoise->mean.store(static_cast<float>(rightMean));
    leftCustom->SetGenerator(leftNoise);
    rightCustom->SetGenerator(rightNoise);
    leftWindow->SetProvider(leftCustom);
    rightWindow->SetProvider(rightCustom);
}
