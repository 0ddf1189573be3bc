#pragma once

#include "Frame.h"

// Noise gate of the second channel: an envelope follower (fast up, slow down)
// against a threshold; the gain opens by about 0.8 dB per sample while the
// envelope is at or above it and closes by about 0.009 dB per sample below
// it, never by more than 40 dB. Its state survives prepare.
//
// A new (or reset) gate starts where a long silence would have left it: shut
// when the setting is above zero, open at zero. Which of the two that is
// depends on the setting, so it is decided by the first block it sees.
struct NoiseGate
{
    static constexpr float closedGain = 0.01f; // -40 dB

    float envelope = 0.0f;
    float gain = 1.0f;
    bool atRest = true; // no block seen since construction or reset

    // noise: the gate setting, 0 to 1; the threshold is noise x 0.001.
    void Apply (Frame frame, float noise);

    bool isFinite() const;
    void reset() { envelope = 0.0f; gain = 1.0f; atRest = true; }
};
