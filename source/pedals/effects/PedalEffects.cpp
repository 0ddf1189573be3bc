#include "PedalEffects.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "TubeCurves.h"

namespace
{
constexpr double twoPi = 6.28318530718;

// Truncation towards zero, as a cast does. Every value real knobs and rates
// give is far inside the int range; values no parameter can give (NaN, huge)
// are pinned so that the conversion stays defined and the lines' clamps
// take over.
inline int truncate (double v)
{
    constexpr double limit = 268435456.0; // 2^28: leaves room for 3 x fc
    if (! (v > -limit))
        return v != v ? 0 : (int) -limit;
    return v < limit ? (int) v : (int) limit;
}

// Advances an LFO phase by one sample and wraps it into 0 .. 1.
inline float advancePhase (float phase, float increment)
{
    phase = phase + increment;
    if (phase > 1.0f)
        phase = phase - 1.0f;
    return phase;
}

// Per-sample phase increment of an LFO running at speed * 5 Hz.
inline float lfoIncrement (float speed, int sampleRate)
{
    return (float) ((double) (speed * 5.0f) / (double) sampleRate);
}

struct CombTuning
{
    float length;
    float gain;
};

// Comb lengths (relative to 1618) and gains, and the all-pass lengths: the
// classic mutually prime ratios that keep the combs' echoes from piling up.
constexpr CombTuning combTunings[PedalEffects::combCount] = {
    { 1116.0f, 0.805f }, { 1356.0f, 0.827f }, { 1422.0f, 0.783f }, { 1617.0f, 0.764f }
};
constexpr float allPassLengths[PedalEffects::allPassCount] = { 225.0f, 341.0f, 441.0f };
} // namespace

PedalEffects::PedalEffects()
{
    driveTube.curve = tube_marshall;
}

int PedalEffects::delaySamples (float seconds, int sampleRate)
{
    return truncate (seconds * (float) sampleRate) - 1;
}

void PedalEffects::process (int type, float* x, int n, int sampleRate, const float* knobs)
{
    if (x == nullptr || knobs == nullptr || n <= 0 || n > maxBlock || sampleRate <= 0)
        return;

    switch (type)
    {
        case CHORUS:
            processChorus (x, n, sampleRate, knobs[0], knobs[1], knobs[2]);
            break;
        case REVERB:
            processReverb (x, n, sampleRate, knobs[0], knobs[1], knobs[2], knobs[3]);
            break;
        case TREMOLO:
            processTremolo (x, n, sampleRate, knobs[0], knobs[1]);
            break;
        case DELAY:
            processDelay (x, n, sampleRate, knobs[0], knobs[1], knobs[2]);
            break;
        case COMPRESSOR:
            processCompressor (x, n, sampleRate, knobs[0], knobs[1], knobs[2], knobs[3], knobs[4]);
            break;
        case FUZZ:
            processFuzz (x, n, knobs[0], knobs[1], knobs[2]);
            break;
        case DRIVE:
            processDrive (x, n, sampleRate, knobs[0], knobs[1], knobs[2]);
            break;
        default:
            break;
    }
}

