#pragma once

#include "RingDelayLine.h"

// Delay: echoes M samples apart (up to 2 s), each scaled by the feedback,
// added to the dry signal, which is never attenuated.
struct DelayEffect
{
    // 2 s at 48 kHz, rounded up to a power of two: the pedals run at the
    // working rate (44.1 or 48 kHz) whatever the host's rate.
    static constexpr int lineSize = 131072;

    float delayTime = 0.0f; // milliseconds
    float feedback = 0.0f;
    RingDelayLine<lineSize> line;
    bool lineFinite = true;

    void process (float* x, int n, int sampleRate, float mix, float delayKnob, float feedbackKnob);
    bool isFinite() const { return lineFinite; }
    void recover();
};
