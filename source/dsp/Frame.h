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
