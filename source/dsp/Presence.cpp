/*
 * Copies up to maxBlock samples into a work buffer, band-limits the copy with the low-pass and
 * then the high-pass, and adds level times eight of it back.
 */
#include "Presence.h"

#include <algorithm>

void Presence::prepare (int workingRate)
{
    lowPass.setup (true, 20000.0f, workingRate);
    highPass.setup (false, 2500.0f, workingRate);
}

void Presence::Apply (Frame frame, float level)
{
    // Samples past maxBlock pass through unchanged.
    const int n = std::min (frame.length, maxBlock);
    std::copy (frame.data, frame.data + n, work);
    const Frame band { work, n, frame.sampleRate };
    lowPass.Apply (band);
    highPass.Apply (band);
    for (int i = 0; i < n; ++i)
        frame.data[i] = frame.data[i] + level * work[i] * 8.0f;
}
