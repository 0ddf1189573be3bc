// Fuzz and tone drive.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <ostream>
#include <random>
#include <vector>

#include "PedalTestSupport.h"
#include "pedals/effects/PedalEffects.h"

namespace
{
using namespace pedaltest;

//==============================================================================
// Fuzz: a clipping window two wide, centred on Symetrical.

TEST_F (PedalEffectsTest, FuzzAtFullAsymmetryRemovesTheNegativeHalf)
{
    // Symmetry 1 puts the window at 0 to 2, so every negative input clips to exactly 0 and the top
    // is 2 times 2 x Gain 0.7, which is 2.8.
    std::vector<float> x = noise (4096, 1.0f, 8u);
    const std::vector<float> in = x;
    const float knobs[3] = { 0.3f, 1.0f, 0.7f };
    fx->process (FUZZ, x.data(), 4096, 48000, knobs);

    for (size_t i = 0; i < x.size(); ++i)
    {
        if (in[i] < 0.0f)
            ASSERT_EQ (x[i], 0.0f) << "sample " << i;
        else
            ASSERT_GE (x[i], 0.0f) << "sample " << i;
        ASSERT_LE (x[i], 2.0f * 1.4f) << "clipped at 2, times 2 x Gain";
    }
}

// One input sample with its knob settings and the exact output expected.
struct FuzzPoint
{
    float fuzz, symmetry, gain, input, expected;
};

void PrintTo (const FuzzPoint& p, std::ostream* os)
{
    *os << "fuzz " << p.fuzz << ", symmetry " << p.symmetry << ", gain " << p.gain << ", input " << p.input;
}

class PedalFuzzWindow : public ::testing::TestWithParam<FuzzPoint>
{
};

TEST_P (PedalFuzzWindow, ClipsToTheWindowThenScales)
{
    const FuzzPoint& p = GetParam();
    float x = p.input;
    const float knobs[3] = { p.fuzz, p.symmetry, p.gain };
    // Calls the effect directly on one sample, without the PedalEffects dispatcher.
    FuzzEffect::process (&x, 1, knobs[0], knobs[1], knobs[2]);
    EXPECT_FLOAT_EQ (x, p.expected);
}

// Drive is Fuzz x 50 + 1; the window is symmetry - 1 to symmetry + 1; the factor is 2 x Gain. For
// the fourth case, 0.5 x 51 is 25.5, which clips at 1.001 and is scaled by 1.
INSTANTIATE_TEST_SUITE_P (
    Pedal,
    PedalFuzzWindow,
    ::testing::Values (
        // Gain 0.5 and inside the window: exactly the driven input.
        FuzzPoint { 0.02f, 0.001f, 0.5f, 0.25f, 0.25f * 2.0f },
        FuzzPoint { 0.02f, 0.001f, 0.5f, -0.3f, -0.3f * 2.0f },
        FuzzPoint { 0.001f, 0.5f, 0.5f, 1.2f, 1.2f * 1.05f },
        // Outside: the window edges, symmetry +- 1, times 2 x Gain.
        FuzzPoint { 1.0f, 0.001f, 0.5f, 0.5f, 1.001f },
        FuzzPoint { 1.0f, 0.001f, 0.5f, -0.5f, -0.999f },
        FuzzPoint { 1.0f, 0.5f, 0.25f, 0.9f, 1.5f * 0.5f },
        FuzzPoint { 1.0f, 0.5f, 0.25f, -0.9f, -0.5f * 0.5f },
        FuzzPoint { 0.5f, 1.0f, 1.0f, -0.001f, 0.0f }));

TEST (PedalFuzz, GainHalfPassesTheDrivenInputBitExactly)
{
    std::vector<float> x = noise (1000, 0.03f, 4u);
    const std::vector<float> in = x;
    // Symmetry 0.001 puts the window at -0.999 to 1.001, so 0.93 never clips, and Gain 0.5 scales
    // by exactly 1.
    const float fuzz = 0.6f; // drive 31: |x| * 31 stays below 0.93
    FuzzEffect::process (x.data(), 1000, fuzz, 0.001f, 0.5f);
    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_EQ (x[i], in[i] * (fuzz * 50.0f + 1.0f)) << "sample " << i;
}

//==============================================================================
// Drive.

struct DriveCorner
{
    float tone;
    int sampleRate;
    // Worked example: Tone 0.5 gives 10^1.65, about 44.7, plus 50, truncated to 94; Tone 1 gives
    // about 1995.3 plus 50, so 2045.
    int cornerHz; // fc = (int)(10^(Tone x 3.3) + 50)
};

void PrintTo (const DriveCorner& c, std::ostream* os) { *os << "Tone " << c.tone << " at " << c.sampleRate << " Hz"; }

class PedalDriveFirstCall : public ::testing::TestWithParam<DriveCorner>
{
};

TEST_P (PedalDriveFirstCall, SetsTheFourFiltersForToneAndRate)
{
    const DriveCorner& c = GetParam();
    auto fx = std::make_unique<PedalEffects>();
    // A fresh drive holds tone -1 and rate 10000, which no valid knob or working rate matches, so
    // the first process call always sets the filters.
    ASSERT_EQ (fx->drive->tone, -1.0f);
    ASSERT_EQ (fx->drive->sampleRate, 10000);

    std::vector<float> x = noise (256, 0.5f, 6u);
    const float knobs[3] = { 0.5f, c.tone, 0.5f };
    fx->process (DRIVE, x.data(), 256, c.sampleRate, knobs);

    EXPECT_EQ (fx->drive->tone, c.tone);
    EXPECT_EQ (fx->drive->sampleRate, c.sampleRate);
    // 6.2831855f is 2 pi in float. The low-passes sit at three times the corner and the
    // high-passes at the corner. At Tone 0.5 and 44100 Hz, w1 is about 0.01339, so the high-pass
    // coefficient is about 0.9868.
    const float w3 = (float) (3 * c.cornerHz) * 6.2831855f / (float) c.sampleRate;
    const float w1 = (float) c.cornerHz * 6.2831855f / (float) c.sampleRate;
    for (int k = 0; k < 4; ++k)
    {
        const RCfilt& f = fx->drive->filters[k];
        // Filters 1 and 3 are low-passes and filters 2 and 4 are high-passes.
        const bool lowPass = k % 2 == 0;
        EXPECT_EQ (f.lowPass, lowPass) << "filter " << k + 1;
        EXPECT_EQ (f.coefficient, lowPass ? w3 / (w3 + 1.0f) : 1.0f / (w1 + 1.0f)) << "filter " << k + 1;
        // A non-zero last output shows the filter was applied to the block, not only configured.
        EXPECT_NE (f.previousOutput, 0.0f) << "filter " << k + 1 << " ran over the block";
    }
}

INSTANTIATE_TEST_SUITE_P (Pedal,
                          PedalDriveFirstCall,
                          ::testing::Values (DriveCorner { 0.001f, 48000, 51 },
                                             DriveCorner { 0.5f, 44100, 94 },
                                             DriveCorner { 1.0f, 48000, 2045 },
                                             DriveCorner { 1.0f, 44100, 2045 }));

class PedalDriveFilters : public PedalEffectsTest
{
protected:
    // Runs a block at tone 0.3 so that every filter holds some state.
    void SetUp() override
    {
        // The 0.5 noise gives every filter a non-zero last output, which later tests use to tell
        // kept state from cleared state.
        std::vector<float> x = noise (1024, 0.5f, 12u);
        const float knobs[3] = { 0.5f, 0.3f, 0.5f };
        fx->process (DRIVE, x.data(), 1024, 48000, knobs);
        // This snapshot of all four filters is what each test compares against after calling
        // updateFilters.
        std::copy (fx->drive->filters, fx->drive->filters + 4, before);
        for (const RCfilt& f : before)
            ASSERT_NE (f.previousOutput, 0.0f);
    }

