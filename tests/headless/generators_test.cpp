#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

#include "contracts/DataContracts.h"
#include "generators/SignalGenerator.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

std::vector<double> Read(IDataResponse* block) {
    std::vector<double> values(static_cast<std::size_t>(block->size()));
    for (int i = 0; i < block->size(); ++i) {
        values[static_cast<std::size_t>(i)] = (*block)[i];
    }
    return values;
}

std::vector<double> ReadAndRelease(IDataResponse* block) {
    std::vector<double> values = Read(block);
    block->Destroy();
    return values;
}

// Sample k as the generator must produce it, bit for bit: the phase step and
// the phase product in single precision, the sine in double.
float ExpectedSine(float amplitude, float frequency, int k) {
    const float pi = 3.14159274101257324f;  // nearest float to pi
    const float step = static_cast<float>(static_cast<double>(2.0f * pi * frequency) / 96000.0);
    const float phase = static_cast<float>(k) * step;
    return static_cast<float>(std::sin(static_cast<double>(phase)) * static_cast<double>(amplitude));
}

TEST(SineGenerator, StartsWithTheSpecifiedBuffer) {
    SinusoidalSignalGenerator sine;
    EXPECT_EQ(sine.sampleRate, 96000.0);
    EXPECT_EQ(sine.bufferSize, 64000);
    EXPECT_EQ(sine.amplitude.load(), 0.0f);
    EXPECT_EQ(sine.frequency.load(), 0.0f);
    ASSERT_NE(sine.buffer, nullptr);
    EXPECT_EQ(sine.buffer->size(), 0);
}

TEST(SineGenerator, ProducesZerosUntilBothParametersAreSet) {
    struct Case {
        float amplitude, frequency;
    };
    for (Case c : {Case{0.0f, 0.0f}, Case{1.0f, 0.0f}, Case{0.0f, 1000.0f}}) {
        SinusoidalSignalGenerator sine;
        sine.amplitude = c.amplitude;
        sine.frequency = c.frequency;
        const std::vector<double> values = ReadAndRelease(sine.GetSamples(64000));
        ASSERT_EQ(values.size(), 64000u);
        for (double v : values) {
            ASSERT_EQ(v, 0.0) << c.amplitude << " V, " << c.frequency << " Hz";
        }
    }
}

TEST(SineGenerator, SamplesFollowTheSinglePrecisionPhaseProduct) {
    struct Case {
        float amplitude, frequency;
    };
    const Case cases[] = {{1.0f, 1000.0f}, {0.5f, 440.0f}, {0.001f, 50.0f}, {2.0f, 20000.0f}, {0.1f, 12345.0f}};
    for (const Case& c : cases) {
        SinusoidalSignalGenerator sine;
        sine.amplitude = c.amplitude;
        sine.frequency = c.frequency;
        sine.Refill();
        ASSERT_EQ(sine.buffer->size(), 64000);
        for (int k = 0; k < 64000; ++k) {
            const double got = (*sine.buffer)[k];
            ASSERT_EQ(got, static_cast<double>(ExpectedSine(c.amplitude, c.frequency, k)))
                << c.amplitude << " V, " << c.frequency << " Hz, sample " << k;
            // And it is a sine: late in the block the single-precision phase
            // (up to 84000 rad at 20 kHz) is off by about a hundredth of a rad.
            const double ideal = c.amplitude * std::sin(2.0 * kPi * c.frequency * k / 96000.0);
            ASSERT_NEAR(got, ideal, 0.03 * c.amplitude) << c.frequency << " Hz, sample " << k;
        }
    }
}

