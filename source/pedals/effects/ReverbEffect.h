#pragma once

#include "EffectSupport.h"
#include "RingDelayLine.h"

// Digital reverb: four combs in parallel, then three all-passes in series;
// each unit's loop is exactly its delay long. "Early/Late Mix" moves the wet
// level between the combs' outputs and the all-passes' outputs.
struct ReverbEffect
{
    // 0.3 s at 48 kHz, rounded up to a power of two: the pedals run at the
    // working rate (44.1 or 48 kHz) whatever the host's rate.
    static constexpr int lineSize = 16384;
    static constexpr int combCount = 4;
    static constexpr int allPassCount = 3;
    using Line = RingDelayLine<lineSize>;

    struct CombUnit
    {
        float delayTime = 0.0f; // seconds
        int delay = 1;          // samples, within what the line can give
        float feedback = 0.0f;
        Line line;
    };

    struct AllPassUnit
    {
        float delayTime = 0.0f; // seconds
        int delay = 1;          // samples, within what the line can give
        float feedback = 0.0f;
        float feedForward = 0.0f;
        Line line;
    };

    CombUnit combs[combCount];
    AllPassUnit allPasses[allPassCount];
    float input[effects::maxBlock] = {}; // the block as it came in, which every comb reads
    bool linesFinite = true;

    void process (float* x, int n, int sampleRate, float roomSize, float reflection, float mix, float earlyLate);
    bool isFinite() const { return linesFinite; }
    void recover();

private:
    // The units' delays and gains follow the room size, the reflection and
    // the rate; they are worked out again only when one of those changed (a
    // NaN never compares equal, so it is never kept).
    float keptRoomSize = 0.0f, keptReflection = 0.0f;
    int keptRate = 0;
    void updateUnits (float roomSize, float reflection, int sampleRate);
};
