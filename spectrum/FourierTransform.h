#pragma once
#include <cstddef>
#include <vector>

// In-place radix-2 complex transform (decimation in time, unnormalised,
// negative exponent) of n complex points stored as 2n interleaved doubles
// (re, im). n is a power of two. Gives the reference's values exactly, using
// tables built once per size and the widest vector instructions the processor
// has. Safe to call from several threads at once.
void FourierTransform(double* data, std::size_t n);

// The plain trigonometric-recurrence form that FourierTransform must match
// value for value; kept as the reference for tests and benchmarks.
void FourierTransformReference(double* data, std::size_t n);

// The compiled forms of FourierTransform, narrowest first. For tests and
// benchmarks: every form that this processor can run must give the same values.
enum class FourierPath { Baseline = 0, Avx = 1, Avx512 = 2 };
std::vector<FourierPath> AvailableFourierPaths();
// Makes FourierTransform use at most `widest` (the default is the widest the
// processor has). Affects every thread; tests and benchmarks only.
void RestrictFourierPath(FourierPath widest);
