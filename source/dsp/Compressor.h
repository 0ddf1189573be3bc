#pragma once

#include "Frame.h"

// Feed-forward peak compressor shared by the amplifier channels and the
// compressor pedal: an instant-attack envelope detector with a 50 ms decay, a
// power-law gain above the threshold, separate smoothing of falling and
// rising gain, and a make-up gain.
struct Compressor
{
    // Both start (and reset) where a long silence leaves them: the detector
    // at rest and the gain fully open, so a new instance's first note is not
    // pulled down and let up over the release time.
    float envelope = 0.0f; // detector output, linear amplitude
    float gain = 1.0f;     // smoothed gain, linear (before make-up)

    // attack:    gain-fall time setting (10 gives 1 ms); below 1 counts as 1.
    // release:   gain-rise time constant in ms; below 1 counts as 1.
    // threshold: t, the threshold amplitude being 10^(-2 t).
    // ratio:     compression ratio above the threshold (1: none).
    // makeUp:    linear gain applied after compression.
    void Apply (Frame frame, float attack, float release, float threshold,
                float ratio, float makeUp, int sampleRate);

    bool isFinite() const;
    void reset() { envelope = 0.0f; gain = 1.0f; }

private:
    // The per-block constants, worked out again only when a setting they
    // come from changes (a NaN setting never compares equal, so it is never
    // kept).
    float keptAttack = 0.0f, keptRelease = 0.0f, keptThreshold = 0.0f;
    int keptRate = 0;
    float thresholdAmplitude = 1.0f;
    double attackCoefficient = 0.0, releaseCoefficient = 0.0, detectorCoefficient = 0.0;

    void updateCoefficients (float attack, float release, float threshold, int sampleRate);
};
