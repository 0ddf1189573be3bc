#include "TremoloEffect.h"

#include "EffectSupport.h"

using namespace effects;

void TremoloEffect::process (float* x, int n, int sampleRate, float speed, float amplitude)
{
    const float inc = lfoIncrement (speed, sampleRate);
    const double amp = (double) amplitude;
    float p = phase;

    for (int i = 0; i < n; ++i)
    {
        p = advancePhase (p, inc);
        x[i] = (float) ((double) x[i] * (1.0 - (lfoSine (p) + 1.0) * amp * 0.5));
    }

    phase = p;
}
