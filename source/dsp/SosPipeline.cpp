#include "SosPipeline.h"

#include "Lanes.h"
#include "SosWavefront.h"

void SosPipeline::Apply (Sos* const* stages, int stageCount, float* samples, int count)
{
    ApplyWith (LaneKernels::widest(), stages, stageCount, samples, count);
}

void SosPipeline::ApplyWith (LaneKernel kernel, Sos* const* stages, int stageCount, float* samples, int count)
{
    if (! LaneKernels::available (kernel))
        kernel = LaneKernels::widest();

    switch (kernel)
    {
        case LaneKernel::vector8:
            sos_wavefront::applyStagesWide (stages, stageCount, samples, count);
            return;
        case LaneKernel::vector4:
#ifdef GRAVELMOOR_VECTOR_LANES
            sos_wavefront::applyStages<VectorOps> (stages, stageCount, samples, count);
            return;
#else
            [[fallthrough]];
#endif
        case LaneKernel::portable:
            break;
    }
    sos_wavefront::applyStages<PortableOps> (stages, stageCount, samples, count);
}

void SosPipeline::ApplyPortable (Sos* const* stages, int stageCount, float* samples, int count)
{
    ApplyWith (LaneKernel::portable, stages, stageCount, samples, count);
}
