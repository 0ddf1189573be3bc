/*
 * Checks the fixed second-order-section tables from FilterTables.h by their layout, a few stored
 * values and their frequency responses, which the filtertable helpers compute in double.
 * fixedFilters pairs each table with its section count and expected output gain for the layout
 * test. The response tests call responseDb directly at chosen frequencies; the anti-alias filters
 * are evaluated at rate 1.0, so their frequencies are fractions of the sample rate.
 */
#include "FilterTableResponse.h"

#include "FilterTables.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using filtertable::poleRadius;
using filtertable::responseDb;

namespace
{
// rows holds 6 floats per section (b0 b1 b2 a0 a1 a2); gains holds sections + 1 entries, the
// per-section scale values followed by the output gain at gains[sections].
struct FixedFilter
{
    std::string name;
    const float* rows;
    const float* gains;
    int sections;
    float outputGain;
};

const std::vector<FixedFilter>& fixedFilters()
{
    // Function-local static, built on first call and returned by reference, so each loop reuses
    // the same list.
    static const std::vector<FixedFilter> all {
        { "hpsoslp2_44100", hpsoslp2_44100, hpgainlp2_44100, 2, 0.06917529f },
        { "hpsoslp2_48000", hpsoslp2_48000, hpgainlp2_48000, 2, 0.05298685f },
        { "hpsoshp2_44100", hpsoshp2_44100, hpgainhp2_44100, 1, 0.9949754f },
        { "hpsoshp2_48000", hpsoshp2_48000, hpgainhp2_48000, 1, 0.99538267f },
        { "sosFilt2", sosFilt2, gFilt2, 10, 0.00836936f },
        { "sosFilt4", sosFilt4, gFilt4, 10, 0.00065968f },
    };
    return all;
}
} // namespace

TEST (FilterTables, LayoutScaleValuesAndStability)
{
    for (const auto& f : fixedFilters())
    {
        SCOPED_TRACE (f.name);
        for (int k = 0; k < f.sections; ++k)
        {
            // The reference recursions in the Sos tests never read a0, so a table is only valid
            // with a0 exactly 1.
            EXPECT_EQ (f.rows[6 * k + 3], 1.0f) << "a0 of section " << k;
            // Only gains[sections] is applied to the output (a {1, 1, 0.75} gain array scales by
            // 0.75 alone), so a scale value other than 1 would be silently ignored.
            EXPECT_EQ (f.gains[k], 1.0f) << "scale value of section " << k;
            // For complex poles the radius is sqrt(a2); it must stay below 1, inside the unit
            // circle, or the section would not decay.
            EXPECT_LT (poleRadius (f.rows[6 * k + 4], f.rows[6 * k + 5]), 1.0) << "section " << k;
        }
        EXPECT_EQ (f.gains[f.sections], f.outputGain);
    }
}

// Spot checks of the transcription: first, middle and last rows.
TEST (FilterTables, SelectedCoefficients)
{
    struct Entry { const char* name; const float* table; int index; float value; };
    const Entry entries[] {
        { "hpsoslp2_44100 s0 a1", hpsoslp2_44100, 4, -0.1520541f },
        { "hpsoslp2_44100 s1 b1", hpsoslp2_44100, 7, 1.9999999f },
        { "hpsoslp2_48000 s1 a2", hpsoslp2_48000, 11, 0.46023366f },
        { "hpsoshp2_44100 a2", hpsoshp2_44100, 5, 0.989976f },
        { "hpsoshp2_48000 a1", hpsoshp2_48000, 4, -1.9907441f },
        { "sosFilt2 s0 b1", sosFilt2, 1, 1.979716f },
        { "sosFilt2 s4 a2", sosFilt2, 29, 0.37486193f },
        { "sosFilt2 s8 a1", sosFilt2, 52, -0.00271178f },
        { "sosFilt2 s9 a2", sosFilt2, 59, 0.93042994f },
        { "sosFilt4 s0 a2", sosFilt4, 5, 0.01245072f },
        { "sosFilt4 s3 b1", sosFilt4, 19, -0.28995946f },
        { "sosFilt4 s9 a1", sosFilt4, 58, -1.4076989f },
    };
    for (const auto& e : entries)
        EXPECT_EQ (e.table[e.index], e.value) << e.name;
}

