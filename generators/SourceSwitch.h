// What the signal source dialog's confirmed choice is applied to
// (ApplySavedChoice.h): a consumer of samples that switches between the sound
// card and generators of its own, with the same parameters for left and
// right. The oscilloscope's acquisition controller and the spectrum pair
// implement it. GUI thread.
#pragma once

class ISourceSwitch {
public:
    virtual void SwitchToAudio() = 0;
    // Sine generators: amplitudes in sample units (volts), frequencies in Hz.
    virtual void SwitchToSine(float leftAmplitude, float leftFrequency, float rightAmplitude, float rightFrequency) = 0;
    // Noise generators: variances and means as the dialog lists them.
    virtual void SwitchToNoise(double leftVariance, double leftMean, double rightVariance, double rightMean) = 0;

protected:
    ~ISourceSwitch() = default;
};
