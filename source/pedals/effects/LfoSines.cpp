#include "LfoSines.h"

#include "dsp/Lanes.h"

void effects::lfoSines (LaneKernel kernel, const float* phases, double* sines, int count)
{
    // Narrower lanes have no vector form of it: one sine at a time.
    runOnLanes (kernel, [&] { lfoSinesWide (phases, sines, count); },
                [&] (auto) { lfoSinesOneByOne (phases, sines, count); });
}

void effects::lfoSinesOneByOne (const float* phases, double* sines, int count)
{
    for (int i = 0; i < count; ++i)
        sines[i] = lfoSine (phases[i]);
}
