#include "LfoSines.h"

#include "dsp/Lanes.h"

void effects::lfoSines (LaneKernel kernel, const float* phases, double* sines, int count)
{
    // Narrower lanes have no vector form of it: one sine at a time.
    runOnLanes (kernel, [&] { lfoSinesWide (phases, sines, count); },
                [&] (auto)
                {
                    for (int i = 0; i < count; ++i)
                        sines[i] = lfoSine (phases[i]);
                });
}
