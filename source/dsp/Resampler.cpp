#include "Resampler.h"

// Placeholder until the anti-alias tables land: sample-and-hold / drop.
void Resampler::configure (int newFactor, bool isDown)
{
    factor = newFactor;
    down = isDown ? 1 : 0;
}

void Resampler::Apply (Frame* frame)
{
    const int n = down ? frame->length / factor : frame->length * factor;
    for (int i = 0; i < n && i < bufferSize; ++i)
        buffer[i] = down ? frame->data[i * factor] : frame->data[i / factor];
    output.data = buffer;
    output.length = n;
    output.sampleRate = down ? frame->sampleRate / factor : frame->sampleRate * factor;
    *frame = output;
}
