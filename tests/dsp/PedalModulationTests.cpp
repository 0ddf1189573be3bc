// Tremolo and chorus: the LFO and the swept delay.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <ostream>
#include <random>
#include <vector>

#include "PedalTestSupport.h"
#include "pedals/effects/LfoSines.h"
#include "pedals/effects/PedalEffects.h"

namespace
{
using namespace pedaltest;

//==============================================================================
// The LFO's sine, computed without a library call, against the library's.

TEST (PedalLfoSine, MatchesTheLibrarySineAtEveryPhase)
{
    // Every phase an LFO takes lies in 0 .. 1 plus one increment; the grid
    // also walks the float neighbours of the quadrant edges, where the
    // reduction switches between sine and cosine.
    double worst = 0.0;
    float worstAt = 0.0f;
    auto check = [&] (float p)
    {
        const double d = std::fabs (effects::lfoSine (p) - std::sin ((double) p * effects::twoPi));
        if (d > worst)
        {
            worst = d;
            worstAt = p;
        }
    };
    for (int i = -1000; i <= (1 << 22) + 1000; ++i)
        check ((float) i / (float) (1 << 22));
    for (float edge : { 0.0f, 0.125f, 0.25f, 0.375f, 0.5f, 0.625f, 0.75f, 0.875f, 1.0f })
    {
        float p = edge;
        for (int i = 0; i < 2000; ++i)
            p = std::nextafter (p, -1.0f);
        for (int i = 0; i < 4000; ++i, p = std::nextafter (p, 2.0f))
            check (p);
    }
    EXPECT_LT (worst, 1.0e-15) << "at phase " << worstAt;

    // What no phase can be still gives the library's answer.
    EXPECT_TRUE (std::isnan (effects::lfoSine (std::numeric_limits<float>::quiet_NaN())));
    EXPECT_EQ (effects::lfoSine (3.0e9f), std::sin ((double) 3.0e9f * effects::twoPi));
}

// The sweeps take their sines a run at a time on vector lanes: every kernel
// gives lfoSine's bits, for the phases an LFO takes, the quadrant edges and
// the values none takes (negative, huge, NaN), at every count.
TEST (PedalLfoSine, EveryKernelGivesTheScalarSineBitForBit)
{
    std::vector<float> phases;
    for (int i = -300; i <= 1300; ++i)
        phases.push_back ((float) i / 1000.0f);
    for (float edge : { 0.0f, 0.125f, 0.25f, 0.375f, 0.5f, 0.625f, 0.75f, 0.875f, 1.0f })
        for (float p = std::nextafter (std::nextafter (edge, -1.0f), -1.0f), i = 0; i < 5; ++i, p = std::nextafter (p, 2.0f))
            phases.push_back (p);
    for (float odd : { 1.2e5f, 1.3e5f, -2.6e5f, 3.0e9f, std::numeric_limits<float>::infinity(),
                       std::numeric_limits<float>::quiet_NaN(), -0.0f })
        phases.insert (phases.begin() + (std::ptrdiff_t) (phases.size() / 2), odd);

    auto same = [] (double a, double b) { return std::memcmp (&a, &b, sizeof a) == 0 || (std::isnan (a) && std::isnan (b)); };
    for (LaneKernel kernel : { LaneKernel::portable, LaneKernel::vector4, LaneKernel::vector8 })
    {
        if (! LaneKernels::available (kernel))
            continue;
        for (int count : { 0, 1, 3, 4, 5, 7, 8, 9, 64, (int) phases.size() })
            for (std::size_t from = 0; from + (std::size_t) count <= phases.size(); from += std::max (1, count) * 7 + 1)
            {
                std::vector<double> sines ((std::size_t) count + 1, -7.0);
                effects::lfoSines (kernel, phases.data() + from, sines.data(), count);
                for (int i = 0; i < count; ++i)
                    ASSERT_TRUE (same (sines[(std::size_t) i], effects::lfoSine (phases[from + (std::size_t) i])))
                        << LaneKernels::name (kernel) << " phase " << phases[from + (std::size_t) i];
                EXPECT_EQ (sines[(std::size_t) count], -7.0) << "written past the end";
            }
    }
}

//==============================================================================
// Tremolo. At 40 Hz and Speed 1 (5 Hz) the phase steps by exactly 1/8, so the
// LFO is sampled at known phases: the n-th sample of the first call is taken
// at phase (n + 1) / 8.

struct TremoloPoint
{
    float amplitude;
    int sampleIndex; // phase (sampleIndex + 1) / 8
    float expectedGain;
};

void PrintTo (const TremoloPoint& p, std::ostream* os)
{
    *os << "amplitude " << p.amplitude << ", phase " << (p.sampleIndex + 1) / 8.0;
}

class PedalTremoloPhase : public ::testing::TestWithParam<TremoloPoint>
{
};

TEST_P (PedalTremoloPhase, GainFollowsTheLfo)
{
    const TremoloPoint& p = GetParam();
    auto fx = std::make_unique<PedalEffects>();
    std::vector<float> x (16, 0.8f);
    const float knobs[2] = { 1.0f, p.amplitude };
    fx->process (TREMOLO, x.data(), 16, 40, knobs);

    EXPECT_EQ (x[(size_t) p.sampleIndex], 0.8f * p.expectedGain);
    EXPECT_EQ (x[(size_t) p.sampleIndex + 8], 0.8f * p.expectedGain) << "one LFO period later";
}

INSTANTIATE_TEST_SUITE_P (
    Pedal,
    PedalTremoloPhase,
    ::testing::Values (TremoloPoint { 1.0f, 1, 0.0f }, // phase 0.25: silenced
                       TremoloPoint { 1.0f, 5, 1.0f }, // phase 0.75: unchanged
                       TremoloPoint { 1.0f, 3, 0.5f }, // phase 0.5: half way
                       TremoloPoint { 1.0f, 7, 0.5f }, // phase 1: half way
                       TremoloPoint { 0.5f, 1, 0.5f },
                       TremoloPoint { 0.5f, 5, 1.0f }));

TEST_F (PedalEffectsTest, TremoloRunsAtFiveHertzTimesSpeed)
{
    // Speed 0.2: 1 Hz at 48 kHz; the gain dips to 0 a quarter period in,
    // passes 0.5 at half a period and returns to 1 at three quarters.
    std::vector<float> x (48000, 1.0f);
    const float knobs[2] = { 0.2f, 1.0f };
    runInBlocks (*fx, TREMOLO, x, 512, 48000, knobs);

    EXPECT_NEAR (x[11999], 0.0f, 1e-4f);
    EXPECT_NEAR (x[23999], 0.5f, 1e-2f);
    EXPECT_NEAR (x[35999], 1.0f, 1e-4f);
    const auto lowest = std::min_element (x.begin(), x.end()) - x.begin();
    EXPECT_NEAR ((double) lowest, 11999.0, 50.0);
}

//==============================================================================
// Chorus.

class PedalChorusMinimumDepth : public ::testing::TestWithParam<int>
{
};

TEST_P (PedalChorusMinimumDepth, PureVibratoDelaysByAboutOneSample)
{
    // Amplitude 0.001 sweeps by 5 microseconds, a quarter of a sample or
    // less: an impulse comes out split over the next two samples, nearly all
    // of it one sample late.
    const int sr = GetParam();
    auto fx = std::make_unique<PedalEffects>();
    const float knobs[3] = { 1.0f, 0.7f, 0.001f };
    std::vector<float> y (5 * 4096, 0.0f);
    const std::vector<size_t> impulses = { 100, 4095, 8192, 10001, 16383 };
    for (size_t at : impulses)
        y[at] = 1.0f;
    runInBlocks (*fx, CHORUS, y, 4096, sr, knobs);

    for (size_t at : impulses)
    {
        EXPECT_GE (y[at], 0.0f) << at;
        EXPECT_LE (y[at], 0.25f) << at;
        EXPECT_GE (y[at + 1], 0.75f) << at;
        EXPECT_LE (y[at + 1], 1.0f) << at;
    }
    double total = 0.0;
    for (float v : y)
        total += v;
    EXPECT_NEAR (total, (double) impulses.size(), 0.5);
    for (size_t i = 0; i < y.size(); ++i)
    {
        const bool nearImpulse = std::any_of (impulses.begin(), impulses.end(),
                                              [i] (size_t at) { return i == at || i == at + 1; });
        if (! nearImpulse)
        {
            ASSERT_EQ (y[i], 0.0f) << "sample " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Pedal, PedalChorusMinimumDepth, ::testing::Values (44100, 48000));

TEST (PedalChorusBlocks, OutputDoesNotDependOnTheBlockLengths)
{
    // The history is addressed by absolute sample count, so blocks of any
    // lengths, changing from call to call, give the output of one long block.
    const float knobs[3] = { 0.5f, 0.9f, 1.0f };
    const std::vector<float> input = noise (8192 * 4, 0.8f, 41u);

    auto reference = std::make_unique<PedalEffects>();
    std::vector<float> a = input;
    runInBlocks (*reference, CHORUS, a, maxBlock, 48000, knobs);

    auto fx = std::make_unique<PedalEffects>();
    std::vector<float> b = input;
    const int lengths[] = { 1, 32, 239, 240, 241, 1000, 7, 8192 };
    size_t start = 0;
    for (int k = 0; start < b.size(); ++k)
    {
        const int n = (int) std::min ((size_t) lengths[k % 8], b.size() - start);
        fx->process (CHORUS, b.data() + start, n, 48000, knobs);
        start += (size_t) n;
    }
    for (size_t i = 0; i < a.size(); ++i)
        ASSERT_EQ (a[i], b[i]) << "sample " << i;
}

TEST_F (PedalEffectsTest, ChorusWetDelaySweepsWithinTheDepth)
{
    // Amplitude 1: a 5 ms sweep (240 samples at 48 kHz); each impulse comes
    // back between 0 and 241 samples late, at different lags as the LFO moves.
    const float knobs[3] = { 1.0f, 1.0f, 1.0f };
    std::vector<float> y (48000, 0.0f);
    std::vector<size_t> impulses;
    for (size_t at = 1000; at + 1000 < y.size(); at += 1000)
    {
        y[at] = 1.0f;
        impulses.push_back (at);
    }
    runInBlocks (*fx, CHORUS, y, 480, 48000, knobs);

    int shortest = 1000, longest = -1;
    for (size_t at : impulses)
    {
        double weight = 0.0, centre = 0.0;
        for (size_t i = at; i < at + 300; ++i)
        {
            weight += y[i];
            centre += (double) y[i] * (double) (i - at);
        }
        EXPECT_NEAR (weight, 1.0, 0.1) << at;
        const int lag = (int) std::lround (centre / weight);
        shortest = std::min (shortest, lag);
        longest = std::max (longest, lag);
    }
    EXPECT_GE (shortest, 0);
    EXPECT_LE (longest, 241);
    EXPECT_GT (longest - shortest, 150) << "the LFO sweeps most of the depth";
}
} // namespace
