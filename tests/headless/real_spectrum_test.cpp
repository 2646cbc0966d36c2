// The split step against a direct DFT of the real values.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <random>
#include <vector>

#include "spectrum/FourierTransform.h"
#include "spectrum/RealSpectrum.h"

namespace {

// |X[k]| of the n-point DFT of real values for k = 0 .. n/2 - 1, long double
// with exactly reduced angles.
std::vector<long double> DirectMagnitudes(const std::vector<double>& x) {
    const std::size_t n = x.size();
    const long double twoPi = 6.283185307179586476925286766559L;
    std::vector<std::complex<long double>> twiddle(n);
    for (std::size_t t = 0; t < n; ++t) {
        const long double angle = -twoPi * static_cast<long double>(t) / static_cast<long double>(n);
        twiddle[t] = std::complex<long double>(std::cos(angle), std::sin(angle));
    }
    std::vector<long double> out(n / 2);
    for (std::size_t k = 0; k < n / 2; ++k) {
        std::complex<long double> sum = 0.0L;
        for (std::size_t m = 0; m < n; ++m) {
            sum += static_cast<long double>(x[m]) * twiddle[(k * m) % n];
        }
        out[k] = std::abs(sum);
    }
    return out;
}

std::vector<double> RandomReal(std::size_t n, std::uint32_t seed) {
    std::mt19937 engine(seed);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    std::vector<double> x(n);
    for (double& v : x) {
        v = value(engine);
    }
    return x;
}

TEST(RealSpectrum, MatchesTheDirectDftOfTheRealValues) {
    for (std::size_t n : {2u, 4u, 8u, 32u, 1024u, 4096u}) {
        const std::vector<double> x = RandomReal(n, static_cast<std::uint32_t>(n));
        std::vector<double> bins = x;
        FourierTransform(bins.data(), n / 2);
        std::vector<double> magnitudes(n / 2, -1.0);
        RealSpectrumMagnitudes(bins.data(), n, magnitudes.data(), n / 2);
        const std::vector<long double> expected = DirectMagnitudes(x);
        for (std::size_t k = 0; k < n / 2; ++k) {
            EXPECT_NEAR(magnitudes[k], static_cast<double>(expected[k]), 1e-12 * static_cast<double>(n))
                << "n " << n << ", bin " << k;
        }

        // In place, as the "FFT" step uses it, for the lower half of the bins.
        if (n >= 4) {
            RealSpectrumMagnitudes(bins.data(), n, bins.data(), n / 4);
            for (std::size_t k = 0; k < n / 4; ++k) {
                EXPECT_EQ(bins[k], magnitudes[k]) << "n " << n << ", bin " << k;
            }
        }
    }
}

TEST(RealSpectrum, ToneLandsInItsBinAlone) {
    // A cosine of amplitude a exactly on bin 171 of 16384: |X| = a * n / 2
    // there and nothing anywhere else, on both sides of n / 4.
    constexpr std::size_t n = 16384;
    std::vector<double> x(n);
    for (std::size_t m = 0; m < n; ++m) {
        x[m] = 0.25 * std::cos(6.283185307179586 * static_cast<double>((171 * m) % n) / n);
    }
    FourierTransform(x.data(), n / 2);
    std::vector<double> magnitudes(n / 2);
    RealSpectrumMagnitudes(x.data(), n, magnitudes.data(), n / 2);
    for (std::size_t k = 0; k < n / 2; ++k) {
        EXPECT_NEAR(magnitudes[k], k == 171 ? 2048.0 : 0.0, 1e-9) << "bin " << k;
    }
}

}  // namespace
