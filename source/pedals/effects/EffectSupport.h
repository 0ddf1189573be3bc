#pragma once

#include <cmath>

// Small helpers shared by the effect algorithms.
namespace effects
{
constexpr int maxBlock = 8192;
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

// Watches what goes into a delay line or history: x * 0 is 0 for every
// finite x and NaN otherwise, so one sum tells whether all of it was finite.
struct FiniteWatch
{
    float sum = 0.0f;
    void see (float v) { sum += v * 0.0f; }
    bool allFinite() const { return std::isfinite (sum); }
};
} // namespace effects
