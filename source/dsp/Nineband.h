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
};
