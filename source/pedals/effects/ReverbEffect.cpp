#include "ReverbEffect.h"

#include "dsp/StateFlush.h"

#include <algorithm>

using namespace effects;

namespace
{
struct CombTuning
{
    float length;
    float gain;
};

// Comb lengths (relative to 1618) and gains, and the all-pass lengths: the
// classic mutually prime ratios that keep the combs' echoes from piling up.
constexpr CombTuning combTunings[ReverbEffect::combCount] = {
    { 1116.0f, 0.805f }, { 1356.0f, 0.827f }, { 1422.0f, 0.783f }, { 1617.0f, 0.764f }
};
constexpr float allPassLengths[ReverbEffect::allPassCount] = { 225.0f, 341.0f, 441.0f };
} // namespace

void ReverbEffect::updateUnits (float roomSize, float reflection, int sampleRate)
{
    if (roomSize == keptRoomSize && reflection == keptReflection && sampleRate == keptRate)
        return;
    keptRoomSize = roomSize;
    keptReflection = reflection;
    keptRate = sampleRate;

    const float room = (float) std::min (0.3, (double) truncate (roomSize * 40.0f + 10.0f) * 0.00294);
    for (int k = 0; k < combCount; ++k)
    {
        CombUnit& comb = combs[k];
        comb.delayTime = std::min (0.3f, room * combTunings[k].length / 1618.0f);
        comb.delay = delaySamples (comb.delayTime, sampleRate);
        comb.feedback = (float) ((double) (combTunings[k].gain * reflection) / 0.828);
    }
    const float g = (float) ((double) (0.7f * reflection) / 0.828);
    for (int k = 0; k < allPassCount; ++k)
    {
        AllPassUnit& unit = allPasses[k];
        unit.delayTime = std::min (0.3f, room * allPassLengths[k] / 1618.0f);
        unit.delay = delaySamples (unit.delayTime, sampleRate);
        unit.feedback = g;
        unit.feedForward = g;
    }
}

void ReverbEffect::process (float* x, int n, int sampleRate, float roomSize, float reflection, float mix, float earlyLate)
{
    updateUnits (roomSize, reflection, sampleRate);
    FiniteWatch watch;

    // Four combs in parallel, all fed the pedal's input and adding into the
    // signal in turn. Each loop closes per sample: a comb's loop is exactly
    // its M samples long.
    std::copy (x, x + n, input);
    const float earlyLevel = 1.0f - earlyLate;
    for (CombUnit& comb : combs)
    {
        const float g = comb.feedback;
        comb.line.process (comb.delay, n, [&] (const float* delayed, float* written, int offset, int count)
        {
            const float* in = input + offset;
            float* xs = x + offset;
            for (int i = 0; i < count; ++i)
            {
                const float d = delayed[i];
                const float w = d * g + in[i];
                written[i] = flushState (w); // a decayed tail leaves the line empty
                watch.see (w);
                xs[i] = d * 0.25f * mix * earlyLevel + xs[i];
            }
        });
    }

    // Three all-passes in series, each adding its output into the signal
    // before the next one reads it.
    for (AllPassUnit& unit : allPasses)
    {
        unit.line.process (unit.delay, n, [&] (const float* delayed, float* written, int offset, int count)
        {
            float* xs = x + offset;
            for (int i = 0; i < count; ++i)
            {
                const float d = delayed[i];
                const float w = xs[i] - d * unit.feedback;
                written[i] = flushState (w);
                watch.see (w);
                const float out = w * unit.feedForward + d;
                xs[i] = out * 0.25f * mix * earlyLate + xs[i];
            }
        });
    }

    if (! watch.allFinite())
        linesFinite = false;
}

void ReverbEffect::recover()
{
    if (linesFinite)
        return;
    for (CombUnit& comb : combs)
        comb.line.clear();
    for (AllPassUnit& unit : allPasses)
        unit.line.clear();
    linesFinite = true;
}