//==============================================================================
void PedalEffects::processChorus (float* x, int n, int sampleRate, float mix, float speed, float amplitude)
{
    const double sr = (double) sampleRate;
    const float depth = (float) std::min (0.1, (double) (float) ((double) amplitude * 0.005));
    int d = truncate ((double) depth * sr);

    // The sweep reads H[i + j] and H[i + j + 1] with 0 <= j <= d + 1: keep
    // that inside the history even for rates far above any the pedals run at.
    d = std::max (0, std::min (d, chorusHistorySize - n - 2));
    const float deepest = (float) (d + 1);

    // The history is shifted by the current block's length, so that
    // H[d + 1 + i] is x[i]; while the block length stays the same, the d + 1
    // samples in front of the block are the end of the previous one.
    std::memmove (chorusHistory, chorusHistory + n, sizeof (float) * (size_t) (d + 1));
    std::memcpy (chorusHistory + d + 1, x, sizeof (float) * (size_t) n);

    const float inc = lfoIncrement (speed, sampleRate);
    const float dry = 1.0f - mix;
    float phase = chorusPhase;

    for (int i = 0; i < n; ++i)
    {
        phase = advancePhase (phase, inc);
        // f is held in single precision, so at the far end of the sweep it can
        // round up to d + 1: the current sample, with the next one weighted 0.
        float f = (float) ((std::sin ((double) phase * twoPi) * 0.5 + 0.5) * (double) depth * sr);
        // Real knob values keep f inside 0 .. d + 1; this only guards the
        // history against knob values no parameter can take (negative, NaN).
        if (! (f >= 0.0f))
            f = 0.0f;
        if (f > deepest)
            f = deepest;
        const int j = (int) f;
        const double a = (double) chorusHistory[i + j];
        const double b = (double) chorusHistory[i + j + 1];
        const float y = (float) (a + (b - a) * ((double) f - (double) j));
        x[i] = y * mix + x[i] * dry;
    }

    chorusPhase = phase;
}

//==============================================================================
void PedalEffects::processTremolo (float* x, int n, int sampleRate, float speed, float amplitude)
{
    const float inc = lfoIncrement (speed, sampleRate);
    const double amp = (double) amplitude;
    float phase = tremoloPhase;

    for (int i = 0; i < n; ++i)
    {
        phase = advancePhase (phase, inc);
        x[i] = (float) ((double) x[i] * (1.0 - (std::sin ((double) phase * twoPi) + 1.0) * amp * 0.5));
    }

    tremoloPhase = phase;
}

//==============================================================================
void PedalEffects::processDelay (float* x, int n, int sampleRate, float mix, float delayKnob, float feedbackKnob)
{
    DelayUnit& unit = delay;
    unit.delayTime = std::min (2000.0f, delayKnob * 2000.0f);
    unit.feedback = feedbackKnob;

    // The feedback takes the previous call's delayed block, so the echoes
    // repeat every M + N samples.
    DelayLine& line = unit.line;
    const float fb = unit.feedback;
    for (int i = 0; i < n; ++i)
        line.work[i] = line.delayed[i] * fb + x[i];

    const int m = truncate ((float) sampleRate * unit.delayTime * 0.001f) - 1;
    line.step (m, n);

    for (int i = 0; i < n; ++i)
        x[i] = x[i] + line.delayed[i] * mix;
}

//==============================================================================
void PedalEffects::processReverb (float* x, int n, int sampleRate, float roomSize, float reflection, float mix, float earlyLate)
{
    const float room = (float) std::min (0.3, (double) truncate (roomSize * 40.0f + 10.0f) * 0.00294);

    // Four combs in parallel, all fed the pedal's input.
    for (int k = 0; k < combCount; ++k)
    {
        CombUnit& comb = combs[k];
        comb.delayTime = std::min (0.3f, room * combTunings[k].length / 1618.0f);
        comb.feedback = (float) ((double) (combTunings[k].gain * reflection) / 0.828);

        ReverbLine& line = comb.line;
        const float g = comb.feedback;
        for (int i = 0; i < n; ++i)
            line.work[i] = line.delayed[i] * g + x[i];
        line.step (delaySamples (comb.delayTime, sampleRate), n);
    }

    const float earlyLevel = 1.0f - earlyLate;
    for (int k = 0; k < combCount; ++k)
    {
        const float* delayed = combs[k].line.delayed;
        for (int i = 0; i < n; ++i)
            x[i] = delayed[i] * 0.25f * mix * earlyLevel + x[i];
    }

    // Three all-passes in series, each adding its output into the signal
    // before the next one reads it.
    for (int k = 0; k < allPassCount; ++k)
    {
        AllPassUnit& unit = allPasses[k];
        unit.delayTime = std::min (0.3f, room * allPassLengths[k] / 1618.0f);
        const float g = (float) ((double) (0.7f * reflection) / 0.828);
        unit.feedback = g;
        unit.feedForward = g;

        ReverbLine& line = unit.line;
        for (int i = 0; i < n; ++i)
            line.work[i] = x[i] - line.delayed[i] * unit.feedback;
        line.step (delaySamples (unit.delayTime, sampleRate), n);

        for (int i = 0; i < n; ++i)
            unit.output[i] = line.work[i] * unit.feedForward + line.delayed[i];
        for (int i = 0; i < n; ++i)
            x[i] = unit.output[i] * 0.25f * mix * earlyLate + x[i];
    }
}

