#pragma once

#include "FloatLogExp.h"
#include "LaneKernel.h"

// The compressor's static curve: for a detector level above the threshold,
// the excess level in dB is divided by the ratio, out = T (level / T)^(1 / ratio),
// so the gain target is that over the level; at or below it (or for a level
// that is not a number) the target is 1.
namespace compressor_gain
{
// The curve with a given float log and exp.
template <class Log, class Exp>
float curve (float level, float thresholdAmp, float ratio, Log&& log, Exp&& exp)
{
    if (level > thresholdAmp)
        return exp (log (level / thresholdAmp) / ratio) * thresholdAmp / level;
    return 1.0f;
}

inline float target (float level, float thresholdAmp, float ratio)
{
    return curve (level, thresholdAmp, ratio, [] (float x) { return float_log_exp::log (x); },
                  [] (float x) { return float_log_exp::exp (x); });
}

// targets[i] = target (levels[i], thresholdAmp, ratio) for i < count, on the
// given kernel's lanes (one falls back to the widest this processor has); the
// bits are the same on all of them.
void targets (LaneKernel kernel, const float* levels, float* targets, int count,
              float thresholdAmp, float ratio);

// Eight lanes of AVX2 with fused multiply-adds (CompressorGainWide.cpp):
// entered only where LaneKernels::available (LaneKernel::vector8).
void targetsWide (const float* levels, float* targets, int count, float thresholdAmp, float ratio);

// One value at a time, on any processor; the AVX2 kernel hands its edge
// cases here, so that it compiles no inline function the rest of the
// program shares.
void targetsOneByOne (const float* levels, float* targets, int count, float thresholdAmp, float ratio);
} // namespace compressor_gain
