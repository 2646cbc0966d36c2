#include "kelvaro/Trigger.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace kelvaro {

namespace {

// Widest stretch, in samples, used to place a noisy crossing.
constexpr int kFitSpan = 4096;
// Third-difference roughness, per unit of the crossing's slope per sample,
// below which a crossing counts as clean.
constexpr double kCleanRoughness = 0.05;

// The slope is handled by mirroring: a falling crossing of t is a rising
// crossing of -t by the negated signal.
inline float Oriented(const float* samples, int i, float sign) { return sign * samples[i]; }

// Where the straight line from samples[i - 1] below `level` to samples[i] at
// or above it (oriented) reaches `level`, as a fractional index in (i - 1, i]:
// the screen joins samples with straight lines, so this is where the drawn
// trace meets the threshold.
double ChordCrossing(const float* samples, int i, float level, float sign) {
    const double y0 = Oriented(samples, i - 1, sign), y1 = Oriented(samples, i, sign);
    const double f = (level - y0) / (y1 - y0);
    // y0 < level <= y1, so f lies in (0, 1] unless a value is not finite.
    return (i - 1) + (std::isfinite(f) ? std::clamp(f, 0.0, 1.0) : 1.0);
}

// Where the least-squares line through samples [from, to] reaches `level`,
// as a fractional index; false when the line does not rise.
bool FitLine(const float* samples, int from, int to, float level, float sign, double* position,
             double* slopeOut = nullptr) {
    const double origin = from;
    double n = 0, su = 0, sv = 0, suu = 0, suv = 0;
    for (int i = from; i <= to; ++i) {
        const double u = i - origin;
        const double v = Oriented(samples, i, sign);
        n += 1;
        su += u;
        sv += v;
        suu += u * u;
        suv += u * v;
    }
    const double den = n * suu - su * su;
    if (!(den > 0)) return false;
    const double slope = (n * suv - su * sv) / den;
    if (!(slope > 0) || !std::isfinite(slope)) return false;
    const double u = (level - (sv - slope * su) / n) / slope;
    // A line that reaches the level only outside the stretch says nothing.
    if (!std::isfinite(u) || origin + u < from - 1.0 || origin + u > to + 1.0) return false;
    *position = origin + u;
    if (slopeOut != nullptr) *slopeOut = slope;
    return true;
}

// Root mean square of the third differences of samples [from, to]: close to
// 0 for any smooth signal well below the Nyquist frequency, about 4.5 times
// the noise's standard deviation for white noise.
double Roughness(const float* samples, int from, int to, float sign) {
    double sum = 0;
    int n = 0;
    for (int i = from + 3; i <= to; ++i) {
        const double d3 = Oriented(samples, i, sign) - 3.0 * Oriented(samples, i - 1, sign) +
                          3.0 * Oriented(samples, i - 2, sign) - Oriented(samples, i - 3, sign);
        sum += d3 * d3;
        ++n;
    }
    return n > 0 ? std::sqrt(sum / n) : 0.0;
}

// Sum of the squared third differences that Roughness(samples, 0, count - 1,
// 1) adds up, in four interleaved running sums (so the additions overlap),
// and the number of terms. Only the order of the additions differs: both sums
// of these n >= 0 nonnegative terms lie within a relative (n - 1) * 2^-53 of
// the exact one.
double RoughnessSumEstimate(const float* samples, int count, int* terms) {
    double sums[4] = {0, 0, 0, 0};
    int i = 3;
    for (; i + 3 < count; i += 4) {
        for (int k = 0; k < 4; ++k) {
            const int j = i + k;
            const double d3 = samples[j] - 3.0 * samples[j - 1] + 3.0 * samples[j - 2] - samples[j - 3];
            sums[k] += d3 * d3;
        }
    }
    for (; i < count; ++i) {
        const double d3 = samples[i] - 3.0 * samples[i - 1] + 3.0 * samples[i - 2] - samples[i - 3];
        sums[0] += d3 * d3;
    }
    *terms = std::max(count - 3, 0);
    return (sums[0] + sums[1]) + (sums[2] + sums[3]);
}

// Smallest and largest finite value of samples[0, count); false when there is
// none. Eight running minima and maxima without branches, so the compiler
// turns the loop into vector code; which of two equal zeros comes out may
// differ from a plain scan, which nothing here can tell apart.
bool FiniteRange(const float* samples, int count, float* lo, float* hi) {
    constexpr int kLanes = 8;
    constexpr float kInf = std::numeric_limits<float>::infinity();
    float low[kLanes], high[kLanes];
    std::fill(low, low + kLanes, kInf);
    std::fill(high, high + kLanes, -kInf);
    const auto take = [&](int lane, float v) {
        const bool finite = v - v == 0.0f;  // false for infinities and NaN
        const float a = finite ? v : kInf, b = finite ? v : -kInf;
        low[lane] = a < low[lane] ? a : low[lane];
        high[lane] = b > high[lane] ? b : high[lane];
    };
    int i = 0;
    for (; i + kLanes <= count; i += kLanes)
        for (int k = 0; k < kLanes; ++k) take(k, samples[i + k]);
    for (; i < count; ++i) take(0, samples[i]);
    for (int k = 1; k < kLanes; ++k) {
        low[0] = std::min(low[0], low[k]);
        high[0] = std::max(high[0], high[k]);
    }
    if (!(low[0] <= high[0])) return false;  // no finite value
    *lo = low[0];
    *hi = high[0];
    return true;
}

// Crossing time for an armed crossing. A clean crossing is placed between
// its two samples, where the straight line between them reaches the
// threshold. With noise
// the signal wanders across the threshold near its true crossing and its
// samples jitter from capture to capture; the crossing of a line fitted
// through the stretch averages the noise out. The first fit finds the
// stretch, a second one over a span centred on it (so of the same extent
// relative to the signal every time) places the crossing.
double Place(const float* samples, int count, const TriggerCrossing& c, float level, float upper, float sign) {
    const auto clean = [&] { return ChordCrossing(samples, c.first, level, sign); };
    int end = c.first;
    const int endLimit = std::min(count - 1, c.first + std::max(c.first - c.armed, 1) + kFitSpan);
    while (end < endLimit && Oriented(samples, end, sign) < upper) ++end;
    const int from = std::max(c.armed, c.first - kFitSpan);

    int passes = 0;
    for (int j = from + 1; j <= end; ++j)
        if ((Oriented(samples, j - 1, sign) < level) != (Oriented(samples, j, sign) < level)) ++passes;

    double rough = 0, slope = 0;
    if (!FitLine(samples, from, end, level, sign, &rough, &slope)) return clean();
    // Clean: noise moves the crossing by well under a sample.
    if (passes <= 1 && Roughness(samples, from, end, sign) < kCleanRoughness * slope) return clean();

    const double span = 2.0 * (upper - level) / slope;
    const double region = std::max(end - from, 2);
    const double widest = std::min(2.0 * region, double(kFitSpan));
    const double narrowest = std::min(region, widest);
    const int half = static_cast<int>(std::isfinite(span) ? std::clamp(span, narrowest, widest) : widest);
    const int centre = static_cast<int>(std::lround(rough));
    double fine = rough;
    if (!FitLine(samples, std::max(0, centre - half), std::min(count - 1, centre + half), level, sign, &fine))
        fine = rough;
    // The fit stands even where it lands right next to the two samples
    // around the crossing: with noise, their own crossing jitters several
    // times more than the fit's.
    return std::clamp(fine, 0.0, count - 1.0);
}

}  // namespace

