// The engine's trigger search (kelvaro/Trigger.h) on captured-like signals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "kelvaro/Kelvaro.h"
#include "kelvaro/Trigger.h"
#include "generators/SignalGenerator.h"
#include "support/EngineBlocks.h"

namespace {

using namespace testsupport;

// ---------------------------------------------------------------- FindTrigger

// A steady sine with Gaussian noise (`noise` times the amplitude, none at 0),
// as captured: sample k of the stream.
std::vector<float> NoisySine(double frequency, double amplitude, double noise, int count, unsigned seed) {
    std::mt19937 random(seed);
    std::normal_distribution<double> gauss(0.0, noise > 0 ? noise * amplitude : 1.0);
    std::vector<float> out(count);
    for (int k = 0; k < count; ++k)
        out[k] = static_cast<float>(amplitude * std::sin(2 * kPi * frequency * k / 96000.0) +
                                    (noise > 0 ? gauss(random) : 0.0));
    return out;
}

// Distance in samples between two phases of a signal with `period` samples.
double PhaseDistance(double a, double b, double period) {
    double d = std::fmod(std::fabs(a - b), period);
    return std::min(d, period - d);
}

TEST(Trigger, SteadyNoisySineStartsEveryCaptureAtTheSamePhase) {
    struct Case {
        double frequency;
        int blockLength;
        float level;       // in units of the amplitude
        double tolerance;  // samples
    };
    // At 50 Hz the sine rises by only 0.3 % of its amplitude per sample, ten
    // times less than the noise: one more sample of spread there, on a block
    // of 24000.
    const Case cases[] = {
        {1000.0, 96, 0.0f, 2},   {1000.0, 480, 0.3f, 2}, {440.0, 2400, 0.0f, 2}, {200.0, 960, 0.5f, 2},
        {100.0, 2400, -0.2f, 2}, {50.0, 24000, 0.1f, 3}, {5000.0, 96, 0.0f, 2},
    };
    const double amplitude = 0.4;
    for (const Case& c : cases) {
        for (bool positive : {true, false}) {
            SCOPED_TRACE(testing::Message() << c.frequency << " Hz, block " << c.blockLength << ", level " << c.level
                                            << ", positive " << positive);
            const std::vector<float> stream = NoisySine(c.frequency, amplitude, 0.03, 300000, positive ? 7 : 8);
            const double period = 96000.0 / c.frequency;
            const float level = static_cast<float>(c.level * amplitude);
            std::vector<double> phases;
            // Successive "captures": the search window ends wherever the
            // capture happened to be, as with real acquisition frames.
            for (int end = 60000; end < 300000; end += 4801 + (end % 313)) {
                const int window = kelvaro::TriggerWindow(end, c.blockLength);
                const int first = end - window;
                const double start =
                    kelvaro::FindTrigger(stream.data() + first, window, c.blockLength, level, positive);
                ASSERT_GE(start, 0);
                ASSERT_LE(start + c.blockLength, window);
                phases.push_back(first + start);
            }
            for (double p : phases)
                EXPECT_LE(PhaseDistance(p, phases.front(), period), c.tolerance)
                    << "start " << p << " vs " << phases.front();
        }
    }
}

TEST(Trigger, RejectsTheNoiseAroundTheThresholdOnTheWrongSlope) {
    // A slow rise with noise crosses the level many times both ways; a falling
    // trigger must not fire on those wiggles, only where the signal falls.
    const int n = 20000;
    std::mt19937 random(3);
    std::normal_distribution<double> gauss(0.0, 0.01);
    std::vector<float> x(n);
    for (int k = 0; k < n; ++k) {
        const double ramp = k < n / 2 ? -0.5 + k * (1.0 / (n / 2)) : 0.5 - (k - n / 2) * (1.0 / (n / 2));
        x[k] = static_cast<float>(ramp + gauss(random));
    }
    // Each capture ends a little after one of the crossings, so that the
    // automatic trigger still counts it.
    const int afterRise = n / 4 + 1500, afterFall = 3 * n / 4 + 1500;
    const double start = kelvaro::FindTrigger(x.data(), afterFall, 100, 0.0f, false);
    ASSERT_GE(start, 0);
    EXPECT_NEAR(start, 3 * n / 4, 200);
    const double rising = kelvaro::FindTrigger(x.data(), afterRise, 100, 0.0f, true);
    EXPECT_NEAR(rising, n / 4, 200);
    // The wiggles around the other slope's crossing fire neither; the own
    // crossing is too long ago there, so both run free.
    EXPECT_EQ(kelvaro::FindTrigger(x.data(), afterFall, 100, 0.0f, true), -1);
    EXPECT_EQ(kelvaro::FindTrigger(x.data(), afterRise, 100, 0.0f, false), -1);
}

TEST(Trigger, SquareWaveStartsInTheMiddleOfItsEdge) {
    std::vector<float> x(1000);
    for (int k = 0; k < 1000; ++k)
        x[k] = (k / 100) % 2 ? 1.0f : -1.0f;  // rises at 100, 300, ...; falls at 200, 400, ...
    EXPECT_DOUBLE_EQ(kelvaro::FindTrigger(x.data(), 1000, 150, 0.0f, true), 699.5);
    EXPECT_DOUBLE_EQ(kelvaro::FindTrigger(x.data(), 1000, 150, 0.0f, false), 799.5);
    EXPECT_DOUBLE_EQ(kelvaro::FindTrigger(x.data(), 1000, 350, 0.0f, true), 499.5);
    // Off the middle of the edge, nearer the sample it starts from.
    const double falling = kelvaro::FindTrigger(x.data(), 1000, 350, 0.5f, false);
    EXPECT_GT(falling, 599.0);
    EXPECT_LT(falling, 599.5);
}

// The trigger as a scope runs it, forwards through the samples: every
// crossing it fires at, latest first.
std::vector<kelvaro::TriggerCrossing> ForwardCrossings(const std::vector<float>& x, int scanEnd, float level,
                                                       float armLevel, float sign) {
    std::vector<kelvaro::TriggerCrossing> fired;
    bool armed = false;
    int armedAt = -1;
    for (int i = 0; i <= scanEnd; ++i) {
        const float v = sign * x[i];
        if (v < armLevel) {
            armed = true;
            armedAt = i;
        } else if (armed && v >= level && i >= 1 && sign * x[i - 1] < level) {
            fired.insert(fired.begin(), kelvaro::TriggerCrossing{armedAt, i});
            armed = false;
        }
    }
    return fired;
}

TEST(Trigger, CrossingsFoundBackwardsAreThoseTheForwardTriggerFires) {
    std::mt19937 random(11);
    std::normal_distribution<float> noise(0.0f, 1.0f);
    std::uniform_real_distribution<float> uniform(0.0f, 1.0f);
    for (int round = 0; round < 2000; ++round) {
        const int n = 2 + static_cast<int>(uniform(random) * 400);
        const float amplitude = uniform(random) * 2.0f, spread = uniform(random) * uniform(random);
        const float period = 3.0f + uniform(random) * 80.0f;
        std::vector<float> x(static_cast<std::size_t>(n));
        for (int k = 0; k < n; ++k) {
            x[k] = amplitude * std::sin(6.2831853f * k / period) + spread * noise(random);
            if (uniform(random) < 0.01f) x[k] = std::numeric_limits<float>::quiet_NaN();
            if (round % 7 == 0) x[k] = std::round(x[k] * 2.0f) / 2.0f;  // plateaus on the levels
        }
        const float level = std::round((uniform(random) - 0.5f) * 4.0f) / 2.0f;
        const float armLevel = level - (round % 5 == 0 ? 0.0001f : uniform(random));
        const float sign = round % 2 ? 1.0f : -1.0f;
        const int scanEnd = static_cast<int>(uniform(random) * (n - 1));
        const int wanted = 1 + round % 4;
        kelvaro::TriggerCrossing found[4];
        const int count = kelvaro::LatestCrossings(x.data(), scanEnd, level, armLevel, sign, found, wanted);
        const std::vector<kelvaro::TriggerCrossing> want = ForwardCrossings(x, scanEnd, level, armLevel, sign);
        ASSERT_EQ(count, std::min<int>(wanted, static_cast<int>(want.size()))) << "round " << round;
        for (int k = 0; k < count; ++k) {
            ASSERT_EQ(found[k].armed, want[k].armed) << "round " << round << ", crossing " << k;
            ASSERT_EQ(found[k].first, want[k].first) << "round " << round << ", crossing " << k;
        }
    }
}

TEST(Trigger, DegenerateInputsReadNothingOutsideTheData) {
    // Exactly sized heap blocks, so that ASan sees any read past either end.
    auto run = [](std::vector<float> data, int blockLength, float level) {
        std::unique_ptr<float[]> exact(new float[data.size() ? data.size() : 1]);
        std::copy(data.begin(), data.end(), exact.get());
        const int count = static_cast<int>(data.size());
        const double start = kelvaro::FindTrigger(exact.get(), count, blockLength, level, true);
        if (start >= 0) {
            EXPECT_LE(start + blockLength + 1, count);  // the block and the sample after it
        }
        if (blockLength >= 0 && blockLength <= count) {
            std::vector<float> out(static_cast<size_t>(blockLength));
            const float lead = kelvaro::CutTriggered(exact.get(), count, blockLength, level, true, out.data());
            EXPECT_GE(lead, 0.0f);
            EXPECT_LT(lead, 1.0f);
        }
        return start;
    };
    const std::vector<float> ramp = {-1, -0.5f, 0, 0.5f, 1};
    EXPECT_EQ(run({}, 0, 0.0f), -1);
    EXPECT_EQ(run({1.0f}, 1, 0.0f), -1);
    EXPECT_EQ(run(ramp, 6, 0.0f), -1);   // block longer than the data
    EXPECT_EQ(run(ramp, -1, 0.0f), -1);  // negative block
    EXPECT_EQ(run(ramp, 5, 0.0f), -1);   // no room before the block
    EXPECT_EQ(run(ramp, 3, 0.0f), -1);   // no room for the sample after the block
    EXPECT_EQ(run(ramp, 2, 0.0f), 2);    // the level sits on a sample
    EXPECT_EQ(run(ramp, 0, 0.0f), 2);
    EXPECT_EQ(run(ramp, 1, 0.25f), 2.5);
    EXPECT_EQ(run(ramp, 2, 0.25f), -1);
    EXPECT_EQ(run(ramp, 3, std::numeric_limits<float>::quiet_NaN()), -1);
    EXPECT_EQ(run(std::vector<float>(100, 0.0f), 10, 0.0f), -1);  // flat: runs free
    // A value that is not a number next to the crossing leaves it between its samples.
    for (float odd : {std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::infinity()}) {
        const double start = run({-1, odd, -1, 1, 1, 1, 1}, 2, 0.0f);
        EXPECT_GE(start, 2.0) << odd;
        EXPECT_LE(start, 3.0) << odd;
    }
}

// The drawn trace of a block: the straight lines through its samples, sample
// k at k + lead sample periods from the screen's left edge, at `x`.
double TraceAt(const std::vector<float>& block, float lead, double x) {
    const double u = x - lead;
    const int k = std::clamp(static_cast<int>(std::floor(u)), 0, static_cast<int>(block.size()) - 2);
    const double f = u - k;
    return block[k] + f * (block[k + 1] - block[k]);
}

// Tones whose crossings fall at a different fraction of a sample in every
// capture: each block holds the samples themselves, starting right after the
// crossing, and drawn with its lead, successive blocks show the same trace,
// far closer to each other than the signal moves in one sample.
TEST(Trigger, CleanTonesGiveTheSameTraceAtEveryCapture) {
    struct Case {
        double frequency;
        int blockLength;
        float level;  // in units of the amplitude
    };
    const Case cases[] = {
        {1234.5, 96, 0.0f},  {1234.5, 96, 0.02f}, {997.3, 480, 0.5f},   {3210.7, 96, -0.3f},
        {440.1, 2400, 0.0f}, {60.7, 24000, 0.9f}, {4567.8, 96, -0.95f},
    };
    const double amplitude = 0.4;
    for (const Case& c : cases) {
        for (bool positive : {true, false}) {
            SCOPED_TRACE(testing::Message() << c.frequency << " Hz, block " << c.blockLength << ", level " << c.level
                                            << ", positive " << positive);
            std::vector<float> stream(300000);
            for (size_t k = 0; k < stream.size(); ++k)
                stream[k] = static_cast<float>(amplitude * std::sin(2 * kPi * c.frequency * k / 96000.0 + 0.3));
            const float level = static_cast<float>(c.level * amplitude);
            // The signal's largest change in one sample.
            const double perSample = amplitude * 2 * kPi * c.frequency / 96000.0;
            std::vector<float> first, block(static_cast<size_t>(c.blockLength));
            float firstLead = 0;
            double leadLow = 1, leadHigh = 0, worst = 0;
            for (int end = 60000; end < 300000; end += 4801 + (end % 313)) {
                const int window = kelvaro::TriggerWindow(end, c.blockLength);
                const std::vector<float> searched(stream.begin() + (end - window), stream.begin() + end);
                const double start = kelvaro::FindTrigger(searched.data(), window, c.blockLength, level, positive);
                ASSERT_GE(start, 0);
                kelvaro::BlockEdges edges;
                const float lead = kelvaro::CutTriggered(searched.data(), window, c.blockLength, level, positive,
                                                         block.data(), &edges);
                const int at = static_cast<int>(std::ceil(start));
                ASSERT_EQ(block, std::vector<float>(searched.begin() + at, searched.begin() + at + c.blockLength));
                // The samples around the block, which the screen draws as the trace's clipped ends.
                EXPECT_EQ(edges.before, searched[at - 1]);
                EXPECT_EQ(edges.after, searched[at + c.blockLength]);
                EXPECT_NEAR(lead, at - start, 1e-6);
                EXPECT_TRUE(StartsAfterCrossing(searched, at, lead, level, positive));
                leadLow = std::min(leadLow, double(lead));
                leadHigh = std::max(leadHigh, double(lead));
                if (first.empty()) {
                    first = block;
                    firstLead = lead;
                }
                for (int j = 1; j + 1 < c.blockLength; ++j)
                    worst = std::max(worst, std::fabs(TraceAt(block, lead, j) - TraceAt(first, firstLead, j)));
            }
            // Straight lines through samples taken at other times than the
            // first capture's differ from its by up to a quarter of the
            // signal's curvature per sample squared.
            const double chords = amplitude * std::pow(2 * kPi * c.frequency / 96000.0, 2) / 4;
            EXPECT_LE(worst, 0.1 * perSample + chords);
            // The captures met the crossing at many fractions of a sample.
            EXPECT_GT(leadHigh - leadLow, 0.3);
        }
    }
}

// The trigger moves where samples are drawn, never what they are: a noisy
// block spreads as widely as the samples it covers. (Values computed between
// samples average neighbouring noise away: the band looked narrower than the
// signal's and breathed from frame to frame.)
TEST(Trigger, NoisyBlocksKeepTheSpreadOfTheSamples) {
    std::mt19937 random(5);
    std::normal_distribution<float> gauss(0.0f, 0.05f);
    const int blockLength = 96;
    const int window = kelvaro::TriggerWindow(1 << 20, blockLength);
    const auto sigma = [](const float* x, int n) {
        double sum = 0, squares = 0;
        for (int i = 0; i < n; ++i) {
            sum += x[i];
            squares += double(x[i]) * x[i];
        }
        const double mean = sum / n;
        return std::sqrt(std::max(0.0, squares / n - mean * mean));
    };
    std::vector<float> noise(static_cast<size_t>(window)), block(blockLength);
    double ratioSum = 0, lowest = 1e9;
    int triggered = 0;
    const int frames = 100;
    for (int frame = 0; frame < frames; ++frame) {
        for (float& v : noise) v = gauss(random);
        const double start = kelvaro::FindTrigger(noise.data(), window, blockLength, 0.001f, true);
        kelvaro::CutTriggered(noise.data(), window, blockLength, 0.001f, true, block.data());
        // The samples the block covers on the screen: from its trigger time on
        // (running free, all but the newest).
        const int from = start >= 0 ? static_cast<int>(std::floor(start)) : window - blockLength - 1;
        triggered += start >= 0;
        const double ratio = sigma(block.data(), blockLength) / sigma(noise.data() + from, blockLength);
        ratioSum += ratio;
        lowest = std::min(lowest, ratio);
    }
    EXPECT_GT(triggered, frames / 2);
    EXPECT_NEAR(ratioSum / frames, 1.0, 0.03);
    EXPECT_GE(lowest, 0.9);
}

// Automatic trigger: a signal that stops is followed by its last crossing
// while the time after that crossing's block is within one and a half of the
// signal's periods, or 25 ms for signals faster than 60 Hz; after that the
// latest samples (the silence) run free. A fast and a slow signal, on a short
// and a longer time base. The same rule cuts the generators' blocks.
TEST(Trigger, AStoppedSignalRunsFreeWithinOneAndAHalfOfItsPeriods) {
    struct Case {
        double frequency;
        int blockLength;
    };
    const Case cases[] = {{1000.0, 96}, {1000.0, 2400}, {10.0, 96}, {5.0, 2400}};
    for (const Case& c : cases) {
        const int period = static_cast<int>(std::lround(96000.0 / c.frequency));
        const int longest = kelvaro::TriggerWindow(1 << 30, c.blockLength);
        // Stops after whole periods, at zero.
        const int stop = (longest / period + 2) * period;
        std::vector<float> x(static_cast<std::size_t>(stop + longest), 0.0f);
        int lastCrossing = -1;  // first sample at or beyond 0.001 after one below it
        for (int k = 0; k < stop; ++k) {
            x[k] = static_cast<float>(0.3 * std::sin(2 * kPi * c.frequency * k / 96000.0));
            if (k > 0 && x[k - 1] < 0.001f && x[k] >= 0.001f) lastCrossing = k;
        }
        // Captures ending when this many times the hold (1.5 periods, at
        // least 25 ms) has passed since the sample after the last crossing's
        // block arrived.
        const double hold = std::max(1.5 * period, 2400.0);
        for (double holds : {0.1, 0.6, 0.95, 1.05, 2.0, 60.0}) {
            const int end =
                std::min(lastCrossing + c.blockLength + 1 + static_cast<int>(holds * hold), static_cast<int>(x.size()));
            const bool triggered = holds < 1;
            SCOPED_TRACE(testing::Message()
                         << c.frequency << " Hz, block " << c.blockLength << ", " << holds << " holds after");
            const int window = kelvaro::TriggerWindow(end, c.blockLength);
            const float* searched = x.data() + (end - window);
            const double start = kelvaro::FindTrigger(searched, window, c.blockLength, 0.001f, true);
            std::vector<float> block(static_cast<std::size_t>(c.blockLength));
            kelvaro::BlockEdges edges;
            const float lead =
                kelvaro::CutTriggered(searched, window, c.blockLength, 0.001f, true, block.data(), &edges);
            if (triggered) {
                EXPECT_NEAR(start + (end - window), lastCrossing - 1 + 0.5, 0.5);
                EXPECT_EQ(block,
                          std::vector<float>(x.begin() + lastCrossing, x.begin() + lastCrossing + c.blockLength));
            } else {
                EXPECT_EQ(start, -1);
                EXPECT_EQ(lead, 0.0f);
                // The latest samples but the newest, which is the sample after the block.
                EXPECT_EQ(block, std::vector<float>(x.begin() + end - c.blockLength - 1, x.begin() + end - 1));
                EXPECT_EQ(edges.after, x[end - 1]);
            }

            // A generator whose buffer holds the same samples cuts the same block.
            ResponseBuffer buffer(64000);
            buffer.AddValues(x.data() + end - std::min(end, 64000), std::min(end, 64000));
            const LeadBlock generated = CutWithLead(buffer.GetBufferWithLoopSize(c.blockLength, 0.001f));
            EXPECT_EQ(generated.values, block);
            EXPECT_EQ(generated.lead, lead);
            EXPECT_EQ(generated.before, edges.before);
            EXPECT_EQ(generated.after, edges.after);
        }
    }
}

// Every steady signal whose period the search reaches (4 Hz and up), at
// every time base the controls offer, on both slopes, clean and with 3 %
// noise, triggers at every capture: the captures end at many phases of the
// signal, as acquisition frames do. The threshold is the start setting
// (1 mV) on a signal of 30 mV.
TEST(Trigger, SteadySignalsTriggerAtEveryCaptureAndTimeBase) {
    const double frequencies[] = {4.0, 5.3, 10.0, 25.0, 47.0, 100.0, 200.0};
    const double timeBases[] = {0.001, 0.005, 0.025, 0.125, 0.25};  // the controls' list
    const int captures = 12;
    int runs = 0, free = 0;
    for (double noise : {0.0, 0.03}) {
        for (double frequency : frequencies) {
            const int longest = kelvaro::TriggerWindow(1 << 30, 24000);
            const int spread = static_cast<int>(96000 / frequency);  // the ends cover a whole period
            const std::vector<float> stream = NoisySine(frequency, 0.03, noise, longest + spread + 1, 21);
            for (double timeBase : timeBases) {
                const int blockLength = static_cast<int>(timeBase * 96000);
                for (bool positive : {true, false}) {
                    int caseFree = 0;
                    for (int k = 0; k < captures; ++k) {
                        const int end = longest + spread * k / captures;
                        const int window = kelvaro::TriggerWindow(end, blockLength);
                        caseFree += kelvaro::FindTrigger(stream.data() + (end - window), window, blockLength, 0.001f,
                                                         positive) < 0;
                    }
                    EXPECT_EQ(caseFree, 0) << frequency << " Hz at " << timeBase * 1000 << " ms, noise " << noise
                                           << ", positive " << positive;
                    runs += captures;
                    free += caseFree;
                }
            }
        }
    }
    EXPECT_EQ(free, 0) << "of " << runs << " captures";

    // The sine generator (every refill starts at phase 0) follows the same
    // rule: each block starts right after a crossing, with the sample before
    // it on the other side of the threshold.
    SinusoidalSignalGenerator generator;
    generator.amplitude = 0.03f;
    for (double frequency : frequencies) {
        generator.frequency = static_cast<float>(frequency);
        for (double timeBase : timeBases) {
            for (bool positive : {true, false}) {
                SCOPED_TRACE(testing::Message() << "generator, " << frequency << " Hz at " << timeBase * 1000
                                                << " ms, positive " << positive);
                generator.buffer->SetSlope(positive);
                DataRequest request(timeBase, 0.001);
                auto* block = static_cast<ResponseBuffer*>(generator.GetSamples(&request));
                const float sign = positive ? 1.0f : -1.0f;
                EXPECT_GT(block->TriggerLead(), 0.0f);
                EXPECT_LT(sign * block->SampleBefore(), sign * 0.001f);
                EXPECT_GE(sign * static_cast<float>((*block)[0]), sign * 0.001f);
                block->Destroy();
            }
        }
    }
}

}  // namespace
