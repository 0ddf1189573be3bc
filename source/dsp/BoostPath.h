#pragma once

#include "Frame.h"
#include "Oversampler.h"
#include "RCfilt.h"
#include "TubeStage.h"

// The boost: a copy of the block driven hard (100 x drive) through a
// 500 Hz to 3 kHz band and its own tube curve, scaled by the drive and added
// back to the block ahead of the channel's pre-gain.
struct BoostPath
{
    static constexpr int workSize = 16384;

    RCfilt lowPass;  // 3 kHz
    RCfilt highPass; // 500 Hz
    TubeStage tube;
    Oversampler oversampler; // the curve at four times the rate, in high quality
    float work[workSize] = {};

    void prepare (int workingRate);
    // highQuality runs the curve through the oversampler (a change of it
    // fades from one path to the other).
    void Apply (Frame frame, float drive, bool highQuality = false);
};
