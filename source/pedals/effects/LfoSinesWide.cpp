// LFO sines four at a time in AVX2 doubles. This file alone of the effects
// is compiled for AVX2 (CMakeLists.txt) and is entered only on processors
// that have it. Every lane takes the steps of effects::lfoSine, in its order
// and without fused multiply-adds; both series are summed and each lane keeps
// the one its quadrant needs, so the bits are lfoSine's. It calls no inline
// function of a header: the linker could otherwise hand its AVX2 copy to
// code that runs on every processor.

#include "LfoSines.h"

#if GRAVELMOOR_WIDE_LANES
#include "dsp/WideConstants.h"

namespace
{
struct SineConstants
{
    DoubleLanes twoPi = lanesOf (effects::twoPi);
    DoubleLanes twoOverPi = lanesOf (0.63661977236758134308);
    DoubleLanes half = lanesOf (0.5), minusHalf = lanesOf (-0.5), one = lanesOf (1.0);
    DoubleLanes piOver2High = lanesOf (1.57079632673412561417);
    DoubleLanes piOver2Low = lanesOf (6.07710050650619224932e-11);
    // The series' coefficients from the highest power down.
    DoubleLanes sine[7] = { lanesOf (-1.0 / 1307674368000.0), lanesOf (1.0 / 6227020800.0),
                            lanesOf (-1.0 / 39916800.0), lanesOf (1.0 / 362880.0), lanesOf (-1.0 / 5040.0),
                            lanesOf (1.0 / 120.0), lanesOf (-1.0 / 6.0) };
    DoubleLanes cosine[9] = { lanesOf (1.0 / 20922789888000.0), lanesOf (-1.0 / 87178291200.0),
                              lanesOf (1.0 / 479001600.0), lanesOf (-1.0 / 3628800.0), lanesOf (1.0 / 40320.0),
                              lanesOf (-1.0 / 720.0), lanesOf (1.0 / 24.0), lanesOf (-0.5), lanesOf (1.0) };
    FloatLanes four = lanesOf (4.0f), turnsLimit = lanesOf (5.0e5f), sign = lanesOf (-0.0f);
};
const SineConstants sineConstants;

inline __m256d madd (__m256d a, __m256d b, const DoubleLanes& c) { return _mm256_add_pd (_mm256_mul_pd (a, b), load (c)); }

// Four phases whose |t| is below 1e6: their sines.
inline __m256d sinesOf (__m128 phase, const SineConstants& k)
{
    const __m256d x = _mm256_mul_pd (_mm256_cvtps_pd (phase), load (k.twoPi));
    const __m256d t = _mm256_mul_pd (x, load (k.twoOverPi));

    // The nearest quadrant: truncated, then stepped once where the rest is a
    // half or more, as the scalar code steps its integer.
    const __m256d truncated = _mm256_round_pd (t, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
    const __m256d below = _mm256_sub_pd (t, truncated);
    const __m256d up = _mm256_and_pd (_mm256_cmp_pd (below, load (k.half), _CMP_GE_OQ), load (k.one));
    const __m256d down = _mm256_and_pd (_mm256_cmp_pd (below, load (k.minusHalf), _CMP_LE_OQ), load (k.one));
    const __m256d q = _mm256_sub_pd (_mm256_add_pd (truncated, up), down);

    const __m256d r = _mm256_sub_pd (_mm256_sub_pd (x, _mm256_mul_pd (q, load (k.piOver2High))),
                                     _mm256_mul_pd (q, load (k.piOver2Low)));
    const __m256d r2 = _mm256_mul_pd (r, r);

    __m256d s = madd (r2, load (k.sine[0]), k.sine[1]);
    for (int i = 2; i < 7; ++i)
        s = madd (r2, s, k.sine[i]);
    s = _mm256_mul_pd (r, madd (r2, s, k.one));

    __m256d c = madd (r2, load (k.cosine[0]), k.cosine[1]);
    for (int i = 2; i < 9; ++i)
        c = madd (r2, c, k.cosine[i]);

    // Odd quadrants take the cosine series; quadrants 2 and 3 (mod 4) flip
    // the sign.
    const __m256i quadrant = _mm256_cvtepi32_epi64 (_mm256_cvttpd_epi32 (q));
    const __m256i odd = _mm256_slli_epi64 (quadrant, 63);
    const __m256d v = _mm256_blendv_pd (s, c, _mm256_castsi256_pd (odd));
    const __m256i flip = _mm256_slli_epi64 (_mm256_srli_epi64 (quadrant, 1), 63);
    return _mm256_xor_pd (v, _mm256_castsi256_pd (flip));
}
} // namespace

void effects::lfoSinesWide (const float* phases, double* sines, int count)
{
    const SineConstants& k = unseen (sineConstants);
    int i = 0;
    for (; i + 4 <= count; i += 4)
    {
        const __m128 phase = _mm_loadu_ps (phases + i);
        // |t| < 1e6 for every lane (NaN fails): 1e6 turns are far past any
        // LFO phase; past it the scalar code hands over to the library.
        const __m128 turns = _mm_andnot_ps (load (k.sign), _mm_mul_ps (phase, load (k.four)));
        if (_mm_movemask_ps (_mm_cmplt_ps (turns, load (k.turnsLimit))) != 0xf)
        {
            lfoSinesOneByOne (phases + i, sines + i, 4);
            continue;
        }
        _mm256_storeu_pd (sines + i, sinesOf (phase, k));
    }
    lfoSinesOneByOne (phases + i, sines + i, count - i);
}
#else
void effects::lfoSinesWide (const float*, double*, int) {}
#endif