int LatestCrossings(const float* samples, int scanEnd, float level, float armLevel, float sign, TriggerCrossing* out,
                    int wanted) {
    int found = 0;
    if (wanted <= 0) return 0;
    // Backwards from the end, so a periodic signal is done after `wanted` of
    // its periods. A candidate (a sample at or beyond the level after one
    // below it) fires when walking back from it reaches a sample below the
    // arming level before another candidate: the scan forwards is armed
    // there, and no earlier firing disarmed it. An earlier candidate found
    // first takes the later one's place, since forwards it fires first and
    // the later one then finds the trigger disarmed.
    int pending = -1;
    for (int i = scanEnd; i >= 0; --i) {
        const float v = Oriented(samples, i, sign);
        if (v < armLevel) {
            if (pending < 0) continue;
            out[found++] = TriggerCrossing{i, pending};
            pending = -1;
            if (found == wanted) return found;
        } else if (v >= level && i >= 1 && Oriented(samples, i - 1, sign) < level) {
            pending = i;
        }
    }
    return found;
}

namespace {

// The first sample at which the forward trigger fires after it fired at
// `fired` (it is disarmed there), within samples[0, count); -1 for none.
int NextCrossing(const float* samples, int count, int fired, float level, float armLevel, float sign) {
    bool armed = false;
    for (int i = fired + 1; i < count; ++i) {
        const float v = Oriented(samples, i, sign);
        if (v < armLevel)
            armed = true;
        else if (armed && v >= level && Oriented(samples, i - 1, sign) < level)
            return i;
    }
    return -1;
}

// Crossings looked at backwards: the two that may start a block, and two
// more before them for the spacing.
constexpr int kCrossingsKept = 4;

}  // namespace

int TriggerWindow(int held, int blockLength) {
    if (held <= 0) return 0;
    if (blockLength >= held) return held;
    return blockLength + std::min(1 + 2 * kTriggerSearchSpan, held - blockLength);
}

int TriggerCountingWindow(int held, int blockLength) {
    if (held <= 0) return 0;
    if (blockLength >= held) return held;
    return blockLength + std::min(1 + kTriggerSearchSpan, held - blockLength);
}

