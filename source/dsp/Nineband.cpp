#include "Nineband.h"

#include "Lanes.h"
#include "NinebandKernel.h"
#include "StateFlush.h"

#include "NinebandTables.h"

void Nineband::init (int rate)
{
    const float* sos = nullptr;
    const float* gains = nullptr;
    if (rate == 44100)
    {
        sos = sos_9band_44100;
        gains = gain_9band_44100;
    }
    else if (rate == 48000)
    {
        sos = sos_9band_48000;
        gains = gain_9band_48000;
    }
    else
        return;

    sampleRate = rate;
    for (int k = 0; k < bandCount; ++k)
        band[k].configure (sos + 12 * k, gains + 3 * k, 2);
}

bool Nineband::isFinite() const
{
    // Both sections of every band (a band not yet pointed at a table keeps
    // zeros there), all in one pass of fixed length.
    bool finite = true;
    for (const Sos& b : band)
        finite &= allFinite (&b.state[0][0], 4);
    return finite;
}

void Nineband::Apply (Frame frame, const float* weights)
{
    ApplyWith (LaneKernels::widest(), frame, weights);
}

void Nineband::ApplyWith (LaneKernel kernel, Frame frame, const float* weights)
{
    if (frame.length <= 0 || band[0].coefficients == nullptr)
        return;
    runOnLanes (kernel, [&] { nineband_kernel::runWide (band, frame, weights); },
                [&] (auto lanes) { nineband_kernel::run<decltype (lanes)> (band, frame, weights); });
}
