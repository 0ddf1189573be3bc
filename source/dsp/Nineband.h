#pragma once

#include "Frame.h"
#include "LaneKernel.h"
#include "Sos.h"

// Nine-band graphic equaliser: a low-pass, seven octave-wide band-passes and a
// high-pass run in parallel on the same input, each output weighted by its
// fader, and summed back into the block.
struct Nineband
{
    static constexpr int bandCount = 9;
    static constexpr int maxBlock = 8192;

    // The band filters: two sections each, pointed at the rows of the current
    // rate's tables. Their state carries from block to block.
    Sos band[bandCount];
    int sampleRate = 0;

    // Points every band at the tables of 44100 or 48000 Hz and zeroes the
    // states; any other rate leaves the object unchanged.
    void init (int rate);

    // weights: the nine band faders, band 1 first, unscaled. The lowest and the
    // highest band get an extra factor of 1.4 over their fader.
    void Apply (Frame frame, const float* weights);

    // The same on the given lanes (the widest available one when that one is
    // not); the result is bit-identical on all. Apply runs LaneKernels::widest().
    void ApplyWith (LaneKernel kernel, Frame frame, const float* weights);

    // True when no band's state holds an infinity or a NaN.
    bool isFinite() const;

    // The bands' constants one lane per band, as the kernels load them (up to
    // two vectors of eight or three of four; idle lanes hold zeros). Gathered
    // again only when a band points at other tables than those they were
    // gathered from: every band points at a static table, so the same
    // pointers mean the same coefficients.
    static constexpr int maxLanes = 16;
    struct BandLanes
    {
        const float* coefficients[bandCount] = {};
        const float* gains[bandCount] = {};
        float section[2][5][maxLanes] = {}; // b0 b1 b2 a1 a2 of each section
        float outputGain[maxLanes] = {};    // idle lanes 0: they only ever compute zeros
        float floor[maxLanes] = {};         // the state floor, at the band's output
        float extra[maxLanes] = {};         // 1.4 on the edge bands, 1 on the others
    };
    const BandLanes& bandLanes();

private:
    BandLanes lanes;
};
