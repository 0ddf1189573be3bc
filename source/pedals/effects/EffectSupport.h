#pragma once

#include "dsp/StateFlush.h"

#include <cmath>
#include <cstdint>

// Pointers to memory no other pointer of the loop reaches.
#if defined(__GNUC__) || defined(__clang__)
#define GRAVELMOOR_RESTRICT __restrict__
#else
#define GRAVELMOOR_RESTRICT
#endif

// Small helpers shared by the effect algorithms.
namespace effects
{
constexpr int maxBlock = 8192;
// Samples whose LFO phases are stepped, and their sines taken, together.
constexpr int sweepRun = 64;
constexpr double twoPi = 6.28318530718;

// Truncation towards zero, as a cast does. Every value real knobs and rates
// give is far inside the int range; values no parameter can give (NaN, huge)
// are pinned so that the conversion stays defined and the lines' clamps take
// over.
inline int truncate (double v)
{
    constexpr double limit = 268435456.0; // 2^28: leaves room for 3 x fc
    if (! (v > -limit))
        return v != v ? 0 : (int) -limit;
    return v < limit ? (int) v : (int) limit;
}

// Advances an LFO phase by one sample and wraps it into 0 .. 1.
inline float advancePhase (float phase, float increment)
{
    phase = phase + increment;
    if (phase > 1.0f)
        phase = phase - 1.0f;
    return phase;
}

// sin (phase * twoPi) for an LFO phase, without a library call per sample.
// The argument is reduced to within pi/4 of a multiple of pi/2 (pi/2 split in
// two parts, so the reduction itself adds no error for the few turns an LFO
// phase spans), then sine or cosine come from their Taylor series to the
// 15th/16th power, whose remainder on that range is below 1e-16: the result
// is the library's sine to within a unit or two in the last place of a
// double, which no single-precision sample downstream can tell apart.
// Arguments no LFO phase takes (NaN, huge) go to the library as before.
inline double lfoSine (float phase)
{
    const double x = (double) phase * twoPi;
    const double t = x * 0.63661977236758134308; // 2 / pi
    if (! (std::fabs (t) < 1.0e6))
        return std::sin (x);
    int k = (int) t;
    const double below = t - (double) k;
    if (below >= 0.5)
        ++k;
    else if (below <= -0.5)
        --k;
    const double r = (x - (double) k * 1.57079632673412561417) - (double) k * 6.07710050650619224932e-11;
    const double r2 = r * r;
    // Only the series the quadrant needs: it changes four times a period, so
    // the branch is all but free.
    double v;
    if ((k & 1) == 0)
        v = r * (1.0 + r2 * (-1.0 / 6.0 + r2 * (1.0 / 120.0 + r2 * (-1.0 / 5040.0 + r2 * (1.0 / 362880.0
                + r2 * (-1.0 / 39916800.0 + r2 * (1.0 / 6227020800.0 + r2 * (-1.0 / 1307674368000.0))))))));
    else
        v = 1.0 + r2 * (-0.5 + r2 * (1.0 / 24.0 + r2 * (-1.0 / 720.0 + r2 * (1.0 / 40320.0
                + r2 * (-1.0 / 3628800.0 + r2 * (1.0 / 479001600.0 + r2 * (-1.0 / 87178291200.0
                + r2 * (1.0 / 20922789888000.0))))))));
    return (k & 2) == 0 ? v : -v;
}

// Per-sample phase increment of an LFO running at speed * 5 Hz.
inline float lfoIncrement (float speed, int sampleRate)
{
    return (float) ((double) (speed * 5.0f) / (double) sampleRate);
}

// Delay in samples of a line for a delay in seconds at a rate.
inline int delaySamples (float seconds, int sampleRate)
{
    return truncate (seconds * (float) sampleRate) - 1;
}

// Watches what goes into a delay line or history: one ORed bit mark per value
// (nonFiniteMark), so one check tells whether all of it was finite, and a
// loop that watches still runs on vectors.
struct FiniteWatch
{
    std::uint32_t marks = 0;
    void see (float v) { marks |= nonFiniteMark (v); }
    void see (const FiniteWatch& other) { marks |= other.marks; }
    bool allFinite() const { return marksAllFinite (marks); }
};
} // namespace effects
