#include "CompressorGain.h"

#include "Lanes.h"

#include <cmath>

void compressor_gain::targets (LaneKernel kernel, const float* levels, float* out, int count,
                               float thresholdAmp, float ratio)
{
    runOnLanes (kernel, [&] { targetsWide (levels, out, count, thresholdAmp, ratio); },
                [&] (auto) { targetsOneByOne (levels, out, count, thresholdAmp, ratio); });
}

void compressor_gain::targetsOneByOne (const float* levels, float* out, int count, float thresholdAmp, float ratio)
{
    // The curve's log and exp round through fused multiply-adds: the eight
    // lanes have them in hardware; here std::fma gives the same bits one
    // value at a time. A processor without the instruction would emulate
    // each one at great cost: there the library's own logf and expf run,
    // whose rounding may differ from these in the last place.
    if (LaneKernels::fusesMultiplyAdd())
        for (int i = 0; i < count; ++i)
            out[i] = target (levels[i], thresholdAmp, ratio);
    else
        for (int i = 0; i < count; ++i)
            out[i] = curve (levels[i], thresholdAmp, ratio, [] (float x) { return std::log (x); },
                            [] (float x) { return std::exp (x); });
}
