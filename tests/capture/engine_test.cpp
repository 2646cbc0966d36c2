// The engine without a device: ResponseBuffer, the trigger, and the capture
// read path fed through the engine's own frame intake.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "contracts/DataContracts.h"
#include "kelvaro/CaptureFeed.h"
#include "kelvaro/Kelvaro.h"
#include "kelvaro/Trigger.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

std::vector<float> Values(IDataResponse* block)
{
    std::vector<float> out;
    for (int i = 0; i < block->size(); ++i)
        out.push_back(static_cast<float>((*block)[i]));
    return out;
}

// Takes a block, reads it and releases it.
std::vector<float> Cut(IDataResponse* block)
{
    EXPECT_NE(block, nullptr);
    if (block == nullptr)
        return {};
    std::vector<float> out = Values(block);
    block->Destroy();
    return out;
}

// Reads blocks for 400 ms on three threads at once (left signal blocks of
// 0.25 s, right ones of 5 ms, left spectrum blocks of 16384) while the test
// writes frames: how many blocks arrived and how many `whole` rejected.
struct ConcurrentReads {
    int blocks = 0;
    int rejected = 0;
};
ConcurrentReads ReadConcurrently(double threshold, const std::function<bool(const std::vector<float>&)>& whole)
{
    std::atomic<int> blocks{0}, rejected{0};
    auto reader = [&](int kind) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(400);
        while (std::chrono::steady_clock::now() < until) {
            DataRequest request(kind == 0 ? 0.25 : 0.005, threshold);
            IDataResponse* block = kind == 0   ? GetSignalLeftSamples(&request)
                                   : kind == 1 ? GetSignalRightSamples(&request)
                                               : GetSpectrumLeftSamples(16384);
            if (block == nullptr)
                continue;
            blocks++;
            if (!whole(Values(block)))
                rejected++;
            block->Destroy();
        }
    };
    std::thread a(reader, 0), b(reader, 1), c(reader, 2);
    a.join();
    b.join();
    c.join();
    return {blocks.load(), rejected.load()};
}

bool CrossesAt(const std::vector<float>& x, int i, float level, bool positive)
{
    if (i < 1 || i >= static_cast<int>(x.size()))
        return false;
    return positive ? (x[i - 1] < level && x[i] >= level) : (x[i - 1] > level && x[i] <= level);
}

// A block and the lead its engine gave it, read and released.
struct LeadBlock {
    std::vector<float> values;
    float lead = -1.0f;
};
LeadBlock CutWithLead(IDataResponse* block)
{
    EXPECT_NE(block, nullptr);
    if (block == nullptr)
        return {};
    LeadBlock out{Values(block), static_cast<ResponseBuffer*>(block)->TriggerLead()};
    block->Destroy();
    return out;
}

// Where a block of unchanged samples lies in `source`: the latest s with
// block == source[s, s + n), or -1.
int Locate(const std::vector<float>& source, const std::vector<float>& block)
{
    const int n = static_cast<int>(block.size()), size = static_cast<int>(source.size());
    if (n == 0 || n > size)
        return -1;
    for (int s = size - n; s >= 0; --s)
        if (std::equal(block.begin(), block.end(), source.begin() + s))
            return s;
    return -1;
}

// A block copied from source[at, ..) with trigger lead `lead` starts at the
// first sample at or beyond `level` after one before it, and the straight
// line from that one reaches `level` `lead` sample periods before source[at].
bool StartsAfterCrossing(const std::vector<float>& source, int at, float lead, float level, bool positive)
{
    if (!CrossesAt(source, at, level, positive) || !(lead >= 0.0f && lead < 1.0f))
        return false;
    const double a = source[at - 1], b = source[at];
    const double atCrossing = b - lead * (b - a);
    return std::fabs(atCrossing - level) <= 1e-5 * std::max(1.0, std::fabs(b - a));
}

// The generators' sine refill: float phase = counter * float step.
void FillSine(ResponseBuffer& buffer, float amplitude, float frequency, int count = 64000)
{
    buffer.Destroy();
    const float pi = static_cast<float>(std::atan(1.0) * 4.0);
    const float step = static_cast<float>(static_cast<double>(2.0f * pi * frequency) / 96000.0);
    for (float i = 0.0f; i < static_cast<float>(count); i += 1.0f)
        buffer.AddValue(static_cast<float>(std::sin(static_cast<double>(i * step)) * static_cast<double>(amplitude)));
}

std::vector<float> Held(ResponseBuffer& buffer)
{
    std::vector<float> out;
    for (int i = 0; i < buffer.size(); ++i)
        out.push_back(static_cast<float>(buffer[i]));
    return out;
}

// ---------------------------------------------------------------- ResponseBuffer

