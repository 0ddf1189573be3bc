#include "dsp/TubeStage.h"
#include "TubeCurves.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
float shape (const float* curve, float x)
{
    TubeStage stage;
    stage.curve = curve;
    stage.Apply (&x, 1);
    return x;
}

// A curve whose entry i holds i, so a lookup returns the table position it
// read (t for the interpolated middle, the index at the clamps). The last
// entry, which is never to be read, holds a sentinel.
struct RampCurve
{
    std::vector<float> table;
    RampCurve() : table (65536)
    {
        for (int i = 0; i < 65536; ++i)
            table[(size_t) i] = (float) i;
        table[65535] = 1.0e9f;
    }
};
} // namespace

TEST (TubeStage, LooksUpAndInterpolatesWithClampsAtBothEnds)
{
    static const RampCurve ramp;
    const double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        double input;
        float expected; // table position read
    };
    const Case cases[] = {
        { -1.0 + 0.5 / 32768, 0.0f },     // first interval: no interpolation
        { -1.0 + 1.0 / 32768, 1.0f },     // second entry exactly
        { -1.0 + 1.25 / 32768, 1.25f },   // interpolated
        { 0.0, 32768.0f },
        { 0.5 + 0.5 / 32768, 49152.5f },
        { 1.0 - 2.5 / 32768, 65533.5f },  // last interpolated interval
        { 1.0 - 2.0 / 32768, 65534.0f },  // entry 65534 ...
        { 1.0 - 1.0 / 32768, 65534.0f },  // ... and never the last one
        { 1.0, 65534.0f },
        { 3.0, 65534.0f },
        { 1.0e30, 65534.0f },
        { inf, 65534.0f },
        { -1.0, 0.0f },
        { -2.0, 0.0f },
        { -1.0e30, 0.0f },
        { -inf, 0.0f },
    };
    for (const auto& c : cases)
        EXPECT_EQ (shape (ramp.table.data(), (float) c.input), c.expected) << "input " << c.input;
}

TEST (TubeStage, InterpolatesInDoublePrecision)
{
    // Between two entries the output is the double-precision interpolation of
    // the float entries, rounded once.
    for (int i : { 20000, 33000, 45678 })
    {
        const float x = (float) ((i + 0.5) / 32768.0 - 1.0);
        const double lo = tube_marshall[i], hi = tube_marshall[i + 1];
        EXPECT_EQ (shape (tube_marshall, x), (float) (lo + (hi - lo) * 0.5)) << i;
    }
}

TEST (TubeStage, ShapesEverySampleOfTheBlockInPlace)
{
    TubeStage stage;
    stage.curve = tube_marshall;
    std::vector<float> block { -2.0f, -0.5f, 0.0f, 0.25f, 0.9f };
    stage.Apply (block.data(), (int) block.size());
    EXPECT_EQ (block, (std::vector<float> { -0.98150116f, -0.71361446f, -3.01e-06f, 0.41035822f, 0.99975204f }));

    float untouched = 0.3f;
    stage.Apply (&untouched, 0);
    EXPECT_EQ (untouched, 0.3f);
}

// The characteristic rows are reproduced exactly by the stage.
TEST (TubeStage, TellingRowsComeOutExactly)
{
    struct Row
    {
        double x;
        float marshall, el34;
    };
    const Row rows[] = {
        { -1.0, -0.98150116f, 1.0f },           { -0.75, -0.968346f, 0.94584554f },
        { -0.5, -0.71361446f, 0.7452199f },     { -0.25, -0.375101f, 0.40478683f },
        { -0.125, -0.18795016f, 0.20439303f },  { 0.0, -3.01e-06f, 0.0f },
        { 0.125, 0.19730686f, -0.19701625f },   { 0.25, 0.41035822f, -0.37758276f },
        { 0.5, 0.7737373f, -0.6670072f },       { 0.625, 0.93912715f, -0.7700439f },
        { 0.75, 0.99975204f, -0.84299284f },    { 1.0, 0.99975204f, -0.89696914f },
    };
    for (const auto& r : rows)
    {
        EXPECT_EQ (shape (tube_marshall, (float) r.x), r.marshall) << "x " << r.x;
        EXPECT_EQ (shape (tube_el34, (float) r.x), r.el34) << "x " << r.x;
    }
}

// The main stage saturates exactly: every input from 0.7499 up gives the top
// value, every input of -0.8 or less the bottom one. An input of 0 gives the
// centre entry, slightly below 0.
TEST (TubeStage, MarshallCurveSaturatesExactly)
{
    EXPECT_EQ (shape (tube_marshall, 0.0f), -3.01e-06f);
    for (double x = 0.7499; x < 1.5; x += 1.0 / 65536 + 1e-7)
        ASSERT_EQ (shape (tube_marshall, (float) x), 0.99975204f) << "x " << x;
    for (float x : { 2.0f, 100.0f, std::numeric_limits<float>::max() })
        EXPECT_EQ (shape (tube_marshall, x), 0.99975204f);
    for (double x = -0.8; x > -1.5; x -= 1.0 / 65536 + 1e-7)
        ASSERT_EQ (shape (tube_marshall, (float) x), -0.98150116f) << "x " << x;
    for (float x : { -2.0f, -100.0f, -std::numeric_limits<float>::max() })
        EXPECT_EQ (shape (tube_marshall, x), -0.98150116f);
}

