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
// Corner of the coupling high-pass after the drive's shaper, in Hz.
constexpr double dcBlockerCorner = 5.0;

constexpr float allPassLengths[PedalEffects::allPassCount] = { 225.0f, 341.0f, 441.0f };
} // namespace

PedalEffects::PedalEffects()
{
    driveTube.curve = tube_marshall;
    for (int type = CHORUS; type <= DRIVE; ++type)
        allocateFor (type);
}

PedalEffects::PedalEffects (int onlyType)
{
    driveTube.curve = tube_marshall;
    allocateFor (onlyType);
}

void PedalEffects::allocateFor (int type)
{
    if (type == CHORUS && chorus == nullptr)
        chorus = std::make_unique<ChorusHistory>();
    if (type == REVERB && reverb == nullptr)
        reverb = std::make_unique<Reverb>();
    if (type == DELAY && delay == nullptr)
        delay = std::make_unique<DelayUnit>();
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
            if (chorus != nullptr)
                processChorus (x, n, sampleRate, knobs[0], knobs[1], knobs[2]);
            break;
        case REVERB:
            if (reverb != nullptr)
                processReverb (x, n, sampleRate, knobs[0], knobs[1], knobs[2], knobs[3]);
            break;
        case TREMOLO:
            processTremolo (x, n, sampleRate, knobs[0], knobs[1]);
            break;
        case DELAY:
            if (delay != nullptr)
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

bool PedalEffects::isFinite() const
{
    auto finite = [] (float v) { return std::isfinite (v); };
    bool ok = linesFinite && finite (chorusPhase) && finite (tremoloPhase) && compressor.isFinite()
           && driveDcBlocker.isFinite();
    for (const RCfilt& f : driveFilters)
        ok = ok && f.isFinite();
    return ok;
}

void PedalEffects::recover()
{
    if (! linesFinite)
    {
        if (chorus != nullptr)
        {
            std::fill (chorus->samples, chorus->samples + chorusHistorySize, 0.0f);
            chorus->written = 0;
        }
        if (reverb != nullptr)
        {
            for (CombUnit& comb : reverb->combs)
                comb.line.clear();
            for (AllPassUnit& unit : reverb->allPasses)
                unit.line.clear();
        }
        if (delay != nullptr)
            delay->line.clear();
        linesFinite = true;
    }
    if (! std::isfinite (chorusPhase))
        chorusPhase = 0.0f;
    if (! std::isfinite (tremoloPhase))
        tremoloPhase = 0.0f;
    if (! compressor.isFinite())
        compressor.reset();
    if (! driveDcBlocker.isFinite())
        driveDcBlocker.reset (driveTube.idleOutput());
    for (RCfilt& f : driveFilters)
        if (! f.isFinite())
            f.reset();
}

//==============================================================================
void PedalEffects::processChorus (float* x, int n, int sampleRate, float mix, float speed, float amplitude)
{
    constexpr unsigned int historyMask = chorusHistorySize - 1;
    const double sr = (double) sampleRate;
    const float depth = (float) std::min (0.1, (double) (float) ((double) amplitude * 0.005));
    int d = truncate ((double) depth * sr);

    // The sweep reads up to d + 1 samples back: keep that inside the history
    // (beside the block itself) even for rates far above any the pedals run at.
    d = std::max (0, std::min (d, chorusHistorySize - maxBlock - 2));
    const float deepest = (float) (d + 1);

    // The block goes into the history first, so H(t) is the input of absolute
    // sample t; sample i of the block then reads H(t_i - (d + 1) + j) and the
    // one after, exactly as if the history had been shifted, whatever the
    // block length.
    ChorusHistory& h = *chorus;
    const unsigned int start = h.written;
    float written = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        h.samples[(start + (unsigned int) i) & historyMask] = x[i];
        written += x[i] * 0.0f;
    }
    h.written = start + (unsigned int) n;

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
        const unsigned int at = start + (unsigned int) i - (unsigned int) (d + 1) + (unsigned int) j;
        const double a = (double) h.samples[at & historyMask];
        const double fraction = (double) f - (double) j;
        // At the far end the next sample weighs 0; it may not have arrived
        // yet, so it is not read at all.
        const double b = fraction > 0.0 ? (double) h.samples[(at + 1u) & historyMask] : a;
        const float y = (float) (a + (b - a) * fraction);
        x[i] = y * mix + x[i] * dry;
    }

    chorusPhase = phase;
    if (! std::isfinite (written))
        linesFinite = false;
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
    DelayUnit& unit = *delay;
    unit.delayTime = std::min (2000.0f, delayKnob * 2000.0f);
    unit.feedback = feedbackKnob;

    // Each echo feeds back into the line the moment it sounds, so the echoes
    // repeat every M samples, scaled by the feedback each time.
    const int m = truncate ((float) sampleRate * unit.delayTime * 0.001f) - 1;
    const float fb = unit.feedback;
    float written = 0.0f;
    unit.line.process (m, n, [&] (const float* delayed, float* line, int offset, int count)
    {
        float* xs = x + offset;
        for (int k = 0; k < count; ++k)
        {
            const float d = delayed[k];
            const float w = d * fb + xs[k];
            line[k] = w;
            written += w * 0.0f;
            xs[k] = xs[k] + d * mix;
        }
    });
    if (! std::isfinite (written))
        linesFinite = false;
}

