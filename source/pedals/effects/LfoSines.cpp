#include "LfoSines.h"

void effects::lfoSines (LaneKernel kernel, const float* phases, double* sines, int count)
{
    if (! LaneKernels::available (kernel))
        kernel = LaneKernels::widest();
    if (kernel == LaneKernel::vector8)
    {
        lfoSinesWide (phases, sines, count);
        return;
    }
    for (int i = 0; i < count; ++i)
        sines[i] = lfoSine (phases[i]);
}
