#pragma once
#include <cstddef>

// In-place radix-2 complex transform (decimation in time, unnormalised,
// negative exponent) of n complex points stored as 2n interleaved doubles
// (re, im). n is a power of two.
void FourierTransform(double* data, std::size_t n);

// The plain trigonometric-recurrence form that FourierTransform must match
// value for value; kept as the reference for tests and benchmarks.
void FourierTransformReference(double* data, std::size_t n);
