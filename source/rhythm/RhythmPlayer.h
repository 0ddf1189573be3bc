#pragma once

#include "dsp/Frame.h"

// Groove player and looper, run at the end of the internal-rate chain.
struct RhythmPlayer
{
    struct Controls
    {
        bool play = false;
        int tempo = 60;
        float volume = 0.0f;
        int style = 1;
        int recordBeats = 4;
        bool record = false;
    };

    bool playing = false;

    // Mixes the drums into the frame and runs the looper; returns whether the
    // player is running after this block.
    bool process (Frame frame, const Controls& controls);
};
