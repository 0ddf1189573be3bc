#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

// Lane types for the filter recursions: one float, four floats as plain C++,
// or four floats in the compiler's 128-bit vector type (eight in a 256-bit
// one: LanesWide.h). The biquad step (Biquad.h) is written once against these
// operations, so the plain section cascade, the wavefront cascade and the
// nine-band equaliser all run the same arithmetic, in the same order, with
// the same rounding, whatever the lane width.

// For the step functions of the vector kernels, whose branches on the vector
// index fold away only once they are inlined into a loop.
#if defined(__GNUC__) || defined(__clang__)
#define GRAVELMOOR_ALWAYS_INLINE inline __attribute__ ((always_inline))
#else
#define GRAVELMOOR_ALWAYS_INLINE inline
#endif

//==============================================================================
struct ScalarOps
{
    static constexpr int width = 1;
    using F = float;

    static F splat (float x) { return x; }
    static F add (F a, F b) { return a + b; }
    static F sub (F a, F b) { return a - b; }
    static F mul (F a, F b) { return a * b; }
    static F flushBelow (F y, F level) { return std::fabs (y) < level ? 0.0f : y; }
    static void flushPair (F& a, F& b, F level)
    {
        if (std::fabs (a) < level && std::fabs (b) < level)
            a = b = 0.0f;
    }
};

//==============================================================================
// Four lanes as plain floats: standard C++ everywhere.
struct PortableOps
{
    static constexpr int width = 4;
    struct F { float v[4]; };
    struct M { int32_t v[4]; };

    static F load (const float* p) { F r; std::memcpy (r.v, p, sizeof r.v); return r; }
    static M loadMask (const int32_t* p) { M r; std::memcpy (r.v, p, sizeof r.v); return r; }
    static void store (float* p, F a) { std::memcpy (p, a.v, sizeof a.v); }
    static F splat (float x) { return { { x, x, x, x } }; }

    static F add (F a, F b) { for (int i = 0; i < 4; ++i) a.v[i] = a.v[i] + b.v[i]; return a; }
    static F sub (F a, F b) { for (int i = 0; i < 4; ++i) a.v[i] = a.v[i] - b.v[i]; return a; }
    static F mul (F a, F b) { for (int i = 0; i < 4; ++i) a.v[i] = a.v[i] * b.v[i]; return a; }

    static F flushBelow (F y, F level)
    {
        for (int i = 0; i < 4; ++i)
            if (std::fabs (y.v[i]) < level.v[i])
                y.v[i] = 0.0f;
        return y;
    }

    static void flushPair (F& a, F& b, F level)
    {
        for (int i = 0; i < 4; ++i)
            if (std::fabs (a.v[i]) < level.v[i] && std::fabs (b.v[i]) < level.v[i])
                a.v[i] = b.v[i] = 0.0f;
    }

    // {previous[3], current[0], current[1], current[2]}: each lane takes the
    // output of the lane below it.
    static F shiftIn (F previous, F current)
    {
        return { { previous.v[3], current.v[0], current.v[1], current.v[2] } };
    }

    static F select (M mask, F a, F b)
    {
        for (int i = 0; i < 4; ++i)
            a.v[i] = mask.v[i] != 0 ? a.v[i] : b.v[i];
        return a;
    }

    // All bits set in lane i, clear in the others.
    static M onlyLane (int i)
    {
        M r;
        for (int k = 0; k < 4; ++k)
            r.v[k] = k == i ? -1 : 0;
        return r;
    }

    static float lane (F a, int i) { return a.v[i]; }
    static float top (F a) { return a.v[3]; }
};

//==============================================================================
#if defined(__GNUC__) || defined(__clang__)
#define GRAVELMOOR_VECTOR_LANES 1

// Four lanes in the compiler's 128-bit vector type (SSE on x86, NEON on ARM).
struct VectorOps
{
    static constexpr int width = 4;
    typedef float F __attribute__ ((vector_size (16)));
    typedef int32_t M __attribute__ ((vector_size (16)));

    static F load (const float* p) { F r; std::memcpy (&r, p, sizeof r); return r; }
    static M loadMask (const int32_t* p) { M r; std::memcpy (&r, p, sizeof r); return r; }
    static void store (float* p, F a) { std::memcpy (p, &a, sizeof a); }
    static F splat (float x) { return F { x, x, x, x }; }

    static F add (F a, F b) { return a + b; }
    static F sub (F a, F b) { return a - b; }
    static F mul (F a, F b) { return a * b; }

    static M below (F y, F level)
    {
        const M magnitude = (M) y & M { 0x7fffffff, 0x7fffffff, 0x7fffffff, 0x7fffffff };
        return (F) magnitude < level;
    }

    static F flushBelow (F y, F level) { return (F) ((M) y & ~below (y, level)); }

    static void flushPair (F& a, F& b, F level)
    {
        const M both = below (a, level) & below (b, level);
        a = (F) ((M) a & ~both);
        b = (F) ((M) b & ~both);
    }

    static F shiftIn (F previous, F current)
    {
#if defined(__clang__) || __GNUC__ >= 12
        return __builtin_shufflevector (previous, current, 3, 4, 5, 6);
#else
        return __builtin_shuffle (previous, current, M { 3, 4, 5, 6 });
#endif
    }

    static F select (M mask, F a, F b) { return (F) ((mask & (M) a) | (~mask & (M) b)); }

    static M onlyLane (int i) { return M { 0, 1, 2, 3 } == M { i, i, i, i }; }

    static float lane (F a, int i) { return a[i]; }
    static float top (F a) { return a[3]; }
};
#endif

