#include "spectrum/FourierTransform.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

// The classic in-place radix-2 transform with its trigonometric recurrence for
// the twiddle factors. The index arithmetic is kept 1-based (position p is
// data[p - 1]) so that every operation, and therefore every rounding, happens
// in the same order as in the recurrence that the faster form must reproduce.
void FourierTransformReference(double* data, std::size_t n) {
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

// The fast form below performs exactly the reference's butterflies, each with
// the same operations on the same operands, so its results are the same
// values:
//   - the twiddles come from tables filled by the same recurrence, value for
//     value, instead of being recomputed on every call;
//   - the bit reversal is a gather by a precomputed permutation, folded into
//     the first pass, which reads the points where the permutation puts them;
//   - up to three consecutive stages are done in one pass over the data (a
//     group of points goes through them while in registers), which only
//     reorders independent butterflies;
//   - the butterflies of neighbouring twiddles (or, in the first pass, of
//     neighbouring groups) run side by side in vector registers;
//   - wr * br - wi * bi is formed as wr * br + (-wi) * bi, with -wi stored in
//     the table: negation is exact, so the sum is the same number (only a NaN
//     may come out with the other sign bit).
// Multiplication and addition are never fused: the build uses
// -ffp-contract=off and the vector code has no fused operation (the equality
// tests would catch a compiler that fused them).
// The passes work in a per-thread scratch block (the two spectrum workers call
// this at the same time) and the last pass writes the result back. Tables are
// built once per size, on first use, by whichever thread gets there first;
// they are immutable afterwards and live until the process ends.
namespace {

// Sizes below this go through the reference: the fast form needs a first and
// a last pass.
constexpr std::size_t kSmallestFast = 16;

double* AlignToLine(double* p) {
    const auto address = reinterpret_cast<std::uintptr_t>(p);
    return p + ((64 - address % 64) % 64) / sizeof(double);
}

// `size` doubles starting on a cache line, so that vector loads do not
// straddle two lines.
class LineAlignedDoubles {
public:
    LineAlignedDoubles() = default;
    LineAlignedDoubles(const LineAlignedDoubles&) = delete;
    LineAlignedDoubles& operator=(const LineAlignedDoubles&) = delete;

    void assign(std::size_t size, double value) {
        store.assign(size + 8, value);
        first = AlignToLine(store.data());
    }
    double* data() { return first; }
    const double* data() const { return first; }
    double& operator[](std::size_t i) { return first[i]; }
    const double& operator[](std::size_t i) const { return first[i]; }

private:
    std::vector<double> store;
    double* first = nullptr;
};

struct Plan {
    std::size_t n = 0;
    // Run b of the bit-reversed order (points 8b .. 8b + 7) comes from input
    // points runSource[b] + laneOffset[r]; sourceRun is the inverse of
    // runSource.
    std::vector<std::uint32_t> runSource;
    std::vector<std::uint32_t> sourceRun;
    std::uint32_t laneOffset[8] = {};
    // The twiddles (wr, wi) of every stage: the stage whose butterflies span
    // `half` points (1, 2, 4, ..., n / 2) keeps its `half` twiddles from
    // entry half - 1 on, in recurrence order. Each entry is two doubles:
    // (wr, wr) in `real`, (-wi, wi) in `imag`, (wr, wi) in `pair`.
    LineAlignedDoubles real;
    LineAlignedDoubles imag;
    LineAlignedDoubles pair;
};

Plan* BuildPlan(std::size_t n) {
    auto* plan = new Plan;
    plan->n = n;

    // The reference's own index walk applied to the identity gives where every
    // point comes from.
    std::vector<std::uint32_t> source(n);
    for (std::size_t p = 0; p < n; ++p) {
        source[p] = static_cast<std::uint32_t>(p);
    }
    const std::size_t twoN = 2 * n;
    std::size_t j = 1;
    for (std::size_t i = 1; i < twoN; i += 2) {
        if (j > i) {
            std::swap(source[(i - 1) / 2], source[(j - 1) / 2]);
        }
        std::size_t m = n;
        while (m >= 2 && j > m) {
            j -= m;
            m >>= 1;
        }
        j += m;
    }
    // Bit reversal maps 8b + r to rev(8b) + rev(r), with rev(8b) < n / 8.
    plan->runSource.resize(n / 8);
    plan->sourceRun.resize(n / 8);
    for (std::size_t b = 0; b < n / 8; ++b) {
        plan->runSource[b] = source[8 * b];
        plan->sourceRun[source[8 * b]] = static_cast<std::uint32_t>(b);
    }
    for (std::size_t r = 0; r < 8; ++r) {
        plan->laneOffset[r] = source[r];
    }

    // The reference's recurrence, statement for statement, storing each
    // (wr, wi) before it is advanced.
    plan->real.assign(twoN - 2, 0.0);
    plan->imag.assign(twoN - 2, 0.0);
    plan->pair.assign(twoN - 2, 0.0);
    std::size_t mmax = 2;
    while (twoN > mmax) {
        const std::size_t half = mmax / 2;
        const std::size_t first = 2 * (half - 1);
        const double theta = -(6.283185307179586 / static_cast<double>(mmax));
        double wtemp = std::sin(0.5 * theta);
        const double wpr = -2.0 * wtemp * wtemp;
        const double wpi = std::sin(theta);
        double wr = 1.0;
        double wi = 0.0;
        for (std::size_t t = 0; t < half; ++t) {
            const std::size_t at = first + 2 * t;
            plan->real[at] = wr;
            plan->real[at + 1] = wr;
            plan->imag[at] = -wi;
            plan->imag[at + 1] = wi;
            plan->pair[at] = wr;
            plan->pair[at + 1] = wi;
            wtemp = wr;
            wr = wr * wpr - wi * wpi + wr;
            wi = wi * wpr + wtemp * wpi + wi;
        }
        mmax <<= 1;
    }
    return plan;
}

// One plan per power of two, published with a compare-and-swap: concurrent
// first callers may both build one, the loser's is discarded.
const Plan& PlanFor(std::size_t n, int log2n) {
    static std::array<std::atomic<Plan*>, 64> plans{};
    std::atomic<Plan*>& slot = plans[static_cast<std::size_t>(log2n)];
    Plan* plan = slot.load(std::memory_order_acquire);
    if (plan == nullptr) {
        Plan* fresh = BuildPlan(n);
        if (slot.compare_exchange_strong(plan, fresh, std::memory_order_acq_rel, std::memory_order_acquire)) {
            plan = fresh;
        } else {
            delete fresh;  // `plan` now holds the winner's
        }
    }
    return *plan;
}

#if defined(__GNUC__)

// Every vector helper is inlined, so no vector crosses a call boundary; GCC
// reports the ABI note only at the end of the file, hence no pop.
#pragma GCC diagnostic ignored "-Wpsabi"

// Generic vectors of one, two and four complex points; loads and stores go
// through unaligned variants.
typedef double V2 __attribute__((vector_size(16)));
typedef double V4 __attribute__((vector_size(32)));
typedef double V8 __attribute__((vector_size(64)));
typedef double V2u __attribute__((vector_size(16), aligned(8)));
typedef double V4u __attribute__((vector_size(32), aligned(8)));
typedef double V8u __attribute__((vector_size(64), aligned(8)));

#define OSC_INLINE inline __attribute__((always_inline))

template <class V>
struct Unaligned;
template <>
struct Unaligned<V2> {
    using type = V2u;
};
template <>
struct Unaligned<V4> {
    using type = V4u;
};
template <>
struct Unaligned<V8> {
    using type = V8u;
};

template <class V>
constexpr std::size_t kDoubles = sizeof(V) / sizeof(double);

template <class V>
OSC_INLINE V Load(const double* p) {
    return *reinterpret_cast<const typename Unaligned<V>::type*>(p);
}
template <class V>
OSC_INLINE void Store(double* p, const V& v) {
    *reinterpret_cast<typename Unaligned<V>::type*>(p) = v;
}

// (re, im) -> (im, re) in every point.
OSC_INLINE V2 SwapParts(const V2& v) { return __builtin_shufflevector(v, v, 1, 0); }
OSC_INLINE V4 SwapParts(const V4& v) { return __builtin_shufflevector(v, v, 1, 0, 3, 2); }
OSC_INLINE V8 SwapParts(const V8& v) { return __builtin_shufflevector(v, v, 1, 0, 3, 2, 5, 4, 7, 6); }

// Twiddles of neighbouring butterflies: (wr, wr) and (-wi, wi) per point.
template <class V>
struct Twiddle {
    V real;
    V imag;
};

template <class V>
OSC_INLINE Twiddle<V> LoadTwiddle(const Plan& plan, std::size_t at) {
    return {Load<V>(plan.real.data() + at), Load<V>(plan.imag.data() + at)};
}

// One twiddle entry in every point of the vector.
template <class V>
OSC_INLINE Twiddle<V> BroadcastTwiddle(const Plan& plan, std::size_t entry) {
    Twiddle<V> w;
    for (std::size_t k = 0; k < kDoubles<V>; ++k) {
        w.real[k] = plan.real[2 * entry + k % 2];
        w.imag[k] = plan.imag[2 * entry + k % 2];
    }
    return w;
}

// The reference's butterfly on (top, bottom) with twiddle (wr, wi):
//   tempr = wr * br - wi * bi;  tempi = wr * bi + wi * br;
//   bottom = top - temp;        top = top + temp;
// on as many neighbouring butterflies as the vector holds points.
template <class V>
OSC_INLINE void Butterfly(V& top, V& bottom, const Twiddle<V>& w) {
    const V a = w.real * bottom;             // wr * br, wr * bi
    const V b = w.imag * SwapParts(bottom);  // -wi * bi, wi * br
    const V temp = a + b;
    bottom = top - temp;
    top = top + temp;
}

// Stores lane k of x0 .. x7 (one point each) as the eight points of run
// runs[k], for every lane: a transpose of 128-bit blocks.
OSC_INLINE void StoreRuns(double* out, const std::uint32_t* runs, const V2& x0, const V2& x1, const V2& x2,
                          const V2& x3, const V2& x4, const V2& x5, const V2& x6, const V2& x7) {
    double* run = out + 16 * static_cast<std::size_t>(runs[0]);
    Store(run, x0);
    Store(run + 2, x1);
    Store(run + 4, x2);
    Store(run + 6, x3);
    Store(run + 8, x4);
    Store(run + 10, x5);
    Store(run + 12, x6);
    Store(run + 14, x7);
}

OSC_INLINE void StoreRuns(double* out, const std::uint32_t* runs, const V4& x0, const V4& x1, const V4& x2,
                          const V4& x3, const V4& x4, const V4& x5, const V4& x6, const V4& x7) {
    double* r0 = out + 16 * static_cast<std::size_t>(runs[0]);
    double* r1 = out + 16 * static_cast<std::size_t>(runs[1]);
    Store(r0, __builtin_shufflevector(x0, x1, 0, 1, 4, 5));
    Store(r1, __builtin_shufflevector(x0, x1, 2, 3, 6, 7));
    Store(r0 + 4, __builtin_shufflevector(x2, x3, 0, 1, 4, 5));
    Store(r1 + 4, __builtin_shufflevector(x2, x3, 2, 3, 6, 7));
    Store(r0 + 8, __builtin_shufflevector(x4, x5, 0, 1, 4, 5));
    Store(r1 + 8, __builtin_shufflevector(x4, x5, 2, 3, 6, 7));
    Store(r0 + 12, __builtin_shufflevector(x6, x7, 0, 1, 4, 5));
    Store(r1 + 12, __builtin_shufflevector(x6, x7, 2, 3, 6, 7));
}

OSC_INLINE void StoreRuns(double* out, const std::uint32_t* runs, const V8& x0, const V8& x1, const V8& x2,
                          const V8& x3, const V8& x4, const V8& x5, const V8& x6, const V8& x7) {
    // Pairs of lanes first, then whole runs: (x0.k, x1.k, x2.k, x3.k).
    const V8 a0 = __builtin_shufflevector(x0, x1, 0, 1, 8, 9, 2, 3, 10, 11);
    const V8 a1 = __builtin_shufflevector(x0, x1, 4, 5, 12, 13, 6, 7, 14, 15);
    const V8 a2 = __builtin_shufflevector(x2, x3, 0, 1, 8, 9, 2, 3, 10, 11);
    const V8 a3 = __builtin_shufflevector(x2, x3, 4, 5, 12, 13, 6, 7, 14, 15);
    const V8 b0 = __builtin_shufflevector(x4, x5, 0, 1, 8, 9, 2, 3, 10, 11);
    const V8 b1 = __builtin_shufflevector(x4, x5, 4, 5, 12, 13, 6, 7, 14, 15);
    const V8 b2 = __builtin_shufflevector(x6, x7, 0, 1, 8, 9, 2, 3, 10, 11);
    const V8 b3 = __builtin_shufflevector(x6, x7, 4, 5, 12, 13, 6, 7, 14, 15);
    double* r0 = out + 16 * static_cast<std::size_t>(runs[0]);
    double* r1 = out + 16 * static_cast<std::size_t>(runs[1]);
    double* r2 = out + 16 * static_cast<std::size_t>(runs[2]);
    double* r3 = out + 16 * static_cast<std::size_t>(runs[3]);
    Store(r0, __builtin_shufflevector(a0, a2, 0, 1, 2, 3, 8, 9, 10, 11));
    Store(r1, __builtin_shufflevector(a0, a2, 4, 5, 6, 7, 12, 13, 14, 15));
    Store(r2, __builtin_shufflevector(a1, a3, 0, 1, 2, 3, 8, 9, 10, 11));
    Store(r3, __builtin_shufflevector(a1, a3, 4, 5, 6, 7, 12, 13, 14, 15));
    Store(r0 + 8, __builtin_shufflevector(b0, b2, 0, 1, 2, 3, 8, 9, 10, 11));
    Store(r1 + 8, __builtin_shufflevector(b0, b2, 4, 5, 6, 7, 12, 13, 14, 15));
    Store(r2 + 8, __builtin_shufflevector(b1, b3, 0, 1, 2, 3, 8, 9, 10, 11));
    Store(r3 + 8, __builtin_shufflevector(b1, b3, 4, 5, 6, 7, 12, 13, 14, 15));
}

// Bit reversal and the stages of half size 1, 2 and 4. Runs whose sources are
// neighbours are done side by side, point r of each run in one vector lane, so
// the loads are contiguous and every lane uses the same twiddles; each lane's
// results are then stored to its own run.
template <class V>
OSC_INLINE void FirstPass(const double* in, double* out, const Plan& plan) {
    constexpr std::size_t points = kDoubles<V> / 2;
    const Twiddle<V> w1 = BroadcastTwiddle<V>(plan, 0);  // half 1: entry 0
    const Twiddle<V> w20 = BroadcastTwiddle<V>(plan, 1), w21 = BroadcastTwiddle<V>(plan, 2);
    const Twiddle<V> w40 = BroadcastTwiddle<V>(plan, 3), w41 = BroadcastTwiddle<V>(plan, 4);
    const Twiddle<V> w42 = BroadcastTwiddle<V>(plan, 5), w43 = BroadcastTwiddle<V>(plan, 6);
    const double* lane[8];
    for (std::size_t r = 0; r < 8; ++r) {
        lane[r] = in + 2 * static_cast<std::size_t>(plan.laneOffset[r]);
    }
    const std::uint32_t* sourceRun = plan.sourceRun.data();
    const std::size_t runs = plan.n / 8;
    for (std::size_t j = 0; j < runs; j += points) {
        const std::size_t o = 2 * j;
        V x0 = Load<V>(lane[0] + o), x1 = Load<V>(lane[1] + o), x2 = Load<V>(lane[2] + o);
        V x3 = Load<V>(lane[3] + o), x4 = Load<V>(lane[4] + o), x5 = Load<V>(lane[5] + o);
        V x6 = Load<V>(lane[6] + o), x7 = Load<V>(lane[7] + o);
        Butterfly(x0, x1, w1);
        Butterfly(x2, x3, w1);
        Butterfly(x4, x5, w1);
        Butterfly(x6, x7, w1);
        Butterfly(x0, x2, w20);
        Butterfly(x1, x3, w21);
        Butterfly(x4, x6, w20);
        Butterfly(x5, x7, w21);
        Butterfly(x0, x4, w40);
        Butterfly(x1, x5, w41);
        Butterfly(x2, x6, w42);
        Butterfly(x3, x7, w43);
        StoreRuns(out, sourceRun + j, x0, x1, x2, x3, x4, x5, x6, x7);
    }
}

// Stages of half size `half` and 2 * half in one pass from `in` to `out`
// (which may be the same block): points a + k half (k = 0 .. 3) go through
// both. V holds at most `half` points.
template <class V>
OSC_INLINE void TwoStages(const double* in, double* out, const Plan& plan, std::size_t half) {
    const std::size_t at1 = 2 * (half - 1);      // twiddles of stage `half`
    const std::size_t at2 = 2 * (2 * half - 1);  // of stage 2 * half
    const std::size_t e = 2 * half;              // doubles between the points
    for (std::size_t base = 0; base < 2 * plan.n; base += 4 * e) {
        const double* i0 = in + base;
        double* o0 = out + base;
        for (std::size_t o = 0; o < e; o += kDoubles<V>) {
            V x0 = Load<V>(i0 + o), x1 = Load<V>(i0 + e + o);
            V x2 = Load<V>(i0 + 2 * e + o), x3 = Load<V>(i0 + 3 * e + o);
            const Twiddle<V> w1 = LoadTwiddle<V>(plan, at1 + o);
            Butterfly(x0, x1, w1);
            Butterfly(x2, x3, w1);
            Butterfly(x0, x2, LoadTwiddle<V>(plan, at2 + o));
            Butterfly(x1, x3, LoadTwiddle<V>(plan, at2 + e + o));
            Store(o0 + o, x0);
            Store(o0 + e + o, x1);
            Store(o0 + 2 * e + o, x2);
            Store(o0 + 3 * e + o, x3);
        }
    }
}

// Stages of half size `half`, 2 * half and 4 * half in one pass: points
// a + k half (k = 0 .. 7) go through all three.
template <class V>
OSC_INLINE void ThreeStages(const double* in, double* out, const Plan& plan, std::size_t half) {
    const std::size_t at1 = 2 * (half - 1);
    const std::size_t at2 = 2 * (2 * half - 1);
    const std::size_t at3 = 2 * (4 * half - 1);
    const std::size_t e = 2 * half;
    for (std::size_t base = 0; base < 2 * plan.n; base += 8 * e) {
        const double* i0 = in + base;
        double* o0 = out + base;
        for (std::size_t o = 0; o < e; o += kDoubles<V>) {
            V x0 = Load<V>(i0 + o), x1 = Load<V>(i0 + e + o);
            V x2 = Load<V>(i0 + 2 * e + o), x3 = Load<V>(i0 + 3 * e + o);
            V x4 = Load<V>(i0 + 4 * e + o), x5 = Load<V>(i0 + 5 * e + o);
            V x6 = Load<V>(i0 + 6 * e + o), x7 = Load<V>(i0 + 7 * e + o);
            const Twiddle<V> w1 = LoadTwiddle<V>(plan, at1 + o);
            Butterfly(x0, x1, w1);
            Butterfly(x2, x3, w1);
            Butterfly(x4, x5, w1);
            Butterfly(x6, x7, w1);
            const Twiddle<V> w20 = LoadTwiddle<V>(plan, at2 + o);
            const Twiddle<V> w21 = LoadTwiddle<V>(plan, at2 + e + o);
            Butterfly(x0, x2, w20);
            Butterfly(x1, x3, w21);
            Butterfly(x4, x6, w20);
            Butterfly(x5, x7, w21);
            Butterfly(x0, x4, LoadTwiddle<V>(plan, at3 + o));
            Butterfly(x1, x5, LoadTwiddle<V>(plan, at3 + e + o));
            Butterfly(x2, x6, LoadTwiddle<V>(plan, at3 + 2 * e + o));
            Butterfly(x3, x7, LoadTwiddle<V>(plan, at3 + 3 * e + o));
            Store(o0 + o, x0);
            Store(o0 + e + o, x1);
            Store(o0 + 2 * e + o, x2);
            Store(o0 + 3 * e + o, x3);
            Store(o0 + 4 * e + o, x4);
            Store(o0 + 5 * e + o, x5);
            Store(o0 + 6 * e + o, x6);
            Store(o0 + 7 * e + o, x7);
        }
    }
}

// A single stage of half size `half`, from `in` to `out`.
template <class V>
OSC_INLINE void OneStage(const double* in, double* out, const Plan& plan, std::size_t half) {
    const std::size_t at = 2 * (half - 1);
    const std::size_t e = 2 * half;
    for (std::size_t base = 0; base < 2 * plan.n; base += 2 * e) {
        const double* i0 = in + base;
        double* o0 = out + base;
        for (std::size_t o = 0; o < e; o += kDoubles<V>) {
            V x0 = Load<V>(i0 + o), x1 = Load<V>(i0 + e + o);
            Butterfly(x0, x1, LoadTwiddle<V>(plan, at + o));
            Store(o0 + o, x0);
            Store(o0 + e + o, x1);
        }
    }
}

// The whole transform of `data` (n >= 16) through `scratch` (2n doubles). V
// is the vector of the later passes; it holds at most 8 points (the first
// later stage has half size 8).
template <class V>
OSC_INLINE void Transform(double* data, double* scratch, const Plan& plan) {
    const std::size_t n = plan.n;
    if (n / 8 >= kDoubles<V> / 2) {
        FirstPass<V>(data, scratch, plan);
    } else {
        FirstPass<V2>(data, scratch, plan);  // fewer runs than a vector holds
    }
    std::size_t half = 8;
    while (half < n) {
        // Stages left, at most three per pass, the last ones split 2 + 2
        // rather than 3 + 1.
        std::size_t left = 0;
        for (std::size_t h = half; h < n; h *= 2) {
            ++left;
        }
        const std::size_t take = left == 4 ? 2 : left >= 3 ? 3 : left;
        double* out = take == left ? data : scratch;
        if (take == 3) {
            ThreeStages<V>(scratch, out, plan, half);
        } else if (take == 2) {
            TwoStages<V>(scratch, out, plan, half);
        } else {
            OneStage<V>(scratch, out, plan, half);
        }
        half <<= take;
    }
}

#if defined(__x86_64__) && !defined(_WIN32)
// The same code compiled for AVX (two points per register) and AVX-512 (four),
// chosen at run time by what the processor has. Neither uses fused
// multiply-add, so the results stay those of the baseline code. Not on
// Windows, where GCC cannot align 32-byte spills on the stack.
__attribute__((target("avx"))) void TransformAvx(double* data, double* scratch, const Plan& plan) {
    Transform<V4>(data, scratch, plan);
}
__attribute__((target("avx512f"))) void TransformAvx512(double* data, double* scratch, const Plan& plan) {
    Transform<V8>(data, scratch, plan);
}
#define OSC_HAVE_AVX_PATHS 1
#endif

// SSE2 on x86-64, NEON on arm64 (two doubles per register, no fused
// multiply-add either), the target's own vectors (or pairs of scalars)
// elsewhere.
void TransformBaseline(double* data, double* scratch, const Plan& plan) { Transform<V2>(data, scratch, plan); }

#else  // other compilers: the same passes one butterfly at a time

void TransformBaseline(double* data, double* scratch, const Plan& plan) {
    const std::size_t n = plan.n;
    for (std::size_t b = 0; b < n / 8; ++b) {
        for (std::size_t r = 0; r < 8; ++r) {
            const std::size_t from = 2 * (static_cast<std::size_t>(plan.runSource[b]) + plan.laneOffset[r]);
            scratch[2 * (8 * b + r)] = data[from];
            scratch[2 * (8 * b + r) + 1] = data[from + 1];
        }
    }
    for (std::size_t half = 1; half < n; half *= 2) {
        const double* w = plan.pair.data() + 2 * (half - 1);
        for (std::size_t base = 0; base < n; base += 2 * half) {
            for (std::size_t t = 0; t < half; ++t) {
                double* top = scratch + 2 * (base + t);
                double* bottom = top + 2 * half;
                const double tempr = w[2 * t] * bottom[0] - w[2 * t + 1] * bottom[1];
                const double tempi = w[2 * t] * bottom[1] + w[2 * t + 1] * bottom[0];
                bottom[0] = top[0] - tempr;
                bottom[1] = top[1] - tempi;
                top[0] = top[0] + tempr;
                top[1] = top[1] + tempi;
            }
        }
    }
    std::memcpy(data, scratch, sizeof(double) * 2 * n);
}

#endif

// Which compiled form runs: the widest one the processor can execute, unless
// a test has restricted it.
std::atomic<int> widestPath{static_cast<int>(FourierPath::Avx512)};

}  // namespace

std::vector<FourierPath> AvailableFourierPaths() {
    std::vector<FourierPath> paths{FourierPath::Baseline};
#if defined(OSC_HAVE_AVX_PATHS)
    if (__builtin_cpu_supports("avx")) {
        paths.push_back(FourierPath::Avx);
    }
    if (__builtin_cpu_supports("avx512f")) {
        paths.push_back(FourierPath::Avx512);
    }
#endif
    return paths;
}

void RestrictFourierPath(FourierPath widest) { widestPath.store(static_cast<int>(widest)); }

void FourierTransform(double* data, std::size_t n) {
    int log2n = 0;
    while (log2n < 63 && (std::size_t{1} << log2n) < n) {
        ++log2n;
    }
    if (n < kSmallestFast || (std::size_t{1} << log2n) != n || n > (std::size_t{1} << 31)) {
        // Small sizes, and sizes that are not powers of two, where only the
        // reference's own walk defines what happens.
        FourierTransformReference(data, n);
        return;
    }
    const Plan& plan = PlanFor(n, log2n);
    // Per thread, kept for the thread's lifetime; grows to the largest size
    // seen. Aligned to a cache line so that no vector load of the middle
    // passes straddles two lines.
    thread_local std::vector<double> scratchStore;
    if (scratchStore.size() < 2 * n + 8) {
        scratchStore.resize(2 * n + 8);
    }
    double* const scratch = AlignToLine(scratchStore.data());
#if defined(OSC_HAVE_AVX_PATHS)
    static const int supported = __builtin_cpu_supports("avx512f") ? 2 : __builtin_cpu_supports("avx") ? 1 : 0;
    const int path = std::min(supported, widestPath.load(std::memory_order_relaxed));
    if (path == 2) {
        TransformAvx512(data, scratch, plan);
        return;
    }
    if (path == 1) {
        TransformAvx(data, scratch, plan);
        return;
    }
#endif
    TransformBaseline(data, scratch, plan);
}
