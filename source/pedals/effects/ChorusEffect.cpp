#include "ChorusEffect.h"
#include "LfoSines.h"

#include <algorithm>

using namespace effects;

void ChorusEffect::process (float* x, int n, int sampleRate, float mix, float speed, float amplitude)
{
    constexpr unsigned int historyMask = historySize - 1;
    const double sr = (double) sampleRate;
    const float depth = (float) std::min (0.1, (double) (float) ((double) amplitude * 0.005));
    int d = truncate ((double) depth * sr);

    // The sweep reads up to d + 1 samples back: keep that inside the history
    // (beside the block itself) even for rates far above any the pedals run at.
    d = std::max (0, std::min (d, historySize - maxBlock - 2));
    const float deepest = (float) (d + 1);

    // The block goes into the history first, so H(t) is the input of absolute
    // sample t; sample i of the block then reads H(t_i - (d + 1) + j) and the
    // one after, exactly as if the history had been shifted, whatever the
    // block length.
    const unsigned int start = written;
    FiniteWatch watch;
    for (int i = 0; i < n; ++i)
    {
        history[(start + (unsigned int) i) & historyMask] = x[i];
        watch.see (x[i]);
    }
    written = start + (unsigned int) n;

    const float inc = lfoIncrement (speed, sampleRate);
    const float dry = 1.0f - mix;
    float p = phase;

    double sines[sweepRun];
    for (int i = 0; i < n; ++i)
    {
        const int k = i % sweepRun;
        if (k == 0)
            p = sweepSines (p, inc, sines, std::min (sweepRun, n - i));
        // f is held in single precision, so at the far end of the sweep it can
        // round up to d + 1: the current sample, with the next one weighted 0.
        float f = (float) ((sines[k] * 0.5 + 0.5) * (double) depth * sr);
        // Real knob values keep f inside 0 .. d + 1; this only guards the
        // history against knob values no parameter can take (negative, NaN).
        if (! (f >= 0.0f))
            f = 0.0f;
        if (f > deepest)
            f = deepest;
        const int j = (int) f;
        const unsigned int at = start + (unsigned int) i - (unsigned int) (d + 1) + (unsigned int) j;
        const double a = (double) history[at & historyMask];
        const double fraction = (double) f - (double) j;
        // At the far end the next sample weighs 0; it may not have arrived
        // yet, so it is not read at all.
        const double b = fraction > 0.0 ? (double) history[(at + 1u) & historyMask] : a;
        const float y = (float) (a + (b - a) * fraction);
        x[i] = y * mix + x[i] * dry;
    }

    phase = p;
    if (! watch.allFinite())
        historyFinite = false;
}

void ChorusEffect::recover()
{
    if (! historyFinite)
    {
        std::fill (history, history + historySize, 0.0f);
        written = 0;
        historyFinite = true;
    }
    if (! std::isfinite (phase))
        phase = 0.0f;
}
