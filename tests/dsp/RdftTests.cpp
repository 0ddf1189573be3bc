#include "tuner/Rdft.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace
{
constexpr double pi = 3.14159265358979323846;

// Work areas as the tuner reserves them, zeroed.
struct Tables
{
    std::vector<int> ip = std::vector<int> (65536, 0);
    std::vector<float> w = std::vector<float> (65536, 0.0f);
};

// R[k] and I[k] for k = 0 .. n/2 by the plain double-precision sums.
struct Reference
{
    std::vector<double> re, im;
};

Reference dft (const std::vector<float>& a)
{
    const int n = (int) a.size();
    std::vector<double> c (n), s (n);
    for (int j = 0; j < n; ++j)
    {
        c[j] = std::cos (2.0 * pi * j / n);
        s[j] = std::sin (2.0 * pi * j / n);
    }
    Reference r { std::vector<double> (n / 2 + 1), std::vector<double> (n / 2 + 1) };
    for (int k = 0; k <= n / 2; ++k)
    {
        double re = 0.0, im = 0.0;
        long long phase = 0; // j * k mod n, kept exact
        for (int j = 0; j < n; ++j)
        {
            re += (double) a[j] * c[phase];
            im += (double) a[j] * s[phase];
            phase += k;
            if (phase >= n)
                phase -= n;
        }
        r.re[k] = re;
        r.im[k] = im;
    }
    return r;
}

// Unpacks the transform's output into R[k], I[k] for k = 0 .. n/2.
Reference unpack (const std::vector<float>& a)
{
    const int n = (int) a.size();
    Reference r { std::vector<double> (n / 2 + 1, 0.0), std::vector<double> (n / 2 + 1, 0.0) };
    r.re[0] = a[0];
    r.re[n / 2] = a[1];
    for (int k = 1; k < n / 2; ++k)
    {
        r.re[k] = a[2 * k];
        r.im[k] = a[2 * k + 1];
    }
    return r;
}

// Errors of the transform against the reference: root-mean-square over the
// bins relative to the reference's root-mean-square magnitude, and the
// largest one relative to the reference's largest magnitude. Rounding errors
// follow the signal's energy, not any one bin: a cosine's error lands in the
// nearly empty bins paired with its peak, so each measure is taken against a
// scale of the whole spectrum.
struct Errors
{
    double rms, peak;
};

Errors relativeErrors (const Reference& got, const Reference& want)
{
    double energy = 0.0, errorEnergy = 0.0, largest = 0.0, worst = 0.0;
    for (size_t k = 0; k < want.re.size(); ++k)
    {
        const double e = std::hypot (got.re[k] - want.re[k], got.im[k] - want.im[k]);
        energy += want.re[k] * want.re[k] + want.im[k] * want.im[k];
        errorEnergy += e * e;
        largest = std::max (largest, std::hypot (want.re[k], want.im[k]));
        worst = std::max (worst, e);
    }
    return { std::sqrt (errorEnergy / energy), worst / largest };
}

enum class Shape
{
    impulseAtStart,
    impulseLater,
    cosineOneCycle,
    cosineNearNyquist,
    alternating,
    random,
};

const char* name (Shape s)
{
    switch (s)
    {
        case Shape::impulseAtStart: return "impulse at 0";
        case Shape::impulseLater: return "impulse at 3";
        case Shape::cosineOneCycle: return "cosine, 1 cycle";
        case Shape::cosineNearNyquist: return "cosine, n/2 - 1 cycles";
        case Shape::alternating: return "+1 -1 +1 ...";
        case Shape::random: return "random";
    }
    return "";
}

std::vector<float> signal (Shape shape, int n)
{
    std::vector<float> a (n, 0.0f);
    switch (shape)
    {
        case Shape::impulseAtStart: a[0] = 1.0f; break;
        case Shape::impulseLater: a[3] = 1.0f; break;
        case Shape::cosineOneCycle:
        case Shape::cosineNearNyquist:
        {
            const int m = shape == Shape::cosineOneCycle ? 1 : n / 2 - 1;
            for (int j = 0; j < n; ++j)
                a[j] = (float) std::cos (2.0 * pi * (double) ((long long) m * j % n) / n);
            break;
        }
        case Shape::alternating:
            for (int j = 0; j < n; ++j)
                a[j] = (j & 1) ? -1.0f : 1.0f;
            break;
        case Shape::random:
        {
            std::mt19937 rng ((unsigned) n);
            std::uniform_real_distribution<float> u (-1.0f, 1.0f);
            for (auto& v : a)
                v = u (rng);
            break;
        }
    }
    return a;
}

const int sizes[] = { 4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048, 4096, 8192 };

// Single-precision level: a few units of float rounding (2^-24 = 6e-8).
constexpr double tolerance = 5e-7;

void expectClose (const std::vector<float>& transformed, const Reference& want)
{
    const auto e = relativeErrors (unpack (transformed), want);
    EXPECT_LT (e.rms, tolerance);
    EXPECT_LT (e.peak, tolerance);
}
} // namespace

TEST (Rdft, MatchesThePlainDftAtEverySize)
{
    const Shape shapes[] = { Shape::impulseAtStart, Shape::impulseLater, Shape::cosineOneCycle,
                             Shape::cosineNearNyquist, Shape::alternating, Shape::random };
    for (int n : sizes)
        for (Shape shape : shapes)
        {
            SCOPED_TRACE (testing::Message() << "n = " << n << ", " << name (shape));
            const auto input = signal (shape, n);
            auto a = input;
            Tables t;
            rdft (n, 1, a.data(), t.ip.data(), t.w.data());
            expectClose (a, dft (input));
        }
}

