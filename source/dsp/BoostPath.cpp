#include "BoostPath.h"

#include <algorithm>

void BoostPath::prepare (int workingRate)
{
    lowPass.setup (true, 3000.0f, workingRate);
    highPass.setup (false, 500.0f, workingRate);
}

void BoostPath::Apply (Frame frame, float drive, bool highQuality)
{
    const int n = std::min (frame.length, workSize);
    std::copy (frame.data, frame.data + n, work);
    const Frame band { work, n, frame.sampleRate };
    scale (band, 100.0f * drive);
    lowPass.Apply (band);
    highPass.Apply (band);
    oversampler.run (work, n, highQuality, [this] (float* x, int count) { tube.Apply (x, count); });
    scale (band, drive);
    for (int i = 0; i < n; ++i)
        frame.data[i] += work[i];
}
