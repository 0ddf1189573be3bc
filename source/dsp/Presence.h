#pragma once

#include "Frame.h"
#include "RCfilt.h"

// Presence: the band from 2.5 kHz to 20 kHz of the block, added back on top
// of it, up to 8 times (about +19 dB in that band at the top setting).
struct Presence
{
    static constexpr int maxBlock = 8192;

    RCfilt lowPass;  // 20 kHz
    RCfilt highPass; // 2.5 kHz
    float work[maxBlock] = {};

    void prepare (int workingRate);
    void Apply (Frame frame, float level);
};
