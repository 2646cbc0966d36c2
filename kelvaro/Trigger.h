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

// How many of the latest `held` samples to search for a block of
// `blockLength`: the block plus kTriggerSearchSpan, within what is held.
int TriggerWindow(int held, int blockLength);

// Time, as a fractional index into samples[0, count), of the latest crossing
// of `threshold` in the slope direction (rising when `positive`) that still
// has a whole block of `blockLength` sample periods after it (the result is
// at most count - blockLength); -1 when there is no armed crossing (the
// caller then runs free and takes the latest samples) or the arguments leave
// no room for a block. On a clean signal the crossing lies between the last
// sample before the threshold and the first at or beyond it, where the
// interpolation of CutAt reaches the threshold; on a noisy one it is the
// crossing of a line fitted through the noise. The margin that arms the
// trigger is placed on the side the signal comes from. Reads only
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

// Writes the signal at times start + k, k = 0 .. n - 1, to out[0, n): the
// samples themselves when `start` is whole, otherwise a monotone cubic
// (Fritsch-Carlson) through them, which never leaves the range of the two
// samples around each time, so edges and clipping show no ringing. Needs
// 0 <= start <= count - n; reads only samples[0, count).
void CutAt(const float* samples, int count, double start, int n, float* out);

// The block of `n` values for the screen: from the trigger crossing that
// FindTrigger finds, by CutAt; without one, the latest `n` samples as they
// are. Needs 0 <= n <= count.
void CutTriggered(const float* samples, int count, int n, float threshold, bool positive, float* out);

}  // namespace kelvaro