TEST(SineGenerator, PhaseIsAProductNotASum) {
    // At 20 kHz the step is 1.309 rad; an accumulated phase drifts far from
    // the product by the end of the block, so late samples tell them apart.
    SinusoidalSignalGenerator sine;
    sine.amplitude = 1.0f;
    sine.frequency = 20000.0f;
    sine.Refill();
    const float pi = 3.14159274101257324f;
    const float step = static_cast<float>(static_cast<double>(2.0f * pi * 20000.0f) / 96000.0);
    float accumulated = 0.0f;
    int differing = 0;
    for (int k = 0; k < 64000; ++k) {
        const float summed = static_cast<float>(std::sin(static_cast<double>(accumulated)));
        if (summed != static_cast<float>((*sine.buffer)[k])) {
            ++differing;
        }
        accumulated += step;
    }
    EXPECT_GT(differing, 1000);
}

TEST(SineGenerator, EveryRefillRestartsAtPhaseZero) {
    SinusoidalSignalGenerator sine;
    sine.amplitude = 0.75f;
    sine.frequency = 997.0f;
    sine.Refill();
    const std::vector<double> first = Read(sine.buffer.get());
    // The count request cuts the latest samples of a fresh, identical block.
    const std::vector<double> cut = ReadAndRelease(sine.GetSamples(16384));
    sine.Refill();
    const std::vector<double> second = Read(sine.buffer.get());
    EXPECT_EQ(first, second);
    EXPECT_EQ(first[0], 0.0);
    ASSERT_EQ(cut.size(), 16384u);
    EXPECT_EQ(cut, std::vector<double>(first.end() - 16384, first.end()));
}

// The whole block equals the formula for (amplitude, frequency), bit for bit
// (the sign of a zero included).
::testing::AssertionResult IsSineBlock(const std::vector<double>& values, float amplitude, float frequency) {
    if (values.size() != 64000u) {
        return ::testing::AssertionFailure() << values.size() << " samples";
    }
    for (int k = 0; k < 64000; ++k) {
        const float got = static_cast<float>(values[static_cast<std::size_t>(k)]);
        const float expected = ExpectedSine(amplitude, frequency, k);
        if (std::memcmp(&got, &expected, sizeof got) != 0) {
            return ::testing::AssertionFailure() << "sample " << k << ": " << got << " instead of " << expected;
        }
    }
    return ::testing::AssertionSuccess();
}

TEST(SineGenerator, EveryBlockFollowsTheCurrentParameters) {
    // Unchanged parameters may reuse the last block; any change, however
    // small, shows in the very next block, and going back to earlier values
    // gives their block again.
    struct Step {
        float amplitude, frequency;
    };
    const Step steps[] = {
        {0.5f, 440.0f},   {0.5f, 440.0f},   {0.25f, 440.0f},     {0.25f, 440.0f},
        {0.25f, 1000.0f}, {0.25f, 1000.0f}, {0.25f, 1000.0001f},  // next float up
        {0.0f, 1000.0f},  {-0.0f, 1000.0f},                       // zeros of the other sign
        {0.5f, 440.0f},
    };
    SinusoidalSignalGenerator sine;
    for (const Step& step : steps) {
        sine.amplitude = step.amplitude;
        sine.frequency = step.frequency;
        EXPECT_TRUE(IsSineBlock(ReadAndRelease(sine.GetSamples(64000)), step.amplitude, step.frequency))
            << step.amplitude << " V, " << step.frequency << " Hz";
        DataRequest request(0.25, 0.0);
        EXPECT_EQ(ReadAndRelease(sine.GetSamples(&request)).size(), 24000u);
        sine.Refill();
        EXPECT_TRUE(IsSineBlock(Read(sine.buffer.get()), step.amplitude, step.frequency));
    }
}

