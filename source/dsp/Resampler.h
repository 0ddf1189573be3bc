#pragma once

#include "Frame.h"
#include "Sos.h"
#include "SosPipeline.h"

// Integer-factor (2 or 4) decimator or interpolator with a ten-section
// anti-alias low-pass that runs at the higher of the two rates.
//
// Both directions keep their phase from one block to the next, so a stream
// cut into blocks of any length (a multiple of the factor or not) is resampled
// exactly as if it came in one piece: the decimator picks every factor-th
// sample of the stream, wherever the blocks start, and the interpolator keeps
// the held samples that run past the end of the block the caller wants back
// and hands them out first the next time.
struct Resampler
{
    static constexpr int maxBlock = 8192;
    // A block's worth of output plus the up to factor - 1 samples the
    // interpolator carries over.
    static constexpr int bufferSize = maxBlock + 4;

    int factor = 2;
    int down = 1;          // nonzero: decimate; zero: interpolate
    Frame output;          // the block the last Apply produced, inside buffer
    float buffer[bufferSize] = {};
    Sos filter;
    SosPipeline::Layout layout; // the filter's sections as wavefront lanes

    // Decimator: index, in the next block, of the next sample to pick.
    int phase = 0;
    // Interpolator: output samples made by the last call beyond what the
    // caller took; they lead the next call's output.
    float carried[4] = {};
    int carriedCount = 0;

    // Sets factor (2 or 4; anything else is ignored) and direction, points
    // the filter at that factor's anti-alias table and zeroes its state and
    // its phase.
    void configure (int newFactor, bool isDown);

    // Replaces *frame by this resampler's output block. Decimating filters
    // the caller's samples in place and picks every factor-th sample of the
    // stream. Interpolating holds each sample factor times, filters the
    // result and puts the samples carried over from the last call in front.
    void Apply (Frame* frame);

    // Interpolation that hands back exactly `length` samples (at most what the
    // carried samples and this block make) and carries the rest to the next
    // call. Block processing calls it with the host block's length, which the
    // picks of the decimator always cover.
    void Apply (Frame* frame, int length);

    // True when the filter and the carried samples are finite; reset() zeroes
    // them and the phase, as configure does.
    bool isFinite() const;
    void reset() { configure (factor, down != 0); }

    // The number of samples decimating a block of n samples will produce.
    int picksFor (int n) const { return n > phase ? (n - phase + factor - 1) / factor : 0; }
};