    RCfilt before[4];
};

TEST_F (PedalDriveFilters, ToneChangeClearsFiltersThreeAndFourOnly)
{
    // Only the tone changes here, with the rate held at 48000.
    fx->drive->updateFilters (0.8f, 48000);

    EXPECT_EQ (fx->drive->tone, 0.8f);
    for (int k = 0; k < 4; ++k)
    {
        const RCfilt& f = fx->drive->filters[k];
        EXPECT_NE (f.coefficient, before[k].coefficient) << "filter " << k + 1;
        EXPECT_EQ (f.lowPass, before[k].lowPass) << "filter " << k + 1;
        if (k < 2)
        {
            EXPECT_EQ (f.previousInput, before[k].previousInput) << "filter " << k + 1;
            EXPECT_EQ (f.previousOutput, before[k].previousOutput) << "filter " << k + 1;
        }
        else
        {
            EXPECT_EQ (f.previousInput, 0.0f) << "filter " << k + 1;
            EXPECT_EQ (f.previousOutput, 0.0f) << "filter " << k + 1;
        }
    }
    // Both filter pairs share one pair of coefficients, so the two cascaded stages match.
    EXPECT_EQ (fx->drive->filters[0].coefficient, fx->drive->filters[2].coefficient);
    EXPECT_EQ (fx->drive->filters[1].coefficient, fx->drive->filters[3].coefficient);
}

TEST_F (PedalDriveFilters, SameToneAndRateKeepEverything)
{
    // If neither value differs from the stored one, the coefficients are not recomputed and the
    // state is not cleared.
    fx->drive->updateFilters (0.3f, 48000);
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_EQ (fx->drive->filters[k].coefficient, before[k].coefficient);
        EXPECT_EQ (fx->drive->filters[k].previousInput, before[k].previousInput);
        EXPECT_EQ (fx->drive->filters[k].previousOutput, before[k].previousOutput);
    }
}

