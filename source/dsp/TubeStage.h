#pragma once

#include <cmath>

// Static waveshaper: every sample is looked up, with linear interpolation, in
// a 65,536-entry transfer curve spanning -1 to +1 (entry i is the output for
// the input i / 32768 - 1).
struct TubeStage
{
    static constexpr int curveSize = 65536;
    const float* curve = nullptr;
    // The curve's integral at each entry (prepareSmooth), shared by every
    // stage with the same curve.
    const double* integral = nullptr;

    // Shapes `count` samples in place. Inputs below the second entry give the
    // first entry; inputs from entry 65534 up give entry 65534 (the last entry
    // is never read), so any value, however large, stays on the curve.
    void Apply (float* samples, int count) const;

    // The band-limiting form of the curve for the oversampled path: each
    // output is the curve's mean between the previous input and this one,
    // (F(x) - F(x')) / (x - x') with F the curve's integral, instead of its
    // value at this one. The mean is the curve seen through a one-sample box,
    // whose response has nulls at the rate and its multiples, so what the
    // curve makes near them (which would fold back onto the band) is cut by
    // tens of dB, while the band keeps its gain (it adds half a sample of
    // delay at the rate it runs at). The same curve, the same clamps.
    struct Smooth
    {
        double previous = 0.0, previousIntegral = 0.0;
        // False: the next input is taken as held for ever (its output is
        // the curve's value there), as a stage starting from rest.
        bool held = false;

        bool isFinite() const { return ! held || (std::isfinite (previous) && std::isfinite (previousIntegral)); }
    };

    // Not real-time: looks up (or computes, once per process and curve) the
    // curve's integral, which ApplySmooth needs. Call after setting `curve`.
    void prepareSmooth();

    // Shapes `count` samples in place through the band-limiting form;
    // `state` carries the previous input from call to call.
    void ApplySmooth (float* samples, int count, Smooth& state) const;

    // The curve's output for an input of 0 (what the stage gives for silence).
    float idleOutput() const
    {
        float x = 0.0f;
        Apply (&x, 1);
        return x;
    }
};
