#pragma once

#include "Frame.h"
#include "Sos.h"

// Integer-factor (2 or 4) decimator or interpolator with a ten-section
// anti-alias low-pass that runs at the higher of the two rates.
struct Resampler
{
    static constexpr int bufferSize = 8192;

    int factor = 2;
    int down = 1;          // nonzero: decimate; zero: interpolate
    Frame output;          // the block the last Apply produced, inside buffer
    float buffer[bufferSize] = {};
    Sos filter;

    // Sets factor (2 or 4; anything else is ignored) and direction, points
    // the filter at that factor's anti-alias table and zeroes its state.
    void configure (int newFactor, bool isDown);

    // Replaces *frame by this resampler's output block. Decimating filters
    // the caller's samples in place before picking every factor-th one;
    // interpolating holds each sample factor times and filters the result.
    void Apply (Frame* frame);
};
