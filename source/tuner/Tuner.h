#pragma once

#include "dsp/Frame.h"
#include "dsp/Resampler.h"

// Pitch detection for the tuner display. Each analysed host block is brought
// down by 16 (two decimators by 4), so that a 512-sample history covers about
// 186 ms of the bass and, zero-padded to an 8192-point FFT, gives bins about a
// third of a hertz apart. The power spectrum below 360 Hz is smoothed from
// block to block, its strongest bin refined by a parabola through it and its
// neighbours, and the frequency matched against the equal-tempered notes from
// B0 to F5.
//
// Every buffer is a fixed-size member and Apply allocates nothing, so the
// object can live inside the processor and run on the audio thread. It is
// large (about 1.2 MB): create it on the heap.
struct Tuner
{
    static constexpr int maxBlock = 8192;
    static constexpr int noteCount = 55;
    static constexpr float searchLimitHz = 360.0f;
    static constexpr float smoothing = 0.99f;

    Resampler firstDecimator;  // factor 4, fed by the input copy
    Resampler secondDecimator; // factor 4, fed by the first
    float inputCopy[16384];
    Frame frame;

    int fftSize = 8192;
    int windowLength = 512;
    float work[65536];      // FFT input and output; the first fftSize are used
    float history[65536];   // the last windowLength decimated samples, oldest first
    float spectrum[32768];  // smoothed power per FFT bin below the search limit
    int ip[65536];          // rdft work area
    float w[65536];         // rdft tables

    float noteFrequency[noteCount];
    float upperBound[noteCount];
    float lowerBound[noteCount];

    // Results. The processor copies them into atomics after each Apply, for
    // the editor. noteIndex is -1 until a frequency has fallen into a note's
    // range; each result keeps its last value when a block gives no new one.
    float frequency = 0.0f; // Hz
    int noteIndex = -1;     // into the note table; see noteName
    float deviation = 0.0f; // -50 at the lower quarter tone, 0 on the note, +50 at the upper

    Tuner();

    // Analyses one host block of n samples (1 .. maxBlock) at the host rate.
    // The samples are copied, not changed. Other lengths, and rates too low
    // to leave a usable rate after decimating by 16, are ignored.
    void Apply (const float* samples, int n, int sampleRate);

    // The note whose quarter-tone range holds f (strictly inside it) becomes
    // the result, with f's deviation from it: linear in Hz within each half
    // of the range, 0 on the note and +-50 at its bounds. A frequency in no
    // range leaves note and deviation as they were.
    void matchNote (float f);

    // Display name of a note index: "B", "C", "C#", ... without octave; the
    // empty string for -1 and any other index outside the table. The texts
    // are constant and live for the whole program.
    static const char* noteName (int index);
};
