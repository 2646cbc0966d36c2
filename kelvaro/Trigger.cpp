#include "kelvaro/Trigger.h"

#include <algorithm>
#include <cmath>

namespace kelvaro {

namespace {

// Half-width, in samples, of the neighbourhood used to place a noisy crossing.
constexpr int kFitHalfSpan = 2048;
// How far the fitted crossing may be moved onto a sample that actually
// crosses the threshold.
constexpr int kSnapDistance = 2;

struct Crossing {
    int armed;  // last sample beyond the hysteresis margin before the crossing
    int first;  // first sample at or beyond the threshold after `armed`
};

// The slope is handled by mirroring: a falling crossing of t is a rising
// crossing of -t by the negated signal.
inline float Oriented(const float* samples, int i, float sign) { return sign * samples[i]; }

bool CrossesAt(const float* samples, int j, float level, float sign)
{
    return Oriented(samples, j - 1, sign) < level && Oriented(samples, j, sign) >= level;
}

// Places the crossing of the line fitted (least squares) through the samples
// between the arming point and the first sample beyond the upper margin. With
// noise the signal crosses the threshold several times near the true crossing;
// the fit averages the noise out, so successive blocks start at the same phase.
double FitCrossing(const float* samples, int count, const Crossing& c, float level, float upper, float sign)
{
    int end = c.first;
    const int endLimit = std::min(count - 1, c.first + std::max(c.first - c.armed, 1) + kFitHalfSpan);
    while (end < endLimit && Oriented(samples, end, sign) < upper)
        ++end;
    const int from = std::max(c.armed, c.first - kFitHalfSpan);
    const int to = std::min(end, c.first + kFitHalfSpan);

    double n = 0, su = 0, sv = 0, suu = 0, suv = 0;
    for (int i = from; i <= to; ++i) {
        const double u = i - c.first;
        const double v = Oriented(samples, i, sign);
        n += 1;
        su += u;
        sv += v;
        suu += u * u;
        suv += u * v;
    }
    const double den = n * suu - su * su;
    if (!(den > 0))
        return c.first;
    const double slope = (n * suv - su * sv) / den;
    if (!(slope > 0) || !std::isfinite(slope))
        return c.first;
    const double offset = (sv - slope * su) / n;
    double u = (level - offset) / slope;
    if (!std::isfinite(u))
        return c.first;
    u = std::clamp(u, double(from - c.first), double(to - c.first));
    return c.first + u;
}

// Block start for a fitted crossing at `position` (between samples): the
// sample after it, moved onto a real crossing sample when one is that close,
// so a clean signal starts exactly on its first sample past the threshold.
int StartFor(const float* samples, int count, double position, float level, float sign)
{
    const int base = static_cast<int>(std::ceil(position));
    static const int order[] = {0, 1, -1, 2, -2};
    for (int d : order) {
        if (d > kSnapDistance || -d > kSnapDistance)
            continue;
        const int j = base + d;
        if (j >= 1 && j < count && CrossesAt(samples, j, level, sign))
            return j;
    }
    return std::clamp(base, 0, count - 1);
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
    const float hysteresis = std::max(kHysteresisFraction * (hi - lo), kHysteresisFloor);

    const float sign = positive ? 1.0f : -1.0f;
    const float level = sign * threshold;
    const float armLevel = level - hysteresis;
    const float upper = level + hysteresis;

    // Forward scan like a scope's trigger: arm below the margin, fire on the
    // next crossing of the threshold, then wait to be armed again. Only the
    // two latest crossings that could still start a whole block are kept; the
    // fit may move a crossing by a sample or two, hence the slack.
    const int scanEnd = std::min(count - 1, lastStart + kSnapDistance + 1);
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
        const double position = FitCrossing(samples, count, c, level, upper, sign);
        const int start = StartFor(samples, count, position, level, sign);
        if (start <= lastStart)
            return start;
    }
    return -1;
}

}  // namespace kelvaro
