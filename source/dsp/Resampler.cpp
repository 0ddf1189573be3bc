#include "Resampler.h"

#include "FilterTables.h"
#include "SosPipeline.h"

void Resampler::configure (int newFactor, bool isDown)
{
    if (newFactor != 2 && newFactor != 4)
        return;

    factor = newFactor;
    down = isDown ? 1 : 0;
    if (factor == 2)
        filter.configure (sosFilt2, gFilt2, 10);
    else
        filter.configure (sosFilt4, gFilt4, 10);
}

void Resampler::Apply (Frame* frame)
{
    const int n = frame->length > 0 ? frame->length : 0;
    if (n > bufferSize * factor)
        return; // longer than any block the processor hands over
    const int produced = down ? n / factor : n * factor;
    if (produced > bufferSize)
        return;

    if (down)
    {
        // The filter runs at the input rate over the caller's block; every
        // block starts its pick at its own first sample.
        SosPipeline::Apply (filter, frame->data, n);
        for (int j = 0; j < produced; ++j)
            buffer[j] = frame->data[j * factor];
        output = { buffer, produced, frame->sampleRate / factor };
    }
    else
    {
        // Zero-order hold, then the same low-pass at the output rate removes
        // the hold's images; the filter's unity DC gain keeps the level.
        const float* in = frame->data;
        for (int j = 0; j < n; ++j)
            for (int m = 0; m < factor; ++m)
                buffer[j * factor + m] = in[j];
        SosPipeline::Apply (filter, buffer, produced);
        output = { buffer, produced, frame->sampleRate * factor };
    }

    *frame = output;
}
