// The compressor's gain curve on AVX2 lanes with fused multiply-adds. This
// file alone is compiled for AVX2 and FMA (CMakeLists.txt) and is entered
// only on processors that have both; every step is the one of
// float_log_exp::log and ::exp, so the bits are theirs.

#include "CompressorGain.h"

#if GRAVELMOOR_WIDE_LANES
#include <immintrin.h>

namespace
{
struct LogColumns
{
    double invc[1 << float_log_exp::logTableBits];
    double logc[1 << float_log_exp::logTableBits];
};

constexpr LogColumns makeLogColumns()
{
    LogColumns c {};
    for (int i = 0; i < (1 << float_log_exp::logTableBits); ++i)
    {
        c.invc[i] = float_log_exp::logTable[i].invc;
        c.logc[i] = float_log_exp::logTable[i].logc;
    }
    return c;
}

constexpr LogColumns logColumns = makeLogColumns();

// Four positive normal floats in, their logs out.
inline __m128 logOf (__m128 x)
{
    using namespace float_log_exp;
    const __m128i ix = _mm_castps_si128 (x);
    const __m128i tmp = _mm_sub_epi32 (ix, _mm_set1_epi32 ((int) logOffset));
    const __m128i i = _mm_and_si128 (_mm_srli_epi32 (tmp, 23 - logTableBits),
                                     _mm_set1_epi32 ((1 << logTableBits) - 1));
    const __m128i k = _mm_srai_epi32 (tmp, 23);
    const __m128i iz = _mm_sub_epi32 (ix, _mm_and_si128 (tmp, _mm_set1_epi32 ((int) 0xff800000u)));

    // (The masked gathers with every lane on: the plain ones leave GCC
    // warning of an uninitialised source.)
    const __m256d allLanes = _mm256_castsi256_pd (_mm256_set1_epi64x (-1));
    const __m256d invc = _mm256_mask_i32gather_pd (_mm256_setzero_pd(), logColumns.invc, i, allLanes, 8);
    const __m256d logc = _mm256_mask_i32gather_pd (_mm256_setzero_pd(), logColumns.logc, i, allLanes, 8);
    const __m256d z = _mm256_cvtps_pd (_mm_castsi128_ps (iz));

    const __m256d r = _mm256_fmadd_pd (z, invc, _mm256_set1_pd (-1.0));
    const __m256d y0 = _mm256_fmadd_pd (_mm256_cvtepi32_pd (k), _mm256_set1_pd (ln2), logc);
    const __m256d r2 = _mm256_mul_pd (r, r);
    __m256d y = _mm256_fmadd_pd (_mm256_set1_pd (logL3), r, _mm256_set1_pd (logL2));
    y = _mm256_fmadd_pd (_mm256_set1_pd (logL4), r2, y);
    y = _mm256_fmadd_pd (y, r2, _mm256_add_pd (y0, r));
    return _mm256_cvtpd_ps (y);
}

// Four floats of magnitude under 88 in, their exps out.
inline __m128 expOf (__m128 x)
{
    using namespace float_log_exp;
    const __m256d xd = _mm256_cvtps_pd (x);
    const __m256d invLn2 = _mm256_set1_pd (invLn2Scaled);
    const __m256d shift = _mm256_set1_pd (roundingShift);
    const __m256d shifted = _mm256_fmadd_pd (invLn2, xd, shift);
    const __m256i ki = _mm256_castpd_si256 (shifted);
    const __m256d kd = _mm256_sub_pd (shifted, shift);
    const __m256d r = _mm256_fmsub_pd (invLn2, xd, kd);
    const __m256d z = _mm256_fmadd_pd (r, _mm256_set1_pd (expE3), _mm256_set1_pd (expE2));
    const __m256d r2 = _mm256_mul_pd (r, r);
    __m256d y = _mm256_fmadd_pd (r, _mm256_set1_pd (expE1), _mm256_set1_pd (1.0));
    y = _mm256_fmadd_pd (z, r2, y);

    const __m256i index = _mm256_and_si256 (ki, _mm256_set1_epi64x (expTableSize - 1));
    const __m256i entry = _mm256_mask_i64gather_epi64 (_mm256_setzero_si256(), (const long long*) expTable, index, _mm256_set1_epi64x (-1), 8);
    const __m256i scale = _mm256_add_epi64 (entry, _mm256_slli_epi64 (ki, 52 - expTableBits));
    return _mm256_cvtpd_ps (_mm256_mul_pd (y, _mm256_castsi256_pd (scale)));
}

// Lanes whose bits lie outside [low, high), compared as signed integers
// (negative floats count as below).
inline int outside (__m128 x, int low, int high)
{
    const __m128i bits = _mm_castps_si128 (x);
    const __m128i below = _mm_cmplt_epi32 (bits, _mm_set1_epi32 (low));
    const __m128i atOrAbove = _mm_xor_si128 (_mm_cmplt_epi32 (bits, _mm_set1_epi32 (high)), _mm_set1_epi32 (-1));
    return _mm_movemask_ps (_mm_castsi128_ps (_mm_or_si128 (below, atOrAbove)));
}
} // namespace

void compressor_gain::targetsWide (const float* levels, float* out, int count, float thresholdAmp, float ratio)
{
    const __m128 threshold = _mm_set1_ps (thresholdAmp);
    const __m128 ratioV = _mm_set1_ps (ratio);
    const __m128 one = _mm_set1_ps (1.0f);
    const __m128 two = _mm_set1_ps (2.0f);

    int i = 0;
    for (; i + 4 <= count; i += 4)
    {
        const __m128 level = _mm_loadu_ps (levels + i);
        const __m128 above = _mm_cmpgt_ps (level, threshold);
        if (_mm_movemask_ps (above) == 0)
        {
            _mm_storeu_ps (out + i, one);
            continue;
        }
        // Lanes at or below the threshold take log(2) on the way: any value
        // in the polynomials' range would do, their result is set to 1.
        const __m128 q = _mm_blendv_ps (two, _mm_div_ps (level, threshold), above);
        const __m128 e = _mm_div_ps (logOf (q), ratioV);
        // q must be a positive normal float, |e| under 88 (0x42b00000 is 88's
        // bits); NaNs fall outside both. Else the library's calls take the four.
        const __m128 absE = _mm_and_ps (e, _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff)));
        if ((outside (q, 0x00800000, 0x7f800000) | outside (absE, 0, 0x42b00000)) != 0)
        {
            for (int j = i; j < i + 4; ++j)
                out[j] = target (levels[j], thresholdAmp, ratio);
            continue;
        }
        const __m128 t = _mm_div_ps (_mm_mul_ps (expOf (e), threshold), level);
        _mm_storeu_ps (out + i, _mm_blendv_ps (one, t, above));
    }
    for (; i < count; ++i)
        out[i] = target (levels[i], thresholdAmp, ratio);
}
#else
void compressor_gain::targetsWide (const float* levels, float* out, int count, float thresholdAmp, float ratio)
{
    for (int i = 0; i < count; ++i)
        out[i] = target (levels[i], thresholdAmp, ratio);
}
#endif
