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

// One comb on one sample, its delayed sample d: returns what goes into its
// line and adds its output into the signal v.
inline float combStep (float d, float feedback, float dry, float mix, float level, float& v)
{
    const float w = d * feedback + dry;
    v = d * 0.25f * mix * level + v;
    return w;
}

// One all-pass on one sample: the same, reading the signal as the units
// before it left it.
inline float allPassStep (float d, float feedback, float feedForward, float mix, float level, float& v)
{
    const float w = v - d * feedback;
    const float out = w * feedForward + d;
    v = out * 0.25f * mix * level + v;
    return w;
}

struct Gains
{
    float comb[ReverbEffect::combCount];
    float allPass[ReverbEffect::allPassCount], feedForward[ReverbEffect::allPassCount];
    float mix, earlyLevel, lateLevel;
};

// Where each unit reads and writes in this run: the four combs, then the
// three all-passes.
constexpr int unitCount = ReverbEffect::combCount + ReverbEffect::allPassCount;

struct Runs
{
    const float* read[unitCount];
    float* write[unitCount];
};

// The seven units over `count` samples of the block x, whose input copy is
// `in`; returns the watch over what went into the lines. Fourteen runs of
// the lines, the block and its copy: apart from each other (a line's read
// and write runs never overlap), which the restrict parameters tell the
// compiler, so that the loop runs on vectors.
FiniteWatch runUnits (const float* GRAVELMOOR_RESTRICT r0, const float* GRAVELMOOR_RESTRICT r1,
                        const float* GRAVELMOOR_RESTRICT r2, const float* GRAVELMOOR_RESTRICT r3,
                        const float* GRAVELMOOR_RESTRICT p0, const float* GRAVELMOOR_RESTRICT p1,
                        const float* GRAVELMOOR_RESTRICT p2, float* GRAVELMOOR_RESTRICT w0,
                        float* GRAVELMOOR_RESTRICT w1, float* GRAVELMOOR_RESTRICT w2, float* GRAVELMOOR_RESTRICT w3,
                        float* GRAVELMOOR_RESTRICT q0, float* GRAVELMOOR_RESTRICT q1, float* GRAVELMOOR_RESTRICT q2,
                        const Gains& k, const float* GRAVELMOOR_RESTRICT in, float* GRAVELMOOR_RESTRICT xs, int count)
{
    const float g0 = k.comb[0], g1 = k.comb[1], g2 = k.comb[2], g3 = k.comb[3];
    const float a0 = k.allPass[0], a1 = k.allPass[1], a2 = k.allPass[2];
    const float f0 = k.feedForward[0], f1 = k.feedForward[1], f2 = k.feedForward[2];
    const float mix = k.mix, early = k.earlyLevel, late = k.lateLevel;
    FiniteWatch watch;
    for (int i = 0; i < count; ++i)
    {
        const float dry = in[i];
        float v = xs[i];
        const float c0 = combStep (r0[i], g0, dry, mix, early, v);
        const float c1 = combStep (r1[i], g1, dry, mix, early, v);
        const float c2 = combStep (r2[i], g2, dry, mix, early, v);
        const float c3 = combStep (r3[i], g3, dry, mix, early, v);
        const float d0 = allPassStep (p0[i], a0, f0, mix, late, v);
        const float d1 = allPassStep (p1[i], a1, f1, mix, late, v);
        const float d2 = allPassStep (p2[i], a2, f2, mix, late, v);
        xs[i] = v;
        // A decayed tail leaves the line empty.
        w0[i] = flushState (c0);
        w1[i] = flushState (c1);
        w2[i] = flushState (c2);
        w3[i] = flushState (c3);
        q0[i] = flushState (d0);
        q1[i] = flushState (d1);
        q2[i] = flushState (d2);
        for (float w : { c0, c1, c2, c3, d0, d1, d2 })
            watch.see (w);
    }
    return watch;
}

FiniteWatch runUnits (const Runs& runs, const Gains& gains, const float* in, float* xs, int count)
{
    return runUnits (runs.read[0], runs.read[1], runs.read[2], runs.read[3], runs.read[4], runs.read[5],
                     runs.read[6], runs.write[0], runs.write[1], runs.write[2], runs.write[3], runs.write[4],
                     runs.write[5], runs.write[6], gains, in, xs, count);
}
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
        comb.delay = Line::clampDelay (delaySamples (comb.delayTime, sampleRate));
        comb.feedback = (float) ((double) (combTunings[k].gain * reflection) / 0.828);
    }
    const float g = (float) ((double) (0.7f * reflection) / 0.828);
    for (int k = 0; k < allPassCount; ++k)
    {
        AllPassUnit& unit = allPasses[k];
        unit.delayTime = std::min (0.3f, room * allPassLengths[k] / 1618.0f);
        unit.delay = Line::clampDelay (delaySamples (unit.delayTime, sampleRate));
        unit.feedback = g;
        unit.feedForward = g;
    }
}

void ReverbEffect::process (float* x, int n, int sampleRate, float roomSize, float reflection, float mix, float earlyLate)
{
    updateUnits (roomSize, reflection, sampleRate);
    // Four combs in parallel, all fed the pedal's input and adding into the
    // signal in turn, then three all-passes in series, each adding its output
    // into the signal before the next one reads it. Each loop closes per
    // sample: a unit's loop is exactly its M samples long.
    //
    // All seven run side by side over runs where every line reads and writes
    // in one piece: each sample meets the units in the same order as seven
    // passes over the block would take it, so the bits are the same, and a
    // short block pays the loop's set-up once rather than seven times.
    std::copy (x, x + n, input);
    FiniteWatch watch;
    const Gains gains { { combs[0].feedback, combs[1].feedback, combs[2].feedback, combs[3].feedback },
                        { allPasses[0].feedback, allPasses[1].feedback, allPasses[2].feedback },
                        { allPasses[0].feedForward, allPasses[1].feedForward, allPasses[2].feedForward },
                        mix, 1.0f - earlyLate, earlyLate };
    Line* const lines[unitCount] = { &combs[0].line, &combs[1].line, &combs[2].line, &combs[3].line,
                                     &allPasses[0].line, &allPasses[1].line, &allPasses[2].line };
    const int delays[unitCount] = { combs[0].delay, combs[1].delay, combs[2].delay, combs[3].delay,
                                    allPasses[0].delay, allPasses[1].delay, allPasses[2].delay };
    int done = 0;
    while (done < n)
    {
        int count = n - done;
        Runs runs;
        for (int k = 0; k < unitCount; ++k)
        {
            Line& line = *lines[k];
            const int read = line.readPosition (delays[k]);
            count = std::min (count, line.runLimit (delays[k], read));
            runs.read[k] = line.line + read;
            runs.write[k] = line.line + line.writePosition;
        }
        watch.see (runUnits (runs, gains, input + done, x + done, count));
        for (Line* line : lines)
            line->advance (count);
        done += count;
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
