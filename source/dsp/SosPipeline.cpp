/*
 * Apply runs the widest lane kernel, and ApplyWith runs the section wavefront on whichever kernel
 * it is given.
 */
#include "SosPipeline.h"

#include "Lanes.h"
#include "SosWavefront.h"

void SosPipeline::Apply (Sos* const* stages, int stageCount, float* samples, int count, Layout* layout)
{
    ApplyWith (LaneKernels::widest(), stages, stageCount, samples, count, layout);
}

void SosPipeline::ApplyWith (LaneKernel kernel, Sos* const* stages, int stageCount, float* samples, int count,
                             Layout* layout)
{
    // The first callable runs the AVX2 instantiation, and the second runs the template for the
    // lane type it receives.
    runOnLanes (kernel, [&] { sos_wavefront::applyStagesWide (stages, stageCount, samples, count, layout); },
                [&] (auto lanes)
                { sos_wavefront::applyStages<decltype (lanes)> (stages, stageCount, samples, count, layout); });
}
