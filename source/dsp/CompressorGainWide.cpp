// The compressor's gain curve on AVX2 lanes with fused multiply-adds. This
// file alone is compiled for AVX2 and FMA (CMakeLists.txt) and is entered
// only on processors that have both; every step is the one of
// float_log_exp::log and ::exp, so the bits are theirs. It calls no inline
// function of a header: the linker could otherwise hand its AVX2 copy to
// code that runs on every processor.

#include "CompressorGain.h"

#if GRAVELMOOR_WIDE_LANES
#include "WideConstants.h"

namespace
{
using namespace float_log_exp;

struct CurveConstants
{
    // log
    double invc[1 << logTableBits];
    double logc[1 << logTableBits];
    Int32Lanes offset = lanesOf ((std::int32_t) logOffset);
    Int32Lanes indexMask = lanesOf ((std::int32_t) ((1 << logTableBits) - 1));
    Int32Lanes exponentMask = lanesOf ((std::int32_t) 0xff800000u);
    DoubleLanes minusOne = lanesOf (-1.0), ln2 = lanesOf (float_log_exp::ln2);
    DoubleLanes l2 = lanesOf (logL2), l3 = lanesOf (logL3), l4 = lanesOf (logL4);
    // exp
    DoubleLanes invLn2 = lanesOf (invLn2Scaled), shift = lanesOf (roundingShift);
    DoubleLanes e1 = lanesOf (expE1), e2 = lanesOf (expE2), e3 = lanesOf (expE3), one = lanesOf (1.0);
    Int64Lanes tableMask = lanesOf ((std::int64_t) (expTableSize - 1));
    // the curve
    FloatLanes oneFloat = lanesOf (1.0f), twoFloat = lanesOf (2.0f);
    Int32Lanes magnitude = lanesOf ((std::int32_t) 0x7fffffff);
    // The bits of the range the polynomials serve here: q from 1 (a level
    // above the threshold over the threshold rounds to no less) to the
    // largest float; |e| up to the float below 88.
    Int32Lanes qLowest = lanesOf ((std::int32_t) 0x3f800000), qHighest = lanesOf ((std::int32_t) 0x7f7fffff);
    Int32Lanes eHighest = lanesOf ((std::int32_t) 0x42afffff);

