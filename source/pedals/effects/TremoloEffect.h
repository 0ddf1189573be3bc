#pragma once

#include <cmath>

// Tremolo: the gain swings sinusoidally between 1 and 1 - Amplitude.
struct TremoloEffect
{
    float phase = 0.0f;

    void process (float* x, int n, int sampleRate, float speed, float amplitude);
    bool isFinite() const { return std::isfinite (phase); }
    void recover() { if (! isFinite()) phase = 0.0f; }
};