TEST_F (PedalDriveFilters, RateChangeClearsAllFour)
{
    // A rate change alters every coefficient, and all four filters restart from zero.
    fx->drive->updateFilters (0.3f, 44100);
    EXPECT_EQ (fx->drive->sampleRate, 44100);
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_EQ (fx->drive->filters[k].previousInput, 0.0f);
        EXPECT_EQ (fx->drive->filters[k].previousOutput, 0.0f);
        EXPECT_NE (fx->drive->filters[k].coefficient, before[k].coefficient);
    }
}

TEST_F (PedalDriveFilters, NanToneCountsAsAChangeEveryTime)
{
    // The NaN tone clears filters 3 and 4 as a tone change does, while filter 1 keeps its state.
    fx->drive->updateFilters (std::nanf (""), 48000);
    EXPECT_TRUE (std::isnan (fx->drive->tone));
    EXPECT_EQ (fx->drive->filters[0].previousOutput, before[0].previousOutput);
    EXPECT_EQ (fx->drive->filters[2].previousOutput, 0.0f);

    // A non-zero value is planted so that the second call can be seen to clear it again.
    fx->drive->filters[3].previousOutput = 0.25f;
    fx->drive->updateFilters (std::nanf (""), 48000);
    EXPECT_EQ (fx->drive->filters[3].previousOutput, 0.0f) << "NaN never equals the remembered NaN";
}

TEST_F (PedalEffectsTest, DriveAtMinimumMixIsNearlyDry)
{
    std::vector<float> x = noise (20000, 0.9f, 31u);
    const std::vector<float> dry = x;
    // The knobs are Gain 1, Tone 0.5 and Mix 0.001; the bound below allows 0.1 % of the dry sample
    // plus 0.002.
    const float knobs[3] = { 1.0f, 0.5f, 0.001f };
    // The signal is processed in blocks of 512, so the filter state has to carry across block
    // boundaries.
    runInBlocks (*fx, DRIVE, x, 512, 48000, knobs);

    // At most 0.1 % of the dry sample lost plus 0.1 % of a wet sample: the
    // tube curve keeps it below 1 (times Gain 1), and the coupling high-pass
    // after it moves it by at most the curve's own offset, below 1 again.
    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_NEAR (x[i], dry[i], 0.001f * std::abs (dry[i]) + 0.002f) << "sample " << i;
}

TEST_F (PedalEffectsTest, DriveAtFullMixSaturatesWithinTheCurve)
{
    // A 150 Hz tone inside the band (Tone 0.5: 94 Hz to 282 Hz) is driven
    // hard into the curve: the output swings across close to the whole span
    // of the curve, scaled by Gain, and never wider; the curve's asymmetry
    // leaves no offset behind the coupling high-pass.
    const int sr = 48000;
    std::vector<float> x ((size_t) sr * 2);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = 0.3f * (float) std::sin (2.0 * M_PI * 150.0 * (double) i / sr);
    const float gain = 0.4f;
    const float knobs[3] = { gain, 0.5f, 1.0f };
    runInBlocks (*fx, DRIVE, x, 512, sr, knobs);

    // The 5 Hz coupling tilts each flat half-cycle (3.3 ms) of the clipped
    // tone by at most 2 pi 5 Hz x 3.3 ms, about 10 %.
    const auto [lo, hi] = std::minmax_element (x.begin() + sr, x.end());
    // Per the comment above, the two constants give the curve's full swing. Their sum is about
    // 1.981, so at Gain 0.4 the span is about 0.79.
    const float span = (0.99975204f + 0.98150116f) * gain;
    EXPECT_LE (*hi - *lo, span * 1.11f);
    EXPECT_GT (*hi - *lo, span * 0.9f);
    double mean = 0.0;
    for (size_t i = (size_t) sr; i < x.size(); ++i)
        mean += x[i];
    mean /= (double) (x.size() - (size_t) sr);
    // A leftover offset is only allowed up to 0.1 % of the RMS over the same settled stretch.
    EXPECT_LT (std::abs (mean), 0.001 * rms (x, (size_t) sr, x.size()));
}
} // namespace