    constexpr CurveConstants() : invc(), logc()
    {
        for (int i = 0; i < (1 << logTableBits); ++i)
        {
            invc[i] = logTable[i].invc;
            logc[i] = logTable[i].logc;
        }
    }
};
const CurveConstants curveConstants;

// Four positive normal floats in, their logs out.
inline __m128 logOf (__m128 x, const CurveConstants& k)
{
    const __m128i ix = _mm_castps_si128 (x);
    const __m128i tmp = _mm_sub_epi32 (ix, load (k.offset));
    const __m128i i = _mm_and_si128 (_mm_srli_epi32 (tmp, 23 - logTableBits), load (k.indexMask));
    const __m128i e = _mm_srai_epi32 (tmp, 23);
    const __m128i iz = _mm_sub_epi32 (ix, _mm_and_si128 (tmp, load (k.exponentMask)));

    // (The masked gathers with every lane on: the plain ones leave GCC
    // warning of an uninitialised source.)
    const __m256d allLanes = _mm256_castsi256_pd (_mm256_set1_epi64x (-1));
    const __m256d invc = _mm256_mask_i32gather_pd (_mm256_setzero_pd(), k.invc, i, allLanes, 8);
    const __m256d logc = _mm256_mask_i32gather_pd (_mm256_setzero_pd(), k.logc, i, allLanes, 8);
    const __m256d z = _mm256_cvtps_pd (_mm_castsi128_ps (iz));

    const __m256d r = _mm256_fmadd_pd (z, invc, load (k.minusOne));
    const __m256d y0 = _mm256_fmadd_pd (_mm256_cvtepi32_pd (e), load (k.ln2), logc);
    const __m256d r2 = _mm256_mul_pd (r, r);
    __m256d y = _mm256_fmadd_pd (load (k.l3), r, load (k.l2));
    y = _mm256_fmadd_pd (load (k.l4), r2, y);
    y = _mm256_fmadd_pd (y, r2, _mm256_add_pd (y0, r));
    return _mm256_cvtpd_ps (y);
}

// Four floats of magnitude under 88 in, their exps out.
inline __m128 expOf (__m128 x, const CurveConstants& k)
{
    const __m256d xd = _mm256_cvtps_pd (x);
    const __m256d shifted = _mm256_fmadd_pd (load (k.invLn2), xd, load (k.shift));
    const __m256i ki = _mm256_castpd_si256 (shifted);
    const __m256d kd = _mm256_sub_pd (shifted, load (k.shift));
    const __m256d r = _mm256_fmsub_pd (load (k.invLn2), xd, kd);
    const __m256d z = _mm256_fmadd_pd (r, load (k.e3), load (k.e2));
    const __m256d r2 = _mm256_mul_pd (r, r);
    __m256d y = _mm256_fmadd_pd (r, load (k.e1), load (k.one));
    y = _mm256_fmadd_pd (z, r2, y);

    const __m256i index = _mm256_and_si256 (ki, load (k.tableMask));
    const __m256i entry = _mm256_mask_i64gather_epi64 (_mm256_setzero_si256(), (const long long*) expTable, index,
                                                       _mm256_set1_epi64x (-1), 8);
    const __m256i scale = _mm256_add_epi64 (entry, _mm256_slli_epi64 (ki, 52 - expTableBits));
    return _mm256_cvtpd_ps (_mm256_mul_pd (y, _mm256_castsi256_pd (scale)));
}
} // namespace

void compressor_gain::targetsWide (const float* levels, float* out, int count, float thresholdAmp, float ratio)
{
    const CurveConstants& k = unseen (curveConstants);
    const __m128 threshold = _mm_set1_ps (thresholdAmp);
    const __m128 ratioV = _mm_set1_ps (ratio);

    int i = 0;
    for (; i + 4 <= count; i += 4)
    {
        const __m128 level = _mm_loadu_ps (levels + i);
        const __m128 above = _mm_cmpgt_ps (level, threshold);
        if (_mm_movemask_ps (above) == 0)
        {
            _mm_storeu_ps (out + i, load (k.oneFloat));
            continue;
        }
        // Lanes at or below the threshold take log(2) on the way: any value
        // in the polynomials' range would do, their result is set to 1.
        const __m128 q = _mm_blendv_ps (load (k.twoFloat), _mm_div_ps (level, threshold), above);
        const __m128 e = _mm_div_ps (logOf (q, k), ratioV);
        // Outside the polynomials' range (a zero threshold makes q infinite,
        // a ratio near 0 or NaN makes e large or NaN), the library's calls
        // take the four.
        const __m128i qBits = _mm_castps_si128 (q);
        const __m128i eBits = _mm_and_si128 (_mm_castps_si128 (e), load (k.magnitude));
        const __m128i outside = _mm_or_si128 (_mm_or_si128 (_mm_cmplt_epi32 (qBits, load (k.qLowest)),
                                                            _mm_cmpgt_epi32 (qBits, load (k.qHighest))),
                                              _mm_cmpgt_epi32 (eBits, load (k.eHighest)));
        if (_mm_movemask_ps (_mm_castsi128_ps (outside)) != 0)
        {
            targetsOneByOne (levels + i, out + i, 4, thresholdAmp, ratio);
            continue;
        }
        const __m128 t = _mm_div_ps (_mm_mul_ps (expOf (e, k), threshold), level);
        _mm_storeu_ps (out + i, _mm_blendv_ps (load (k.oneFloat), t, above));
    }
    targetsOneByOne (levels + i, out + i, count - i, thresholdAmp, ratio);
}
#else
void compressor_gain::targetsWide (const float*, float*, int, float, float) {}
#endif