// A request computes only the samples it returns or searches, yet returns
// what it would cut from the whole block: requests of every kind and size,
// in an order that reuses, extends and recomputes the samples computed so far.
TEST(SineGenerator, RequestsReturnTheCutOfTheWholeBlock) {
    struct Case {
        float frequency;
        double timeBase;  // 0: a count request of `count` samples
        int count;
        double threshold;
    };
    const Case cases[] = {
        {1234.0f, 0.0, 96, 0.0}, {1234.0f, 0.001, 0, 0.3},   {1234.0f, 0.0, 16384, 0.0}, {1234.0f, 0.02, 0, -0.2},
        {1234.0f, 0.5, 0, 0.0},  {1234.0f, 0.0, 64000, 0.0}, {1234.0f, 0.0, 70000, 0.0}, {50.0f, 0.0, 100, 0.0},
        {50.0f, 0.1, 0, 0.5},    {50.0f, 0.001, 0, 0.9},     {50.0f, 0.0, 0, 0.0},       {50.0f, 0.0, -5, 0.0},
    };
    SinusoidalSignalGenerator sine;
    SinusoidalSignalGenerator whole;  // refilled whole before each cut
    for (const Case& c : cases) {
        for (SinusoidalSignalGenerator* g : {&sine, &whole}) {
            g->amplitude = 0.8f;
            g->frequency = c.frequency;
        }
        whole.Refill();
        std::vector<double> got, expected;
        if (c.timeBase == 0.0) {
            got = ReadAndRelease(sine.GetSamples(c.count));
            expected = ReadAndRelease(whole.buffer->GetBufferWithLoopSize(c.count));
        } else {
            DataRequest request(c.timeBase, c.threshold);
            got = ReadAndRelease(sine.GetSamples(&request));
            expected = ReadAndRelease(whole.buffer->GetBufferWithLoopSize(static_cast<int>(c.timeBase * 96000.0),
                                                                          static_cast<float>(c.threshold)));
        }
        EXPECT_EQ(got, expected) << c.frequency << " Hz, " << c.timeBase << " s, " << c.count;
    }
}

TEST(SineGenerator, RefillRestoresABufferThatOthersChanged) {
    // The buffer is a public engine object: whatever was done to it between
    // requests, the next request starts from a whole, correct block.
    SinusoidalSignalGenerator sine;
    sine.amplitude = 0.75f;
    sine.frequency = 997.0f;
    sine.Refill();

    sine.buffer->Destroy();
    EXPECT_TRUE(IsSineBlock(ReadAndRelease(sine.GetSamples(64000)), 0.75f, 997.0f));

    sine.buffer->AddValue(9.0f);  // pushes the oldest sample out
    sine.buffer->AddValue(9.0f);
    EXPECT_TRUE(IsSineBlock(ReadAndRelease(sine.GetSamples(64000)), 0.75f, 997.0f));
    EXPECT_TRUE(IsSineBlock(Read(sine.buffer.get()), 0.75f, 997.0f));
}

TEST(SineGenerator, RequestCutsAtTheNarrowedThreshold) {
    // The block for a request equals the buffer's own cut at the float level
    // and the truncated length.
    struct Case {
        double timeBase, threshold;
        bool positive;
    };
    const Case cases[] = {{0.001, 0.001, true}, {0.002, 0.3, true}, {0.002, -0.3, false}, {0.0005, 0.7071, false}};
    for (const Case& c : cases) {
        SinusoidalSignalGenerator sine;
        sine.amplitude = 1.0f;
        sine.frequency = 1234.0f;
        sine.buffer->SetSlope(c.positive);
        DataRequest request(c.timeBase, c.threshold);
        const std::vector<double> viaRequest = ReadAndRelease(sine.GetSamples(&request));
        const int loopSize = static_cast<int>(c.timeBase * 96000.0);
        const std::vector<double> direct =
            ReadAndRelease(sine.buffer->GetBufferWithLoopSize(loopSize, static_cast<float>(c.threshold)));
        EXPECT_EQ(viaRequest, direct) << c.threshold;
    }
}

