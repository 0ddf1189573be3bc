#include "TubeStage.h"

#include <cmath>
#include <map>
#include <mutex>
#include <vector>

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

namespace
{
constexpr double entryWidth = 1.0 / 32768.0; // the input step between entries
// Below this difference between two inputs the mean is taken at their
// midpoint: the quotient of two near-equal integrals would lose its digits.
constexpr double smallestStep = 1.0e-5;
} // namespace

void TubeStage::prepareSmooth()
{
    if (curve == nullptr)
        return;
    static std::mutex lock;
    static std::map<const float*, std::vector<double>> integrals;
    const std::lock_guard<std::mutex> guard (lock);
    auto& table = integrals[curve];
    if (table.empty())
    {
        // The integral of the piecewise-linear curve Apply reads, from entry
        // 1 (where the interpolated part starts) on: trapezoids, exact.
        table.assign ((size_t) curveSize, 0.0);
        for (int i = 2; i <= curveSize - 2; ++i)
            table[(size_t) i] = table[(size_t) i - 1]
                              + entryWidth * 0.5 * ((double) curve[i - 1] + (double) curve[i]);
    }
    integral = table.data();
}

namespace
{
// The integral of the curve as Apply reads it, from entry 1's input to x:
// constant below entry 1 and from entry 65534 up, linear in between.
double integralAt (const float* c, const double* table, double x)
{
    const double t = (x + 1.0) * 32768.0;
    constexpr int top = TubeStage::curveSize - 2;
    if (! (t >= 1.0))
        return (double) c[0] * (t - 1.0) * entryWidth;
    if (t >= (double) top)
        return table[top] + (double) c[top] * (t - (double) top) * entryWidth;
    const int i = (int) t;
    const double u = t - (double) i;
    const double lo = (double) c[i];
    return table[i] + entryWidth * u * (lo + 0.5 * ((double) c[i + 1] - lo) * u);
}
} // namespace

void TubeStage::ApplySmooth (float* samples, int count, Smooth& state) const
{
    if (curve == nullptr || integral == nullptr)
        return;
    for (int n = 0; n < count; ++n)
    {
        const double x = (double) samples[n];
        // A value that is not finite is shaped as Apply shapes it, and the
        // next input starts afresh.
        if (! std::isfinite (x))
        {
            Apply (samples + n, 1);
            state.held = false;
            continue;
        }
        const double F = integralAt (curve, integral, x);
        if (! state.held)
        {
            state.previous = x;
            state.previousIntegral = F;
            state.held = true;
        }
        const double step = x - state.previous;
        if (std::fabs (step) > smallestStep)
            samples[n] = (float) ((F - state.previousIntegral) / step);
        else
        {
            float middle = (float) (0.5 * (x + state.previous));
            Apply (&middle, 1);
            samples[n] = middle;
        }
        state.previous = x;
        state.previousIntegral = F;
    }
}
