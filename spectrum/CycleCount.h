// The "time/Freq" estimate: a block's frequency from its cycles, counted over
// non-overlapping pairs of samples (a, b): a falling pair after a rise is a
// peak at a, a rising pair after a fall a trough at a. A trough counts as a
// cycle when the swing from the peak before it exceeds kMinimumSwing (in
// sample units); counted or not, it ends that swing.
//
// Plain functions, no state; the spectrum worker calls them on its thread.
#pragma once

#include <cstddef>

namespace cyclecount {

constexpr double kMinimumSwing = 0.005;

// Cycles counted in the first `count` samples; divided by the block's
// span in seconds, the estimate in Hz.
float Cycles(const double* samples, std::size_t count);

}  // namespace cyclecount