//==============================================================================
void PedalEffects::processCompressor (float* x, int n, int sampleRate, float attack, float release,
                                      float input, float ratio, float gain)
{
    compressor.Apply (Frame { x, n, sampleRate },
                      attack * 200.0f,
                      release * 1000.0f,
                      input,
                      ratio * 20.0f + 1.0f,
                      gain * 5.0f + 1.0f,
                      sampleRate);
}

//==============================================================================
void PedalEffects::processFuzz (float* x, int n, float fuzz, float symmetry, float gain)
{
    // A clipping window two wide, centred on the symmetry setting.
    const float drive = fuzz * 50.0f + 1.0f;
    const float low = symmetry - 1.0f;
    const float high = symmetry + 1.0f;
    const float level = 2.0f * gain;
    for (int i = 0; i < n; ++i)
        x[i] = std::max (low, std::min (high, x[i] * drive)) * level;
}

//==============================================================================
void PedalEffects::updateDriveFilters (float tone, int sampleRate)
{
    const float p = (float) ((double) tone * 3.3);
    const int fc = truncate (::powf (10.0f, p) + 50.0f); // 51 Hz to 2045 Hz over the knob's range
    const float w3 = (float) (3 * fc) * 6.2831855f / (float) sampleRate;
    const float w1 = (float) fc * 6.2831855f / (float) sampleRate;
    const float lowPassCoefficient = w3 / (w3 + 1.0f);
    const float highPassCoefficient = 1.0f / (w1 + 1.0f);

    auto setAfresh = [&] (RCfilt& filter, bool lowPass)
    {
        filter.lowPass = lowPass;
        filter.coefficient = lowPass ? lowPassCoefficient : highPassCoefficient;
        filter.previousInput = 0.0f;
        filter.previousOutput = 0.0f;
    };

    if (sampleRate != driveSampleRate)
    {
        driveSampleRate = sampleRate;
        setAfresh (driveFilters[0], true);
        setAfresh (driveFilters[1], false);
        setAfresh (driveFilters[2], true);
        setAfresh (driveFilters[3], false);
    }

    // Written so that a NaN on either side counts as a change.
    if (! (tone == driveTone))
    {
        for (int k = 0; k < 2; ++k)
            driveFilters[k].coefficient = driveFilters[k].lowPass ? lowPassCoefficient : highPassCoefficient;
        setAfresh (driveFilters[2], true);
        setAfresh (driveFilters[3], false);
        driveTone = tone;
    }
}

void PedalEffects::processDrive (float* x, int n, int sampleRate, float gain, float tone, float mix)
{
    updateDriveFilters (tone, sampleRate);

    // Band-pass from about fc to 3 fc, twice, then hard into the tube curve.
    std::memcpy (driveWork, x, sizeof (float) * (size_t) n);
    const Frame work { driveWork, n, sampleRate };
    for (RCfilt& filter : driveFilters)
        filter.Apply (work);

    const float pre = (1.0f + tone) * (gain * 100.0f) * 10.0f;
    for (int i = 0; i < n; ++i)
        driveWork[i] = driveWork[i] * pre;

    driveTube.Apply (driveWork, n);

    for (int i = 0; i < n; ++i)
        driveWork[i] = driveWork[i] * gain;

    const float dry = 1.0f - mix;
    for (int i = 0; i < n; ++i)
        x[i] = driveWork[i] * mix + x[i] * dry;
}
