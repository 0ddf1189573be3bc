#pragma once

#include "Frame.h"

// First-order high-pass of a few hertz, in double precision: the coupling
// capacitor after an asymmetric tube curve. The curve's asymmetry puts a DC
// offset on anything it shapes (even on silence, where the curve's value at 0
// is not 0); this removes it before it reaches the equaliser and the output.
//
// The state runs in double so that a corner this close to DC neither drifts
// nor sticks. Once the output has decayed far below anything audible it is
// cleared like every filter state (StateFlush.h), so silence in gives exact
// zeros out.
struct DcBlocker
{
    double coefficient = 0.0; // pole, just under 1
    double previousInput = 0.0;
    double previousOutput = 0.0;

    // Sets the corner and clears the state. `idleInput` is what the stage in
    // front gives for silence (an asymmetric curve's value at 0): the filter
    // starts settled on it, so silence after a prepare comes out as exact
    // zeros instead of a slowly fading step.
    void setup (double cornerHz, int sampleRate, float idleInput = 0.0f);
    void reset (float idleInput = 0.0f) { previousInput = (double) idleInput; previousOutput = 0.0; }
    bool isFinite() const;

    void Apply (Frame frame);
};
