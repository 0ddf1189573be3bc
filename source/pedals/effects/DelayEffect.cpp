#include "DelayEffect.h"

#include "EffectSupport.h"
#include "dsp/StateFlush.h"

#include <algorithm>

using namespace effects;

void DelayEffect::process (float* x, int n, int sampleRate, float mix, float delayKnob, float feedbackKnob)
{
    delayTime = std::min (2000.0f, delayKnob * 2000.0f);
    feedback = feedbackKnob;

    // Each echo feeds back into the line the moment it sounds, so the echoes
    // repeat every M samples, scaled by the feedback each time. What the line
    // keeps is cleared under the state floor, like a filter state: a decayed
    // echo whose contribution already rounds to zero at the output must not
    // linger in the line and colour a note played a minute later.
    const int m = truncate ((float) sampleRate * delayTime * 0.001f) - 1;
    const float fb = feedback;
    FiniteWatch watch;
    line.process (m, n, [&] (const float* delayed, float* written, int offset, int count)
    {
        float* xs = x + offset;
        for (int k = 0; k < count; ++k)
        {
            const float d = delayed[k];
            const float w = d * fb + xs[k];
            written[k] = flushState (w);
            watch.see (w);
            xs[k] = xs[k] + d * mix;
        }
    });
    if (! watch.allFinite())
        lineFinite = false;
}

void DelayEffect::recover()
{
    if (! lineFinite)
    {
        line.clear();
        lineFinite = true;
    }
}
