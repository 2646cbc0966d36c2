#include "spectrum/FourierTransform.h"

#include <cmath>
#include <utility>

// The classic in-place radix-2 transform with its trigonometric recurrence for
// the twiddle factors. The index arithmetic is kept 1-based (position p is
// data[p - 1]) so that every operation, and therefore every rounding, happens
// in the same order as in the recurrence that the faster form must reproduce.
void FourierTransformReference(double* data, std::size_t n)
{
    if (n == 0) {
        return;
    }
    double* d = data - 1;  // d[p] is position p, for p = 1 .. 2n
    const std::size_t twoN = 2 * n;

    // Bit-reversal permutation of the complex points.
    std::size_t j = 1;
    for (std::size_t i = 1; i < twoN; i += 2) {
        if (j > i) {
            std::swap(d[j], d[i]);
            std::swap(d[j + 1], d[i + 1]);
        }
        std::size_t m = n;
        while (m >= 2 && j > m) {
            j -= m;
            m >>= 1;
        }
        j += m;
    }

    // Danielson-Lanczos butterflies, twiddles by recurrence.
    std::size_t mmax = 2;
    while (twoN > mmax) {
        const std::size_t istep = mmax << 1;
        const double theta = -(6.283185307179586 / static_cast<double>(mmax));
        double wtemp = std::sin(0.5 * theta);
        const double wpr = -2.0 * wtemp * wtemp;
        const double wpi = std::sin(theta);
        double wr = 1.0;
        double wi = 0.0;
        for (std::size_t m = 1; m < mmax; m += 2) {
            for (std::size_t i = m; i <= twoN; i += istep) {
                const std::size_t k = i + mmax;
                const double tempr = wr * d[k] - wi * d[k + 1];
                const double tempi = wr * d[k + 1] + wi * d[k];
                d[k] = d[i] - tempr;
                d[k + 1] = d[i + 1] - tempi;
                d[i] += tempr;
                d[i + 1] += tempi;
            }
            wtemp = wr;
            wr = wr * wpr - wi * wpi + wr;
            wi = wi * wpr + wtemp * wpi + wi;
        }
        mmax = istep;
    }
}

void FourierTransform(double* data, std::size_t n)
{
    FourierTransformReference(data, n);
}
