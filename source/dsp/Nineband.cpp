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

const Nineband::BandLanes& Nineband::bandLanes()
{
    bool same = true;
    for (int k = 0; k < bandCount; ++k)
        same &= lanes.coefficients[k] == band[k].coefficients && lanes.gains[k] == band[k].gains;
    if (same)
        return lanes;

    for (int k = 0; k < bandCount; ++k)
    {
        lanes.coefficients[k] = band[k].coefficients;
        lanes.gains[k] = band[k].gains;
        for (int s = 0; s < 2; ++s)
        {
            const float* c = band[k].coefficients + 6 * s;
            lanes.section[s][0][k] = c[0];
            lanes.section[s][1][k] = c[1];
            lanes.section[s][2][k] = c[2];
            lanes.section[s][3][k] = c[4];
            lanes.section[s][4][k] = c[5];
        }
        // A band's output gain is applied unless it is exactly 1; multiplying
        // by 1 is exact, so every lane simply multiplies. The same holds for
        // the extra factor.
        const float gain = band[k].gains[2];
        lanes.outputGain[k] = gain;
        // The state floor is meant at the band's output: a band whose
        // sections run at a large internal scale (the lowest band's states
        // are some 1e10 times its output) clears its state once the output it
        // stands for has fallen under the floor, not only when the state
        // itself has.
        lanes.floor[k] = gain < 1.0f ? stateFloor / gain : stateFloor;
        lanes.extra[k] = (k == 0 || k == bandCount - 1) ? nineband_kernel::edgeBandWeight : 1.0f;
    }
    for (int k = bandCount; k < maxLanes; ++k)
    {
        lanes.floor[k] = stateFloor;
        lanes.extra[k] = 1.0f;
    }
    return lanes;
}

void Nineband::Apply (Frame frame, const float* weights)
{
    ApplyWith (LaneKernels::widest(), frame, weights);
}

void Nineband::ApplyWith (LaneKernel kernel, Frame frame, const float* weights)
{
    if (frame.length <= 0 || band[0].coefficients == nullptr)
        return;
    const BandLanes& gathered = bandLanes();
    runOnLanes (kernel, [&] { nineband_kernel::runWide (band, gathered, frame, weights); },
                [&] (auto ops) { nineband_kernel::run<decltype (ops)> (band, gathered, frame, weights); });
}
