#include "TubeCurves.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr int size = 65536;

double input (int i) { return i / 32768.0 - 1.0; }

// Slope of the secant over `span` entries starting at i.
double secant (const float* curve, int i, int span)
{
    return ((double) curve[i + span] - (double) curve[i]) * 32768.0 / span;
}

struct CurveCase
{
    const char* name;
    const float* curve;
    int direction; // +1 non-decreasing, -1 non-increasing
    double slopeAtZero;
};

const CurveCase curves[] = {
    { "tube_marshall", tube_marshall, +1, 1.466 },
    { "tube_el34", tube_el34, -1, -1.62 },
};
} // namespace

TEST (TubeCurves, AreMonotone)
{
    for (const auto& c : curves)
        for (int i = 0; i + 1 < size; ++i)
            ASSERT_GE (c.direction * ((double) c.curve[i + 1] - (double) c.curve[i]), 0.0)
                << c.name << " entry " << i << " (x = " << input (i) << ")";
}

// No kinks: the slope, measured over short spans (long enough that the float
// rounding of the entries does not swamp it), moves only a little from one
// span to the next anywhere on the curve. A curve joined from straight
// pieces, or one whose slope jumps at a point, fails this by a wide margin.
TEST (TubeCurves, HaveAContinuousSlope)
{
    const int span = 32;
    for (const auto& c : curves)
    {
        double largestStep = 0.0;
        int where = 0;
        for (int i = 0; i + 2 * span < size - 1; i += span)
        {
            const double step = std::fabs (secant (c.curve, i + span, span) - secant (c.curve, i, span));
            if (step > largestStep)
            {
                largestStep = step;
                where = i + span;
            }
        }
        EXPECT_LT (largestStep, 0.02) << c.name << " near x = " << input (where);
    }
}

TEST (TubeCurves, HaveTheirSmallSignalSlope)
{
    for (const auto& c : curves)
    {
        // Over +-1/512 around the centre entry.
        const double slope = ((double) c.curve[32768 + 64] - (double) c.curve[32768 - 64]) * 32768.0 / 128.0;
        EXPECT_NEAR (slope, c.slopeAtZero, 0.01) << c.name;
    }
}

TEST (TubeCurves, MarshallIsAsymmetricWithFlatEnds)
{
    // Flat from the first entry through the one for x = -0.8 (and the next, so
    // that an input of -0.8 interpolates between plateau entries), and from
    // the entry below x = 0.7499 to the end.
    for (int i = 0; i <= 6554; ++i)
        ASSERT_EQ (tube_marshall[i], -0.98150116f) << i;
    for (int i = 57340; i < size; ++i)
        ASSERT_EQ (tube_marshall[i], 0.99975204f) << i;
    EXPECT_GT (tube_marshall[6600], tube_marshall[6554]);
    EXPECT_LT (tube_marshall[57300], tube_marshall[57340]);

    // Not an odd function: the positive half rises faster than the negative
    // half falls.
    for (int d : { 1024, 4096, 8192 })
        EXPECT_GT (tube_marshall[32768 + d] - tube_marshall[32768],
                   tube_marshall[32768] - tube_marshall[32768 - d])
            << d;
}

TEST (TubeCurves, El34RunsFromOneToItsEndValue)
{
    EXPECT_EQ (tube_el34[0], 1.0f);
    EXPECT_EQ (tube_el34[65534], -0.89696914f);
    EXPECT_EQ (tube_el34[32768], 0.0f);
}
