#include "Compressor.h"

#include "CompressorGain.h"

#include <algorithm>
#include <cmath>

bool Compressor::isFinite() const
{
    return std::isfinite (envelope) && std::isfinite (gain);
}

void Compressor::updateCoefficients (float attack, float release, float threshold, int sampleRate)
{
    if (attack == keptAttack && release == keptRelease && threshold == keptThreshold && sampleRate == keptRate)
        return;
    keptAttack = attack;
    keptRelease = release;
    keptThreshold = threshold;
    keptRate = sampleRate;

    const double fs = (double) sampleRate;
    const float exponent = (float) (-2.0 * (double) threshold);
    thresholdAmplitude = (float) std::pow (10.0, (double) exponent);
    attackCoefficient = std::exp ((-10000.0 / fs) / std::max (1.0, (double) attack));
    releaseCoefficient = std::exp ((-1000.0 / fs) / std::max (1.0, (double) release));
    detectorCoefficient = std::exp ((-1000.0 / fs) / 50.0);
}

void Compressor::Apply (Frame frame, float attack, float release, float threshold,
                        float ratio, float makeUp, int sampleRate)
{
    const int n = frame.length;
    if (n <= 0)
        return;

    updateCoefficients (attack, release, threshold, sampleRate);
    const float thresholdAmp = thresholdAmplitude;
    const double cAttack = attackCoefficient, cRelease = releaseCoefficient, cDetect = detectorCoefficient;
    const double takeAttack = 1.0 - cAttack, takeRelease = 1.0 - cRelease, takeDetect = 1.0 - cDetect;

    float env = envelope;
    float g = gain;

    // The detector and the gain smoothing are recursions, one sample after
    // the other; the curve between them is not, so it runs over a run of
    // detector levels at once, on vector lanes.
    constexpr int runLength = 64;
    float levels[runLength];
    float targets[runLength];

    for (int start = 0; start < n; start += runLength)
    {
        float* data = frame.data + start;
        const int m = std::min (runLength, n - start);

        bool anyAbove = false;
        for (int i = 0; i < m; ++i)
        {
            const float v = std::fabs (data[i]);
            // Peaks are caught at once; the detector then decays over 50 ms.
            if (v > env)
                env = v;
            else
                env = (float) ((double) v * takeDetect + (double) env * cDetect);
            levels[i] = env;
            anyAbove |= env > thresholdAmp;
        }

        if (anyAbove)
            compressor_gain::targets (LaneKernels::widest(), levels, targets, m, thresholdAmp, ratio);
        else
            std::fill (targets, targets + m, 1.0f);

        for (int i = 0; i < m; ++i)
        {
            const float target = targets[i];
            const bool falling = g > target;
            const double coef = falling ? cAttack : cRelease;
            const double take = falling ? takeAttack : takeRelease;
            const float previous = g;
            g = (float) ((double) target * take + (double) g * coef);
            // Below the threshold the gain rises towards 1, but in float its
            // step falls under half a float step short of 1 and it stalls
            // there for ever (at 0.99886, -0.01 dB, with the 800 ms release):
            // then it is at rest, and at rest the gain is exactly open, as a
            // new compressor starts. Otherwise the note after a long silence
            // would differ from a new instance's.
            if (target == 1.0f && g == previous)
                g = 1.0f;

            data[i] = (g * makeUp) * data[i];
        }
    }

    envelope = env;
    gain = g;
}
