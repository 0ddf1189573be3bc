#pragma once

// Helpers for checking second-order-section tables in the layout Sos reads.

#include <algorithm>
#include <cmath>
#include <complex>

namespace filtertable
{
constexpr double pi = 3.14159265358979323846;

// Complex response of `sections` rows (b0 b1 b2 a0 a1 a2) times the output
// gain at gains[sections], at `hz` for sample rate `rate`, in double.
inline std::complex<double> response (const float* rows, const float* gains, int sections, double hz, double rate)
{
    const double w = 2.0 * pi * hz / rate;
    const std::complex<double> z1 = std::polar (1.0, -w), z2 = z1 * z1;
    std::complex<double> h = gains[sections];
    for (int k = 0; k < sections; ++k)
    {
        const float* r = rows + 6 * k;
        h *= ((double) r[0] + (double) r[1] * z1 + (double) r[2] * z2)
           / ((double) r[3] + (double) r[4] * z1 + (double) r[5] * z2);
    }
    return h;
}

inline double responseDb (const float* rows, const float* gains, int sections, double hz, double rate)
{
    return 20.0 * std::log10 (std::abs (response (rows, gains, sections, hz, rate)));
}

// Largest pole radius of z^2 + a1 z + a2.
inline double poleRadius (double a1, double a2)
{
    const double d = a1 * a1 - 4.0 * a2;
    if (d < 0.0)
        return std::sqrt (a2);
    const double s = std::sqrt (d);
    return std::max (std::abs ((-a1 + s) / 2.0), std::abs ((-a1 - s) / 2.0));
}
} // namespace filtertable
