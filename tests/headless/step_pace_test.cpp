// The spectrum worker's pace rule (spectrum/StepPace.h), stepped by hand:
// each case is a series of tries, at times given in microseconds, and the
// time of the try that the rule asks for after the last of them.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "spectrum/StepPace.h"

namespace {

using Clock = StepPace::Clock;
using std::chrono::microseconds;

struct Try {
    long atUs;
    bool gotBlock;
};

// Blocks every `gapUs` from `fromUs` on, `count` of them.
std::vector<Try> Blocks(long fromUs, long gapUs, int count) {
    std::vector<Try> tries;
    for (int i = 0; i < count; ++i) tries.push_back({fromUs + i * gapUs, true});
    return tries;
}

std::vector<Try> Then(std::vector<Try> first, const std::vector<Try>& more) {
    first.insert(first.end(), more.begin(), more.end());
    return first;
}

struct PaceCase {
    std::string name;
    std::vector<Try> tries;
    long nextAfterLastUs;  // from the last try
    long paceUs;           // learnt by then
};

constexpr long kStep = 16666;  // 1/60 s in whole microseconds

class StepPaceTest : public ::testing::TestWithParam<PaceCase> {};

TEST_P(StepPaceTest, AsksForTheNextTryWhenTheBlocksPaceSays) {
    const PaceCase& c = GetParam();
    StepPace pace;
    const Clock::time_point origin{std::chrono::seconds(1000)};
    Clock::time_point next{};
    for (const Try& t : c.tries) next = pace.Next(origin + microseconds(t.atUs), t.gotBlock);
    const Clock::time_point last = origin + microseconds(c.tries.back().atUs);
    EXPECT_EQ(std::chrono::duration_cast<microseconds>(next - last).count(), c.nextAfterLastUs);
    EXPECT_EQ(std::chrono::duration_cast<microseconds>(pace.Pace()).count(), c.paceUs);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StepPaceTest,
    ::testing::Values(
        PaceCase{"no_block_yet_retries_after_4_ms", {{0, false}}, 4000, kStep},
        PaceCase{"first_block_waits_one_step_period", {{0, true}}, kStep, kStep},
        // A generator has a block at every try: one picture per step period.
        PaceCase{"a_block_at_every_try_keeps_the_step_period", Blocks(0, kStep, 30), kStep, kStep},
        // Blocks 30 ms apart: the pace grows by 1 ms a block up to 30 ms;
        // the first try comes 4 ms before the next block is due.
        PaceCase{"steady_blocks_are_learnt_1_ms_a_block", Blocks(0, 30000, 20), 26000, 30000},
        PaceCase{"halfway_through_learning", Blocks(0, 30000, 4), kStep, kStep + 3000},
        // A shorter gap is followed at once (a block found late shortens the
        // gap after it; the next try must not come late).
        PaceCase{"a_shorter_gap_is_followed_at_once", Then(Blocks(0, 30000, 20), {{570000 + 22000, true}}), 18000,
                 22000},
        PaceCase{"a_longer_gap_grows_the_pace_by_1_ms",
                 Then(Blocks(0, 25000, 20), {{475000 + 40000, true}}), 22000, 26000},
        // A frozen or unseen window, a stalled device: the gap says nothing.
        PaceCase{"a_gap_over_100_ms_restarts_at_the_step_period",
                 Then(Blocks(0, 30000, 20), {{570000 + 150000, true}}), kStep, kStep},
        // Tries that found nothing in between leave the pace to the blocks.
        PaceCase{"retries_between_blocks_do_not_count",
                 {{0, true}, {kStep, false}, {kStep + 4000, false}, {kStep + 8000, true}}, kStep, kStep + 1000},
        PaceCase{"a_retry_after_learning_still_comes_after_4_ms",
                 Then(Blocks(0, 30000, 20), {{570000 + 26000, false}}), 4000, 30000}),
    [](const ::testing::TestParamInfo<PaceCase>& info) { return info.param.name; });

}  // namespace
