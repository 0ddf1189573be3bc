#pragma once

// Constants of the AVX2 kernels (the *Wide.cpp files only), kept as whole
// vectors in memory and read through a pointer the compiler cannot see
// through: each use is then an arithmetic instruction's memory operand.
// Known as constants, they would be broadcast into a register again at each
// use in a loop, since a kernel has more of them than there are registers.

#include <immintrin.h>

#include <cstdint>

// In an unnamed namespace, like WideOps (LanesWide.h): what an AVX2 unit
// compiles of these stays in it.
namespace
{
struct alignas (32) DoubleLanes { double v[4]; };
struct alignas (32) Int64Lanes { std::int64_t v[4]; };
struct alignas (16) FloatLanes { float v[4]; };
struct alignas (16) Int32Lanes { std::int32_t v[4]; };

constexpr DoubleLanes lanesOf (double x) { return { { x, x, x, x } }; }
constexpr Int64Lanes lanesOf (std::int64_t x) { return { { x, x, x, x } }; }
constexpr FloatLanes lanesOf (float x) { return { { x, x, x, x } }; }
constexpr Int32Lanes lanesOf (std::int32_t x) { return { { x, x, x, x } }; }

inline __m256d load (const DoubleLanes& c) { return _mm256_load_pd (c.v); }
inline __m256i load (const Int64Lanes& c) { return _mm256_load_si256 ((const __m256i*) c.v); }
inline __m128 load (const FloatLanes& c) { return _mm_load_ps (c.v); }
inline __m128i load (const Int32Lanes& c) { return _mm_load_si128 ((const __m128i*) c.v); }

// The same object, its address hidden from the optimiser.
template <class T>
inline const T& unseen (const T& constants)
{
    const T* p = &constants;
    asm ("" : "+r" (p));
    return *p;
}
} // namespace
