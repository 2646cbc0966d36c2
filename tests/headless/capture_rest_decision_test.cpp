// The program's decision to rest the capture, as a sequence of what the
// windows need and what the engine is asked each time.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "acquisition/CaptureRest.h"

namespace {

struct Need {
    bool scopeSeen;
    bool spectrumNeedsCapture;
};

// What the engine is asked after each change: "rest", "run" or "-" (nothing).
std::string Asks(const std::vector<Need>& needs) {
    CaptureRest decision;
    std::string asked;
    for (const Need& need : needs) {
        const std::optional<bool> ask = decision.Next(need.scopeSeen, need.spectrumNeedsCapture);
        if (!asked.empty()) asked += ' ';
        asked += !ask ? "-" : *ask ? "rest" : "run";
    }
    return asked;
}

TEST(CaptureRestDecision, RestsOnlyWhileNothingNeedsSamplesAndAsksOnlyOnChange) {
    const struct {
        const char* name;
        std::vector<Need> needs;
        const char* asks;
    } cases[] = {
        {"the scope seen: runs, as the engine starts", {{true, false}}, "-"},
        {"the scope minimised, no spectrum window", {{true, false}, {false, false}}, "- rest"},
        {"the scope minimised, a spectrum window seen", {{false, true}}, "-"},
        {"a spectrum window recording unseen, then stopped", {{false, true}, {false, false}}, "- rest"},
        {"resting, the scope restored", {{false, false}, {true, false}}, "rest run"},
        {"resting, a spectrum window restored", {{false, false}, {false, true}}, "rest run"},
        {"resting, told again", {{false, false}, {false, false}}, "rest -"},
        {"running, told again", {{true, true}, {true, false}, {false, true}}, "- - -"},
        {"rest, run, rest", {{false, false}, {true, true}, {false, false}}, "rest run rest"},
    };
    for (const auto& c : cases) EXPECT_EQ(Asks(c.needs), c.asks) << c.name;
}

}  // namespace
