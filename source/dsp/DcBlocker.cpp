/*
 * Runs the header's DC-blocking high-pass over a block in place, carrying the previous input and
 * output across blocks in double precision.
 */
#include "DcBlocker.h"

#include <cmath>

#include "StateFlush.h"

void DcBlocker::setup (double cornerHz, int sampleRate, float idleInput)
{
    // The pole is exp(-2π fc / fs): 5 Hz at 48000 Hz gives about 0.99935; a non-positive rate
    // gives 0, leaving a plain first difference.
    coefficient = sampleRate > 0 ? std::exp (-6.283185307179586 * cornerHz / (double) sampleRate) : 0.0;
    reset (idleInput);
}

bool DcBlocker::isFinite() const
{
    return std::isfinite (previousInput) && std::isfinite (previousOutput);
}

void DcBlocker::Apply (Frame frame)
{
    float* x = frame.data;
    const double r = coefficient;
    double in1 = previousInput;
    double out1 = previousOutput;
    for (int i = 0; i < frame.length; ++i)
    {
        const double in = (double) x[i];
        double y = (in - in1) + r * out1;
        if (std::fabs (y) < (double) stateFloor)
            y = 0.0;
        x[i] = (float) y;
        in1 = in;
        out1 = y;
    }
    previousInput = in1;
    previousOutput = out1;
}
