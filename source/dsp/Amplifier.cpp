#include "Amplifier.h"

#include "TubeCurves.h"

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
        boost.oversampler.stop();
        if (controls.highQuality)
            settleOversamplers (controls);
        couplingAtRest = false;
    }

    compressor.Apply (frame, 10.0f, controls.fastRelease ? 50.0f : 800.0f, (float) ((double) c * 1.2),
                      c * 20.0f + 1.0f, c * c * c * c * c * 10.0f + 1.0f, frame.sampleRate);

    if (controls.boost)
        boost.Apply (frame, d, controls.highQuality);
    else
        boost.oversampler.stop();

    scale (frame, 10.0f * d);
    mainOversampler.run (frame.data, frame.length, controls.highQuality, [this] (float* x, int n) { mainTube.Apply (x, n); });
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
    // At rest the boost's filters give 0 to its curve, and the tube stage
    // gets the boost's idle output through the pre-gain.
    const float d = controls.drive;
    const float boostIdle = boost.tube.idleOutput();
    boost.oversampler.settle (0.0f, boostIdle);
    float x = controls.boost ? 0.0f + boostIdle * d : 0.0f;
    x = x * (10.0f * d);
    mainOversampler.settle (x, idleTubeOutput (controls));
}

bool Amplifier::isFinite() const
{
    bool ok = compressor.isFinite() && mainOversampler.isFinite() && boost.oversampler.isFinite() && dcBlocker.isFinite() && boost.lowPass.isFinite() && boost.highPass.isFinite();
    for (const Nineband* eq : { &equaliser1, &equaliser2 })
        for (const Sos& band : eq->band)
            ok = ok && band.isFinite();
    return ok;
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
    for (Oversampler* o : { &mainOversampler, &boost.oversampler })
        if (! o->isFinite())
            o->stop();
    for (RCfilt* f : { &boost.lowPass, &boost.highPass })
        if (! f->isFinite())
            f->reset();
    for (Nineband* eq : { &equaliser1, &equaliser2 })
        for (Sos& band : eq->band)
            if (! band.isFinite())
                band.reset();
}
