/*
 * Holds the effect state for each pedal type, each allocated only where a constructor asks for it.
 * process sends a block to the one type's effect, handing over the knob values in order. A type
 * whose state was never allocated is skipped, except fuzz, whose clipper needs no state and then
 * runs at the block's own rate. isFinite checks every allocated state, and recover resets only the
 * parts that went non-finite.
 */
#include "PedalEffects.h"

#include <algorithm>

// Asks allocateFor for every type value from CHORUS to DRIVE; a value in that range with no case
// of its own allocates nothing.
PedalEffects::PedalEffects()
{
    for (int type = CHORUS; type <= DRIVE; ++type)
        allocateFor (type);
}

// Only this type gets state and every other pointer stays null, so process skips those types,
// apart from fuzz.
PedalEffects::PedalEffects (int onlyType)
{
    allocateFor (onlyType);
}

void PedalEffects::allocateFor (int type)
{
    switch (type)
    {
        case CHORUS: chorus = std::make_unique<ChorusEffect>(); break;
        case REVERB: reverb = std::make_unique<ReverbEffect>(); break;
        case TREMOLO: tremolo = std::make_unique<TremoloEffect>(); break;
        case DELAY: delay = std::make_unique<DelayEffect>(); break;
        case COMPRESSOR: compressor = std::make_unique<Compressor>(); break;
        case DRIVE: drive = std::make_unique<DriveEffect>(); break;
        case FUZZ: fuzz = std::make_unique<Oversampler>(); break;
        default: break;
    }
}

void PedalEffects::process (int type, float* x, int n, int sampleRate, const float* knobs, bool highQuality)
{
    // Blocks longer than maxBlock would overrun the effects' fixed work buffers and histories;
    // such a call, like a null pointer or a non-positive rate, leaves x untouched.
    if (x == nullptr || knobs == nullptr || n <= 0 || n > maxBlock || sampleRate <= 0)
        return;

    switch (type)
    {
        case CHORUS:
            if (chorus != nullptr)
                chorus->process (x, n, sampleRate, knobs[0], knobs[1], knobs[2]);
            break;
        case REVERB:
            if (reverb != nullptr)
                reverb->process (x, n, sampleRate, knobs[0], knobs[1], knobs[2], knobs[3]);
            break;
        case TREMOLO:
            if (tremolo != nullptr)
                tremolo->process (x, n, sampleRate, knobs[0], knobs[1]);
            break;
        case DELAY:
            if (delay != nullptr)
                delay->process (x, n, sampleRate, knobs[0], knobs[1], knobs[2]);
            break;
        // Knobs at 0.5 give an attack of 100, a release of 500, a ratio of 11 and a make-up of
        // 3.5.
        case COMPRESSOR:
            // Attack x 20 ms of gain fall, release in seconds, the threshold
            // amplitude 10^(-2 Input), ratio 1 to 21, make-up 1 to 6.
            if (compressor != nullptr)
                compressor->Apply (Frame { x, n, sampleRate }, knobs[0] * 200.0f, knobs[1] * 1000.0f, knobs[2],
                                   knobs[3] * 20.0f + 1.0f, knobs[4] * 5.0f + 1.0f, sampleRate);
            break;
        case FUZZ:
            // With state, the clipper runs inside the oversampler, at four times the rate in high
            // quality.
            if (fuzz != nullptr)
                fuzz->run (x, n, highQuality, [knobs] (float* s, int count) { FuzzEffect::process (s, count, knobs[0], knobs[1], knobs[2]); });
            else
                FuzzEffect::process (x, n, knobs[0], knobs[1], knobs[2]);
            break;
        case DRIVE:
            if (drive != nullptr)
                drive->process (x, n, sampleRate, knobs[0], knobs[1], knobs[2], highQuality);
            break;
        default:
            break;
    }
}

// A null pointer counts as finite, so single-type state is judged on its one effect alone.
bool PedalEffects::isFinite() const
{
    return (chorus == nullptr || chorus->isFinite()) && (reverb == nullptr || reverb->isFinite())
        && (tremolo == nullptr || tremolo->isFinite()) && (delay == nullptr || delay->isFinite())
        && (compressor == nullptr || compressor->isFinite()) && (drive == nullptr || drive->isFinite())
        && (fuzz == nullptr || fuzz->isFinite());
}

void PedalEffects::recover()
{
    if (chorus != nullptr)
        chorus->recover();
    if (reverb != nullptr)
        reverb->recover();
    if (tremolo != nullptr)
        tremolo->recover();
    if (delay != nullptr)
        delay->recover();
    if (compressor != nullptr && ! compressor->isFinite())
        compressor->reset();
    if (drive != nullptr)
        drive->recover();
    if (fuzz != nullptr && ! fuzz->isFinite())
        fuzz->stop();
}

// For fuzz 0.5, symmetry 0.2 and gain 0.5, the drive is 26, the window is -0.8 to 1.2 and the
// level is 1. An input of 0.1 becomes 2.6, which is clipped to 1.2.
void FuzzEffect::process (float* x, int n, float fuzz, float symmetry, float gain)
{
    // A clipping window two wide, centred on the symmetry setting.
    const float drive = fuzz * 50.0f + 1.0f;
    const float low = symmetry - 1.0f;
    const float high = symmetry + 1.0f;
    const float level = 2.0f * gain;
    for (int i = 0; i < n; ++i)
        x[i] = std::max (low, std::min (high, x[i] * drive)) * level;
}
