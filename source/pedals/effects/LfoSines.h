#pragma once

#include "EffectSupport.h"
#include "dsp/LaneKernel.h"

// The sines of a run of LFO phases. The phases are a recursion, one sample
// after the other; their sines are not, so the sweeps step their phases over
// a run first and take the sines of the whole run at once, on vector lanes.
namespace effects
{
// sines[i] = lfoSine (phases[i]) for i < count, bit for bit, on the given
// kernel's lanes (one not available falls back to the widest there is).
void lfoSines (LaneKernel kernel, const float* phases, double* sines, int count);

inline void lfoSines (const float* phases, double* sines, int count)
{
    lfoSines (LaneKernels::widest(), phases, sines, count);
}

// Steps an LFO phase by `increment` `count` times (at most sweepRun), as
// advancePhase does sample by sample, and gives the sine of each new phase;
// returns the last phase.
inline float sweepSines (float phase, float increment, double* sines, int count)
{
    float phases[sweepRun];
    for (int i = 0; i < count; ++i)
    {
        phase = advancePhase (phase, increment);
        phases[i] = phase;
    }
    lfoSines (phases, sines, count);
    return phase;
}

// Four doubles per AVX2 vector (LfoSinesWide.cpp): entered only where
// LaneKernels::available (LaneKernel::vector8).
void lfoSinesWide (const float* phases, double* sines, int count);

// One at a time, on any processor; the AVX2 kernel hands its edge cases
// here, so that it compiles no inline function the rest of the program
// shares.
void lfoSinesOneByOne (const float* phases, double* sines, int count);
} // namespace effects