TEST(ResponseBufferStore, KeepsTheLatestCapacityValuesOldestFirst)
{
    ResponseBuffer buffer(5);
    EXPECT_EQ(buffer.size(), 0);
    for (int v = 1; v <= 3; ++v)
        buffer.AddValue(static_cast<float>(v));
    EXPECT_EQ(Held(buffer), (std::vector<float>{1, 2, 3}));
    for (int v = 4; v <= 12; ++v)
        buffer.AddValue(static_cast<float>(v));
    EXPECT_EQ(Held(buffer), (std::vector<float>{8, 9, 10, 11, 12}));
    // Read back as double, exactly the float that went in.
    buffer.AddValue(0.1f);
    EXPECT_EQ(buffer[4], static_cast<double>(0.1f));
    // Indices outside the held values read nothing outside the store.
    EXPECT_EQ(buffer[-1], 0.0);
    EXPECT_EQ(buffer[5], 0.0);
}

TEST(ResponseBufferStore, BulkAppendEqualsAppendingOneByOne)
{
    // Every fill level and ring position before the append, and appends
    // shorter than, equal to and longer than the capacity.
    for (int before = 0; before <= 12; ++before) {
        for (int count : {0, 1, 3, 5, 7, 11}) {
            ResponseBuffer bulk(5), single(5);
            for (int v = 0; v < before; ++v) {
                bulk.AddValue(static_cast<float>(v));
                single.AddValue(static_cast<float>(v));
            }
            std::vector<float> values;
            for (int v = 0; v < count; ++v)
                values.push_back(100.0f + static_cast<float>(v));
            bulk.AddValues(values.data(), count);
            for (float v : values)
                single.AddValue(v);
            EXPECT_EQ(Held(bulk), Held(single)) << before << " then " << count;
            std::vector<float> copied(static_cast<std::size_t>(bulk.size()));
            bulk.CopyValues(copied.data());
            EXPECT_EQ(copied, Held(single));
        }
    }
}

TEST(ResponseBufferStore, AppendingAFullBlockToAFullBufferHoldsExactlyTheNewBlock)
{
    // The noise generator's refill: 64000 values onto a full 64000 buffer.
    ResponseBuffer buffer(64000);
    for (int i = 0; i < 64000; ++i)
        buffer.AddValue(-1.0f);
    for (int i = 0; i < 64000; ++i)
        buffer.AddValue(static_cast<float>(i));
    ASSERT_EQ(buffer.size(), 64000);
    for (int i = 0; i < 64000; i += 997)
        ASSERT_EQ(buffer[i], i);
    EXPECT_EQ(buffer[63999], 63999);
    // Its latest-values block sees the same.
    const std::vector<float> block = Cut(buffer.GetBufferWithLoopSize(3));
    EXPECT_EQ(block, (std::vector<float>{63997, 63998, 63999}));
}

TEST(ResponseBufferStore, DestroyOnTheOwnersBufferEmptiesItAndItStaysUsable)
{
    ResponseBuffer buffer(4);
    for (int round = 0; round < 3; ++round) {
        for (int v = 0; v < 6; ++v)
            buffer.AddValue(static_cast<float>(round * 10 + v));
        EXPECT_EQ(buffer.size(), 4);
        buffer.Destroy();
        EXPECT_EQ(buffer.size(), 0);
    }
    buffer.AddValue(7.0f);
    EXPECT_EQ(Held(buffer), (std::vector<float>{7}));
    EXPECT_EQ(Cut(buffer.GetBufferWithLoopSize(10)), (std::vector<float>{7}));
}

// Clear() is the owner's: it empties the store and keeps everything else
// (capacity, slope), so the refilled buffer cuts blocks as before.
TEST(ResponseBufferStore, ClearEmptiesTheStoreAndKeepsCapacityAndSlope)
{
    ResponseBuffer buffer(4);
    buffer.SetSlope(false);
    for (int v = 0; v < 6; ++v)
        buffer.AddValue(static_cast<float>(v));
    buffer.Clear();
    EXPECT_EQ(buffer.size(), 0);
    EXPECT_FALSE(buffer.GetSlope());
    for (int v = 0; v < 6; ++v)
        buffer.AddValue(static_cast<float>(10 + v));
    EXPECT_EQ(Held(buffer), (std::vector<float>{12, 13, 14, 15}));
}

TEST(ResponseBufferStore, ZeroOrNegativeCapacityHoldsNothing)
{
    for (int capacity : {0, -3}) {
        ResponseBuffer buffer(capacity);
        buffer.AddValue(1.0f);
        EXPECT_EQ(buffer.size(), 0);
        EXPECT_EQ(Cut(buffer.GetBufferWithLoopSize(5)).size(), 0u);
        EXPECT_EQ(Cut(buffer.GetBufferWithLoopSize(5, 0.0f)).size(), 0u);
    }
}

