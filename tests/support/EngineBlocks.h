// Helpers for tests of the engine's blocks: reading and releasing them,
// where a block lies in its source, and the generators' sine refill.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "contracts/DataContracts.h"
#include "kelvaro/Kelvaro.h"

namespace testsupport {

constexpr double kPi = 3.14159265358979323846;

inline std::vector<float> Values(IDataResponse* block) {
    std::vector<float> out;
    for (int i = 0; i < block->size(); ++i) out.push_back(static_cast<float>((*block)[i]));
    return out;
}

// Takes a block, reads it and releases it.
inline std::vector<float> Cut(IDataResponse* block) {
    EXPECT_NE(block, nullptr);
    if (block == nullptr) return {};
    std::vector<float> out = Values(block);
    block->Destroy();
    return out;
}

inline bool CrossesAt(const std::vector<float>& x, int i, float level, bool positive) {
    if (i < 1 || i >= static_cast<int>(x.size())) return false;
    return positive ? (x[i - 1] < level && x[i] >= level) : (x[i - 1] > level && x[i] <= level);
}

// A block with the lead and the samples around it that its engine gave it,
// read and released.
struct LeadBlock {
    std::vector<float> values;
    float lead = -1.0f;
    float before = 0.0f;
    float after = 0.0f;
};
inline LeadBlock CutWithLead(IDataResponse* block) {
    EXPECT_NE(block, nullptr);
    if (block == nullptr) return {};
    const auto* engineBlock = static_cast<ResponseBuffer*>(block);
    LeadBlock out{Values(block), engineBlock->TriggerLead(), engineBlock->SampleBefore(), engineBlock->SampleAfter()};
    block->Destroy();
    return out;
}

// Where a block of unchanged samples lies in `source`: the latest s with
// block == source[s, s + n), or -1.
inline int Locate(const std::vector<float>& source, const std::vector<float>& block) {
    const int n = static_cast<int>(block.size()), size = static_cast<int>(source.size());
    if (n == 0 || n > size) return -1;
    for (int s = size - n; s >= 0; --s)
        if (std::equal(block.begin(), block.end(), source.begin() + s)) return s;
    return -1;
}

// A block copied from source[at, ..) with trigger lead `lead` starts at the
// first sample at or beyond `level` after one before it, and the straight
// line from that one reaches `level` `lead` sample periods before source[at].
inline bool StartsAfterCrossing(const std::vector<float>& source, int at, float lead, float level, bool positive) {
    if (!CrossesAt(source, at, level, positive) || !(lead >= 0.0f && lead < 1.0f)) return false;
    const double a = source[at - 1], b = source[at];
    const double atCrossing = b - lead * (b - a);
    return std::fabs(atCrossing - level) <= 1e-5 * std::max(1.0, std::fabs(b - a));
}

// The generators' sine refill: float phase = counter * float step.
inline void FillSine(ResponseBuffer& buffer, float amplitude, float frequency, int count = 64000) {
    buffer.Destroy();
    const float pi = static_cast<float>(std::atan(1.0) * 4.0);
    const float step = static_cast<float>(static_cast<double>(2.0f * pi * frequency) / 96000.0);
    for (float i = 0.0f; i < static_cast<float>(count); i += 1.0f)
        buffer.AddValue(static_cast<float>(std::sin(static_cast<double>(i * step)) * static_cast<double>(amplitude)));
}

inline std::vector<float> Held(ResponseBuffer& buffer) {
    std::vector<float> out;
    for (int i = 0; i < buffer.size(); ++i) out.push_back(static_cast<float>(buffer[i]));
    return out;
}
}  // namespace testsupport
