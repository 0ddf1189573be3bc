#pragma once

#include "LaneKernel.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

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

// W lanes in one of the compiler's vector types: four in 128 bits (SSE on
// x86, NEON on ARM) for every processor, eight in 256 bits for the AVX2
// translation units (LanesWide.h). Every width runs the same operation per
// lane. Tag keeps an instantiation local to its translation unit when it
// names a type of an unnamed namespace.
template <int W>
struct CompilerVector;

template <>
struct CompilerVector<4>
{
    typedef float F __attribute__ ((vector_size (16)));
    typedef int32_t M __attribute__ ((vector_size (16)));
};

template <>
struct CompilerVector<8>
{
    typedef float F __attribute__ ((vector_size (32)));
    typedef int32_t M __attribute__ ((vector_size (32)));
};

template <int W, class Tag = void>
struct CompilerVectorOps
{
    static constexpr int width = W;
    using F = typename CompilerVector<W>::F;
    using M = typename CompilerVector<W>::M;

    static F load (const float* p) { F r; std::memcpy (&r, p, sizeof r); return r; }
    static M loadMask (const int32_t* p) { M r; std::memcpy (&r, p, sizeof r); return r; }
    static void store (float* p, F a) { std::memcpy (p, &a, sizeof a); }
    static F splat (float x) { return splat (x, std::make_integer_sequence<int, W>()); }

    static F add (F a, F b) { return a + b; }
    static F sub (F a, F b) { return a - b; }
    static F mul (F a, F b) { return a * b; }

    static M below (F y, F level)
    {
        const M magnitude = (M) y & 0x7fffffff;
        return (F) magnitude < level;
    }

    static F flushBelow (F y, F level) { return (F) ((M) y & ~below (y, level)); }

    static void flushPair (F& a, F& b, F level)
    {
        const M both = below (a, level) & below (b, level);
        a = (F) ((M) a & ~both);
        b = (F) ((M) b & ~both);
    }

    // {previous[W - 1], current[0], ..., current[W - 2]}: each lane takes the
    // output of the lane below it.
    static F shiftIn (F previous, F current) { return shiftIn (previous, current, std::make_integer_sequence<int, W>()); }

    static F select (M mask, F a, F b) { return (F) ((mask & (M) a) | (~mask & (M) b)); }

    static M onlyLane (int i) { return laneIndices (std::make_integer_sequence<int, W>()) == i; }

    static float lane (F a, int i) { return a[i]; }
    static float top (F a) { return a[W - 1]; }

private:
    template <int... k>
    static F splat (float x, std::integer_sequence<int, k...>) { return F { ((void) k, x)... }; }

    template <int... k>
    static M laneIndices (std::integer_sequence<int, k...>) { return M { k... }; }

    template <int... k>
    static F shiftIn (F previous, F current, std::integer_sequence<int, k...>)
    {
#if defined(__clang__) || __GNUC__ >= 12
        return __builtin_shufflevector (previous, current, (W - 1 + k)...);
#else
        return __builtin_shuffle (previous, current, M { (W - 1 + k)... });
#endif
    }
};

using VectorOps = CompilerVectorOps<4>;
#endif

//==============================================================================
// Runs a kernel on the lanes `kernel` names, or on the widest this build and
// processor have when it has not those: wide() for the eight AVX2 lanes (a
// function of an AVX2 translation unit), run (VectorOps {}) or
// run (PortableOps {}) for the others.
template <class Wide, class Run>
void runOnLanes (LaneKernel kernel, Wide&& wide, Run&& run)
{
    if (! LaneKernels::available (kernel))
        kernel = LaneKernels::widest();

    switch (kernel)
    {
        case LaneKernel::vector8:
            wide();
            return;
        case LaneKernel::vector4:
#ifdef GRAVELMOOR_VECTOR_LANES
            run (VectorOps {});
            return;
#else
            [[fallthrough]];
#endif
        case LaneKernel::portable:
            break;
    }
    run (PortableOps {});
}
