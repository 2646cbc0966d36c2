/*
 * Counts large enough falls from peak to trough; equal pairs change nothing and an odd last sample
 * is ignored.
 */
#include "spectrum/CycleCount.h"

float cyclecount::Cycles(const double* samples, std::size_t count) {
    // Starting true lets an opening fall set the first peak.
    bool rising = true;
    double peak = 0.0;
    float cycles = 0.0f;
    for (std::size_t k = 0; 2 * k + 1 < count; ++k) {
        const double a = samples[2 * k];
        const double b = samples[2 * k + 1];
        if (a > b && rising) {
            peak = a;
            rising = false;
        }
        if (b > a && !rising) {
            rising = true;
            if (peak - a > kMinimumSwing) {
                cycles += 1.0f;
            }
        }
    }
    return cycles;
}
