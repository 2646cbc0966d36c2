#include "spectrum/RealSpectrum.h"

#include <array>
#include <atomic>
#include <cmath>
#include <vector>

namespace {

// cos and sin of 2 pi k / n for k = 0 .. n / 2 - 1, interleaved.
struct Twiddles {
    explicit Twiddles(std::size_t n) : values(n) {
        const long double twoPi = 6.283185307179586476925286766559L;
        for (std::size_t k = 0; k < n / 2; ++k) {
            const long double angle = twoPi * static_cast<long double>(k) / static_cast<long double>(n);
            values[2 * k] = static_cast<double>(std::cos(angle));
            values[2 * k + 1] = static_cast<double>(std::sin(angle));
        }
    }
    std::vector<double> values;
};

// One table per power of two, published with a compare-and-swap: concurrent
// first callers may both build one, the loser's is discarded. Tables live
// until the process ends.
const Twiddles& TwiddlesFor(std::size_t n) {
    static std::array<std::atomic<Twiddles*>, 64> tables{};
    int log2n = 0;
    while ((std::size_t{1} << log2n) < n) ++log2n;
    std::atomic<Twiddles*>& slot = tables[static_cast<std::size_t>(log2n)];
    Twiddles* table = slot.load(std::memory_order_acquire);
    if (table == nullptr) {
        auto* fresh = new Twiddles(n);
        if (slot.compare_exchange_strong(table, fresh, std::memory_order_acq_rel, std::memory_order_acquire)) {
            table = fresh;
        } else {
            delete fresh;  // `table` now holds the winner's
        }
    }
    return *table;
}

}  // namespace

void RealSpectrumMagnitudes(const double* bins, std::size_t n, double* magnitudes, std::size_t count) {
    const std::size_t half = n / 2;
    if (count > half) count = half;
    if (count == 0) return;
    const double* w = TwiddlesFor(n).values.data();
    // Bin k reads points k and n/2 - k (point 0 twice for k = 0), i.e. the
    // values at 2k, 2k + 1 and 2(n/2 - k), 2(n/2 - k) + 1, all at least k
    // when k < n/4, before it writes magnitudes[k].
    for (std::size_t k = 0; k < count; ++k) {
        const std::size_t mirror = k == 0 ? 0 : half - k;
        const double zr = bins[2 * k];
        const double zi = bins[2 * k + 1];
        const double mr = bins[2 * mirror];
        const double mi = bins[2 * mirror + 1];
        // Even part E = (Z[k] + conj Z[mirror]) / 2: the DFT of the even values.
        const double er = 0.5 * (zr + mr);
        const double ei = 0.5 * (zi - mi);
        // Odd part O = (Z[k] - conj Z[mirror]) / 2i: the DFT of the odd values.
        const double orr = 0.5 * (zi + mi);
        const double oi = -0.5 * (zr - mr);
        // X[k] = E + e^(-2 pi i k / n) O.
        const double c = w[2 * k];
        const double s = w[2 * k + 1];
        const double xr = er + c * orr + s * oi;
        const double xi = ei + c * oi - s * orr;
        magnitudes[k] = std::sqrt(xr * xr + xi * xi);
    }
}
