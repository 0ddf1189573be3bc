/*
 * Runs a one-pole low-pass or high-pass in place over each block. setup fixes the kind and
 * coefficient and zeroes the state, and Apply carries its state on to the next block.
 */
#include "RCfilt.h"

#include "StateFlush.h"

#include <cmath>

float RCfilt::coefficientFor (bool isLowPass, float cornerHz, float sampleRate)
{
    // 2*pi*f is formed once as a single-precision constant (e.g. 3141.5928 for 500 Hz).
    const float twoPiF = (float) (6.283185307179586 * (double) cornerHz);
    const float w = twoPiF / sampleRate;
    // For 500 Hz at 48000 Hz, w ≈ 0.06545, so the low-pass coefficient is ≈ 0.0614 and the
    // high-pass one ≈ 0.9386.
    return isLowPass ? w / (w + 1.0f) : 1.0f / (w + 1.0f);
}

void RCfilt::setup (bool isLowPass, float cornerHz, int sampleRate)
{
    lowPass = isLowPass;
    coefficient = coefficientFor (isLowPass, cornerHz, (float) sampleRate);
    previousInput = 0.0f;
    previousOutput = 0.0f;
}

bool RCfilt::isFinite() const
{
    return std::isfinite (previousInput) && std::isfinite (previousOutput);
}

void RCfilt::Apply (Frame frame)
{
    float* x = frame.data;
    const int n = frame.length;
    const float c = coefficient;
    float prevOut = previousOutput;

    if (lowPass)
    {
        for (int i = 0; i < n; ++i)
        {
            const float y = (x[i] - prevOut) * c + prevOut;
            x[i] = y;
            // The sample keeps y as computed; only the carried state is cleared under stateFloor.
            prevOut = flushState (y);
        }
    }
    else
    {
        float prevIn = previousInput;
        for (int i = 0; i < n; ++i)
        {
            const float in = x[i];
            const float y = ((prevOut + in) - prevIn) * c;
            x[i] = y;
            prevOut = flushState (y);
            prevIn = in;
        }
        // Only the high-pass reads previousInput, so only its branch stores it.
        previousInput = prevIn;
    }
    previousOutput = prevOut;
}
