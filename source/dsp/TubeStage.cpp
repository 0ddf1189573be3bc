#include "TubeStage.h"

#include <cmath>

void TubeStage::Apply (float* samples, int count) const
{
    if (curve == nullptr)
        return;

    const float* c = curve;
    const float first = c[0];
    const float last = c[curveSize - 2];

    for (int n = 0; n < count; ++n)
    {
        const double t = ((double) samples[n] + 1.0) * 32768.0;
        // Compare before converting, so huge inputs (and NaN) never reach the
        // integer conversion; t < 1 is floor (t) <= 0.
        if (! (t >= 1.0))
            samples[n] = first;
        else if (t >= (double) (curveSize - 2))
            samples[n] = last;
        else
        {
            const int i = (int) t; // t >= 1, so truncation is floor
            const double lo = (double) c[i];
            samples[n] = (float) (lo + ((double) c[i + 1] - lo) * (t - (double) i));
        }
    }
}
