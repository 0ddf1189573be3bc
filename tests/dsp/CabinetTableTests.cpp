#include "FilterTableResponse.h"

#include "CabinetTables.h"

#include <gtest/gtest.h>

#include "dsp/Sos.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using filtertable::poleRadius;
using filtertable::responseDb;

namespace
{
// The cabinet magnitude curves the rows realise (dB, output gain included).
const double curveHz[15] { 30, 60, 100, 200, 300, 500, 700, 1000, 1500, 2000, 3000, 4000, 5000, 8000, 10000 };
const double curveDb[4][15] {
    { -2.4, -2.3, -2.2, -2.3, -2.7, -4.3, -7.0, -9.7, -8.9, -15.5, -13.5, -22.6, -30.5, -37.2, -42.3 },
    { -1.5, -1.4, -1.3, -1.5, -2.5, -6.1, -9.2, -8.8, -12.5, -10.6, -10.2, -10.6, -14.0, -23.7, -26.8 },
    { -1.3, -1.4, -1.6, -2.4, -3.5, -5.3, -6.7, -8.5, -8.3, -1.9, -5.7, -14.7, -33.7, -35.7, -31.2 },
    { 1.2, 1.1, 0.7, -1.3, -4.1, -9.1, -12.2, -12.2, -12.3, -12.0, -7.1, -15.2, -20.4, -32.2, -46.6 },
};

struct Rate
{
    int hz;
    const float* rows;
    const float* gains;
    float outputGains[4];
};

const Rate rates[] {
    { 44100, hpsos2_44100, hpgain2_44100, { 0.01079767f, 0.0249947f, 0.01707174f, 0.02515559f } },
    { 48000, hpsos2_48000, hpgain2_48000, { 0.00824428f, 0.03366864f, 0.02124686f, 0.01820018f } },
};

const float* rowOf (const Rate& r, int row) { return r.rows + cabinetRowCoefficients * row; }
const float* gainsOf (const Rate& r, int row) { return r.gains + cabinetRowGains * row; }

double rowDb (const Rate& r, int row, double hz)
{
    return responseDb (rowOf (r, row), gainsOf (r, row), cabinetSectionCount, hz, r.hz);
}

// The straight line in dB over log-frequency between the curve points.
double lineDb (int row, double hz)
{
    int i = 0;
    while (i < 13 && hz > curveHz[i + 1])
        ++i;
    const double t = std::log (hz / curveHz[i]) / std::log (curveHz[i + 1] / curveHz[i]);
    return curveDb[row][i] + t * (curveDb[row][i + 1] - curveDb[row][i]);
}
} // namespace

TEST (CabinetTables, LayoutScaleValuesAndOutputGains)
{
    for (const auto& r : rates)
        for (int row = 0; row < cabinetRowCount; ++row)
        {
            SCOPED_TRACE (testing::Message() << r.hz << " row " << row);
            for (int k = 0; k < cabinetSectionCount; ++k)
            {
                EXPECT_EQ (rowOf (r, row)[6 * k + 3], 1.0f) << "a0 of section " << k;
                EXPECT_EQ (gainsOf (r, row)[k], 1.0f) << "scale value of section " << k;
            }
            EXPECT_EQ (gainsOf (r, row)[cabinetSectionCount], r.outputGains[row]);
        }
}

TEST (CabinetTables, EveryPoleInsideRadius099)
{
    for (const auto& r : rates)
        for (int row = 0; row < cabinetRowCount; ++row)
            for (int k = 0; k < cabinetSectionCount; ++k)
            {
                const float* s = rowOf (r, row) + 6 * k;
                EXPECT_LT (poleRadius (s[4], s[5]), 0.99) << r.hz << " row " << row << " section " << k;
            }
}

