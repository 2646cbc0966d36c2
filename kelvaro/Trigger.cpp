#include "kelvaro/Trigger.h"

#include <algorithm>
#include <cmath>

namespace kelvaro {

namespace {

// Widest stretch, in samples, used to place a noisy crossing.
constexpr int kFitSpan = 4096;
// Third-difference roughness, per unit of the crossing's slope per sample,
// below which a crossing counts as clean.
constexpr double kCleanRoughness = 0.05;

struct Crossing {
    int armed;  // last sample beyond the hysteresis margin before the crossing
    int first;  // first sample at or beyond the threshold after `armed`
};

// The slope is handled by mirroring: a falling crossing of t is a rising
// crossing of -t by the negated signal.
inline float Oriented(const float* samples, int i, float sign) { return sign * samples[i]; }

// Where the least-squares line through samples [from, to] reaches `level`,
// as a fractional index; false when the line does not rise.
bool FitLine(const float* samples, int from, int to, float level, float sign, double* position,
             double* slopeOut = nullptr)
{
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
    if (!(den > 0))
        return false;
    const double slope = (n * suv - su * sv) / den;
    if (!(slope > 0) || !std::isfinite(slope))
        return false;
    const double u = (level - (sv - slope * su) / n) / slope;
    // A line that reaches the level only outside the stretch says nothing.
    if (!std::isfinite(u) || origin + u < from - 1.0 || origin + u > to + 1.0)
        return false;
    *position = origin + u;
    if (slopeOut != nullptr)
        *slopeOut = slope;
    return true;
}

// Root mean square of the third differences of samples [from, to]: close to
// 0 for any smooth signal well below the Nyquist frequency, about 4.5 times
// the noise's standard deviation for white noise.
double Roughness(const float* samples, int from, int to, float sign)
{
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

// Block start for an armed crossing. A clean crossing starts on its first
// sample past the threshold. With noise the signal wanders across the
// threshold near its true crossing and that first sample jitters from capture
// to capture; the crossing of a line fitted through the stretch averages the
// noise out. The first fit finds the stretch, a second one over a span
// centred on it (so of the same extent relative to the signal every time)
// places the crossing, and the block starts at the first sample after it.
int Place(const float* samples, int count, const Crossing& c, float level, float upper, float sign)
{
    int end = c.first;
    const int endLimit = std::min(count - 1, c.first + std::max(c.first - c.armed, 1) + kFitSpan);
    while (end < endLimit && Oriented(samples, end, sign) < upper)
        ++end;
    const int from = std::max(c.armed, c.first - kFitSpan);

    int passes = 0;
    for (int j = from + 1; j <= end; ++j)
        if ((Oriented(samples, j - 1, sign) < level) != (Oriented(samples, j, sign) < level))
            ++passes;

    double rough = 0, slope = 0;
    if (!FitLine(samples, from, end, level, sign, &rough, &slope))
        return c.first;
    // Clean: noise moves the crossing by well under a sample.
    if (passes <= 1 && Roughness(samples, from, end, sign) < kCleanRoughness * slope)
        return c.first;

    const double span = 2.0 * (upper - level) / slope;
    const double region = std::max(end - from, 2);
    const double widest = std::min(2.0 * region, double(kFitSpan));
    const double narrowest = std::min(region, widest);
    const int half = static_cast<int>(std::isfinite(span) ? std::clamp(span, narrowest, widest) : widest);
    const int centre = static_cast<int>(std::lround(rough));
    double fine = rough;
    if (!FitLine(samples, std::max(0, centre - half), std::min(count - 1, centre + half), level, sign, &fine))
        fine = rough;
    // A clean crossing placed by the fit next to its own sample keeps it.
    if (passes <= 1 && fine > c.first - 1.15 && fine < c.first + 0.15)
        return c.first;
    return std::clamp(static_cast<int>(std::ceil(fine)), 1, count - 1);
}

}  // namespace

int TriggerWindow(int held, int blockLength)
{
    if (held <= 0)
        return 0;
    if (blockLength >= held)
        return held;
    return blockLength + std::min(kTriggerSearchSpan, held - blockLength);
}

int FindTrigger(const float* samples, int count, int blockLength, float threshold, bool positive)
{
    if (samples == nullptr || count < 2 || blockLength < 0 || blockLength > count || !std::isfinite(threshold))
        return -1;
    const int lastStart = count - blockLength;  // the latest start with a whole block after it
    if (lastStart < 1)
        return -1;

    float lo = 0, hi = 0;
    bool any = false;
    for (int i = 0; i < count; ++i) {
        const float v = samples[i];
        if (!std::isfinite(v))
            continue;
        if (!any) {
            lo = hi = v;
            any = true;
        } else {
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    }
    if (!any)
        return -1;
    const float sign = positive ? 1.0f : -1.0f;
    const float level = sign * threshold;
    // Near the signal's extreme on the arming side the margin shrinks, so a
    // threshold set close to a peak still triggers.
    const float floorSide = positive ? lo : -hi;
    // Noise wider than the fraction of the swing widens the margin to several
    // of its standard deviations (estimated from the third differences).
    const double noise = Roughness(samples, 0, count - 1, 1.0f) / std::sqrt(20.0);
    const float margin = std::max(kHysteresisFraction * (hi - lo),
                                  std::isfinite(noise) ? static_cast<float>(kHysteresisNoise * noise) : 0.0f);
    const float hysteresis = std::max(std::min(margin, 0.5f * (level - floorSide)), kHysteresisFloor);
    const float armLevel = level - hysteresis;
    const float upper = level + hysteresis;

    // Forward scan like a scope's trigger: arm below the margin, fire on the
    // next crossing of the threshold, then wait to be armed again. Only the
    // two latest crossings that could still start a whole block are kept; the
    // fit may move a crossing by a sample or two, hence the slack.
    const int scanEnd = std::min(count - 1, lastStart + 2);
    bool armed = false;
    int armedAt = -1;
    Crossing latest{-1, -1}, previous{-1, -1};
    for (int i = 0; i <= scanEnd; ++i) {
        const float v = Oriented(samples, i, sign);
        if (v < armLevel) {
            armed = true;
            armedAt = i;
        } else if (armed && v >= level && i >= 1 && Oriented(samples, i - 1, sign) < level) {
            previous = latest;
            latest = {armedAt, i};
            armed = false;
        }
    }

    for (const Crossing& c : {latest, previous}) {
        if (c.first < 0)
            continue;
        const int start = Place(samples, count, c, level, upper, sign);
        if (start <= lastStart)
            return start;
    }
    return -1;
}

}  // namespace kelvaro