// The values the tuner's reading of the packing relies on, exactly where the
// arithmetic allows it.
TEST (Rdft, ImpulseGivesAFlatSpectrumAndACosineItsHalfLength)
{
    for (int n : sizes)
    {
        SCOPED_TRACE (testing::Message() << "n = " << n);
        Tables t;
        auto a = signal (Shape::impulseAtStart, n);
        rdft (n, 1, a.data(), t.ip.data(), t.w.data());
        EXPECT_EQ (a[0], 1.0f);
        EXPECT_EQ (a[1], 1.0f);
        for (int k = 1; k < n / 2; ++k)
        {
            ASSERT_EQ (a[2 * k], 1.0f) << "R[" << k << "]";
            ASSERT_EQ (a[2 * k + 1], 0.0f) << "I[" << k << "]";
        }

        for (int m : { 1, n / 4, n / 2 - 1 })
        {
            if (m < 1)
                continue;
            std::vector<float> c (n);
            for (int j = 0; j < n; ++j)
                c[j] = (float) std::cos (2.0 * pi * (double) ((long long) m * j % n) / n);
            rdft (n, 1, c.data(), t.ip.data(), t.w.data());
            const float peak = m == n / 2 ? c[1] : c[2 * m];
            EXPECT_NEAR (peak, n / 2.0, n / 2.0 * tolerance) << "m = " << m;
        }
    }
}

// The sign convention of the imaginary part: a sine of one cycle has
// I[1] = +n/2 (the sum of a[j] sin(2 pi j / n)), not -n/2.
TEST (Rdft, ImaginaryPartIsTheSineSum)
{
    for (int n : sizes)
    {
        std::vector<float> a (n);
        for (int j = 0; j < n; ++j)
            a[j] = (float) std::sin (2.0 * pi * j / n);
        Tables t;
        rdft (n, 1, a.data(), t.ip.data(), t.w.data());
        EXPECT_NEAR (a[3], n / 2.0, n / 2.0 * tolerance) << "n = " << n;
        EXPECT_NEAR (a[2], 0.0, n / 2.0 * tolerance) << "n = " << n;
    }
}

TEST (Rdft, SecondCallOfTheSameSizeLeavesTheTablesUnchanged)
{
    for (int n : sizes)
    {
        SCOPED_TRACE (testing::Message() << "n = " << n);
        Tables t;
        auto a = signal (Shape::random, n);
        rdft (n, 1, a.data(), t.ip.data(), t.w.data());
        EXPECT_EQ (t.ip[0], n / 4);
        EXPECT_EQ (t.ip[1], n / 4);
        const auto ip = t.ip;
        const auto w = t.w;

        auto b = signal (Shape::cosineOneCycle, n);
        rdft (n, 1, b.data(), t.ip.data(), t.w.data());
        EXPECT_TRUE (t.ip == ip);
        EXPECT_TRUE (t.w == w);
    }
}

// The work areas may be exactly as small as documented: the transform must
// not write past 2 + sqrt(n/2) ints of ip nor n/2 floats of w.
TEST (Rdft, StaysInsideTheDocumentedWorkAreas)
{
    const int sentinel = 0x5a5a5a5a;
    for (int n : sizes)
    {
        SCOPED_TRACE (testing::Message() << "n = " << n);
        const int ipUsed = 2 + (int) std::floor (std::sqrt (n / 2.0));
        const int wUsed = n / 2;
        std::vector<int> ip (ipUsed + 64, sentinel);
        std::fill (ip.begin(), ip.begin() + ipUsed, 0);
        std::vector<float> w (wUsed + 64, -7.0f);
        std::fill (w.begin(), w.begin() + wUsed, 0.0f);

        auto a = signal (Shape::random, n);
        const auto want = dft (a);
        rdft (n, 1, a.data(), ip.data(), w.data());
        expectClose (a, want);
        for (size_t i = ipUsed; i < ip.size(); ++i)
            ASSERT_EQ (ip[i], sentinel) << "ip[" << i << "]";
        for (size_t i = wUsed; i < w.size(); ++i)
            ASSERT_EQ (w[i], -7.0f) << "w[" << i << "]";
    }
}

// Tables built for a size serve the smaller ones; a larger size rebuilds
// them (and moves the cosine table behind the larger twiddle table).
TEST (Rdft, SharedTablesServeMixedSizes)
{
    Tables t;
    const int order[] = { 64, 8192, 16, 1024, 8192, 4, 32 };
    int largest = 0;
    for (int n : order)
    {
        SCOPED_TRACE (testing::Message() << "n = " << n);
        largest = std::max (largest, n);
        auto a = signal (Shape::random, n);
        const auto want = dft (a);
        rdft (n, 1, a.data(), t.ip.data(), t.w.data());
        expectClose (a, want);
        EXPECT_EQ (t.ip[0], largest / 4);
        EXPECT_EQ (t.ip[1], largest / 4);
    }
}

TEST (Rdft, UnsupportedCallsLeaveTheDataAlone)
{
    struct Case { int n; int isgn; };
    const Case cases[] = { { 0, 1 }, { 2, 1 }, { 6, 1 }, { 12, 1 }, { 100, 1 }, { 64, -1 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "n = " << c.n << ", isgn = " << c.isgn);
        Tables t;
        auto a = signal (Shape::random, 128);
        const auto before = a;
        rdft (c.n, c.isgn, a.data(), t.ip.data(), t.w.data());
        EXPECT_TRUE (a == before);
    }
}
