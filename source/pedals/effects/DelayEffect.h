#pragma once

#include "RingDelayLine.h"

// Delay: echoes M samples apart (up to 2 s), each scaled by the feedback,
// added to the dry signal, which is never attenuated.
struct DelayEffect
{
    static constexpr int lineSize = 524288; // 2 s at 192 kHz, rounded up to a power of two

    float delayTime = 0.0f; // milliseconds
    float feedback = 0.0f;
    RingDelayLine<lineSize> line;
    bool lineFinite = true;

    void process (float* x, int n, int sampleRate, float mix, float delayKnob, float feedbackKnob);
    bool isFinite() const { return lineFinite; }
    void recover();
};
