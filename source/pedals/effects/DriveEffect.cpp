#include "DriveEffect.h"

#include "TubeCurves.h"

#include "dsp/StateFlush.h"

using namespace effects;

namespace
{
// Corner of the coupling high-pass after the shaper, in Hz.
constexpr double couplingCorner = 5.0;

// The band-pass twice (low-pass, high-pass, low-pass, high-pass) from x into
// out, scaled by `scale`: each sample goes through the four filters in turn,
// with the very operations of RCfilt::Apply on each, so the bits are those of
// four passes over the block and a fifth for the scale, in one.
void bandPassTwice (RCfilt (&f)[4], const float* x, float* out, int n, float scale)
{
    const float c0 = f[0].coefficient, c1 = f[1].coefficient, c2 = f[2].coefficient, c3 = f[3].coefficient;
    float out0 = f[0].previousOutput, out1 = f[1].previousOutput, out2 = f[2].previousOutput, out3 = f[3].previousOutput;
    float in1 = f[1].previousInput, in3 = f[3].previousInput;
    for (int i = 0; i < n; ++i)
    {
        const float y0 = (x[i] - out0) * c0 + out0;
        out0 = flushState (y0);
        const float y1 = ((out1 + y0) - in1) * c1;
        in1 = y0;
        out1 = flushState (y1);
        const float y2 = (y1 - out2) * c2 + out2;
        out2 = flushState (y2);
        const float y3 = ((out3 + y2) - in3) * c3;
        in3 = y2;
        out3 = flushState (y3);
        out[i] = y3 * scale;
    }
    f[0].previousOutput = out0;
    f[1].previousOutput = out1;
    f[2].previousOutput = out2;
    f[3].previousOutput = out3;
    f[1].previousInput = in1;
    f[3].previousInput = in3;
}
} // namespace

DriveEffect::DriveEffect()
{
    tube.curve = tube_marshall;
    tube.prepareSmooth();
}

void DriveEffect::updateFilters (float toneKnob, int rate)
{
    const float p = (float) ((double) toneKnob * 3.3);
    const int fc = truncate (::powf (10.0f, p) + 50.0f); // 51 Hz to 2045 Hz over the knob's range
    const float w3 = (float) (3 * fc) * 6.2831855f / (float) rate;
    const float w1 = (float) fc * 6.2831855f / (float) rate;
    const float lowPassCoefficient = w3 / (w3 + 1.0f);
    const float highPassCoefficient = 1.0f / (w1 + 1.0f);

    auto setAfresh = [&] (RCfilt& filter, bool lowPass)
    {
        filter.lowPass = lowPass;
        filter.coefficient = lowPass ? lowPassCoefficient : highPassCoefficient;
        filter.reset();
    };

    if (rate != sampleRate)
    {
        sampleRate = rate;
        setAfresh (filters[0], true);
        setAfresh (filters[1], false);
        setAfresh (filters[2], true);
        setAfresh (filters[3], false);
        dcBlocker.setup (couplingCorner, rate, tube.idleOutput());
        oversamplerAtRest = true;
    }

    // Written so that a NaN on either side counts as a change.
    if (! (toneKnob == tone))
    {
        for (int k = 0; k < 2; ++k)
            filters[k].coefficient = filters[k].lowPass ? lowPassCoefficient : highPassCoefficient;
        setAfresh (filters[2], true);
        setAfresh (filters[3], false);
        tone = toneKnob;
    }
}

void DriveEffect::process (float* x, int n, int rate, float gain, float toneKnob, float mix, bool highQuality)
{
    updateFilters (toneKnob, rate);

    // Band-pass from about fc to 3 fc, twice, then hard into the tube curve.
    const float pre = (1.0f + toneKnob) * (gain * 100.0f) * 10.0f;
    bandPassTwice (filters, x, work, n, pre);
    const Frame band { work, n, rate };

    if (oversamplerAtRest)
    {
        // Taken at once, and in high quality from what silence gives: the
        // band-pass filters give 0 for it.
        oversampler.stop();
        if (highQuality)
            oversampler.settle (0.0f, tube.idleOutput());
        smooth.held = false;
        oversamplerAtRest = false;
    }
    // In high quality the dry input is delayed as the curve's way up and
    // down is, so a part-way mix sums the two in phase (no comb). At four
    // times the rate the curve runs in its band-limiting form: driven this
    // hard it squares the band off, and the harmonics of square edges reach
    // far past even that rate. A section that starts (again) settles on its
    // first sample, and so does the curve's memory of its input.
    if (! oversampler.isRunning())
        smooth.held = false;
    oversampler.runWithDry (work, x, n, highQuality, [this] (float* s, int count, auto... atFastRate)
    {
        if constexpr (sizeof... (atFastRate) > 0)
            tube.ApplySmooth (s, count, smooth);
        else
            tube.Apply (s, count);
    });
    // The curve is asymmetric: strip the offset it adds before the mix.
    dcBlocker.Apply (band);

    for (int i = 0; i < n; ++i)
        work[i] = work[i] * gain;

    const float dry = 1.0f - mix;
    for (int i = 0; i < n; ++i)
        x[i] = work[i] * mix + x[i] * dry;
}

bool DriveEffect::isFinite() const
{
    bool ok = dcBlocker.isFinite() && oversampler.isFinite() && smooth.isFinite();
    for (const RCfilt& f : filters)
        ok = ok && f.isFinite();
    return ok;
}

void DriveEffect::recover()
{
    if (! dcBlocker.isFinite())
        dcBlocker.reset (tube.idleOutput());
    if (! oversampler.isFinite() || ! smooth.isFinite())
        oversampler.stop();
    for (RCfilt& f : filters)
        if (! f.isFinite())
            f.reset();
}
