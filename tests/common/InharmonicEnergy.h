#pragma once

#include <cmath>
#include <vector>

// Everything in a steady note that is not a harmonic of it, as a bassist
// hears aliasing: the harmonics of f0 (and 0 Hz) below the Nyquist frequency
// are estimated one by one through a 4-term Blackman-Harris window (whose
// leakage, below -92 dB, keeps the estimates apart) and subtracted; what is
// left, weighed through the same window, against the whole signal, in dB.
inline double inharmonicDb (const float* y, int n, double f0, int rate)
{
    std::vector<double> w ((size_t) n), r ((size_t) n);
    double wsum = 0;
    for (int i = 0; i < n; ++i)
    {
        const double t = 2.0 * M_PI * i / (n - 1);
        w[(size_t) i] = 0.35875 - 0.48829 * std::cos (t) + 0.14128 * std::cos (2 * t) - 0.01168 * std::cos (3 * t);
        wsum += w[(size_t) i];
        r[(size_t) i] = y[i];
    }
    for (int k = 0; k * f0 < rate / 2.0; ++k)
    {
        const double step = 2.0 * M_PI * k * f0 / rate;
        double re = 0, im = 0;
        for (int i = 0; i < n; ++i)
        {
            re += w[(size_t) i] * y[i] * std::cos (step * i);
            im += w[(size_t) i] * y[i] * std::sin (step * i);
        }
        const double scale = (k == 0 ? 1.0 : 2.0) / wsum;
        re *= scale, im *= scale;
        for (int i = 0; i < n; ++i)
            r[(size_t) i] -= re * std::cos (step * i) + im * std::sin (step * i);
    }
    double rest = 0, all = 0;
    for (int i = 0; i < n; ++i)
    {
        const double wi = w[(size_t) i];
        rest += wi * wi * r[(size_t) i] * r[(size_t) i];
        all += wi * wi * (double) y[i] * y[i];
    }
    return 10.0 * std::log10 ((rest + 1e-30) / (all + 1e-30));
}
