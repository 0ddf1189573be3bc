#pragma once

#include "EffectSupport.h"
#include "dsp/DcBlocker.h"
#include "dsp/Oversampler.h"
#include "dsp/RCfilt.h"
#include "dsp/TubeStage.h"

// Tone drive: a band-pass (about fc to 3 fc, twice) driven hard into a tube
// curve, the curve's offset removed, mixed with the dry input.
struct DriveEffect
{
    TubeStage tube;
    TubeStage::Smooth smooth; // the curve's band-limiting form, in high quality
    RCfilt filters[4]; // low-pass, high-pass, low-pass, high-pass
    DcBlocker dcBlocker; // the coupling high-pass after the shaper
    Oversampler oversampler; // the curve at four times the rate, in high quality
    // Set by construction, a rate change and a recovery: the next
    // high-quality block starts the oversampler settled on silence.
    bool oversamplerAtRest = true;
    float work[effects::maxBlock] = {};
    // The tone and rate the filters were last set for. They start at values no
    // real setting has, so that the first call sets the filters.
    float tone = -1.0f;
    int sampleRate = 10000;

    DriveEffect();

    // highQuality runs the curve through the oversampler.
    void process (float* x, int n, int rate, float gain, float toneKnob, float mix, bool highQuality = false);

    // Sets the filters for a tone and rate: all four afresh when the rate
    // changed; on a tone change, new coefficients for filters 1 and 2 (their
    // state kept) and filters 3 and 4 afresh, with zero state.
    void updateFilters (float toneKnob, int rate);

    bool isFinite() const;
    void recover();
};
