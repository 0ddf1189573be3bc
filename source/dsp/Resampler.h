#pragma once

#include "Frame.h"
#include "Sos.h"

// Integer-factor (2 or 4) decimator or interpolator with a ten-section
// anti-alias low-pass.
struct Resampler
{
    static constexpr int bufferSize = 8192;

    int factor = 2;
    int down = 1;
    Frame output;
    float buffer[bufferSize] = {};
    Sos filter;

    // Sets factor and direction, points the filter at the anti-alias table of
    // that factor and zeroes its state.
    void configure (int newFactor, bool isDown);

    // Replaces *frame by this resampler's output block.
    void Apply (Frame* frame);
};
