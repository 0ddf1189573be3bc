// The section wavefront on eight AVX2 lanes. This file alone is compiled for
// AVX2 (CMakeLists.txt) and is entered only on processors that have it.

#include "SosWavefront.h"

#if GRAVELMOOR_WIDE_LANES
#include "LanesWide.h"

void sos_wavefront::applyStagesWide (Sos* const* stages, int stageCount, float* samples, int count,
                                      SosPipeline::Layout* layout)
{
    applyStages<WideOps> (stages, stageCount, samples, count, layout);
}
#else
void sos_wavefront::applyStagesWide (Sos* const*, int, float*, int, SosPipeline::Layout*) {}
#endif