// An independent polar method: Marsaglia's pairs from float uniforms of the
// 32-bit outputs, f * p first, then the spare f * q.
std::vector<float> ReferenceNoise(std::uint32_t seed, float variance, float mean, int count) {
    std::mt19937 engine(seed);
    std::vector<float> out;
    out.reserve(static_cast<std::size_t>(count));
    while (static_cast<int>(out.size()) < count) {
        double p, q, s;
        do {
            const std::uint32_t w1 = static_cast<std::uint32_t>(engine());
            const std::uint32_t w2 = static_cast<std::uint32_t>(engine());
            const float u1 = static_cast<float>(w1) * (1.0f / 4294967296.0f);  // exact power of two
            const float u2 = static_cast<float>(w2) * (1.0f / 4294967296.0f);
            p = static_cast<double>(u1 + u1) - 1.0;
            q = static_cast<double>(u2 + u2) - 1.0;
            s = p * p + q * q;
        } while (!(s < 1.0) || s == 0.0);
        const double f = std::sqrt(-2.0 * std::log(s) / s);
        for (float z : {static_cast<float>(f * p), static_cast<float>(f * q)}) {
            const float x = z * variance + mean;
            out.push_back((x - mean) / 100.0f);
        }
    }
    out.resize(static_cast<std::size_t>(count));
    return out;
}

TEST(NoiseGenerator, SeededBlockMatchesAnIndependentPolarMethod) {
    struct Case {
        std::uint32_t seed;
        float variance, mean;
    };
    const Case cases[] = {{5489u, 1.0f, 0.0f}, {42u, 5.0f, -2.0f}, {0xDEADBEEFu, 0.2f, 2.0f}, {7u, 0.5f, 0.5f}};
    for (const Case& c : cases) {
        GaussianNoiseGenerator noise;
        noise.variance = c.variance;
        noise.mean = c.mean;
        std::mt19937 engine(c.seed);
        noise.FillBuffer(engine);
        const std::vector<float> expected = ReferenceNoise(c.seed, c.variance, c.mean, 64000);
        ASSERT_EQ(noise.buffer->size(), 64000);
        for (int k = 0; k < 64000; ++k) {
            ASSERT_EQ((*noise.buffer)[k], static_cast<double>(expected[static_cast<std::size_t>(k)]))
                << "seed " << c.seed << ", sample " << k;
        }
    }
}

TEST(NoiseGenerator, PolarMethodYieldsPairsInOrder) {
    // Two variates per accepted pair: the second call uses no engine output.
    std::mt19937 engine(1u);
    PolarNormalDistribution normal(0.0f, 1.0f);
    normal(engine);
    std::mt19937 afterFirst = engine;
    normal(engine);
    EXPECT_EQ(engine, afterFirst);
    normal(engine);
    EXPECT_NE(engine, afterFirst);
}

TEST(NoiseGenerator, ZeroVarianceGivesExactZerosWhateverTheMean) {
    for (float mean : {0.0f, 2.0f, -2.0f, 0.5f, 1e6f}) {
        GaussianNoiseGenerator noise;
        noise.variance = 0.0f;
        noise.mean = mean;
        const std::vector<double> values = ReadAndRelease(noise.GetSamples(64000));
        ASSERT_EQ(values.size(), 64000u);
        for (double v : values) {
            ASSERT_EQ(v, 0.0) << "mean " << mean;
        }
    }
}

struct Moments {
    double mean, deviation;
};

Moments MomentsOf(const std::vector<double>& values) {
    double sum = 0.0;
    for (double v : values) {
        sum += v;
    }
    const double mean = sum / static_cast<double>(values.size());
    double squares = 0.0;
    for (double v : values) {
        squares += (v - mean) * (v - mean);
    }
    return {mean, std::sqrt(squares / static_cast<double>(values.size() - 1))};
}

