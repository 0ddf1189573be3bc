/*
 * Builds the boost's band in the work buffer: at most workSize samples are copied, gained by 100 x
 * drive, then low- and high-pass filtered. shape later curves and scales that band in place.
 */
#include "BoostPath.h"

#include <algorithm>

void BoostPath::prepare (int workingRate)
{
    lowPass.setup (true, 3000.0f, workingRate);
    highPass.setup (false, 500.0f, workingRate);
}

float* BoostPath::band (Frame frame, float drive)
{
    const int n = std::min (frame.length, workSize);
    std::copy (frame.data, frame.data + n, work);
    const Frame band { work, n, frame.sampleRate };
    scale (band, 100.0f * drive);
    lowPass.Apply (band);
    highPass.Apply (band);
    return work;
}

void BoostPath::shape (float* band, int n, float drive) const
{
    tube.Apply (band, n);
    for (int i = 0; i < n; ++i)
        band[i] *= drive;
}
