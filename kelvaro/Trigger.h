// The trigger shared by the capture path and ResponseBuffer: where a block of
// `blockLength` samples should start so that successive blocks of a steady
// signal show the same picture.
#pragma once

namespace kelvaro {

// Samples searched before the latest possible block start: 0.25 s at
// 96000 Hz, enough to find a crossing of signals down to 4 Hz.
constexpr int kTriggerSearchSpan = 24000;

// Hysteresis that arms the trigger: the signal must first have been on the
// other side of the threshold by this fraction of its peak-to-peak value in
// the searched window (noise rejection), and by at least kHysteresisFloor
// volts so that a flat or nearly silent input runs free.
constexpr float kHysteresisFraction = 0.1f;
// ...or, with more noise than that, this many standard deviations of it.
constexpr float kHysteresisNoise = 8.0f;
constexpr float kHysteresisFloor = 1e-4f;

// Automatic trigger, as on a bench oscilloscope: a crossing counts only while
// it is recent. A block of `blockLength` samples is aligned on a crossing
// only when at most MaxTriggerAge(blockLength) samples lie between the
// crossing and the newest sample:
//     blockLength + max(kAutoTriggerSpans * blockLength, kAutoTriggerHoldoff).
// When the latest crossing is older (the signal stopped, or no longer reaches
// the threshold), the block runs free on the latest samples, so the screen
// follows the signal within about kAutoTriggerHoldoff. A steady signal whose
// period is at most max(kAutoTriggerSpans * blockLength, kAutoTriggerHoldoff)
// samples (and at most kTriggerSearchSpan) always has a crossing that recent:
// it triggers on every frame at any time base that shows at least a third of
// its period (5 Hz at 100 ms, 20 Hz at 25 ms), and mains hum (50 or 60 Hz) at
// every time base.
constexpr int kAutoTriggerSpans = 3;
constexpr int kAutoTriggerHoldoff = 2400;  // samples: 25 ms at 96000 Hz
int MaxTriggerAge(int blockLength);

// How many of the latest `held` samples to search for a block of
// `blockLength`: the block plus kTriggerSearchSpan, within what is held.
int TriggerWindow(int held, int blockLength);

// Time, as a fractional index into samples[0, count), of the latest crossing
// of `threshold` in the slope direction (rising when `positive`) that still
// has a whole block of `blockLength` sample periods after it (the result is
// at most count - blockLength); -1 when there is no armed crossing, when that
// crossing is older than MaxTriggerAge(blockLength) before the end of the
// data (the caller then runs free and takes the latest samples), or the
// arguments leave no room for a block. On a clean signal the crossing lies
// between the last sample before the threshold and the first at or beyond
// it, where the straight line between them reaches the threshold; on a noisy
// one it is the crossing of a line fitted through the noise. The margin that
// arms the trigger is placed on the side the signal comes from. Reads only
// samples[0, count).
double FindTrigger(const float* samples, int count, int blockLength, float threshold, bool positive);

// A crossing the forward trigger fires at: `first` is the first sample at or
// beyond the level after one below it, `armed` the last sample below the
// arming level before it.
struct TriggerCrossing {
    int armed;
    int first;
};

// The latest and the one before (first = -1 where there is none) among the
// crossings that a trigger scanning samples[0, scanEnd] forwards fires at:
// armed by a sample below `armLevel`, it fires at the first sample at or
// beyond `level` whose predecessor is below `level`, and is then disarmed
// until the next sample below `armLevel`. Samples are multiplied by `sign`
// first (-1 for the falling slope); NaNs neither arm nor fire.
void LatestCrossings(const float* samples, int scanEnd, float level, float armLevel, float sign,
                     TriggerCrossing* latest, TriggerCrossing* previous);

// The block of `n` values for the screen, copied unchanged from samples: from
// the first sample at or after the crossing that FindTrigger finds, or,
// without one, the latest `n` samples. Returns the block's lead: how far, in
// sample periods in [0, 1), its first sample lies after the crossing (0 when
// running free), which is where the screen draws that sample, so that the
// crossing itself sits at the left edge at every capture. Needs
// 0 <= n <= count.
float CutTriggered(const float* samples, int count, int n, float threshold, bool positive, float* out);

}  // namespace kelvaro
