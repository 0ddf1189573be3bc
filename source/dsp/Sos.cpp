#include "Sos.h"

#include <cmath>

#include "StateFlush.h"

void Sos::configure (const float* coefficientRow, const float* gainRow, int sections)
{
    coefficients = coefficientRow;
    gains = gainRow;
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
    // x * 0 is 0 for every finite x and NaN otherwise.
    float sum = 0.0f;
    for (int k = 0; k < sectionCount; ++k)
        sum += state[k][0] * 0.0f + state[k][1] * 0.0f;
    return sum == 0.0f;
}

void Sos::SosApply (float* samples, int count)
{
    if (count <= 0 || gains == nullptr)
        return;

    for (int k = 0; k < sectionCount; ++k)
    {
        const float* c = coefficients + 6 * k;
        const float b0 = c[0], b1 = c[1], b2 = c[2], a1 = c[4], a2 = c[5];
        float s1 = state[k][0], s2 = state[k][1];
        for (int i = 0; i < count; ++i)
        {
            const float x = samples[i];
            float y = b0 * x + s1;
            if (std::fabs (y) < 1.0e-10f)
                y = 0.0f;
            const float t1 = (b1 * x + s2) - a1 * y;
            const float t2 = b2 * x - a2 * y;
            s1 = t1;
            s2 = t2;
            flushStates (s1, s2);
            samples[i] = y;
        }
        state[k][0] = s1;
        state[k][1] = s2;
    }

    const float outputGain = gains[sectionCount];
    if (outputGain != 1.0f)
        for (int i = 0; i < count; ++i)
            samples[i] *= outputGain;
}
