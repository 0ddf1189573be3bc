#pragma once

// Eight float lanes in one 256-bit AVX2 vector, for the translation units
// that are compiled for AVX2 and only ever entered on a processor that has
// it (LaneKernel.h). The operations are those of VectorOps (Lanes.h), lane
// for lane: the same multiplies, adds and flushes in the same order, so a
// kernel gives bit-identical results on either width. Nothing here may be
// included by code that runs on every processor.

#if !defined(__AVX2__)
#error "LanesWide.h belongs to the translation units compiled for AVX2"
#endif

#include <cstdint>
#include <cstring>

namespace
{
// In an unnamed namespace: every function instantiated over these lanes is
// local to its AVX2 translation unit, so the linker can never hand its
// AVX2-encoded copy to code that runs on other processors.
struct WideOps
{
    static constexpr int width = 8;
    typedef float F __attribute__ ((vector_size (32)));
    typedef int32_t M __attribute__ ((vector_size (32)));

    static F load (const float* p) { F r; std::memcpy (&r, p, sizeof r); return r; }
    static M loadMask (const int32_t* p) { M r; std::memcpy (&r, p, sizeof r); return r; }
    static void store (float* p, F a) { std::memcpy (p, &a, sizeof a); }
    static F splat (float x) { return F { x, x, x, x, x, x, x, x }; }

    static F add (F a, F b) { return a + b; }
    static F sub (F a, F b) { return a - b; }
    static F mul (F a, F b) { return a * b; }

    static M below (F y, F level)
    {
        constexpr int32_t m = 0x7fffffff;
        const M magnitude = (M) y & M { m, m, m, m, m, m, m, m };
        return (F) magnitude < level;
    }

    static F flushBelow (F y, F level) { return (F) ((M) y & ~below (y, level)); }

    static void flushPair (F& a, F& b, F level)
    {
        const M both = below (a, level) & below (b, level);
        a = (F) ((M) a & ~both);
        b = (F) ((M) b & ~both);
    }

    // {previous[7], current[0], ..., current[6]}: each lane takes the output
    // of the lane below it.
    static F shiftIn (F previous, F current)
    {
#if defined(__clang__) || __GNUC__ >= 12
        return __builtin_shufflevector (previous, current, 7, 8, 9, 10, 11, 12, 13, 14);
#else
        return __builtin_shuffle (previous, current, M { 7, 8, 9, 10, 11, 12, 13, 14 });
#endif
    }

    static F select (M mask, F a, F b) { return (F) ((mask & (M) a) | (~mask & (M) b)); }

    static M onlyLane (int i) { return M { 0, 1, 2, 3, 4, 5, 6, 7 } == M { i, i, i, i, i, i, i, i }; }

    static float lane (F a, int i) { return a[i]; }
    static float top (F a) { return a[7]; }
};
} // namespace
