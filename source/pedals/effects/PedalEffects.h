#pragma once

// The seven effect types a pedal can hold; stored and compared as plain ints.
enum Pedal_type
{
    CHORUS = 0,
    REVERB = 1,
    TREMOLO = 2,
    DELAY = 3,
    COMPRESSOR = 4,
    FUZZ = 5,
    DRIVE = 6
};

// The signal state of every effect type, kept by each pedal whatever its type.
struct PedalEffects
{
    // Processes n samples in place for the given type, with the knob values
    // (plain values, knob 1 first) read by the caller at this call.
    void process (int type, float* x, int n, int sampleRate, const float* knobs);
};
