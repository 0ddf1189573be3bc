#pragma once

#include "Frame.h"
#include "RCfilt.h"
#include "TubeStage.h"

// The boost: a copy of the block driven hard (100 x drive) through a
// 500 Hz to 3 kHz band and its own tube curve, scaled by the drive and added
// back to the block ahead of the channel's pre-gain. The band is made here;
// the curve (shape) and the sum run in the amplifier's shaping section,
// at the working rate or, in high quality, at four times it together with
// the main tube stage.
struct BoostPath
{
    static constexpr int workSize = 16384;

    RCfilt lowPass;  // 3 kHz
    RCfilt highPass; // 500 Hz
    TubeStage tube;
    float work[workSize] = {};

    void prepare (int workingRate);

    // The driven band of the first min (frame.length, workSize) samples, in
    // work.
    float* band (Frame frame, float drive);

    // The band through the boost's curve, scaled by the drive, in place.
    void shape (float* band, int n, float drive) const;
};
