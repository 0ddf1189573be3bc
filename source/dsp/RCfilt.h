#pragma once

#include "Frame.h"

// One-pole low-pass or high-pass filter. The owner computes the coefficient
// from a corner frequency whenever the working rate is set.
struct RCfilt
{
    bool lowPass = true;
    float previousInput = 0.0f;
    float previousOutput = 0.0f;
    float coefficient = 0.0f;

    // Coefficient for a corner frequency at a sample rate, in single precision:
    // w = 2*pi*f / fs; low-pass w / (w + 1), high-pass 1 / (w + 1).
    static float coefficientFor (bool isLowPass, float cornerHz, float sampleRate);

    // Sets kind and coefficient and zeroes the state.
    void setup (bool isLowPass, float cornerHz, int sampleRate);

    void Apply (Frame frame);

    void reset() { previousInput = previousOutput = 0.0f; }
    bool isFinite() const;
};
