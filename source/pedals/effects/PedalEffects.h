#pragma once

#include <memory>

#include "ChorusEffect.h"
#include "DelayEffect.h"
#include "DriveEffect.h"
#include "ReverbEffect.h"
#include "TremoloEffect.h"
#include "dsp/Compressor.h"
#include "dsp/Oversampler.h"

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

// Fuzz: the driven input clipped into a window two wide, centred on the
// "Symetrical" setting, then scaled. It has no state of its own; in high
// quality it runs in an oversampler.
struct FuzzEffect
{
    static void process (float* x, int n, float fuzz, float symmetry, float gain);
};

// The effects a pedal can run, each with its own state. Everything is
// fixed-size storage sized for blocks of 8,192 samples and rates up to
// 192 kHz, allocated at construction and only for the types the object is
// built for: a pedal slot holds one type for its whole life, so it carries
// that type's state only. Nothing is allocated while processing.
struct PedalEffects
{
    static constexpr int maxBlock = effects::maxBlock;

    std::unique_ptr<ChorusEffect> chorus;
    std::unique_ptr<ReverbEffect> reverb;
    std::unique_ptr<TremoloEffect> tremolo;
    std::unique_ptr<DelayEffect> delay;
    std::unique_ptr<Compressor> compressor;
    std::unique_ptr<DriveEffect> drive;
    std::unique_ptr<Oversampler> fuzz; // the fuzz's clipper at four times the rate

    // State for every type (tests and tools run any type on one object).
    PedalEffects();
    // State for one type only; the other types then leave the samples alone.
    explicit PedalEffects (int onlyType);

    // Processes n samples in place for the given type, with the knob values
    // (plain values, knob 1 first) read by the caller at this call. An unknown
    // type, a type this object holds no state for, a block of no samples or of
    // more than maxBlock samples, or a rate that is not positive leaves the
    // samples and the state untouched.
    // highQuality runs the drive's and the fuzz's shapers at four times the
    // rate.
    void process (int type, float* x, int n, int sampleRate, const float* knobs, bool highQuality = false);

    // True when every part of the state holds finite values. A stage that
    // ever holds an infinity or a NaN would keep it for good; `recover`
    // clears exactly the parts that do.
    bool isFinite() const;
    void recover();

private:
    void allocateFor (int type);
};
