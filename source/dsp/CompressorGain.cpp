#include "CompressorGain.h"

void compressor_gain::targets (LaneKernel kernel, const float* levels, float* out, int count,
                               float thresholdAmp, float ratio)
{
    // The curve's log and exp round through fused multiply-adds: the eight
    // lanes have them in hardware; elsewhere std::fma gives the same bits one
    // value at a time.
    if (! LaneKernels::available (kernel))
        kernel = LaneKernels::widest();
    if (kernel == LaneKernel::vector8)
    {
        targetsWide (levels, out, count, thresholdAmp, ratio);
        return;
    }
    for (int i = 0; i < count; ++i)
        out[i] = target (levels[i], thresholdAmp, ratio);
}
