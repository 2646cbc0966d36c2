// When a spectrum window's worker next tries for a block, given when it tried
// and whether a block came: the worker asks often enough to take a block soon
// after the engine has one, and seldom enough not to wake for nothing.
//
// The engine hands out a spectrum block once 1/60 s of new samples has
// arrived, and samples come in the sound server's bursts, so blocks come at a
// steady pace of one or more bursts. The first try for the next block comes
// kRetryPeriod before that pace has passed since the last block (never sooner
// than kStepPeriod after it), and a try that finds nothing is followed by
// another kRetryPeriod later: a block is taken at most kRetryPeriod after it
// is there, and a steady pace costs about two tries a block. The pace follows
// a shorter gap between blocks at once and a longer one by kPaceGrowth a
// block, so a block found late (which makes the next gap look short) never
// makes the next try late. Gaps longer than kLongestGap (a frozen or unseen
// window, a stalled device) say nothing about the pace.
//
// Plain value type, no clock of its own: the worker passes the time. The
// measurements behind the numbers are in docs/changelog-performance.md ("Spectrum
// workers paced to the blocks").
#pragma once

#include <chrono>

class StepPace {
public:
    using Clock = std::chrono::steady_clock;

    // Pictures come at most this often, also from generators, which have a
    // block at every try.
    static constexpr Clock::duration kStepPeriod = std::chrono::microseconds(1000000 / 60);
    // A try that found no block is repeated this much later.
    static constexpr Clock::duration kRetryPeriod = std::chrono::milliseconds(4);
    static constexpr Clock::duration kPaceGrowth = std::chrono::milliseconds(1);
    static constexpr Clock::duration kLongestGap = std::chrono::milliseconds(100);

    // The time of the next try after one at `now` that did (`gotBlock`) or
    // did not bring a block.
    Clock::time_point Next(Clock::time_point now, bool gotBlock);

    // The blocks' pace as learnt so far.
    Clock::duration Pace() const { return pace; }

private:
    bool blockSeen = false;
    Clock::time_point lastBlock{};
    Clock::duration pace = kStepPeriod;
};
