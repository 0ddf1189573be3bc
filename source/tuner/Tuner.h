#pragma once

#include "dsp/Frame.h"
#include "dsp/Resampler.h"

#include <atomic>
#include <cstdint>

// Pitch detection for the tuner display, in two halves.
//
// The audio thread only feeds: the input is gathered into runs of one hop's
// worth (512 samples, counted from the first), each run is brought down by 16
// (two decimators by 4) and the decimated samples go into a ring. Nothing
// else of the tuner costs the audio thread anything. The runs spare short
// host blocks the decimators' fixed cost per call; they lie on the same grid
// whatever the blocks, so every hop is whole at the same input sample
// however the host cuts the input, and they hold a hop back at most 511
// input samples (11 ms at 48 kHz).
//
// The analysis runs on the thread that reads the tuner (the window's timer,
// the renderer), over every hop of 32 decimated samples in order: the last
// 512 decimated samples, about 186 ms of the bass, zero-padded to an
// 8192-point FFT, give bins about a third of a hertz apart. The power
// spectrum below 360 Hz is smoothed from hop to hop, its strongest bin
// refined by a parabola through it and its neighbours, and the frequency
// matched against the equal-tempered notes from B0 to F5. Because the hops
// are counted in decimated samples from the start, the readings for the same
// input are the same however the host cuts it into blocks.
//
// One feeding thread and one analysing thread at a time. A reader that falls
// more than the ring behind (the window closed for a while) skips to the
// newest samples. The object is about 230 kB: create it on the heap.
struct Tuner
{
    static constexpr int maxBlock = 8192;
    static constexpr int noteCount = 55;
    static constexpr float searchLimitHz = 360.0f;
    static constexpr float smoothing = 0.99f;
    static constexpr int decimation = 16;
    static constexpr int hop = 32;                  // decimated samples between analyses
    static constexpr int fftSize = 8192;
    static constexpr int windowLength = 512;
    static constexpr int ringLength = 32768;        // 2.7 s of decimated samples at 192 kHz

    static constexpr int runLength = hop * decimation; // input samples decimated together

    // -- fed by the audio thread ----------------------------------------------
    Resampler firstDecimator;  // factor 4, fed by the run
    Resampler secondDecimator; // factor 4, fed by the first
    float run[runLength];      // input samples not decimated yet
    int runFilled = 0;
    int runRate = 0;           // the sample rate of the run's samples
    // Decimated samples: sample k of the stream is at ring[k % ringLength].
    // Relaxed atomics: a reader that was overtaken sees it from the count.
    std::atomic<float> ring[ringLength];
    std::atomic<std::uint64_t> written { 0 };  // decimated samples so far
    std::atomic<int> decimatedRate { 0 };

    // -- the analysis (the reading thread) ------------------------------------
    std::uint64_t analysed = 0; // decimated samples the analysis has taken in
    float work[fftSize];        // FFT input and output
    float history[windowLength]; // the last windowLength decimated samples, oldest first
    float spectrum[fftSize / 2]; // smoothed power per FFT bin below the search limit
    int ip[2 + 64];             // rdft work area: 2 + sqrt(fftSize / 2)
    float w[fftSize / 2];       // rdft tables

    float noteFrequency[noteCount];
    float upperBound[noteCount];
    float lowerBound[noteCount];

    // Results of the analysis. noteIndex is -1 until a frequency has fallen
    // into a note's range; each result keeps its last value when a hop gives
    // no new one.
    float frequency = 0.0f; // Hz
    int noteIndex = -1;     // into the note table; see noteName
    float deviation = 0.0f; // -50 at the lower quarter tone, 0 on the note, +50 at the upper

    Tuner();

    // Audio thread: takes one host block of n samples (1 .. maxBlock) at the
    // host rate. The samples are copied, not changed. Other lengths, and
    // rates too low to leave a usable rate after decimating by 16, are ignored.
    // Samples at a new rate first send those gathered at the old one on.
    void Apply (const float* samples, int n, int sampleRate);

    // Reading thread: analyses every whole hop fed since the last call, in
    // order. Returns the number of hops analysed.
    int analyse();

    // The note whose quarter-tone range holds f (strictly inside it) becomes
    // the result, with f's deviation from it: linear in Hz within each half
    // of the range, 0 on the note and +-50 at its bounds. A frequency in no
    // range leaves note and deviation as they were.
    void matchNote (float f);

    // Display name of a note index: "B", "C", "C#", ... without octave; the
    // empty string for -1 and any other index outside the table. The texts
    // are constant and live for the whole program.
    static const char* noteName (int index);

private:
    void analyseHop (int rate);
    void decimateRun();
};
