#pragma once

#include "EffectSupport.h"

// Vibrato/chorus: the input delayed by a sinusoidally swept 1 to d + 1
// samples (up to 5 ms), mixed with the dry input.
struct ChorusEffect
{
    // A block plus 0.1 s at 192 kHz, rounded up to a power of two.
    static constexpr int historySize = 32768;

    float phase = 0.0f;
    // The recent input as a ring addressed by absolute sample count, so what
    // the sweep reads never depends on where a block starts.
    float history[historySize] = {};
    unsigned int written = 0; // samples written so far, modulo 2^32
    bool historyFinite = true;

    void process (float* x, int n, int sampleRate, float mix, float speed, float amplitude);
    bool isFinite() const { return historyFinite && std::isfinite (phase); }
    void recover();
};