TEST(ResponseBufferBlocks, LatestValuesForEveryLoopSize)
{
    // A ring that has wrapped: the block must still come out in time order.
    ResponseBuffer buffer(8);
    for (int v = 0; v < 13; ++v)
        buffer.AddValue(static_cast<float>(v));  // holds 5..12
    struct Case {
        int loopSize;
        std::vector<float> expected;
    };
    const Case cases[] = {
        {-5, {}},
        {0, {}},
        {1, {12}},
        {3, {10, 11, 12}},
        {8, {5, 6, 7, 8, 9, 10, 11, 12}},
        {100, {5, 6, 7, 8, 9, 10, 11, 12}},  // more than held: all held
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.loopSize);
        EXPECT_EQ(Cut(buffer.GetBufferWithLoopSize(c.loopSize)), c.expected);
        EXPECT_EQ(Cut(buffer.GetBufferWithLoopSize(c.loopSize, 1e9f)).size(), c.expected.size());
    }
    ResponseBuffer empty(8);
    EXPECT_EQ(Cut(empty.GetBufferWithLoopSize(4)).size(), 0u);
    EXPECT_EQ(Cut(empty.GetBufferWithLoopSize(4, 0.0f)).size(), 0u);
}

TEST(ResponseBufferBlocks, BlocksAreIndependentCopiesReleasedByDestroy)
{
    ResponseBuffer buffer(16);
    for (int v = 0; v < 16; ++v)
        buffer.AddValue(static_cast<float>(v));
    IDataResponse* block = buffer.GetBufferWithLoopSize(4);
    IDataResponse* triggered = buffer.GetBufferWithLoopSize(4, 3.5f);
    buffer.Destroy();  // the owner refills while blocks are still out
    for (int v = 0; v < 16; ++v)
        buffer.AddValue(-1.0f);
    EXPECT_EQ(Values(block), (std::vector<float>{12, 13, 14, 15}));
    EXPECT_EQ(triggered->size(), 4);
    // Destroy() frees an engine block (a leak or double free shows under ASan).
    block->Destroy();
    triggered->Destroy();
    EXPECT_EQ(buffer.size(), 16);
}

TEST(ResponseBufferBlocks, SlopeDefaultsToRisingAndIsPerBuffer)
{
    ResponseBuffer a(8), b(8);
    EXPECT_TRUE(a.GetSlope());
    a.SetSlope(false);
    EXPECT_FALSE(a.GetSlope());
    EXPECT_TRUE(b.GetSlope());
    a.SetSlope(true);
    EXPECT_TRUE(a.GetSlope());
}

// The generator's sine: cut on both slopes, at several levels and lengths,
// from the crossing time between two samples.
TEST(ResponseBufferTrigger, AlignsTheGeneratorSineOnTheLatestCrossingOfEitherSlope)
{
    ResponseBuffer buffer(64000);
    for (float frequency : {50.0f, 1000.0f, 1234.5f, 7000.0f, 20000.0f}) {
        FillSine(buffer, 0.5f, frequency);
        const std::vector<float> held = Held(buffer);
        const int period = static_cast<int>(std::ceil(96000.0f / frequency));
        for (bool positive : {true, false}) {
            for (float level : {0.0f, 0.001f, 0.3f, -0.45f}) {
                for (int loopSize : {96, 480, 24000}) {
                    SCOPED_TRACE(testing::Message() << frequency << " Hz, positive " << positive << ", level "
                                                    << level << ", loop " << loopSize);
                    buffer.SetSlope(positive);
                    const LeadBlock block = CutWithLead(buffer.GetBufferWithLoopSize(loopSize, level));
                    ASSERT_EQ(block.values.size(), static_cast<size_t>(loopSize));
                    const int at = Locate(held, block.values);
                    ASSERT_GE(at, 0);
                    EXPECT_TRUE(StartsAfterCrossing(held, at, block.lead, level, positive)) << at;
                    // The latest such crossing: within a cycle of the newest block.
                    EXPECT_GT(at, static_cast<int>(held.size()) - loopSize - period - 3);
                }
            }
        }
    }
    // Every refill is the same sine: so is every block.
    buffer.SetSlope(true);
    FillSine(buffer, 0.5f, 1000.0f);
    const std::vector<float> first = Cut(buffer.GetBufferWithLoopSize(480, 0.2f));
    FillSine(buffer, 0.5f, 1000.0f);
    EXPECT_EQ(Cut(buffer.GetBufferWithLoopSize(480, 0.2f)), first);
}

TEST(ResponseBufferTrigger, RunsFreeOnTheLatestValuesWithoutACrossing)
{
    ResponseBuffer flat(1000);
    for (int i = 0; i < 1000; ++i)
        flat.AddValue(0.25f);
    EXPECT_EQ(Cut(flat.GetBufferWithLoopSize(10, 0.25f)), std::vector<float>(10, 0.25f));

    ResponseBuffer sine(64000);
    FillSine(sine, 0.5f, 440.0f);
    const std::vector<float> held = Held(sine);
    // A level above the peak is never crossed: the latest values.
    const std::vector<float> block = Cut(sine.GetBufferWithLoopSize(300, 0.9f));
    EXPECT_EQ(block, std::vector<float>(held.end() - 300, held.end()));
}

// ---------------------------------------------------------------- FindTrigger

// A steady sine with Gaussian noise, as captured: sample k of the stream.
std::vector<float> NoisySine(double frequency, double amplitude, double noise, int count, unsigned seed)
{
    std::mt19937 random(seed);
    std::normal_distribution<double> gauss(0.0, noise * amplitude);
    std::vector<float> out(count);
    for (int k = 0; k < count; ++k)
        out[k] = static_cast<float>(amplitude * std::sin(2 * kPi * frequency * k / 96000.0) + gauss(random));
    return out;
}

