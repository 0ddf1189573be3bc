#pragma once

#include <memory>

#include "dsp/Compressor.h"
#include "dsp/DcBlocker.h"
#include "dsp/RCfilt.h"
#include "dsp/TubeStage.h"
#include "pedals/effects/RingDelayLine.h"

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

// The signal state of the effects. Everything is fixed-size storage sized for
// blocks of 8,192 samples and rates up to 192 kHz; nothing is allocated while
// processing. The large parts (the chorus history, the reverb's and the delay's
// lines) are allocated at construction, and only for the types the object is
// built for: a pedal slot holds one type for its whole life, so it carries the
// lines of that type only.
struct PedalEffects
{
    static constexpr int maxBlock = 8192;
    static constexpr int chorusHistorySize = 32768; // a block plus 0.1 s at 192 kHz, rounded up to a power of two
    static constexpr int reverbLineSize = 65536;    // 0.3 s at 192 kHz, rounded up to a power of two
    static constexpr int delayLineSize = 524288;    // 2 s at 192 kHz, rounded up to a power of two
    static constexpr int combCount = 4;
    static constexpr int allPassCount = 3;

    using ReverbLine = RingDelayLine<reverbLineSize>;
    using DelayLine = RingDelayLine<delayLineSize>;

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
    };

    struct DelayUnit
    {
        float delayTime = 0.0f; // milliseconds
        float feedback = 0.0f;
        DelayLine line;
    };

    // Reverb: four combs in parallel, then three all-passes in series; the
    // combs all read the block as it came into the pedal.
    struct Reverb
    {
        CombUnit combs[combCount];
        AllPassUnit allPasses[allPassCount];
        float input[maxBlock] = {};
    };

    // Chorus: the recent input as a ring addressed by absolute sample count,
    // so what the sweep reads never depends on where a block starts.
    struct ChorusHistory
    {
        float samples[chorusHistorySize] = {};
        unsigned int written = 0; // samples written so far, modulo 2^32
    };

    std::unique_ptr<Reverb> reverb;
    std::unique_ptr<DelayUnit> delay;
    std::unique_ptr<ChorusHistory> chorus;

    float chorusPhase = 0.0f;
    float tremoloPhase = 0.0f;

    Compressor compressor;

    // Drive: the shaper, a band-pass made of two low-pass/high-pass pairs, a
    // work block, the coupling high-pass after the shaper, and the tone and
    // rate the filters were last set for. The remembered values start at ones
    // no real setting has, so that the first call sets the filters.
    TubeStage driveTube;
    RCfilt driveFilters[4];
    DcBlocker driveDcBlocker;
    float driveWork[maxBlock] = {};
    float driveTone = -1.0f;
    int driveSampleRate = 10000;

    // State for every type (tests and tools run any type on one object).
    PedalEffects();
    // State for one type only; the other types then leave the samples alone.
    explicit PedalEffects (int onlyType);

    // Processes n samples in place for the given type, with the knob values
    // (plain values, knob 1 first) read by the caller at this call. An unknown
    // type, a type this object holds no state for, a block of no samples or of
    // more than maxBlock samples, or a rate that is not positive leaves the
    // samples and the state untouched.
    void process (int type, float* x, int n, int sampleRate, const float* knobs);

    // True when every part of the state holds finite values. A stage that
    // ever holds an infinity or a NaN would keep it for good; `recover`
    // clears exactly the parts that do.
    bool isFinite() const;
    void recover();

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

private:
    void allocateFor (int type);
    // Whether the lines of a delay unit, chorus or reverb have stayed finite:
    // set while processing from what was written into them.
    bool linesFinite = true;
};