TEST(NoiseGenerator, BlockIsCentredWithDeviationVarianceOverHundred) {
    // Over 64000 samples the mean's standard error is deviation / 253 and the
    // deviation's about deviation / 358; the bounds allow six of them.
    for (float variance : {5.0f, 1.0f, 0.5f, 0.2f}) {
        for (float mean : {-2.0f, 0.0f, 2.0f}) {
            GaussianNoiseGenerator noise;
            noise.variance = variance;
            noise.mean = mean;
            const std::vector<double> values = ReadAndRelease(noise.GetSamples(64000));
            ASSERT_EQ(values.size(), 64000u);
            const double deviation = variance / 100.0;
            const Moments m = MomentsOf(values);
            EXPECT_NEAR(m.mean, 0.0, 6.0 * deviation / 253.0) << variance << ", " << mean;
            EXPECT_NEAR(m.deviation, deviation, 6.0 * deviation / 358.0) << variance << ", " << mean;
        }
    }
}

TEST(NoiseGenerator, MeanOnlyAffectsRounding) {
    // Same seed, different means: the samples differ by rounding alone.
    for (float mean : {-2.0f, 2.0f}) {
        GaussianNoiseGenerator centred, shifted;
        centred.variance = shifted.variance = 1.0f;
        shifted.mean = mean;
        std::mt19937 a(2024u), b(2024u);
        centred.FillBuffer(a);
        shifted.FillBuffer(b);
        for (int k = 0; k < 64000; ++k) {
            ASSERT_NEAR((*shifted.buffer)[k], (*centred.buffer)[k], 1e-8) << "sample " << k;
        }
    }
}

TEST(NoiseGenerator, ConsecutiveBlocksDifferAndReplaceTheBuffer) {
    GaussianNoiseGenerator noise;
    noise.variance = 1.0f;
    const std::vector<double> first = ReadAndRelease(noise.GetSamples(64000));
    const std::vector<double> second = ReadAndRelease(noise.GetSamples(64000));
    ASSERT_EQ(first.size(), 64000u);
    EXPECT_NE(first, second);
    // The refill appends without emptying; the buffer still holds one block.
    EXPECT_EQ(noise.buffer->size(), 64000);
    EXPECT_EQ(Read(noise.buffer.get()), second);
}

TEST(NoiseGenerator, EveryRequestDrawsFreshSamples) {
    // Short requests too: only what they return is drawn, but drawn anew.
    GaussianNoiseGenerator noise;
    noise.variance = 1.0f;
    const std::vector<double> first = ReadAndRelease(noise.GetSamples(96));
    const std::vector<double> second = ReadAndRelease(noise.GetSamples(96));
    DataRequest request(0.001, 0.0);
    const std::vector<double> third = ReadAndRelease(noise.GetSamples(&request));
    ASSERT_EQ(first.size(), 96u);
    ASSERT_EQ(third.size(), 96u);
    EXPECT_NE(first, second);
    EXPECT_NE(second, third);
}

// Both generators cut a request's block at the time base in samples,
// truncated: (int)(timeBase * 96000).
TEST(Generators, RequestLengthIsTheTimeBaseTruncated) {
    struct Case {
        double timeBase;
        int expected;
    };
    const Case cases[] = {
        {0.001, 96},  {0.0000156, 1},                    // 1.4976 samples
        {0.00001, 0},                                    // 0.96 samples
        {0.0, 0},     {0.05, 4800},   {0.0104166, 999},  // 999.9936 samples
        {0.5, 48000},
    };
    SinusoidalSignalGenerator sine;
    sine.amplitude = 1.0f;
    sine.frequency = 1000.0f;
    GaussianNoiseGenerator noise;
    noise.variance = 1.0f;
    for (SignalGenerator* generator : {static_cast<SignalGenerator*>(&sine), static_cast<SignalGenerator*>(&noise)}) {
        SCOPED_TRACE(generator == &sine ? "sine" : "noise");
        for (const Case& c : cases) {
            DataRequest request(c.timeBase, 0.001);
            IDataResponse* block = generator->GetSamples(&request);
            ASSERT_NE(block, nullptr);
            EXPECT_EQ(block->size(), c.expected) << c.timeBase << " s";
            block->Destroy();
        }
    }
}

}  // namespace
