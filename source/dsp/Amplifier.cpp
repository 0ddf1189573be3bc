#include "Amplifier.h"

#include "TubeCurves.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace
{
// Corner of the coupling high-pass after the tube stage, in Hz: the role of
// an amplifier's coupling capacitor.
constexpr double couplingCorner = 5.0;
} // namespace

Amplifier::Amplifier()
{
    mainTube.curve = tube_el34;
    boost.tube.curve = tube_el34;
}

void Amplifier::prepare (int workingRate)
{
    mainTube.curve = tube_marshall;
    boost.tube.curve = tube_marshall;
    boost.prepare (workingRate);
    dcBlocker.setup (couplingCorner, workingRate, mainTube.idleOutput());
    couplingAtRest = true;
    equaliser1.init (workingRate);
    equaliser2.init (workingRate);
}

void Amplifier::Apply (Frame frame, const Controls& controls)
{
    const float c = controls.compressor;
    const float d = controls.drive;

    if (couplingAtRest)
    {
        dcBlocker.reset (idleTubeOutput (controls));
        mainOversampler.stop();
        if (controls.highQuality)
            settleOversamplers (controls);
        couplingAtRest = false;
    }

    compressor.Apply (frame, 10.0f, controls.fastRelease ? 50.0f : 800.0f, (float) ((double) c * 1.2),
                      c * 20.0f + 1.0f, c * c * c * c * c * 10.0f + 1.0f, frame.sampleRate);

    // The boost's shaped band joins the block ahead of the pre-gain and the
    // tube curve, in one section. In high quality the band's curve runs at
    // four times the rate and comes all the way down before the sum (the
    // main curve sees only what the working rate would carry of it, as on
    // the plain path); the way up and down delays it by about 5.5 samples,
    // and the section delays the block as much, so the sum sees no
    // phase shift between its parts and the gain below 2 kHz stays that of
    // the plain path, boost on or off. On the plain path the arithmetic is,
    // step for step, the band's curve, x drive, the sum, x 10 drive, the
    // tube curve.
    const float pre = 10.0f * d;
    const auto boostShape = [this, d] (float* band, int n) { boost.shape (band, n, d); };
    const auto join = [] (float* x, const float* band, int n)
    {
        for (int i = 0; i < n; ++i)
            x[i] += band[i];
    };
    const auto shape = [this, pre] (float* x, int n)
    {
        for (int i = 0; i < n; ++i)
            x[i] *= pre;
        mainTube.Apply (x, n);
    };
    for (int start = 0; start < frame.length; start += BoostPath::workSize)
    {
        const Frame piece { frame.data + start, std::min (frame.length - start, BoostPath::workSize), frame.sampleRate };
        float* band = controls.boost ? boost.band (piece, d) : nullptr;
        mainOversampler.run (piece.data, band, piece.length, controls.highQuality, boostShape, join, shape);
    }
    // The tube curve is asymmetric (as is the boost's, whose output it
    // shapes): block the offset it adds before the equaliser passes it on.
    dcBlocker.Apply (frame);

    (controls.channel == 1 ? equaliser1 : equaliser2).Apply (frame, controls.bands);

    scale (frame, 5.0f * controls.volume);
}

float Amplifier::idleTubeOutput (const Controls& controls) const
{
    // Silence through the boost (its filters at rest give 0, its curve its
    // idle value), the pre-gain and the main curve, step by step as Apply.
    const float d = controls.drive;
    float x = controls.boost ? 0.0f + boost.tube.idleOutput() * d : 0.0f;
    x = x * (10.0f * d);
    mainTube.Apply (&x, 1);
    return x;
}

void Amplifier::settleOversamplers (const Controls& controls)
{
    // At rest the compressor gives 0 and so do the boost's filters; the
    // boost's curve gives its idle value, scaled by the drive, and the main
    // curve what idleTubeOutput says.
    const float boostIdle = boost.tube.idleOutput() * controls.drive;
    mainOversampler.settle (0.0f, controls.boost ? 0.0f + boostIdle : 0.0f, idleTubeOutput (controls));
    if (controls.boost)
        mainOversampler.settleSide (0.0f, boostIdle);
}

bool Amplifier::isFinite() const
{
    return compressor.isFinite() && mainOversampler.isFinite() && dcBlocker.isFinite() && boost.lowPass.isFinite()
        && boost.highPass.isFinite() && equaliser1.isFinite() && equaliser2.isFinite();
}

void Amplifier::recover()
{
    if (! compressor.isFinite())
        compressor.reset();
    if (! dcBlocker.isFinite())
    {
        dcBlocker.reset (mainTube.idleOutput());
        couplingAtRest = true;
    }
    if (! mainOversampler.isFinite())
        mainOversampler.stop();
    for (RCfilt* f : { &boost.lowPass, &boost.highPass })
        if (! f->isFinite())
            f->reset();
    for (Nineband* eq : { &equaliser1, &equaliser2 })
        for (Sos& band : eq->band)
            if (! band.isFinite())
                band.reset();
}
