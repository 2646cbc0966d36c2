#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <random>
#include <thread>
#include <vector>

#include "spectrum/FourierTransform.h"

namespace {

// Direct DFT with long double accumulation and exactly reduced angles: bin k =
// sum over m of x[m] * e^(-2 pi i k m / n).
std::vector<std::complex<long double>> DirectDft(const std::vector<double>& interleaved) {
    const std::size_t n = interleaved.size() / 2;
    const long double twoPi = 6.283185307179586476925286766559L;
    std::vector<std::complex<long double>> twiddle(n);
    for (std::size_t t = 0; t < n; ++t) {
        const long double angle = -twoPi * static_cast<long double>(t) / static_cast<long double>(n);
        twiddle[t] = std::complex<long double>(std::cos(angle), std::sin(angle));
    }
    std::vector<std::complex<long double>> out(n);
    for (std::size_t k = 0; k < n; ++k) {
        long double re = 0.0L;
        long double im = 0.0L;
        for (std::size_t m = 0; m < n; ++m) {
            const std::complex<long double>& w = twiddle[(k * m) % n];  // exact phase reduction
            const long double xr = interleaved[2 * m];
            const long double xi = interleaved[2 * m + 1];
            re += xr * w.real() - xi * w.imag();
            im += xr * w.imag() + xi * w.real();
        }
        out[k] = std::complex<long double>(re, im);
    }
    return out;
}

std::vector<double> RandomInterleaved(std::size_t n, std::uint32_t seed) {
    std::mt19937 engine(seed);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    std::vector<double> data(2 * n);
    for (double& d : data) {
        d = value(engine);
    }
    return data;
}

// Largest deviation from the direct DFT, relative to the input's energy scale.
double MaxError(const std::vector<double>& transformed, const std::vector<std::complex<long double>>& expected) {
    long double worst = 0.0L;
    for (std::size_t k = 0; k < expected.size(); ++k) {
        const std::complex<long double> got(transformed[2 * k], transformed[2 * k + 1]);
        worst = std::max(worst, std::abs(got - expected[k]));
    }
    return static_cast<double>(worst);
}

TEST(FourierTransform, MatchesDirectDftOnSmallSizes) {
    for (std::size_t n : {1u, 2u, 4u, 8u, 16u, 32u, 64u, 256u}) {
        std::vector<double> data = RandomInterleaved(n, 1234u + static_cast<std::uint32_t>(n));
        const auto expected = DirectDft(data);
        FourierTransformReference(data.data(), n);
        EXPECT_LT(MaxError(data, expected), 1e-13 * static_cast<double>(n)) << "n = " << n;
    }
}

TEST(FourierTransform, MatchesDirectDftOn8192Points) {
    const std::size_t n = 8192;
    std::vector<double> data = RandomInterleaved(n, 99u);
    const auto expected = DirectDft(data);
    FourierTransformReference(data.data(), n);
    // Bins are of order sqrt(n) ~ 50; the recurrence keeps errors near 1e-11.
    EXPECT_LT(MaxError(data, expected), 1e-9);
}

TEST(FourierTransform, SingleValueAndImpulse) {
    std::vector<double> one = {3.0, -2.0};
    FourierTransformReference(one.data(), 1);
    EXPECT_EQ(one, (std::vector<double>{3.0, -2.0}));

    // An impulse at point 0 has a flat spectrum.
    std::vector<double> impulse(32, 0.0);
    impulse[0] = 1.5;
    FourierTransformReference(impulse.data(), 16);
    for (std::size_t k = 0; k < 16; ++k) {
        EXPECT_EQ(impulse[2 * k], 1.5) << k;
        EXPECT_EQ(impulse[2 * k + 1], 0.0) << k;
    }
}

TEST(FourierTransform, PureToneLandsInItsBin) {
    // e^(+2 pi i 37 m / n) with amplitude 0.25 gives 0.25 * n in bin 37 only
    // (negative exponent in the transform).
    const std::size_t n = 8192;
    const std::size_t tone = 37;
    std::vector<double> data(2 * n);
    for (std::size_t m = 0; m < n; ++m) {
        const long double angle =
            6.283185307179586476925286766559L * static_cast<long double>((tone * m) % n) / static_cast<long double>(n);
        data[2 * m] = static_cast<double>(0.25L * std::cos(angle));
        data[2 * m + 1] = static_cast<double>(0.25L * std::sin(angle));
    }
    FourierTransform(data.data(), n);
    for (std::size_t k = 0; k < n; ++k) {
        const double magnitude = std::hypot(data[2 * k], data[2 * k + 1]);
        if (k == tone) {
            EXPECT_NEAR(magnitude, 0.25 * n, 1e-9);
        } else {
            ASSERT_LT(magnitude, 1e-9) << "bin " << k;
        }
    }
}

// Same value, or NaN on both sides (a NaN's sign and payload are not part of
// the contract).
bool SameValue(double a, double b) { return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0; }

// Runs `body` once with the transform restricted to each compiled form that
// this processor can run, restoring the widest afterwards.
template <class Body>
void ForEachPath(Body body) {
    for (FourierPath path : AvailableFourierPaths()) {
        RestrictFourierPath(path);
        body(path);
    }
    RestrictFourierPath(FourierPath::Avx512);
}

TEST(FourierTransform, FastFormEqualsReferenceBitForBit) {
    // Every power of two from the reference-only small sizes through the
    // spectrum's 8192 to beyond it, so that every pass combination runs.
    ForEachPath([](FourierPath path) {
        for (std::size_t n = 1; n <= 65536; n *= 2) {
            std::vector<double> fast = RandomInterleaved(n, 7u + static_cast<std::uint32_t>(n));
            std::vector<double> reference = fast;
            FourierTransform(fast.data(), n);
            FourierTransformReference(reference.data(), n);
            for (std::size_t i = 0; i < fast.size(); ++i) {
                ASSERT_TRUE(SameValue(fast[i], reference[i]))
                    << "path " << static_cast<int>(path) << ", n = " << n << ", index " << i << ": " << fast[i]
                    << " vs " << reference[i];
            }
        }
    });
}

TEST(FourierTransform, FastFormEqualsReferenceOnSpecialValues) {
    // Signed zeros, infinities, NaN, subnormals and huge values spread through
    // otherwise ordinary input: every value that comes out, including the
    // sign of a zero, is the reference's.
    const double specials[] = {0.0,
                               -0.0,
                               std::numeric_limits<double>::infinity(),
                               -std::numeric_limits<double>::infinity(),
                               std::numeric_limits<double>::quiet_NaN(),
                               std::numeric_limits<double>::denorm_min(),
                               -std::numeric_limits<double>::denorm_min(),
                               1e300,
                               -1e300};
    struct Case {
        const char* name;
        std::size_t n;
        std::size_t every;  // one special value every `every` doubles; 1 = all special
    };
    const Case cases[] = {{"all zeros and signs", 64, 1}, {"sparse specials", 8192, 97}, {"dense", 1024, 3}};
    ForEachPath([&](FourierPath path) {
        for (const Case& c : cases) {
            std::vector<double> fast = RandomInterleaved(c.n, 31u);
            for (std::size_t i = 0; i < fast.size(); i += c.every) {
                fast[i] = c.every == 1 ? (i % 3 == 0 ? -0.0 : 0.0) : specials[(i / c.every) % std::size(specials)];
            }
            std::vector<double> reference = fast;
            FourierTransform(fast.data(), c.n);
            FourierTransformReference(reference.data(), c.n);
            for (std::size_t i = 0; i < fast.size(); ++i) {
                ASSERT_TRUE(SameValue(fast[i], reference[i]))
                    << c.name << ", path " << static_cast<int>(path) << ", index " << i << ": " << fast[i] << " vs "
                    << reference[i];
            }
        }
    });
}

TEST(FourierTransform, ConcurrentCallersShareTheTablesSafely) {
    // Two spectrum workers transform at the same time; the first calls of a
    // size build its tables concurrently. 32768 is used by no other test, so
    // its tables are built here.
    const std::size_t n = 32768;
    const std::vector<double> input = RandomInterleaved(n, 5u);
    std::vector<double> expected = input;
    FourierTransformReference(expected.data(), n);
    std::vector<std::vector<double>> results(2);
    std::vector<std::thread> workers;
    for (std::vector<double>& result : results) {
        workers.emplace_back([&result, &input, n] {
            for (int round = 0; round < 3; ++round) {
                result = input;
                FourierTransform(result.data(), n);
            }
        });
    }
    for (std::thread& worker : workers) {
        worker.join();
    }
    for (const std::vector<double>& result : results) {
        ASSERT_EQ(result, expected);
    }
}

}  // namespace
