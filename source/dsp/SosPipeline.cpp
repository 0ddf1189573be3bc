#include "SosPipeline.h"

#include "Lanes.h"
#include "SosWavefront.h"

void SosPipeline::Apply (Sos* const* stages, int stageCount, float* samples, int count)
{
    ApplyWith (LaneKernels::widest(), stages, stageCount, samples, count);
}

void SosPipeline::ApplyWith (LaneKernel kernel, Sos* const* stages, int stageCount, float* samples, int count)
{
    runOnLanes (kernel, [&] { sos_wavefront::applyStagesWide (stages, stageCount, samples, count); },
                [&] (auto lanes) { sos_wavefront::applyStages<decltype (lanes)> (stages, stageCount, samples, count); });
}
