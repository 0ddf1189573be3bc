#pragma once

#include "dsp/Compressor.h"
#include "dsp/RCfilt.h"
#include "dsp/TubeStage.h"
#include "pedals/effects/BlockDelayLine.h"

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
// Everything is fixed-size storage sized for blocks of 8,192 samples and rates
// up to 192 kHz; nothing is allocated while processing. The object is large
// (megabytes): create it inside its owner or on the heap, not on the stack.
struct PedalEffects
{
    static constexpr int maxBlock = 8192;
    static constexpr int chorusHistorySize = 19201; // 0.1 s at 192 kHz, plus one
    static constexpr int reverbLineSize = 57601;    // 0.3 s at 192 kHz, plus one
    static constexpr int delayLineSize = 384000;    // 2 s at 192 kHz
    static constexpr int driveWorkSize = 16384;
    static constexpr int combCount = 4;
    static constexpr int allPassCount = 3;

    using ReverbLine = BlockDelayLine<reverbLineSize, maxBlock>;
    using DelayLine = BlockDelayLine<delayLineSize, maxBlock>;

    struct CombUnit
    {
        float delayTime = 0.0f; // seconds
        float feedback = 0.0f;
        ReverbLine line;
    };

    struct AllPassUnit
    {
        float delayTime = 0.0f; // seconds
        float feedback = 0.0f;
        float feedForward = 0.0f;
        ReverbLine line;
        float output[maxBlock] = {};
    };

    struct DelayUnit
    {
        float delayTime = 0.0f; // milliseconds
        float feedback = 0.0f;
        DelayLine line;
    };

    // Reverb: four combs in parallel, then three all-passes in series.
    CombUnit combs[combCount];
    AllPassUnit allPasses[allPassCount];

    // Chorus: LFO phase (0 to 1) and the recent input, shifted by one block
    // move per call (the move is at most the sweep depth, 5 ms).
    float chorusPhase = 0.0f;
    float chorusHistory[chorusHistorySize] = {};

    float tremoloPhase = 0.0f;

    DelayUnit delay;

    Compressor compressor;

    // Drive: the shaper, a band-pass made of two low-pass/high-pass pairs, a
    // work block, and the tone and rate the filters were last set for. The
    // remembered values start at ones no real setting has, so that the first
    // call sets the filters.
    TubeStage driveTube;
    RCfilt driveFilters[4];
    float driveWork[driveWorkSize] = {};
    float driveTone = -1.0f;
    int driveSampleRate = 10000;

    PedalEffects();

    // Processes n samples in place for the given type, with the knob values
    // (plain values, knob 1 first) read by the caller at this call. An unknown
    // type, a block of no samples or of more than maxBlock samples, or a rate
    // that is not positive leaves the samples and the state untouched.
    void process (int type, float* x, int n, int sampleRate, const float* knobs);

    void processChorus (float* x, int n, int sampleRate, float mix, float speed, float amplitude);
    void processReverb (float* x, int n, int sampleRate, float roomSize, float reflection, float mix, float earlyLate);
    void processTremolo (float* x, int n, int sampleRate, float speed, float amplitude);
    void processDelay (float* x, int n, int sampleRate, float mix, float delayKnob, float feedbackKnob);
    void processCompressor (float* x, int n, int sampleRate, float attack, float release, float input, float ratio, float gain);
    static void processFuzz (float* x, int n, float fuzz, float symmetry, float gain);
    void processDrive (float* x, int n, int sampleRate, float gain, float tone, float mix);

    // Sets the drive's filters for a tone and rate: all four afresh when the
    // rate changed; on a tone change, new coefficients for filters 1 and 2
    // (their state kept) and filters 3 and 4 afresh, with zero state.
    void updateDriveFilters (float tone, int sampleRate);

    // Delay in samples of a line for a delay in seconds at a rate.
    static int delaySamples (float seconds, int sampleRate);
};
