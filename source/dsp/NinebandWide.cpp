// The nine-band equaliser on eight AVX2 lanes. This file alone is compiled
// for AVX2 (CMakeLists.txt) and is entered only on processors that have it.

#include "NinebandKernel.h"

#if GRAVELMOOR_WIDE_LANES
#include "LanesWide.h"

void nineband_kernel::runWide (Sos (&band)[Nineband::bandCount], const Nineband::BandLanes& lanes, Frame frame,
                                const float* weights)
{
    run<WideOps> (band, lanes, frame, weights);
}
#else
void nineband_kernel::runWide (Sos (&)[Nineband::bandCount], const Nineband::BandLanes&, Frame, const float*) {}
#endif
