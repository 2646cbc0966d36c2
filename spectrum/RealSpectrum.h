#pragma once
#include <cstddef>

// The magnitude spectrum of n real values from FourierTransform run over them
// packed as n / 2 complex points (value 2m the real part, 2m + 1 the imaginary
// part of point m): the standard split of the packed bins Z into the bins X of
// the real signal,
//   X[k] = (Z[k] + conj Z[n/2 - k]) / 2 + e^(-2 pi i k / n) (Z[k] - conj Z[n/2 - k]) / 2i,
// with Z[n/2] = Z[0]. `bins` holds the n values FourierTransform left; writes
// |X[k]|, the unnormalised magnitude of the n-point real DFT, to magnitudes[k]
// for k = 0 .. count - 1 (count at most n / 2). With count at most n / 4,
// `magnitudes` may be `bins` itself: every value that bin k reads lies at
// index k or above, where no earlier bin has written. n is a power of two, at
// least 2. Twiddles come from a table built once per size on first use; safe
// to call from several threads at once.
void RealSpectrumMagnitudes(const double* bins, std::size_t n, double* magnitudes, std::size_t count);
