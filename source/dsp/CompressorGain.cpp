#include "CompressorGain.h"

#include <cmath>

void compressor_gain::targets (LaneKernel kernel, const float* levels, float* out, int count,
                               float thresholdAmp, float ratio)
{
    // The curve's log and exp round through fused multiply-adds: the eight
    // lanes have them in hardware; elsewhere std::fma gives the same bits one
    // value at a time. A processor without the instruction would emulate
    // each one at great cost: there the library's own logf and expf run,
    // whose rounding may differ from these in the last place.
    if (! LaneKernels::available (kernel))
        kernel = LaneKernels::widest();
    if (kernel == LaneKernel::vector8)
    {
        targetsWide (levels, out, count, thresholdAmp, ratio);
        return;
    }
    if (LaneKernels::fusesMultiplyAdd())
        for (int i = 0; i < count; ++i)
            out[i] = target (levels[i], thresholdAmp, ratio);
    else
        for (int i = 0; i < count; ++i)
            out[i] = levels[i] > thresholdAmp
                   ? std::exp (std::log (levels[i] / thresholdAmp) / ratio) * thresholdAmp / levels[i]
                   : 1.0f;
}