//==============================================================================
// The band-limiting form (ApplySmooth): each output is the curve's mean
// between the previous input and this one.

#include "../common/InharmonicEnergy.h"

namespace
{
TubeStage smoothStage (const float* curve)
{
    TubeStage stage;
    stage.curve = curve;
    stage.prepareSmooth();
    return stage;
}

// The curve's mean over [a, b] as Apply reads it, by the trapezoid rule on
// a grid far finer than the table's.
double meanOfCurve (const TubeStage& stage, double a, double b)
{
    const int steps = 200000;
    double sum = 0.0;
    for (int k = 0; k <= steps; ++k)
    {
        float v = (float) (a + (b - a) * k / steps);
        stage.Apply (&v, 1);
        sum += (k == 0 || k == steps ? 0.5 : 1.0) * (double) v;
    }
    return sum / steps;
}
} // namespace

TEST (TubeStageSmooth, AHeldInputGivesTheCurveItself)
{
    const auto stage = smoothStage (tube_marshall);
    for (float x : { -3.0f, -1.0f, -0.99998f, -0.25f, 0.0f, 0.4f, 0.99995f, 1.0f, 7.0f })
    {
        TubeStage::Smooth state;
        float held[3] = { x, x, x };
        stage.ApplySmooth (held, 3, state);
        for (float y : held)
            EXPECT_EQ (y, shape (tube_marshall, x)) << "input " << x;
    }
}

TEST (TubeStageSmooth, EachOutputIsTheCurvesMeanSinceThePreviousInput)
{
    const auto stage = smoothStage (tube_marshall);
    struct Case
    {
        double from, to;
    };
    // Inside the table, across either clamp, beyond both, backwards, and a
    // step just above the one where the midpoint is taken instead.
    for (const auto c : { Case { -0.3, 0.2 }, Case { 0.2, -0.3 }, Case { -1.5, -0.9 }, Case { 0.9, 1.4 },
                          Case { -2.0, 2.0 }, Case { 0.1, 0.1 + 2.0e-5 }, Case { 0.5, 0.50001 } })
    {
        TubeStage::Smooth state;
        float x[2] = { (float) c.from, (float) c.to };
        stage.ApplySmooth (x, 2, state);
        EXPECT_NEAR (x[1], meanOfCurve (stage, (double) (float) c.from, (double) (float) c.to), 2.0e-5)
            << c.from << " to " << c.to;
    }
}

TEST (TubeStageSmooth, ANonFiniteInputIsClampedAndTheNextStartsAfresh)
{
    const auto stage = smoothStage (tube_marshall);
    TubeStage::Smooth state;
    float x[3] = { 0.3f, std::numeric_limits<float>::quiet_NaN(), -0.2f };
    stage.ApplySmooth (x, 3, state);
    EXPECT_EQ (x[1], shape (tube_marshall, std::numeric_limits<float>::quiet_NaN()));
    EXPECT_EQ (x[2], shape (tube_marshall, -0.2f)) << "taken as held, as after rest";
    EXPECT_TRUE (state.isFinite());
}

// A sine driven hard into the curve at four times a 48 kHz working rate:
// the plain curve folds the harmonics it makes past that rate back between
// the note's own; the band-limiting form folds less (-41.3 against -47.9 dB
// over the whole band here; its gain is in what lands low, near the rate's
// multiples, the part that reaches the working band).
TEST (TubeStageSmooth, FoldsBackLessThanThePlainCurve)
{
    const auto stage = smoothStage (tube_marshall);
    const int rate = 192000, n = 65536;
    const double f0 = 1318.5;
    std::vector<float> plain ((size_t) n), smooth ((size_t) n);
    for (int i = 0; i < n; ++i)
        plain[(size_t) i] = smooth[(size_t) i] = (float) (20.0 * std::sin (2.0 * M_PI * f0 * i / rate));
    stage.Apply (plain.data(), n);
    TubeStage::Smooth state;
    stage.ApplySmooth (smooth.data(), n, state);
    const double plainDb = inharmonicDb (plain.data(), n, f0, rate);
    const double smoothDb = inharmonicDb (smooth.data(), n, f0, rate);
    EXPECT_LT (smoothDb, plainDb - 5.0) << "plain " << plainDb << " dB, smooth " << smoothDb << " dB";
}
