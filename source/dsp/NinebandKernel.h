#pragma once

// The nine-band equaliser's per-sample loop, written once for any lane type
// of Lanes.h and LanesWide.h. Nineband.cpp instantiates it for the lanes
// every processor runs, NinebandWide.cpp for the AVX2 lanes.

#include "Biquad.h"
#include "Nineband.h"

namespace nineband_kernel
{
// Fixed extra weight of the lowest and the highest band.
constexpr float edgeBandWeight = 1.4f;

// The nine bands are independent filters over the same input. Run one after
// the other, each section's recursion (add, flush, multiply, subtract, flush)
// is a serial chain per sample, and eighteen such chains in a row cost several
// times the budget of a block. Run side by side, one band per vector lane
// (three vectors of four lanes or two of eight, the last one holding the
// remaining bands and idle lanes), the chains overlap. Every lane runs the one
// biquad step (Biquad.h), so each band's output is bit-identical to filtering
// it on its own, on any lane width.
template <class Ops>
void run (Sos (&band)[Nineband::bandCount], const Nineband::BandLanes& lanes, Frame frame, const float* weights)
{
    using Vec = typename Ops::F;
    constexpr int bandCount = Nineband::bandCount;
    constexpr int W = Ops::width;
    constexpr int vectorCount = (bandCount + W - 1) / W;
    constexpr int laneCount = W * vectorCount;
    static_assert (laneCount <= Nineband::maxLanes, "the gathered lanes cover every vector");

    struct SectionCoefficients
    {
        Vec b0[vectorCount], b1[vectorCount], b2[vectorCount], a1[vectorCount], a2[vectorCount];
    };

    const int n = frame.length;

    // The states and the faders into lanes; idle lanes get zero state and
    // weight (and zero coefficients) and so compute zeros.
    float s1[2][laneCount] = {}, s2[2][laneCount] = {};
    float faders[laneCount] = {};
    for (int k = 0; k < bandCount; ++k)
    {
        for (int s = 0; s < 2; ++s)
        {
            s1[s][k] = band[k].state[s][0];
            s2[s][k] = band[k].state[s][1];
        }
        faders[k] = weights[k];
    }

    SectionCoefficients sec[2];
    Vec state1[2][vectorCount], state2[2][vectorCount];
    Vec outputGain[vectorCount], weight[vectorCount], extra[vectorCount], floor[vectorCount];
    for (int s = 0; s < 2; ++s)
        for (int v = 0; v < vectorCount; ++v)
        {
            sec[s].b0[v] = Ops::load (&lanes.section[s][0][W * v]);
            sec[s].b1[v] = Ops::load (&lanes.section[s][1][W * v]);
            sec[s].b2[v] = Ops::load (&lanes.section[s][2][W * v]);
            sec[s].a1[v] = Ops::load (&lanes.section[s][3][W * v]);
            sec[s].a2[v] = Ops::load (&lanes.section[s][4][W * v]);
            state1[s][v] = Ops::load (&s1[s][W * v]);
            state2[s][v] = Ops::load (&s2[s][W * v]);
        }
    for (int v = 0; v < vectorCount; ++v)
    {
        outputGain[v] = Ops::load (&lanes.outputGain[W * v]);
        floor[v] = Ops::load (&lanes.floor[W * v]);
        weight[v] = Ops::load (&faders[W * v]);
        extra[v] = Ops::load (&lanes.extra[W * v]);
    }

    float* data = frame.data;
    for (int i = 0; i < n; ++i)
    {
        const Vec x = Ops::splat (data[i]);
        Vec term[vectorCount];
        for (int v = 0; v < vectorCount; ++v)
        {
            // Section 0, its states cleared at the band's own floor.
            const Vec y0 = biquadStep<Ops> (x, state1[0][v], state2[0][v], sec[0].b0[v], sec[0].b1[v],
                                            sec[0].b2[v], sec[0].a1[v], sec[0].a2[v], floor[v]);
            // Section 1, fed by section 0's output.
            const Vec y1 = biquadStep<Ops> (y0, state1[1][v], state2[1][v], sec[1].b0[v], sec[1].b1[v],
                                            sec[1].b2[v], sec[1].a1[v], sec[1].a2[v], floor[v]);

            term[v] = Ops::mul (Ops::mul (weight[v], Ops::mul (y1, outputGain[v])), extra[v]);
        }

        // Summed band 1 first, each band added onto the running total.
        float out = 0.0f;
        for (int k = 0; k < bandCount; ++k)
            out = Ops::lane (term[k / W], k % W) + out;
        data[i] = out;
    }

    for (int s = 0; s < 2; ++s)
        for (int v = 0; v < vectorCount; ++v)
        {
            Ops::store (&s1[s][W * v], state1[s][v]);
            Ops::store (&s2[s][W * v], state2[s][v]);
        }
    for (int k = 0; k < bandCount; ++k)
        for (int s = 0; s < 2; ++s)
        {
            band[k].state[s][0] = s1[s][k];
            band[k].state[s][1] = s2[s][k];
        }
}

// run over the AVX2 lanes (NinebandWide.cpp); only to be called where
// LaneKernels::available (LaneKernel::vector8).
void runWide (Sos (&band)[Nineband::bandCount], const Nineband::BandLanes& lanes, Frame frame, const float* weights);
} // namespace nineband_kernel
