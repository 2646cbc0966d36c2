/*
 * Learns the gap between blocks to time the next try.
 */
#include "spectrum/StepPace.h"

#include <algorithm>

StepPace::Clock::time_point StepPace::Next(Clock::time_point now, bool gotBlock) {
    if (!gotBlock) return now + kRetryPeriod;
    const Clock::duration gap = now - lastBlock;
    pace = blockSeen && gap <= kLongestGap ? std::min(gap, pace + kPaceGrowth) : kStepPeriod;
    blockSeen = true;
    lastBlock = now;
    // A 30 ms pace waits 26 ms, an 18 ms one 16.666 ms.
    return now + std::max(pace - kRetryPeriod, kStepPeriod);
}
