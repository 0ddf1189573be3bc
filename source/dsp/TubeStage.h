#pragma once

// Static waveshaper: every sample is looked up, with linear interpolation, in
// a 65,536-entry transfer curve spanning -1 to +1 (entry i is the output for
// the input i / 32768 - 1).
struct TubeStage
{
    static constexpr int curveSize = 65536;
    const float* curve = nullptr;

    // Shapes `count` samples in place. Inputs below the second entry give the
    // first entry; inputs from entry 65534 up give entry 65534 (the last entry
    // is never read), so any value, however large, stays on the curve.
    void Apply (float* samples, int count) const;

    // The curve's output for an input of 0 (what the stage gives for silence).
    float idleOutput() const
    {
        float x = 0.0f;
        Apply (&x, 1);
        return x;
    }
};
