// Applies the choice last confirmed in the signal source dialog: switches the
// oscilloscope's acquisition controller and then the spectrum pair to the
// sound card, to the sine generators or to the noise generators, with the
// same parameters for left and right. A template so that this library needs
// neither the acquisition nor the spectrum library (and tests can pass
// recording fakes): Controller is an AcquisitionController, Pair a
// SpectrumPair. GUI thread, after the dialog has closed.
#pragma once

#include "generators/SignalSourceFormLogic.h"

template <class Controller, class Pair>
void ApplySavedChoice(SignalSourceFormLogic& dialog, Controller& controller, Pair& pair) {
    if (dialog.savedSource == SignalSourceFormLogic::kAudio) {
        controller.UseAudioSource();
        pair.UseAudioSources();
        return;
    }
    switch (dialog.savedSignalType) {
        case SignalSourceFormLogic::kSinusoidal: {
            // (frequency in Hz, amplitude in thousandths of a sample unit)
            const auto left = dialog.GetSinusoidalParameters();
            const auto right = dialog.GetSinusoidalParameters();
            const float leftAmplitude = static_cast<float>(left.second / 1000.0);
            const float leftFrequency = static_cast<float>(left.first);
            const float rightAmplitude = static_cast<float>(right.second / 1000.0);
            const float rightFrequency = static_cast<float>(right.first);
            controller.UseSineSource(leftAmplitude, leftFrequency, rightAmplitude, rightFrequency);
            pair.UseSineSources(leftAmplitude, leftFrequency, rightAmplitude, rightFrequency);
            break;
        }
        case SignalSourceFormLogic::kGaussianNoise: {
            // (variance, mean); narrowed to float by the generators.
            const auto left = dialog.GetGaussianParameters();
            const auto right = dialog.GetGaussianParameters();
            controller.UseNoiseSource(left.first, left.second, right.first, right.second);
            pair.UseNoiseSources(left.first, left.second, right.first, right.second);
            break;
        }
        default:
            // "PWM" has no generator: sources and parameters stay as they are.
            break;
    }
}
