/*
 * Gates a block in place: each sample's magnitude drives the envelope, the gain steps down or up
 * against the threshold, is clamped to closedGain..1 and scales the sample, and both carry to the
 * next block.
 */
#include "NoiseGate.h"

#include <algorithm>
#include <cmath>

void NoiseGate::Apply (Frame frame, float noise)
{
    const double threshold = (double) noise * 0.001;
    if (atRest)
    {
        // A positive setting starts shut, a zero one open.
        gain = threshold > 0.0 ? closedGain : 1.0f;
        envelope = 0.0f;
        atRest = false;
    }
    float env = envelope;
    float g = gain;

    for (int i = 0; i < frame.length; ++i)
    {
        const float a = std::abs (frame.data[i]);
        if (a > env)
            env = (float) (0.99 * env + 0.01 * a);
        else
            env = (float) (0.9995 * env + 0.0005 * a);

        // The envelope is never negative, so a zero threshold only ever opens the gate.
        if (threshold > env)
            g = (float) (g * 0.999);
        else
            g = (float) (g * 1.1);

        g = std::max (std::min (g, 1.0f), closedGain);
        frame.data[i] = g * frame.data[i];
    }

    envelope = env;
    gain = g;
}

bool NoiseGate::isFinite() const
{
    return std::isfinite (envelope) && std::isfinite (gain);
}
