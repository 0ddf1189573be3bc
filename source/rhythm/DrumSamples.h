#pragma once

// The sample data the rhythm player plays, as plain pointers so the engine
// needs no framework: three banks (soft, medium, hard layer) of 32 one-second
// slots at 48 kHz, and the count-in click. The data is owned elsewhere and
// outlives every player that uses it; a null pointer plays as silence.
struct DrumSamples
{
    static constexpr int slotLength = 48000;
    static constexpr int slotCount = 32;
    static constexpr int bankLength = slotLength * slotCount;
    static constexpr int bipLength = 7681;

    const float* low = nullptr;    // velocity below 64
    const float* mid = nullptr;    // velocity 64 to 95
    const float* high = nullptr;   // velocity above 95
    const float* bip = nullptr;    // bipLength samples

    // The bank a hit of this velocity plays from.
    const float* bankFor (float velocity) const
    {
        if (velocity > 95.0f)
            return high;
        if (velocity < 64.0f)
            return low;
        return mid;
    }
};