//==============================================================================
void PedalEffects::processReverb (float* x, int n, int sampleRate, float roomSize, float reflection, float mix, float earlyLate)
{
    Reverb& r = *reverb;
    const float room = (float) std::min (0.3, (double) truncate (roomSize * 40.0f + 10.0f) * 0.00294);
    float written = 0.0f;

    // Four combs in parallel, all fed the pedal's input and adding into the
    // signal in turn. Each loop closes per sample: a comb's loop is exactly
    // its M samples long.
    std::copy (x, x + n, r.input);
    const float earlyLevel = 1.0f - earlyLate;
    for (int k = 0; k < combCount; ++k)
    {
        CombUnit& comb = r.combs[k];
        comb.delayTime = std::min (0.3f, room * combTunings[k].length / 1618.0f);
        comb.feedback = (float) ((double) (combTunings[k].gain * reflection) / 0.828);

        const float g = comb.feedback;
        comb.line.process (delaySamples (comb.delayTime, sampleRate), n,
                           [&] (const float* delayed, float* line, int offset, int count)
        {
            const float* in = r.input + offset;
            float* xs = x + offset;
            for (int i = 0; i < count; ++i)
            {
                const float d = delayed[i];
                const float w = d * g + in[i];
                line[i] = w;
                written += w * 0.0f;
                xs[i] = d * 0.25f * mix * earlyLevel + xs[i];
            }
        });
    }

    // Three all-passes in series, each adding its output into the signal
    // before the next one reads it.
    for (int k = 0; k < allPassCount; ++k)
    {
        AllPassUnit& unit = r.allPasses[k];
        unit.delayTime = std::min (0.3f, room * allPassLengths[k] / 1618.0f);
        const float g = (float) ((double) (0.7f * reflection) / 0.828);
        unit.feedback = g;
        unit.feedForward = g;

        unit.line.process (delaySamples (unit.delayTime, sampleRate), n,
                           [&] (const float* delayed, float* line, int offset, int count)
        {
            float* xs = x + offset;
            for (int i = 0; i < count; ++i)
            {
                const float d = delayed[i];
                const float w = xs[i] - d * unit.feedback;
                line[i] = w;
                written += w * 0.0f;
                const float out = w * unit.feedForward + d;
                xs[i] = out * 0.25f * mix * earlyLate + xs[i];
            }
        });
    }

    if (! std::isfinite (written))
        linesFinite = false;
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
        driveDcBlocker.setup (dcBlockerCorner, sampleRate, driveTube.idleOutput());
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
    // The curve is asymmetric: strip the offset it adds before the mix.
    driveDcBlocker.Apply (work);

    for (int i = 0; i < n; ++i)
        driveWork[i] = driveWork[i] * gain;

    const float dry = 1.0f - mix;
    for (int i = 0; i < n; ++i)
        x[i] = driveWork[i] * mix + x[i] * dry;
}
