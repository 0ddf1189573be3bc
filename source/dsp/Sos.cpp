/*
 * Runs a cascade of sections one after another over the whole block, keeping each section's two
 * states for the next call.
 */
#include "Sos.h"

#include <cmath>

#include "Biquad.h"
#include "Lanes.h"
#include "StateFlush.h"

void Sos::configure (const float* coefficientRow, const float* gainRow, int sections)
{
    coefficients = coefficientRow;
    gains = gainRow;
    // Clamps the count to 0..25, so 30 becomes 25 and -1 becomes 0.
    sectionCount = sections < 0 ? 0 : (sections > maxSections ? maxSections : sections);
    reset();
}

void Sos::reset()
{
    for (int k = 0; k < sectionCount; ++k)
        state[k][0] = state[k][1] = 0.0f;
}

bool Sos::isFinite() const
{
    return allFinite (&state[0][0], 2 * sectionCount);
}

void Sos::SosApply (float* samples, int count)
{
    // Without a gain table the samples are left untouched.
    if (count <= 0 || gains == nullptr)
        return;

    for (int k = 0; k < sectionCount; ++k)
    {
        // Each row has six entries; c[3] is not passed to the step.
        const float* c = coefficients + 6 * k;
        float s1 = state[k][0], s2 = state[k][1];
        for (int i = 0; i < count; ++i)
            samples[i] = biquadStep<ScalarOps> (samples[i], s1, s2, c[0], c[1], c[2], c[4], c[5], stateFloor);
        state[k][0] = s1;
        state[k][1] = s2;
    }

    // Reads the entry after the last section's.
    const float outputGain = gains[sectionCount];
    if (outputGain != 1.0f)
        for (int i = 0; i < count; ++i)
            samples[i] *= outputGain;
}
