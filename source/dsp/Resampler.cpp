#include "Resampler.h"

#include "StateFlush.h"

#include <algorithm>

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
    phase = 0;
    carriedCount = 0;
}

bool Resampler::isFinite() const
{
    return allFinite (carried, carriedCount) && filter.isFinite();
}

void Resampler::Apply (Frame* frame)
{
    const int n = frame->length > 0 ? frame->length : 0;
    Apply (frame, down ? 0 : carriedCount + std::min (n, maxBlock) * factor);
}

void Resampler::Apply (Frame* frame, int length)
{
    const int n = frame->length > 0 ? frame->length : 0;

    if (down)
    {
        if (n > maxBlock)
            return; // longer than any block the processor hands over
        // The filter runs at the input rate over the caller's block; the
        // picks continue the stream's grid of every factor-th sample.
        SosPipeline::Apply (filter, frame->data, n, &layout);
        const int produced = picksFor (n);
        for (int j = 0; j < produced; ++j)
            buffer[j] = frame->data[phase + j * factor];
        phase = phase + produced * factor - n;
        output = { buffer, produced, frame->sampleRate / factor };
    }
    else
    {
        const int made = carriedCount + n * factor;
        if (n * factor > maxBlock || length < 0 || length > made || made - length > 4)
            return;

        // Zero-order hold, then the same low-pass at the output rate removes
        // the hold's images; the filter's unity DC gain keeps the level.
        std::copy (carried, carried + carriedCount, buffer);
        float* held = buffer + carriedCount;
        const float* in = frame->data;
        for (int j = 0; j < n; ++j)
            for (int m = 0; m < factor; ++m)
                held[j * factor + m] = in[j];
        SosPipeline::Apply (filter, held, n * factor, &layout);

        carriedCount = made - length;
        std::copy (buffer + length, buffer + made, carried);
        output = { buffer, length, frame->sampleRate * factor };
    }

    *frame = output;
}
