#include <gtest/gtest.h>

#include "dsp/Nineband.h"
#include "dsp/RCfilt.h"
#include "dsp/Sos.h"
#include "dsp/StateFlush.h"

#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <cstring>
#include <vector>

namespace
{
// A resonant low-pass section (poles at radius ~0.95) and a mild high-pass.
const float lowPassSection[6] = { 0.0200834f, 0.0401667f, 0.0200834f, 1.0f, -1.5610181f, 0.6413515f };
const float highPassSection[6] = { 0.9565432f, -1.9130864f, 0.9565432f, 1.0f, -1.9111971f, 0.9149758f };
// A well-damped section (real poles at 0.6 and 0.3): the quantised recursion
// cannot sustain a limit cycle, so it must reach exact zero.
const float dampedSection[6] = { 0.5f, 0.25f, 0.1f, 1.0f, -0.9f, 0.18f };

std::vector<float> impulse (int n, float amplitude = 1.0f)
{
    std::vector<float> x (n, 0.0f);
    x[0] = amplitude;
    return x;
}
} // namespace

TEST (Sos, ZeroSectionsOnlyAppliesOutputGain)
{
    const float gains[] = { 0.5f };
    Sos sos;
    sos.configure (lowPassSection, gains, 0);
    std::vector<float> x { 1.0f, -2.0f, 0.25f };
    sos.SosApply (x.data(), (int) x.size());
    EXPECT_EQ (x, (std::vector<float> { 0.5f, -1.0f, 0.125f }));
}

TEST (Sos, OutputGainOfExactlyOneLeavesSectionOutputBitIdentical)
{
    const float unity[] = { 1.0f, 1.0f };
    const float almost[] = { 1.0f, std::nextafter (1.0f, 2.0f) };
    Sos a, b;
    a.configure (lowPassSection, unity, 1);
    b.configure (lowPassSection, almost, 1);

    std::vector<float> x (64);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = std::sin (0.3f * (float) i) * 0.7f;
    auto y = x, z = x;
    a.SosApply (y.data(), (int) y.size());
    b.SosApply (z.data(), (int) z.size());

    // Same recursion, so the only difference is the gain multiply.
    for (size_t i = 0; i < x.size(); ++i)
        EXPECT_EQ (z[i], y[i] * almost[1]);
}

TEST (Sos, SectionMajorMatchesSampleByReferenceAndCarriesStateAcrossBlocks)
{
    const float table[12] = { lowPassSection[0], lowPassSection[1], lowPassSection[2], 1, lowPassSection[4], lowPassSection[5],
                              highPassSection[0], highPassSection[1], highPassSection[2], 1, highPassSection[4], highPassSection[5] };
    const float gains[] = { 1.0f, 1.0f, 0.75f };

    std::vector<float> x (300);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = std::sin (0.05f * (float) i) + 0.3f * std::sin (1.7f * (float) i);

    // Reference: one sample at a time through both sections, written plainly.
    std::vector<float> expected (x.size());
    float s[2][2] = {};
    for (size_t i = 0; i < x.size(); ++i)
    {
        float v = x[i];
        for (int k = 0; k < 2; ++k)
        {
            const float* c = table + 6 * k;
            float y = c[0] * v + s[k][0];
            if (std::fabs (y) < 1e-10f)
                y = 0.0f;
            const float t1 = (c[1] * v + s[k][1]) - c[4] * y;
            const float t2 = c[2] * v - c[5] * y;
            // Both states cleared together, once both are under the floor.
            const bool settled = std::fabs (t1) < stateFloor && std::fabs (t2) < stateFloor;
            s[k][0] = settled ? 0.0f : t1;
            s[k][1] = settled ? 0.0f : t2;
            v = y;
        }
        expected[i] = v * 0.75f;
    }

    Sos sos;
    sos.configure (table, gains, 2);
    auto y = x;
    sos.SosApply (y.data(), 100);
    sos.SosApply (y.data() + 100, 0);
    sos.SosApply (y.data() + 100, 200);
    EXPECT_EQ (y, expected);
}

TEST (Sos, ImpulseResponseFlushesStateToExactZero)
{
    const float gains[] = { 1.0f, 1.0f };
    Sos sos;
    sos.configure (dampedSection, gains, 1);
    auto x = impulse (4000);
    sos.SosApply (x.data(), (int) x.size());

    EXPECT_EQ (sos.state[0][0], 0.0f);
    EXPECT_EQ (sos.state[0][1], 0.0f);
    // The tail ends in exact zeros, never in denormals.
    EXPECT_EQ (x.back(), 0.0f);
    for (float v : x)
        EXPECT_TRUE (v == 0.0f || std::fabs (v) >= 1e-10f);
}

TEST (Sos, ConfigureZeroesState)
{
    const float gains[] = { 1.0f, 1.0f };
    Sos sos;
    sos.configure (lowPassSection, gains, 1);
    auto x = impulse (3);
    sos.SosApply (x.data(), 3);
    ASSERT_NE (sos.state[0][0], 0.0f);
    sos.configure (highPassSection, gains, 1);
    EXPECT_EQ (sos.state[0][0], 0.0f);
    EXPECT_EQ (sos.state[0][1], 0.0f);
}

TEST (RCfilt, CoefficientsInSinglePrecision)
{
    const float w500 = 3141.5928f / 44100.0f;
    EXPECT_EQ (RCfilt::coefficientFor (false, 500.0f, 44100.0f), 1.0f / (w500 + 1.0f));
    const float w20k = 125663.71f / 48000.0f;
    EXPECT_EQ (RCfilt::coefficientFor (true, 20000.0f, 48000.0f), w20k / (w20k + 1.0f));
}

