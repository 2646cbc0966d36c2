// Whether a window counts as seen (window/SightRule.h), stepped by hand:
// each case is a series of the window's events, repaint requests, paints and
// probe ticks at times in milliseconds; it gives what each tick answered
// ('y': ask for a probe paint now, 'n': not) and whether the window counts as
// seen after the last step.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "window/SightRule.h"

namespace {

// Replays scripted window events into a SightRule and compares its answers with the expected ones.
// The test builds a fresh rule for each SightCase, turns each Step into one call on it, collects a
// letter per Tick and reads Seen() once, after the last step. Answered and Then assemble the
// longer series from repeated parts. Time comes only from the steps, so no case sleeps or depends
// on the real clock.
enum class Do { Show, Hide, Minimise, Restore, Cover, Uncover, Ask, Paint, Tick };

struct Step {
    Do what;
    long atMs = 0;  // for Ask and Tick
};

struct SightCase {
    // Becomes part of the GoogleTest name, so it must be unique and hold only letters, digits and
    // underscores.
    std::string name;
    bool shownAtStart;
    std::vector<Step> steps;
    std::string ticks;
    bool seen;
};

// A request answered by a paint 10 ms later, every 50 ms from `fromMs`, `count` of them.
std::vector<Step> Answered(long fromMs, int count) {
    std::vector<Step> steps;
    for (int i = 0; i < count; ++i) {
        steps.push_back({Do::Ask, fromMs + 50 * i});
        // Painted() takes no time: the paint's place after the request is what answers it.
        // Answered(0, 4) asks at 0, 50, 100 and 150.
        steps.push_back({Do::Paint});
    }
    return steps;
}

// Appends without shifting times: those in `more` count from the same zero as those in `first`.
std::vector<Step> Then(std::vector<Step> first, const std::vector<Step>& more) {
    first.insert(first.end(), more.begin(), more.end());
    return first;
}

class SightRuleTest : public ::testing::TestWithParam<SightCase> {};

TEST_P(SightRuleTest, DecidesFromEventsAndFromWhetherPaintsAreAnswered) {
    const SightCase& c = GetParam();
    SightRule rule(c.shownAtStart);
    // Away from the clock's epoch, so that a request at 0 ms differs from a default-constructed
    // time point.
    const SightRule::Clock::time_point origin{std::chrono::seconds(1000)};
    std::string ticks;
    for (const Step& step : c.steps) {
        const auto at = origin + std::chrono::milliseconds(step.atMs);
        // There is no default branch: a new Do value needs its own case here, or its steps would
        // leave the rule untouched.
        switch (step.what) {
            case Do::Show: rule.Shown(true); break;
            case Do::Hide: rule.Shown(false); break;
            case Do::Minimise: rule.Minimised(true); break;
            case Do::Restore: rule.Minimised(false); break;
            case Do::Cover: rule.Covered(true); break;
            case Do::Uncover: rule.Covered(false); break;
            // The wait runs from the oldest unanswered request, not the latest: asks at 200, 250
            // and 500 end unseen, as 500 - 200 reaches 300 ms, while asks at 0, 50 and 299 leave
            // the window seen.
            case Do::Ask: rule.Asked(at); break;
            case Do::Paint: rule.Painted(); break;
            // A 'y' starts a wait of its own: with the only request already painted, ticks at 1000
            // and 2000 give "yy" and the window ends unseen, since no paint followed the first
            // probe.
            case Do::Tick: ticks += rule.Tick(at) ? 'y' : 'n'; break;
        }
    }
    EXPECT_EQ(ticks, c.ticks);
    EXPECT_EQ(rule.Seen(), c.seen);
}

// Restore and Show differ: restoring lifts only the minimised state, so a window whose paints had
// stopped stays unseen until the next paint, while hiding and showing also drops a cover and an
// old wait.
INSTANTIATE_TEST_SUITE_P(
    Cases, SightRuleTest,
    ::testing::Values(
        SightCase{"answered_requests_keep_it_seen_without_probes", true,
                  Then(Answered(0, 10), {{Do::Tick, 1000}}), "n", true},
        SightCase{"a_request_waiting_less_than_the_patience_is_no_sign", true,
                  {{Do::Ask, 0}, {Do::Ask, 50}, {Do::Ask, 299}}, "", true},
        SightCase{"requests_unanswered_for_the_patience_make_it_unseen", true,
                  Then(Answered(0, 4), {{Do::Ask, 200}, {Do::Ask, 250}, {Do::Ask, 500}}), "", false},
        SightCase{"a_hidden_surface_answers_one_last_request_then_none", true,
                  Then(Answered(0, 4), {{Do::Ask, 200}, {Do::Paint}, {Do::Ask, 250}, {Do::Ask, 550}}), "", false},
        SightCase{"the_next_paint_makes_it_seen_again", true,
                  {{Do::Ask, 0}, {Do::Ask, 300}, {Do::Paint}}, "", true},
        SightCase{"a_tick_notices_the_last_request_unanswered", true,
                  Then(Answered(0, 4), {{Do::Ask, 200}, {Do::Tick, 1000}}), "y", false},
        SightCase{"unseen_it_asks_for_a_probe_at_every_tick", true,
                  {{Do::Ask, 0}, {Do::Tick, 1000}, {Do::Tick, 2000}, {Do::Tick, 3000}}, "yyy", false},
        SightCase{"a_probe_answered_brings_it_back", true,
                  {{Do::Ask, 0}, {Do::Tick, 1000}, {Do::Tick, 2000}, {Do::Paint}}, "yy", true},
        SightCase{"a_standing_picture_is_probed_once_a_period", true,
                  Then(Answered(0, 1), {{Do::Tick, 500}, {Do::Tick, 1000}, {Do::Paint}, {Do::Tick, 1500},
                                        {Do::Tick, 2000}, {Do::Paint}}),
                  "nyny", true},
        SightCase{"a_standing_picture_hidden_is_unseen_after_its_probe_waits", true,
                  Then(Answered(0, 1), {{Do::Tick, 1000}, {Do::Tick, 2000}}), "yy", false},
        SightCase{"a_window_never_asked_is_probed_at_its_first_tick", true, {{Do::Tick, 1000}}, "y", true},
        SightCase{"a_hidden_window_is_unseen_and_never_probed", false,
                  {{Do::Paint}, {Do::Tick, 1000}, {Do::Tick, 2000}}, "nn", false},
        SightCase{"shown_again_it_counts_as_painted_and_uncovered", true,
                  {{Do::Cover}, {Do::Ask, 0}, {Do::Ask, 300}, {Do::Hide}, {Do::Show}}, "", true},
        SightCase{"minimised_it_is_unseen_whatever_it_paints", true, {{Do::Minimise}, {Do::Paint}}, "", false},
        SightCase{"restored_it_is_seen", true, {{Do::Minimise}, {Do::Restore}}, "", true},
        SightCase{"restored_after_its_paints_stopped_it_waits_for_a_paint", true,
                  {{Do::Minimise}, {Do::Ask, 0}, {Do::Tick, 1000}, {Do::Restore}}, "y", false},
        SightCase{"restored_and_painted_it_is_seen", true,
                  {{Do::Minimise}, {Do::Ask, 0}, {Do::Tick, 1000}, {Do::Restore}, {Do::Paint}}, "y", true},
        SightCase{"covered_it_is_unseen_until_uncovered", true, {{Do::Cover}, {Do::Paint}}, "", false},
        SightCase{"uncovered_it_is_seen", true, {{Do::Cover}, {Do::Uncover}}, "", true}),
    [](const ::testing::TestParamInfo<SightCase>& info) { return info.param.name; });

}  // namespace