// Distance in samples between two phases of a signal with `period` samples.
double PhaseDistance(double a, double b, double period)
{
    double d = std::fmod(std::fabs(a - b), period);
    return std::min(d, period - d);
}

TEST(Trigger, SteadyNoisySineStartsEveryCaptureAtTheSamePhase)
{
    struct Case {
        double frequency;
        int blockLength;
        float level;      // in units of the amplitude
        double tolerance;  // samples
    };
    // At 50 Hz the sine rises by only 0.3 % of its amplitude per sample, ten
    // times less than the noise: one more sample of spread there, on a block
    // of 24000.
    const Case cases[] = {
        {1000.0, 96, 0.0f, 2}, {1000.0, 480, 0.3f, 2}, {440.0, 2400, 0.0f, 2}, {200.0, 960, 0.5f, 2},
        {100.0, 2400, -0.2f, 2}, {50.0, 24000, 0.1f, 3}, {5000.0, 96, 0.0f, 2},
    };
    const double amplitude = 0.4;
    for (const Case& c : cases) {
        for (bool positive : {true, false}) {
            SCOPED_TRACE(testing::Message() << c.frequency << " Hz, block " << c.blockLength << ", level "
                                            << c.level << ", positive " << positive);
            const std::vector<float> stream = NoisySine(c.frequency, amplitude, 0.03, 300000, positive ? 7 : 8);
            const double period = 96000.0 / c.frequency;
            const float level = static_cast<float>(c.level * amplitude);
            std::vector<double> phases;
            // Successive "captures": the search window ends wherever the
            // capture happened to be, as with real acquisition frames.
            for (int end = 60000; end < 300000; end += 4801 + (end % 313)) {
                const int window = kelvaro::TriggerWindow(end, c.blockLength);
                const int first = end - window;
                const double start = kelvaro::FindTrigger(stream.data() + first, window, c.blockLength, level, positive);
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

TEST(Trigger, RejectsTheNoiseAroundTheThresholdOnTheWrongSlope)
{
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

TEST(Trigger, SquareWaveStartsInTheMiddleOfItsEdge)
{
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

// The trigger as a scope runs it, forwards through the samples, keeping the
// last two crossings it fires at.
void ForwardCrossings(const std::vector<float>& x, int scanEnd, float level, float armLevel, float sign,
                      kelvaro::TriggerCrossing* latest, kelvaro::TriggerCrossing* previous)
{
    *latest = *previous = kelvaro::TriggerCrossing{-1, -1};
    bool armed = false;
    int armedAt = -1;
    for (int i = 0; i <= scanEnd; ++i) {
        const float v = sign * x[i];
        if (v < armLevel) {
            armed = true;
            armedAt = i;
        } else if (armed && v >= level && i >= 1 && sign * x[i - 1] < level) {
            *previous = *latest;
            *latest = {armedAt, i};
            armed = false;
        }
    }
}

TEST(Trigger, CrossingsFoundBackwardsAreThoseTheForwardTriggerFires)
{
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
            if (uniform(random) < 0.01f)
                x[k] = std::numeric_limits<float>::quiet_NaN();
            if (round % 7 == 0)
                x[k] = std::round(x[k] * 2.0f) / 2.0f;  // plateaus on the levels
        }
        const float level = std::round((uniform(random) - 0.5f) * 4.0f) / 2.0f;
        const float armLevel = level - (round % 5 == 0 ? 0.0001f : uniform(random));
        const float sign = round % 2 ? 1.0f : -1.0f;
        const int scanEnd = static_cast<int>(uniform(random) * (n - 1));
        kelvaro::TriggerCrossing latest, previous, wantLatest, wantPrevious;
        kelvaro::LatestCrossings(x.data(), scanEnd, level, armLevel, sign, &latest, &previous);
        ForwardCrossings(x, scanEnd, level, armLevel, sign, &wantLatest, &wantPrevious);
        ASSERT_EQ(latest.armed, wantLatest.armed) << "round " << round;
        ASSERT_EQ(latest.first, wantLatest.first) << "round " << round;
        ASSERT_EQ(previous.armed, wantPrevious.armed) << "round " << round;
        ASSERT_EQ(previous.first, wantPrevious.first) << "round " << round;
    }
}

TEST(Trigger, DegenerateInputsReadNothingOutsideTheData)
{
    // Exactly sized heap blocks, so that ASan sees any read past either end.
    auto run = [](std::vector<float> data, int blockLength, float level) {
        std::unique_ptr<float[]> exact(new float[data.size() ? data.size() : 1]);
        std::copy(data.begin(), data.end(), exact.get());
        const int count = static_cast<int>(data.size());
        const double start = kelvaro::FindTrigger(exact.get(), count, blockLength, level, true);
        if (start >= 0) {
            EXPECT_LE(start + blockLength, count);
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
    EXPECT_EQ(run(ramp, 3, 0.0f), 2);    // the level sits on a sample
    EXPECT_EQ(run(ramp, 2, 0.0f), 2);
    EXPECT_EQ(run(ramp, 0, 0.0f), 2);
    EXPECT_EQ(run(ramp, 2, 0.25f), 2.5);
    EXPECT_EQ(run(ramp, 3, std::numeric_limits<float>::quiet_NaN()), -1);
    EXPECT_EQ(run(std::vector<float>(100, 0.0f), 10, 0.0f), -1);  // flat: runs free
    // A value that is not a number next to the crossing leaves it between its samples.
    for (float odd : {std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::infinity()}) {
        const double start = run({-1, odd, -1, 1, 1, 1}, 2, 0.0f);
        EXPECT_GE(start, 2.0) << odd;
        EXPECT_LE(start, 3.0) << odd;
    }
}

// The drawn trace of a block: the straight lines through its samples, sample
// k at k + lead sample periods from the screen's left edge, at `x`.
double TraceAt(const std::vector<float>& block, float lead, double x)
{
    const double u = x - lead;
    const int k = std::clamp(static_cast<int>(std::floor(u)), 0, static_cast<int>(block.size()) - 2);
    const double f = u - k;
    return block[k] + f * (block[k + 1] - block[k]);
}

// Tones whose crossings fall at a different fraction of a sample in every
// capture: each block holds the samples themselves, starting right after the
// crossing, and drawn with its lead, successive blocks show the same trace,
// far closer to each other than the signal moves in one sample.
TEST(Trigger, CleanTonesGiveTheSameTraceAtEveryCapture)
{
    struct Case {
        double frequency;
        int blockLength;
        float level;  // in units of the amplitude
    };
    const Case cases[] = {
        {1234.5, 96, 0.0f},  {1234.5, 96, 0.02f}, {997.3, 480, 0.5f},  {3210.7, 96, -0.3f},
        {440.1, 2400, 0.0f}, {60.7, 24000, 0.9f}, {4567.8, 96, -0.95f},
    };
    const double amplitude = 0.4;
    for (const Case& c : cases) {
        for (bool positive : {true, false}) {
            SCOPED_TRACE(testing::Message() << c.frequency << " Hz, block " << c.blockLength << ", level "
                                            << c.level << ", positive " << positive);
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
                const float lead =
                    kelvaro::CutTriggered(searched.data(), window, c.blockLength, level, positive, block.data());
                const int at = static_cast<int>(std::ceil(start));
                ASSERT_EQ(block, std::vector<float>(searched.begin() + at, searched.begin() + at + c.blockLength));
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
TEST(Trigger, NoisyBlocksKeepTheSpreadOfTheSamples)
{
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
        for (float& v : noise)
            v = gauss(random);
        const double start = kelvaro::FindTrigger(noise.data(), window, blockLength, 0.001f, true);
        kelvaro::CutTriggered(noise.data(), window, blockLength, 0.001f, true, block.data());
        // The samples the block covers on the screen: from its trigger time on.
        const int from = start >= 0 ? static_cast<int>(std::floor(start)) : window - blockLength;
        triggered += start >= 0;
        const double ratio = sigma(block.data(), blockLength) / sigma(noise.data() + from, blockLength);
        ratioSum += ratio;
        lowest = std::min(lowest, ratio);
    }
    EXPECT_GT(triggered, frames / 2);
    EXPECT_NEAR(ratioSum / frames, 1.0, 0.03);
    EXPECT_GE(lowest, 0.9);
}

// Automatic trigger: a tone that stops is followed by its last crossing only
// while that crossing is recent enough; after that the latest samples (the
// silence) run free. The same rule cuts the generators' blocks.
TEST(Trigger, AStoppedToneRunsFreeOnceItsLastCrossingIsTooOld)
{
    const int blockLength = 96;
    const int stop = 50000;
    std::vector<float> x(stop + 20000, 0.0f);
    int lastCrossing = -1;  // first sample at or beyond 0.001 after one below it
    for (int k = 0; k < stop; ++k) {
        x[k] = static_cast<float>(0.3 * std::sin(2 * kPi * 1000.0 * k / 96000.0 + 0.1));
        if (k > 0 && x[k - 1] < 0.001f && x[k] >= 0.001f)
            lastCrossing = k;
    }
    const int limit = kelvaro::MaxTriggerAge(blockLength);
    EXPECT_EQ(limit, blockLength + kelvaro::kAutoTriggerHoldoff);
    struct Case {
        int end;          // samples captured so far
        bool triggered;
    };
    const Case cases[] = {
        {lastCrossing + blockLength + 10, true},
        {lastCrossing + limit - 2, true},
        {lastCrossing + limit + 2, false},
        {stop + 10000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.end);
        const int window = kelvaro::TriggerWindow(c.end, blockLength);
        const float* searched = x.data() + (c.end - window);
        const double start = kelvaro::FindTrigger(searched, window, blockLength, 0.001f, true);
        std::vector<float> block(blockLength);
        const float lead = kelvaro::CutTriggered(searched, window, blockLength, 0.001f, true, block.data());
        if (c.triggered) {
            EXPECT_NEAR(start + (c.end - window), lastCrossing - 1 + 0.5, 0.5);
            EXPECT_EQ(block, std::vector<float>(x.begin() + lastCrossing, x.begin() + lastCrossing + blockLength));
        } else {
            EXPECT_EQ(start, -1);
            EXPECT_EQ(lead, 0.0f);
            EXPECT_EQ(block, std::vector<float>(x.begin() + c.end - blockLength, x.begin() + c.end));
        }

        // A generator whose buffer holds the same samples cuts the same block.
        ResponseBuffer buffer(64000);
        buffer.AddValues(x.data() + c.end - std::min(c.end, 64000), std::min(c.end, 64000));
        const LeadBlock generated = CutWithLead(buffer.GetBufferWithLoopSize(blockLength, 0.001f));
        EXPECT_EQ(generated.values, block);
        EXPECT_EQ(generated.lead, lead);
    }
}

// Slow signals (down to the 4 Hz that the search span reaches) at a time
// base that shows at least a third of their period, and mains hum at the shortest time base, trigger at every capture.
TEST(Trigger, SlowSignalsTriggerAtEveryCapture)
{
    struct Case {
        double frequency;
        double timeBase;
    };
    const Case cases[] = {{5.0, 0.1}, {20.0, 0.025}, {50.0, 0.001}, {60.0, 0.001}, {4.1, 0.1}, {200.0, 0.0017}};
    for (const Case& c : cases) {
        for (bool positive : {true, false}) {
            SCOPED_TRACE(testing::Message() << c.frequency << " Hz at " << c.timeBase << " s, positive " << positive);
            const int blockLength = static_cast<int>(c.timeBase * 96000);
            const std::vector<float> stream = NoisySine(c.frequency, 0.3, 0.01, 400000, 3);
            for (int end = 100000; end < 400000; end += 4801 + (end % 313)) {
                const int window = kelvaro::TriggerWindow(end, blockLength);
                ASSERT_GE(kelvaro::FindTrigger(stream.data() + (end - window), window, blockLength, 0.001f, positive), 0)
                    << "capture ending at " << end;
            }
        }
    }
}

// Not a check: the cost of one trigger search for the largest time base.
TEST(TriggerCost, PrintsTheTimeOfOneSearchFor24000Samples)
{
    const std::vector<float> stream = NoisySine(440.0, 0.4, 0.03, 100000, 11);
    const int window = kelvaro::TriggerWindow(100000, 24000);
    const int rounds = 200;
    volatile int sink = 0;
    const auto t0 = std::chrono::steady_clock::now();
    for (int r = 0; r < rounds; ++r)
        sink = sink + kelvaro::FindTrigger(stream.data() + 100000 - window - (r % 7), window, 24000, 0.0f, r % 2 == 0);
    const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count() / rounds;
    std::printf("[ measure  ] FindTrigger, 24000-sample block, %d-sample window, 3%% noise: %.1f us per search\n",
                window, us);
    RecordProperty("find_trigger_24000_us", std::to_string(us));
}

// ---------------------------------------------------------------- capture path

// Simulated capture: the same history and readers as a device would feed.
class CapturePath : public testing::Test {
protected:
    void SetUp() override
    {
        SetLeftSignalSlope(true);
        SetRightSignalSlope(true);
        kelvaro::testing::SetRunning(true);
    }
    void TearDown() override { kelvaro::testing::SetRunning(false); }

    // Appends frames k0 .. k0+n-1 of the left and right test signals.
    void Feed(int n)
    {
        std::vector<float> frames(2 * static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            frames[2 * i] = Left(fed + i);
            frames[2 * i + 1] = Right(fed + i);
        }
        kelvaro::testing::AppendFrames(frames.data(), static_cast<unsigned long>(n));
        fed += n;
    }
    static float Left(int64_t k) { return static_cast<float>(0.5 * std::sin(2 * kPi * (k % 96) / 96.0)); }
    static float Right(int64_t k) { return static_cast<float>(0.2 * std::sin(2 * kPi * (k % 160) / 160.0 + 1.0)); }

    std::vector<float> Stream(float (*signal)(int64_t)) const
    {
        std::vector<float> out(static_cast<size_t>(fed));
        for (int64_t k = 0; k < fed; ++k)
            out[static_cast<size_t>(k)] = signal(k);
        return out;
    }

    int64_t fed = 0;
};

TEST_F(CapturePath, NothingWhileCaptureDoesNotRun)
{
    Feed(50000);
    kelvaro::testing::SetRunning(false);
    DataRequest request(0.001, 0.0);
    EXPECT_EQ(GetSignalLeftSamples(&request), nullptr);
    EXPECT_EQ(GetSignalRightSamples(&request), nullptr);
    EXPECT_EQ(GetSpectrumLeftSamples(16384), nullptr);
    EXPECT_EQ(GetSpectrumRightSamples(16384), nullptr);
    EXPECT_EQ(GetSignalLeftSamples(nullptr), nullptr);
}

TEST_F(CapturePath, SignalBlocksAreTriggerAlignedPerChannelSlope)
{
    Feed(100000);
    SetRightSignalSlope(false);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const std::vector<float> left = Stream(Left), right = Stream(Right);
        DataRequest leftRequest(0.005, 0.25);
        DataRequest rightRequest(0.001, -0.05);
        const LeadBlock l = CutWithLead(GetSignalLeftSamples(&leftRequest));
        const LeadBlock r = CutWithLead(GetSignalRightSamples(&rightRequest));
        ASSERT_EQ(l.values.size(), 480u);
        ASSERT_EQ(r.values.size(), 96u);
        const int lAt = Locate(left, l.values);
        const int rAt = Locate(right, r.values);
        ASSERT_GE(lAt, 0);
        ASSERT_GE(rAt, 0);
        EXPECT_TRUE(StartsAfterCrossing(left, lAt, l.lead, 0.25f, true));
        EXPECT_TRUE(StartsAfterCrossing(right, rAt, r.lead, -0.05f, false));
        // The latest such crossing: within one cycle of the newest block.
        EXPECT_GT(lAt, static_cast<int>(fed) - 480 - 96 - 3);
        EXPECT_GT(rAt, static_cast<int>(fed) - 96 - 160 - 3);
        Feed(4321);
    }
}

TEST_F(CapturePath, TimeBaseSetsTheBlockLengthWithinWhatIsHeld)
{
    Feed(30000);
    struct Case {
        double timeBase;
        int expected;
    };
    const Case cases[] = {
        {0.001, 96},
        {0.25, 24000},
        {1.5 / 96000, 1},  // truncated
        {0.0, 0},
        {-0.01, 0},
        {std::numeric_limits<double>::quiet_NaN(), 0},
        {1.0, 30000},  // more than held: all held
        {1e300, 30000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.timeBase);
        DataRequest request(c.timeBase, 0.0);
        EXPECT_EQ(Cut(GetSignalLeftSamples(&request)).size(), static_cast<size_t>(c.expected));
    }
    // Thresholds out of the float range are narrowed safely.
    for (double threshold : {1e300, -1e300, std::numeric_limits<double>::quiet_NaN()}) {
        DataRequest request(0.001, threshold);
        EXPECT_EQ(Cut(GetSignalRightSamples(&request)).size(), 96u);
    }
}

TEST_F(CapturePath, SpectrumBlocksAreTheLatestSamplesPacedPerChannel)
{
    Feed(10000);
    EXPECT_EQ(GetSpectrumLeftSamples(16384), nullptr);  // fewer held than asked
    Feed(10000);
    const std::vector<float> first = Cut(GetSpectrumLeftSamples(16384));
    const std::vector<float> left = Stream(Left);
    EXPECT_EQ(first, std::vector<float>(left.end() - 16384, left.end()));
    // Less than 1/60 s of new samples: none for this channel...
    EXPECT_EQ(GetSpectrumLeftSamples(16384), nullptr);
    Feed(1599);
    EXPECT_EQ(GetSpectrumLeftSamples(16384), nullptr);
    // ...while the other channel has its own pace.
    const std::vector<float> right = Cut(GetSpectrumRightSamples(16384));
    const std::vector<float> rightStream = Stream(Right);
    EXPECT_EQ(right, std::vector<float>(rightStream.end() - 16384, rightStream.end()));
    Feed(1);
    const std::vector<float> next = Cut(GetSpectrumLeftSamples(16384));
    const std::vector<float> leftNow = Stream(Left);
    EXPECT_EQ(next, std::vector<float>(leftNow.end() - 16384, leftNow.end()));
    // Counts the history can never hold.
    Feed(20000);
    EXPECT_EQ(GetSpectrumRightSamples(-1), nullptr);
    EXPECT_EQ(GetSpectrumRightSamples(1 << 30), nullptr);
}

TEST_F(CapturePath, NewSessionForgetsWhatWasHeldBefore)
{
    Feed(20000);
    kelvaro::testing::SetRunning(true);
    EXPECT_EQ(GetSpectrumLeftSamples(16384), nullptr);
    DataRequest request(0.001, 0.0);
    EXPECT_EQ(GetSignalLeftSamples(&request), nullptr);  // nothing of the new session yet
    Feed(16384);
    EXPECT_EQ(Cut(GetSpectrumLeftSamples(16384)).size(), 16384u);
}

// Streams closed and opened again and again (as when a lost device is
// reopened) under readers on several threads: every block they get holds
// frames of one stream only, unbroken.
// The scope reads overlapping windows frame after frame; each block must be
// exactly the one cut from the latest frames, however far the capture moved
// on in between (nothing, a little, more than a window, across the ring's
// end) and across a new session.
TEST_F(CapturePath, SuccessiveBlocksAreCutFromTheLatestFrames)
{
    // Frames that never repeat, so a window off by any number of frames
    // gives another block.
    const auto value = [](int64_t k, int channel) {
        uint32_t h = static_cast<uint32_t>(k) * 2654435761u + static_cast<uint32_t>(channel) * 40503u;
        h ^= h >> 15;
        return 0.001f * static_cast<float>(h % 1000u) - 0.5f + 0.3f * std::sin(0.01f * static_cast<float>(k));
    };
    std::vector<float> left, right;  // this session's frames
    const auto feed = [&](int n) {
        std::vector<float> frames(2 * static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            const int64_t k = fed + i;
            frames[2 * i] = value(k, 0);
            frames[2 * i + 1] = value(k, 1);
            left.push_back(frames[2 * i]);
            right.push_back(frames[2 * i + 1]);
        }
        kelvaro::testing::AppendFrames(frames.data(), static_cast<unsigned long>(n));
        fed += n;
    };
    const auto expected = [](const std::vector<float>& stream, double timeBase, float level) {
        const int held = static_cast<int>(std::min<size_t>(stream.size(), (1u << 17) + 24000));
        const int length = std::min(static_cast<int>(timeBase * 96000.0), held);
        const int searched = kelvaro::TriggerWindow(held, length);
        std::vector<float> out(static_cast<size_t>(length));
        kelvaro::CutTriggered(stream.data() + stream.size() - searched, searched, length, level, true, out.data());
        return out;
    };
    const int steps[] = {30000, 1600, 0, 1, 4800, 50000, 1600, 200000, 3, 1600, 70000, 1600};
    for (int session = 0; session < 2; ++session) {
        for (int step : steps) {
            feed(step);
            SCOPED_TRACE(::testing::Message() << "session " << session << ", " << fed << " frames fed");
            for (double timeBase : {0.001, 0.25, 0.0001}) {
                DataRequest request(timeBase, 0.1);
                ASSERT_EQ(Cut(GetSignalLeftSamples(&request)), expected(left, timeBase, 0.1f)) << timeBase;
                ASSERT_EQ(Cut(GetSignalRightSamples(&request)), expected(right, timeBase, 0.1f)) << timeBase;
            }
        }
        kelvaro::testing::SetRunning(false);
        kelvaro::testing::SetRunning(true);
        left.clear();
        right.clear();
    }
}

TEST_F(CapturePath, NoBlockSpansTwoSessions)
{
    // Each session's samples count its frames on top of its own number (kept
    // below 100 so that every value is exact in a float).
    constexpr float kSessionStep = 100000.0f;
    std::atomic<bool> stop{false};
    std::atomic<int> sessions{0};
    std::thread writer([&] {
        std::vector<float> frames(2 * 512);
        for (int session = 1; !stop.load(); ++session) {
            kelvaro::testing::SetRunning(true);
            const int length = 512 * (20 + (session * 37) % 80);  // 10240 to 50688 frames
            for (int k = 0; k < length; k += 512) {
                for (int i = 0; i < 512; ++i)
                    frames[2 * i] = frames[2 * i + 1] = (session % 100) * kSessionStep + static_cast<float>(k + i);
                kelvaro::testing::AppendFrames(frames.data(), 512);
            }
            kelvaro::testing::SetRunning(false);
            sessions = session;
        }
    });
    auto oneSession = [&](const std::vector<float>& b) {
        for (size_t i = 1; i < b.size(); ++i)
            if (b[i] != b[i - 1] + 1)
                return false;
        return true;
    };
    const ConcurrentReads reads = ReadConcurrently(0.0, oneSession);
    stop.store(true);
    writer.join();
    EXPECT_GT(sessions.load(), 2);
    EXPECT_GT(reads.blocks, 0);
    EXPECT_EQ(reads.rejected, 0);
}

// Readers on several threads against a writer far faster than real time:
// every block they get is whole and unbroken.
TEST_F(CapturePath, ConcurrentReadersNeverSeeATornBlock)
{
    // A sawtooth whose samples count the frames: any seam shows as a step.
    auto sawtooth = [](int64_t k) { return static_cast<float>(k % 50000); };
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        std::vector<float> frames(2 * 1024);
        int64_t k = 0;
        while (!stop.load()) {
            for (int i = 0; i < 1024; ++i, ++k)
                frames[2 * i] = frames[2 * i + 1] = sawtooth(k);
            kelvaro::testing::AppendFrames(frames.data(), 1024);
        }
    });
    // Blocks hold the frames themselves: steps of exactly 1, except at the
    // wrap from 49999 to 0.
    auto unbroken = [](const std::vector<float>& b) {
        for (size_t i = 1; i < b.size(); ++i) {
            const bool step = b[i] == b[i - 1] + 1.0f;
            const bool wrap = b[i - 1] == 49999.0f && b[i] == 0.0f;
            if (!step && !wrap)
                return false;
        }
        return true;
    };
    std::thread slopes([&] {
        for (int i = 0; i < 2000; ++i) {
            SetLeftSignalSlope(i % 2 == 0);
            SetRightSignalSlope(i % 3 == 0);
        }
    });
    const ConcurrentReads reads = ReadConcurrently(20000.0, unbroken);
    slopes.join();
    stop.store(true);
    writer.join();
    EXPECT_GT(reads.blocks, 0);
    EXPECT_EQ(reads.rejected, 0);
}

}  // namespace
