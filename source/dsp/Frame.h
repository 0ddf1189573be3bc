#pragma once

// A non-owning view of one block of mono samples handed from stage to stage.
// Stages that only change sample values take it by value; a Resampler takes a
// pointer and replaces it by a view of its own output block.
struct Frame
{
    float* data = nullptr;
    int length = 0;
    int sampleRate = 0;
};

// frame x k: every sample of the frame multiplied by k.
inline void scale (Frame frame, float k)
{
    for (int i = 0; i < frame.length; ++i)
        frame.data[i] *= k;
}