struct RCSettleCase
{
    bool lowPass;
    float corner;
    float input;
    float expected;
    float tolerance;
};

class RCfiltSettling : public ::testing::TestWithParam<RCSettleCase> {};

TEST_P (RCfiltSettling, ConstantInputSettles)
{
    const auto c = GetParam();
    RCfilt f;
    f.setup (c.lowPass, c.corner, 44100);
    std::vector<float> x (200000, c.input);
    f.Apply ({ x.data(), (int) x.size(), 44100 });
    // With a constant input the high-pass's (previous + x) - x rounds its
    // state to the grid of the input's magnitude, so a slow one stalls once a
    // decay step is below half a step of that grid: the DC residue is bounded
    // by ulp(input) / (1 - c). (Silent input has no grid: see the pulse test.)
    const float tolerance = c.lowPass ? c.tolerance
                                      : (std::nextafter (std::abs (c.input), 2.0f) - std::abs (c.input)) / (1.0f - f.coefficient);
    EXPECT_NEAR (x.back(), c.expected, tolerance);
    EXPECT_EQ (x.back(), x[x.size() - 2]) << "settled, not drifting";
}

INSTANTIATE_TEST_SUITE_P (Kinds, RCfiltSettling, ::testing::Values (
    RCSettleCase { true, 12000.0f, 0.8f, 0.8f, 2.4e-7f },
    RCSettleCase { true, 3000.0f, -0.3f, -0.3f, 2.4e-7f },
    RCSettleCase { false, 8.0f, 0.5f, 0.0f, 0.0f },
    RCSettleCase { false, 2500.0f, -1.0f, 0.0f, 0.0f }));

TEST (RCfilt, ZeroLengthFrameChangesNothing)
{
    RCfilt f;
    f.setup (false, 500.0f, 48000);
    f.previousInput = 0.25f;
    f.previousOutput = -0.5f;
    float sample = 1.0f;
    f.Apply ({ &sample, 0, 48000 });
    EXPECT_EQ (sample, 1.0f);
    EXPECT_EQ (f.previousInput, 0.25f);
    EXPECT_EQ (f.previousOutput, -0.5f);
}

TEST (RCfilt, WrittenSampleIsUnflushedWhileStateIsFlushed)
{
    RCfilt f;
    f.setup (true, 100.0f, 44100);
    float x[2] = { 1e-13f, 1e-13f };
    f.Apply ({ x, 2, 44100 });
    // The output carries the tiny value; the state clears it.
    EXPECT_GT (x[0], 0.0f);
    EXPECT_EQ (f.previousOutput, 0.0f);

    // Small states far above the floor are kept exactly, not rounded to a
    // grid: a high-pass with its corner close to DC, fed a loud pulse and
    // then silence, decays all the way to exact zero within a second.
    RCfilt highPass;
    highPass.setup (false, 8.0f, 48000);
    std::vector<float> pulse (72000, 0.0f);
    std::fill (pulse.begin(), pulse.begin() + 24000, 0.9f);
    highPass.Apply ({ pulse.data(), (int) pulse.size(), 48000 });
    EXPECT_EQ (pulse.back(), 0.0f);
    EXPECT_EQ (highPass.previousOutput, 0.0f);
}

// The state checks that decide whether a stage is reset after a block: any
// infinity or NaN, in any position, of either sign; never a finite value,
// however large or small.
TEST (StateCheck, FindsEveryNonFiniteValueAndNoFiniteOne)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    float signallingNan;
    const std::uint32_t signallingBits = 0x7fa00000u;
    std::memcpy (&signallingNan, &signallingBits, sizeof signallingNan);
    for (float bad : { inf, -inf, nan, -nan, signallingNan })
        for (int n : { 1, 2, 3, 4, 5, 50 })
            for (int at = 0; at < n; ++at)
            {
                std::vector<float> v ((size_t) n, 0.5f);
                v[(size_t) at] = bad;
                EXPECT_FALSE (allFinite (v.data(), n)) << bad << " at " << at << " of " << n;
            }
    const float finite[] = { 0.0f, -0.0f, 1.0e-45f, std::numeric_limits<float>::min(), 1.0f,
                             -std::numeric_limits<float>::max(), std::numeric_limits<float>::max() };
    EXPECT_TRUE (allFinite (finite, (int) std::size (finite)));
    EXPECT_TRUE (allFinite (nullptr, 0));
}

TEST (StateCheck, EqualiserAndCascadeSeeEveryStateTheyKeep)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Nineband eq;
    eq.init (48000);
    ASSERT_TRUE (eq.isFinite());
    for (int b = 0; b < Nineband::bandCount; ++b)
        for (int k = 0; k < 2; ++k)
            for (int s = 0; s < 2; ++s)
            {
                Nineband bad = eq;
                bad.band[b].state[k][s] = nan;
                EXPECT_FALSE (bad.isFinite()) << "band " << b << " section " << k << " state " << s;
            }

    Sos cascade;
    std::vector<float> rows;
    for (int k = 0; k < Sos::maxSections; ++k)
        rows.insert (rows.end(), std::begin (dampedSection), std::end (dampedSection));
    const std::vector<float> gains ((size_t) Sos::maxSections + 1, 1.0f);
    for (int sections : { 1, 2, 10, Sos::maxSections })
    {
        cascade.configure (rows.data(), gains.data(), sections);
        ASSERT_TRUE (cascade.isFinite());
        for (int k = 0; k < sections; ++k)
            for (int s = 0; s < 2; ++s)
            {
                Sos bad = cascade;
                bad.state[k][s] = -std::numeric_limits<float>::infinity();
                EXPECT_FALSE (bad.isFinite()) << sections << " sections, section " << k << " state " << s;
            }
    }
}
