#include "dsp/CompressorGain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace
{
using float_log_exp::bitsOf;
using float_log_exp::floatOf;

// Equal bits, or both NaN (whose payloads no caller looks at).
bool sameFloat (float a, float b)
{
    return bitsOf (a) == bitsOf (b) || (std::isnan (a) && std::isnan (b));
}

// Where the C library's logf and expf are the routines these are written
// after: glibc 2.28 or later on x86-64, in its FMA build.
bool libraryRoundsTheSame()
{
#if defined(__GLIBC__) && defined(__x86_64__) && (__GLIBC__ > 2 || __GLIBC_MINOR__ >= 28)
    __builtin_cpu_init();
    return __builtin_cpu_supports ("fma") && __builtin_cpu_supports ("avx2");
#else
    return false;
#endif
}
} // namespace

TEST (FloatLogExp, EveryThirteenthFloatRoundsAsTheLibrary)
{
    if (! libraryRoundsTheSame())
        GTEST_SKIP() << "this C library's logf/expf are other routines: nothing to compare with";

    // A step prime to every table's period walks through all intervals,
    // exponents and signs; 330 million floats are checked for each function.
    std::uint64_t wrongLog = 0, wrongExp = 0;
    float firstLog = 0.0f, firstExp = 0.0f;
    for (std::uint64_t u = 0; u <= 0xffffffffu; u += 13)
    {
        const float x = floatOf ((std::uint32_t) u);
        if (! sameFloat (float_log_exp::log (x), std::log (x)) && wrongLog++ == 0)
            firstLog = x;
        if (! sameFloat (float_log_exp::exp (x), std::exp (x)) && wrongExp++ == 0)
            firstExp = x;
    }
    EXPECT_EQ (wrongLog, 0u) << "first at " << firstLog;
    EXPECT_EQ (wrongExp, 0u) << "first at " << firstExp;
}

TEST (FloatLogExp, KnownValuesAndTheEdgesOfThePolynomialRange)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float minNormal = std::numeric_limits<float>::min();

    EXPECT_EQ (bitsOf (float_log_exp::log (1.0f)), bitsOf (0.0f));
    EXPECT_EQ (float_log_exp::log (0.0f), -inf);
    EXPECT_EQ (float_log_exp::log (inf), inf);
    EXPECT_TRUE (std::isnan (float_log_exp::log (-1.0f)));
    EXPECT_TRUE (std::isnan (float_log_exp::log (nan)));
    EXPECT_NEAR (float_log_exp::log (minNormal), -87.336544f, 1e-5f);
    EXPECT_NEAR (float_log_exp::log (minNormal / 4.0f), -88.722839f, 1e-5f);
    EXPECT_NEAR (float_log_exp::log (std::numeric_limits<float>::max()), 88.722839f, 1e-5f);
    EXPECT_FLOAT_EQ (float_log_exp::log (10.0f), 2.3025851f);

    EXPECT_EQ (float_log_exp::exp (0.0f), 1.0f);
    EXPECT_EQ (float_log_exp::exp (-inf), 0.0f);
    EXPECT_EQ (float_log_exp::exp (inf), inf);
    EXPECT_EQ (float_log_exp::exp (89.0f), inf);
    EXPECT_TRUE (std::isnan (float_log_exp::exp (nan)));
    EXPECT_FLOAT_EQ (float_log_exp::exp (1.0f), 2.7182817f);
    EXPECT_NEAR (float_log_exp::exp (87.9f) / 1.4944623e38f, 1.0f, 4e-6f); // 87.9f is 87.9000015
    EXPECT_NEAR (float_log_exp::exp (-87.9f) / 6.6913699e-39f, 1.0f, 1e-5f); // subnormal

    // Round trips stay within a float step or two across the range.
    for (float x = -80.0f; x < 80.0f; x += 0.37f)
        EXPECT_NEAR (float_log_exp::log (float_log_exp::exp (x)), x, 4e-7f * std::max (1.0f, std::fabs (x)));
}

TEST (CompressorGain, EveryKernelGivesTheScalarCurveBitForBit)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();

    // Levels around and far above the threshold, with the odd ones a broken
    // input leaves in the detector; thresholds and ratios from the knobs'
    // range and past it (a zero threshold or ratio, a NaN ratio).
    std::vector<float> levels;
    for (int i = 0; i < 300; ++i)
        levels.push_back (0.0005f * (float) (i * i) + 1e-4f * (float) i);
    const float odd[] = { 0.0f, 1e-40f, inf, nan, 3e38f, 0.25f, 0.2500001f, 1.0f };
    for (int i = 0; i < 300; i += 7)
        levels[(std::size_t) i] = odd[(i / 7) % 8];

    struct Curve { float threshold, ratio; };
    const Curve curves[] = { { 0.25f, 4.0f }, { 0.0158f, 21.0f }, { 1.0f, 1.0f }, { 1e-30f, 1.0f },
                             { 0.0f, 2.0f }, { 0.25f, 0.0f }, { 0.25f, nan }, { nan, 3.0f } };
    const LaneKernel kernels[] = { LaneKernel::portable, LaneKernel::vector4, LaneKernel::vector8 };

    for (const Curve& curve : curves)
        for (LaneKernel kernel : kernels)
        {
            if (! LaneKernels::available (kernel))
                continue;
            // Every count up to a few vectors, so each remainder is run.
            for (int count = 0; count <= 19; ++count)
            {
                std::vector<float> out ((std::size_t) count + 1, -7.0f);
                const float* in = levels.data() + 281 - count * 3;
                compressor_gain::targets (kernel, in, out.data(), count, curve.threshold, curve.ratio);
                for (int i = 0; i < count; ++i)
                    ASSERT_TRUE (sameFloat (out[(std::size_t) i], compressor_gain::target (in[i], curve.threshold, curve.ratio)))
                        << LaneKernels::name (kernel) << " threshold " << curve.threshold << " ratio " << curve.ratio
                        << " level " << in[i];
                EXPECT_EQ (out[(std::size_t) count], -7.0f) << "written past the end";
            }
            std::vector<float> out (levels.size());
            compressor_gain::targets (kernel, levels.data(), out.data(), (int) levels.size(), curve.threshold, curve.ratio);
            for (std::size_t i = 0; i < levels.size(); ++i)
                ASSERT_TRUE (sameFloat (out[i], compressor_gain::target (levels[i], curve.threshold, curve.ratio)))
                    << LaneKernels::name (kernel) << " threshold " << curve.threshold << " ratio " << curve.ratio
                    << " level " << levels[i];
        }

    // The curve itself: 12 dB over the threshold at 4:1 comes out 3 dB over.
    EXPECT_NEAR (compressor_gain::target (0.25f * 3.9810717f, 0.25f, 4.0f), 1.4125375f / 3.9810717f, 1e-6f);
    EXPECT_EQ (compressor_gain::target (0.25f, 0.25f, 4.0f), 1.0f);
    EXPECT_EQ (compressor_gain::target (nan, 0.25f, 4.0f), 1.0f);
}
