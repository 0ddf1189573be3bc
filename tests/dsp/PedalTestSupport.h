#pragma once

// Helpers shared by the pedal effect tests.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "pedals/effects/PedalEffects.h"

namespace pedaltest
{
constexpr int maxBlock = PedalEffects::maxBlock;

inline std::vector<float> noise (int n, float amplitude, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> d (-amplitude, amplitude);
    std::vector<float> v ((size_t) n);
    for (float& s : v)
        s = d (rng);
    return v;
}

// Runs a whole signal through an effect in blocks of the given size.
inline void runInBlocks (PedalEffects& fx, int type, std::vector<float>& signal, int block, int sr, const float* knobs,
                         bool highQuality = false)
{
    for (size_t start = 0; start < signal.size(); start += (size_t) block)
    {
        const int n = (int) std::min ((size_t) block, signal.size() - start);
        fx.process (type, signal.data() + start, n, sr, knobs, highQuality);
    }
}

inline double rms (const std::vector<float>& v, size_t from, size_t to)
{
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += (double) v[i] * v[i];
    return std::sqrt (sum / (double) (to - from));
}

// The state is megabytes: keep it on the heap.
class PedalEffectsTest : public ::testing::Test
{
protected:
    std::unique_ptr<PedalEffects> fx = std::make_unique<PedalEffects>();
};
} // namespace pedaltest
