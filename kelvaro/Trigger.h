// The trigger shared by the capture path and ResponseBuffer: where a block of
// `blockLength` samples should start so that successive blocks of a steady
// signal show the same picture.
#pragma once

#include <limits>

namespace kelvaro {

// The longest period the trigger follows, in samples: 0.3 s at 96000 Hz,
// a 4 Hz period (24000) with room for noise and the signal's arming before a
// crossing. A crossing whose block ended longer ago than this never counts.
constexpr int kTriggerSearchSpan = 28800;

// Hysteresis that arms the trigger: the signal must first have been on the
// other side of the threshold by this fraction of its peak-to-peak value in
// the searched window (noise rejection), and by at least kHysteresisFloor
// volts so that a flat or nearly silent input runs free.
constexpr float kHysteresisFraction = 0.1f;
// ...or, with more noise than that, this many standard deviations of it.
constexpr float kHysteresisNoise = 8.0f;
constexpr float kHysteresisFloor = 1e-4f;

// Automatic trigger, as a bench oscilloscope's auto mode: a crossing counts
// only while it is recent for the signal. Its dead time, the samples between
// the end of the block that would follow it (with the sample after the block)
// and the newest sample, may be at most
//     min(max(kAutoTriggerPeriods * spacing, kAutoTriggerHoldoff),
//         kTriggerSearchSpan),
// where `spacing` is the widest gap between the crossings around it (the one
// before it, the one before that and the one after it, as far as they are
// held; 0 for a lone crossing, a single event). A steady signal's next
// crossing is one period later, so its latest crossing with a block after it
// always has a dead time under one period: it triggers on every frame at
// every time base, whatever its period up to kTriggerSearchSpan. When the
// signal stops, its last crossing ages, and the block runs free on the latest
// samples once the dead time passes 1.5 of the signal's periods, or 25 ms for
// signals faster than 60 Hz (so a player that falls behind for a moment does
// not make a steady tone's trace jump): 0.375 s for 4 Hz.
constexpr float kAutoTriggerPeriods = 1.5f;
constexpr int kAutoTriggerHoldoff = 2400;  // samples: 25 ms at 96000 Hz

// How many of the latest `held` samples to search for a block of
// `blockLength`: the block, the sample after it, the span in which a crossing
// may count and one more span before that, which holds the crossing before
// the oldest that may count, within what is held.
int TriggerWindow(int held, int blockLength);
// Its latest part, in which a crossing may count, with its block: the block,
// the sample after it and kTriggerSearchSpan, within what is held. The part
// before only tells a slow signal's period; a source that has none to tell
// (fresh noise) may hold just this much and still be cut by the same rule.
int TriggerCountingWindow(int held, int blockLength);

// Time, as a fractional index into samples[0, count), of the latest crossing
// of `threshold` in the slope direction (rising when `positive`) that still
// has a whole block of `blockLength` sample periods and the sample after it
// held (the result is at most count - blockLength - 1); -1 when there is no
// armed crossing, when the automatic trigger finds that crossing too old
// (see kAutoTriggerPeriods; the caller then runs free on the latest samples),
// or the arguments leave no room for a block. On a clean signal the crossing lies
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

// The latest `wanted` crossings, latest first, that a trigger scanning
// samples[0, scanEnd] forwards fires at (fewer where there are fewer; returns
// how many): armed by a sample below `armLevel`, it fires at the first sample
// at or beyond `level` whose predecessor is below `level`, and is then
// disarmed until the next sample below `armLevel`. Samples are multiplied by
// `sign` first (-1 for the falling slope); NaNs neither arm nor fire.
int LatestCrossings(const float* samples, int scanEnd, float level, float armLevel, float sign, TriggerCrossing* out,
                    int wanted);

// The samples just outside a block: one sample period before its first and
// after its last, NaN where none is held. The screen draws them as the
// trace's clipped ends, so that the trace reaches both edges whatever the
// lead.
struct BlockEdges {
    float before = std::numeric_limits<float>::quiet_NaN();
    float after = std::numeric_limits<float>::quiet_NaN();
};

// The block of `n` values for the screen, copied unchanged from samples: from
// the first sample at or after the crossing that FindTrigger finds, or,
// without one, the latest `n` samples but the newest (which is then the
// sample after the block; all `n` latest when no more are held), and the
// samples around it into `edges` (when not null). Returns the block's lead: how far, in
// sample periods in [0, 1), its first sample lies after the crossing (0 when
// running free), which is where the screen draws that sample, so that the
// crossing itself sits at the left edge at every capture. Needs
// 0 <= n <= count.
float CutTriggered(const float* samples, int count, int n, float threshold, bool positive, float* out,
                   BlockEdges* edges = nullptr);

}  // namespace kelvaro