double FindTrigger(const float* samples, int count, int blockLength, float threshold, bool positive) {
    if (samples == nullptr || count < 2 || blockLength < 0 || blockLength >= count || !std::isfinite(threshold))
        return -1;
    // The latest start with a whole block and the sample after it held.
    const int lastStart = count - blockLength - 1;
    if (lastStart < 1) return -1;
    // Only crossings from here on may count (their dead time is at most
    // kTriggerSearchSpan): the margins come from this part, with its blocks.
    const int recent = std::max(0, lastStart - kTriggerSearchSpan);
    const float* tail = samples + recent;
    const int tailCount = count - recent;

    float lo = 0, hi = 0;
    if (!FiniteRange(tail, tailCount, &lo, &hi)) return -1;
    const float sign = positive ? 1.0f : -1.0f;
    const float level = sign * threshold;
    // Near the signal's extreme on the arming side the margin shrinks, so a
    // threshold set close to a peak still triggers.
    const float floorSide = positive ? lo : -hi;
    // Noise wider than the fraction of the swing widens the margin to several
    // of its standard deviations (estimated from the third differences).
    // The noise counts only where its margin exceeds the swing's. Its exact
    // sum is one long chain of dependent additions; the same terms summed
    // faster, raised by more than both sums' rounding, bound it from above.
    // When even the bound leaves the noise's margin at most the swing's, the
    // margin is the swing's whatever the exact sum, which is then skipped.
    const float swingMargin = kHysteresisFraction * (hi - lo);
    const auto noiseOf = [](double sum, int terms) {
        return (terms > 0 ? std::sqrt(sum / terms) : 0.0) / std::sqrt(20.0);
    };
    int terms = 0;
    // (1 + 1e-6) covers both sums' rounding for any count below 2^31.
    const double sumBound = RoughnessSumEstimate(tail, tailCount, &terms) * (1.0 + 1e-6);
    float margin = swingMargin;
    if (!(std::isfinite(sumBound) && static_cast<float>(kHysteresisNoise * noiseOf(sumBound, terms)) <= swingMargin)) {
        const double noise = Roughness(samples, recent, count - 1, 1.0f) / std::sqrt(20.0);
        margin = std::max(swingMargin, std::isfinite(noise) ? static_cast<float>(kHysteresisNoise * noise) : 0.0f);
    }
    const float hysteresis = std::max(std::min(margin, 0.5f * (level - floorSide)), kHysteresisFloor);
    const float armLevel = level - hysteresis;
    const float upper = level + hysteresis;

    // The latest crossings that could still start a whole block, and those
    // before them; the fit may move a crossing by a sample or two, hence the
    // slack.
    const int scanEnd = std::min(count - 1, lastStart + 2);
    TriggerCrossing found[kCrossingsKept];
    const int held = LatestCrossings(samples, scanEnd, level, armLevel, sign, found, kCrossingsKept);
    for (int k = 0; k < std::min(held, 2); ++k) {
        const double start = Place(samples, count, found[k], level, upper, sign);
        if (start > lastStart) continue;
        // The signal's spacing: the widest gap between the crossings around
        // this one (the two before it and the one after it).
        const int after =
            k > 0 ? found[k - 1].first : NextCrossing(samples, count, found[k].first, level, armLevel, sign);
        int spacing = after >= 0 ? after - found[k].first : 0;
        for (int j = k; j + 1 < std::min(held, k + 3); ++j)
            spacing = std::max(spacing, found[j].first - found[j + 1].first);
        const double limit = std::min(std::max(double(kAutoTriggerPeriods) * spacing, double(kAutoTriggerHoldoff)),
                                      double(kTriggerSearchSpan));
        // Older still: the automatic trigger runs free.
        return lastStart - start <= limit ? start : -1;
    }
    return -1;
}

float CutTriggered(const float* samples, int count, int n, float threshold, bool positive, float* out,
                   BlockEdges* edges) {
    if (samples == nullptr || n <= 0 || n > count) return 0.0f;
    const double start = FindTrigger(samples, count, n, threshold, positive);
    float lead = 0.0f;
    // Without a crossing recent enough: run free on the latest samples, the
    // newest kept as the sample after the block where there is room.
    int first = count - n - (count > n ? 1 : 0);
    if (start >= 0) {
        // The first sample at or after the crossing; FindTrigger leaves a
        // whole block and the sample after it, so after that sample too.
        first = std::min(static_cast<int>(std::ceil(start)), count - n - 1);
        lead = std::clamp(static_cast<float>(first - start), 0.0f, std::nextafter(1.0f, 0.0f));
    }
    std::memcpy(out, samples + first, sizeof(float) * static_cast<size_t>(n));
    if (edges != nullptr) {
        *edges = BlockEdges{};
        if (first >= 1) edges->before = samples[first - 1];
        if (first + n < count) edges->after = samples[first + n];
    }
    return lead;
}

}  // namespace kelvaro