// Within 1 dB of the curve at every point; at 48 kHz the points from
// 5 kHz up may be off by 3 dB.
TEST (CabinetTables, RowsFollowTheMeasuredCurves)
{
    for (const auto& r : rates)
        for (int row = 0; row < cabinetRowCount; ++row)
        {
            double worst = 0.0;
            for (int i = 0; i < 15; ++i)
            {
                const double deviation = rowDb (r, row, curveHz[i]) - curveDb[row][i];
                const double tolerance = (r.hz == 48000 && curveHz[i] >= 5000.0) ? 3.0 : 1.0;
                EXPECT_LE (std::abs (deviation), tolerance) << r.hz << " row " << row << " at " << curveHz[i] << " Hz";
                worst = std::max (worst, std::abs (deviation));
            }
            RecordProperty ("worst_db_" + std::to_string (r.hz) + "_row" + std::to_string (row), std::to_string (worst));
        }
}

// Between neighbouring points the response may round the corners of the
// straight line but must not stand up as a resonance more than 2 dB above it.
TEST (CabinetTables, NoResonanceAboveTheStraightLineBetweenPoints)
{
    for (const auto& r : rates)
        for (int row = 0; row < cabinetRowCount; ++row)
        {
            double worst = -100.0, worstHz = 0.0;
            const int steps = 6000;
            for (int i = 0; i <= steps; ++i)
            {
                const double hz = 30.0 * std::pow (10000.0 / 30.0, (double) i / steps);
                const double excess = rowDb (r, row, hz) - lineDb (row, hz);
                if (excess > worst)
                    worst = excess, worstHz = hz;
            }
            EXPECT_LE (worst, 2.0) << r.hz << " row " << row << " at " << worstHz << " Hz";
        }
}

// A full-scale sweep must not overflow any state, and once the input stops
// the row's output must fall to exact zeros. Cycles of a few flush quanta
// that the recursive sections can keep up on their own reach the last,
// pole-free section far below its 1e-10 output flush.
TEST (CabinetTables, FullScaleSweepThenSilenceEndsInExactZeros)
{
    constexpr double pi = 3.14159265358979323846;
    for (const auto& r : rates)
        for (int row = 0; row < cabinetRowCount; ++row)
        {
            SCOPED_TRACE (testing::Message() << r.hz << " row " << row);
            Sos sos;
            sos.configure (rowOf (r, row), gainsOf (r, row), cabinetSectionCount);
            const float* last = rowOf (r, row) + 6 * (cabinetSectionCount - 1);
            EXPECT_TRUE (last[4] == 0.0f && last[5] == 0.0f) << "the last section has no poles";

            const int sweepLength = 2 * r.hz, block = 512;
            const double f0 = 20.0, f1 = 0.95 * r.hz / 2.0, span = std::log (f1 / f0);
            std::vector<float> x (block);
            float peak = 0.0f, largestState = 0.0f;
            for (int start = 0; start < sweepLength; start += block)
            {
                for (int i = 0; i < block; ++i)
                {
                    const double t = (double) (start + i) / sweepLength;
                    x[i] = (float) std::sin (2.0 * pi * f0 * sweepLength / r.hz / span * (std::exp (t * span) - 1.0));
                }
                sos.SosApply (x.data(), block);
                for (float v : x)
                    peak = std::max (peak, std::abs (v));
                for (int k = 0; k < cabinetSectionCount; ++k)
                    largestState = std::max ({ largestState, std::abs (sos.state[k][0]), std::abs (sos.state[k][1]) });
            }
            EXPECT_TRUE (std::isfinite (largestState));
            EXPECT_LT (largestState, 1.0e25f);
            EXPECT_LT (peak, 1.6f) << "the curves peak at +1.2 dB";
            EXPECT_GT (peak, 0.5f);

            // A quarter of a second to ring out, then a second of exact zeros.
            int nonZero = 0;
            const int ringOut = r.hz / 4;
            for (int start = 0; start < ringOut + r.hz; start += block)
            {
                std::fill (x.begin(), x.end(), 0.0f);
                sos.SosApply (x.data(), block);
                if (start >= ringOut)
                    for (float v : x)
                        nonZero += v != 0.0f;
            }
            EXPECT_EQ (nonZero, 0);
            const int lastSection = cabinetSectionCount - 1;
            EXPECT_EQ (sos.state[lastSection][0], 0.0f);
            EXPECT_EQ (sos.state[lastSection][1], 0.0f);
        }
}
