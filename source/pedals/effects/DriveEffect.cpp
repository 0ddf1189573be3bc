#include "DriveEffect.h"

#include "TubeCurves.h"

#include <cstring>

using namespace effects;

namespace
{
// Corner of the coupling high-pass after the shaper, in Hz.
constexpr double couplingCorner = 5.0;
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
    std::memcpy (work, x, sizeof (float) * (size_t) n);
    const Frame band { work, n, rate };
    for (RCfilt& filter : filters)
        filter.Apply (band);

    const float pre = (1.0f + toneKnob) * (gain * 100.0f) * 10.0f;
    for (int i = 0; i < n; ++i)
        work[i] = work[i] * pre;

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
