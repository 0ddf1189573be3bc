/*
 * Scales each sample by a gain swept by a sine LFO, filling sines in runs of sweepRun and carrying
 * the phase across blocks.
 */
#include "TremoloEffect.h"

#include "LfoSines.h"

#include <algorithm>

using namespace effects;

void TremoloEffect::process (float* x, int n, int sampleRate, float speed, float amplitude)
{
    const float inc = lfoIncrement (speed, sampleRate);
    const double amp = (double) amplitude;
    float p = phase;

    double sines[sweepRun];
    for (int start = 0; start < n; start += sweepRun)
    {
        const int m = std::min (sweepRun, n - start);
        p = sweepSines (p, inc, sines, m);

        float* y = x + start;
        // With sine s in [-1, 1], the gain is 1 - (s + 1) * amp / 2: s = -1 gives 1, s = 1 gives 1
        // - amp.
        for (int i = 0; i < m; ++i)
            y[i] = (float) ((double) y[i] * (1.0 - (sines[i] + 1.0) * amp * 0.5));
    }

    phase = p;
}
