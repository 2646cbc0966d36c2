/*
 * Turns the selection stored by the dialog's Okay into calls on two source switches; list changes
 * that were cancelled never reach them.
 */
#include "generators/ApplySavedChoice.h"

#include "generators/SignalSourceFormLogic.h"

void ApplySavedChoice(const SignalSourceFormLogic& dialog, ISourceSwitch& controller, ISourceSwitch& pair) {
    // Tested first because a signal type stays saved even while audio is the source.
    if (dialog.savedSource == SignalSourceFormLogic::kAudio) {
        controller.SwitchToAudio();
        pair.SwitchToAudio();
        return;
    }
    switch (dialog.savedSignalType) {
        case SignalSourceFormLogic::kSinusoidal: {
            // (frequency in Hz, amplitude in thousandths of a sample unit)
            const auto left = dialog.GetSinusoidalParameters();
            const auto right = dialog.GetSinusoidalParameters();
            // The pair holds frequency first, but SwitchToSine takes amplitude first: saved items
            // "500" and "1000" arrive as (1000, 500) and leave as 0.5, 1000 for each channel.
            const float leftAmplitude = static_cast<float>(left.second / 1000.0);
            const float leftFrequency = static_cast<float>(left.first);
            const float rightAmplitude = static_cast<float>(right.second / 1000.0);
            const float rightFrequency = static_cast<float>(right.first);
            controller.SwitchToSine(leftAmplitude, leftFrequency, rightAmplitude, rightFrequency);
            pair.SwitchToSine(leftAmplitude, leftFrequency, rightAmplitude, rightFrequency);
            break;
        }
        case SignalSourceFormLogic::kGaussianNoise: {
            // (variance, mean); narrowed to float by the generators.
            const auto left = dialog.GetGaussianParameters();
            // Reads the same saved positions as left. A position outside the list makes at() throw
            // here, before either switch is called.
            const auto right = dialog.GetGaussianParameters();
            // No reordering or scaling here, unlike the sine case.
            controller.SwitchToNoise(left.first, left.second, right.first, right.second);
            pair.SwitchToNoise(left.first, left.second, right.first, right.second);
            break;
        }
        default:
            // "PWM" has no generator: sources and parameters stay as they are.
            break;
    }
}