TEST (FilterTables, CabinetLowPassAndHighPassAreUnityInTheMidrangeAndMeetTheirCorners)
{
    struct Case { const char* name; const float* rows; const float* gains; int sections; double rate; double corner; };
    const Case cases[] {
        { "low-pass 44100", hpsoslp2_44100, hpgainlp2_44100, 2, 44100.0, 10000.0 },
        { "low-pass 48000", hpsoslp2_48000, hpgainlp2_48000, 2, 48000.0, 10000.0 },
        { "high-pass 44100", hpsoshp2_44100, hpgainhp2_44100, 1, 44100.0, 50.0 },
        { "high-pass 48000", hpsoshp2_48000, hpgainhp2_48000, 1, 48000.0, 50.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // 1000 Hz lies between both corners, so it must sit at 0 dB; at the corner -3.01 dB is
        // half power.
        EXPECT_NEAR (responseDb (c.rows, c.gains, c.sections, 1000.0, c.rate), 0.0, 0.01);
        EXPECT_NEAR (responseDb (c.rows, c.gains, c.sections, c.corner, c.rate), -3.01, 0.05);
    }
    // Fourth order falls 24 dB per octave well above the corner, second order
    // 12 dB per octave well below it.
    EXPECT_LT (responseDb (hpsoslp2_44100, hpgainlp2_44100, 2, 20000.0, 44100.0), -24.0);
    // 12.5 Hz is two octaves below the 50 Hz corner, so 12 dB per octave gives about -24 dB.
    EXPECT_NEAR (responseDb (hpsoshp2_48000, hpgainhp2_48000, 1, 12.5, 48000.0), -24.1, 0.2);
}

TEST (FilterTables, AntiAliasFiltersHaveUnityDcAFlatPassbandAndAnEightyDbStopband)
{
    struct Case { const char* name; const float* rows; const float* gains; double passEdge; double halfPower; double stopEdge; };
    const Case cases[] {
        { "sosFilt2", sosFilt2, gFilt2, 0.22, 0.2465, 0.265 },
        { "sosFilt4", sosFilt4, gFilt4, 0.11, 0.1215, 0.1353 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_NEAR (responseDb (c.rows, c.gains, 10, 0.0, 1.0), 0.0, 0.0001);
        double passMin = 0.0, passMax = -1000.0;
        // 2001 points from DC to the pass edge; the ripple must stay between -0.01 and +0.0001 dB.
        for (int i = 0; i <= 2000; ++i)
        {
            const double db = responseDb (c.rows, c.gains, 10, c.passEdge * i / 2000.0, 1.0);
            passMin = std::min (passMin, db);
            passMax = std::max (passMax, db);
        }
        EXPECT_GT (passMin, -0.01);
        EXPECT_LT (passMax, 0.0001);
        // Bisection: a point still above -3 dB moves lo up, otherwise hi moves down; 60 halvings
        // shrink the 0.045 interval of sosFilt2 far below the 0.0005 tolerance.
        double lo = c.passEdge, hi = c.stopEdge; // the response falls monotonically in between
        for (int i = 0; i < 60; ++i)
        {
            const double mid = 0.5 * (lo + hi);
            (responseDb (c.rows, c.gains, 10, mid, 1.0) > -3.0 ? lo : hi) = mid;
        }
        EXPECT_NEAR (lo, c.halfPower, 0.0005) << "-3 dB point";

        double stopMax = -1000.0;
        // 20001 points from the stop edge to 0.5, which is Nyquist at rate 1.0.
        for (int i = 0; i <= 20000; ++i)
            stopMax = std::max (stopMax, responseDb (c.rows, c.gains, 10, c.stopEdge + (0.5 - c.stopEdge) * i / 20000.0, 1.0));
        EXPECT_LT (stopMax, -79.99);
        EXPECT_GT (stopMax, -80.5) << "equiripple stopband touches -80 dB";
    }
}
