#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

// Float natural log and exp with the rounding of the C library's float logf
// and expf on x86-64 processors with FMA (glibc 2.28 and later, whose
// routines come from Arm's optimized-routines): the same tables, the same
// polynomials, the same fused multiply-adds, so every result is bit for bit
// the library's there (a test compares every thirteenth float). Written out
// so the compressor's gain computer can run on vector lanes, and so a render
// gives the same bits on every processor with fused multiply-adds, whatever
// its C library.
//
// Outside the range the polynomials serve (log of zero, a subnormal, a
// negative number, infinity or NaN; exp of an argument of magnitude 88 or
// more, infinity or NaN) both hand over to the library: there the results are
// infinities, NaNs, zeros or the float range's very edge.
namespace float_log_exp
{
inline uint32_t bitsOf (float x) { uint32_t u; std::memcpy (&u, &x, sizeof u); return u; }
inline float floatOf (uint32_t u) { float x; std::memcpy (&x, &u, sizeof x); return x; }
inline uint64_t bitsOf (double x) { uint64_t u; std::memcpy (&u, &x, sizeof u); return u; }
inline double doubleOf (uint64_t u) { double x; std::memcpy (&x, &u, sizeof x); return x; }

//==============================================================================
// log: x = 2^k z with z in [0x1.66p-1, 0x1.66p+0) split into 16 intervals;
// log(x) = log1p(z/c - 1) + log(c) + k ln2 with 1/c near the interval's centre.
constexpr uint32_t logOffset = 0x3f330000u;
constexpr int logTableBits = 4;

struct LogEntry { double invc, logc; };
constexpr LogEntry logTable[1 << logTableBits] = {
    { 0x1.661ec79f8f3bep+0, -0x1.57bf7808caadep-2 },
    { 0x1.571ed4aaf883dp+0, -0x1.2bef0a7c06ddbp-2 },
    { 0x1.49539f0f010bp+0, -0x1.01eae7f513a67p-2 },
    { 0x1.3c995b0b80385p+0, -0x1.b31d8a68224e9p-3 },
    { 0x1.30d190c8864a5p+0, -0x1.6574f0ac07758p-3 },
    { 0x1.25e227b0b8eap+0, -0x1.1aa2bc79c81p-3 },
    { 0x1.1bb4a4a1a343fp+0, -0x1.a4e76ce8c0e5ep-4 },
    { 0x1.12358f08ae5bap+0, -0x1.1973c5a611cccp-4 },
    { 0x1.0953f419900a7p+0, -0x1.252f438e10c1ep-5 },
    { 0x1p+0, 0x0p+0 },
    { 0x1.e608cfd9a47acp-1, 0x1.aa5aa5df25984p-5 },
    { 0x1.ca4b31f026aap-1, 0x1.c5e53aa362eb4p-4 },
    { 0x1.b2036576afce6p-1, 0x1.526e57720db08p-3 },
    { 0x1.9c2d163a1aa2dp-1, 0x1.bc2860d22477p-3 },
    { 0x1.886e6037841edp-1, 0x1.1058bc8a07ee1p-2 },
    { 0x1.767dcf5534862p-1, 0x1.4043057b6ee09p-2 },
};
constexpr double ln2 = 0x1.62e42fefa39efp-1;
// log1p(r) ~ r + L2 r^2 + L3 r^3 + L4 r^4
constexpr double logL2 = -0x1.ffffef20a4123p-2;
constexpr double logL3 = 0x1.5575b0be00b6ap-2;
constexpr double logL4 = -0x1.00ea348b88334p-2;

// Whether x is a positive normal float, the domain of the polynomial path.
inline bool logInRange (uint32_t ix) { return ix - 0x00800000u < 0x7f800000u - 0x00800000u; }

inline float log (float x)
{
    const uint32_t ix = bitsOf (x);
    if (! logInRange (ix))
        return std::log (x);

    const uint32_t tmp = ix - logOffset;
    const int i = (int) ((tmp >> (23 - logTableBits)) % (1u << logTableBits));
    const int k = (int32_t) tmp >> 23;
    const uint32_t iz = ix - (tmp & 0xff800000u);
    const double z = (double) floatOf (iz);

    const double r = std::fma (z, logTable[i].invc, -1.0);
    const double y0 = std::fma ((double) k, ln2, logTable[i].logc);
    const double r2 = r * r;
    double y = std::fma (logL3, r, logL2);
    y = std::fma (logL4, r2, y);
    y = std::fma (y, r2, y0 + r);
    return (float) y;
}

//==============================================================================
// exp: x / ln2 = (k + r) / 32 with integer k and |r| <= 1/2;
// exp(x) = 2^(k/32) 2^(r/32), the first from a table, the second a cubic.
constexpr int expTableBits = 5;
constexpr int expTableSize = 1 << expTableBits;
// The bits of 2^(i/32) less i << 47, so that adding k << 47 to entry k % 32
// gives the bits of 2^(k/32).
constexpr uint64_t expTable[expTableSize] = {
    0x3ff0000000000000, 0x3fefd9b0d3158574, 0x3fefb5586cf9890f, 0x3fef9301d0125b51,
    0x3fef72b83c7d517b, 0x3fef54873168b9aa, 0x3fef387a6e756238, 0x3fef1e9df51fdee1,
    0x3fef06fe0a31b715, 0x3feef1a7373aa9cb, 0x3feedea64c123422, 0x3feece086061892d,
    0x3feebfdad5362a27, 0x3feeb42b569d4f82, 0x3feeab07dd485429, 0x3feea47eb03a5585,
    0x3feea09e667f3bcd, 0x3fee9f75e8ec5f74, 0x3feea11473eb0187, 0x3feea589994cce13,
    0x3feeace5422aa0db, 0x3feeb737b0cdc5e5, 0x3feec49182a3f090, 0x3feed503b23e255d,
    0x3feee89f995ad3ad, 0x3feeff76f2fb5e47, 0x3fef199bdd85529c, 0x3fef3720dcef9069,
    0x3fef5818dcfba487, 0x3fef7c97337b9b5f, 0x3fefa4afa2a490da, 0x3fefd0765b6e4540,
};
constexpr double invLn2Scaled = 0x1.71547652b82fep+0 * expTableSize;
// Adding this rounds to an integer held in the low bits of the mantissa.
constexpr double roundingShift = 0x1.8p+52;
// 2^(r/32) ~ 1 + E1 r + E2 r^2 + E3 r^3
constexpr double expE1 = 0x1.62e42ff0c52d6p-1 / expTableSize;
constexpr double expE2 = 0x1.ebfce50fac4f3p-3 / expTableSize / expTableSize;
constexpr double expE3 = 0x1.c6af84b912394p-5 / expTableSize / expTableSize / expTableSize;

// Whether |x| < 88 (NaN and infinities excluded), the polynomial path's domain.
inline bool expInRange (uint32_t ix) { return (ix & 0x7fffffffu) < 0x42b00000u; }

inline float exp (float x)
{
    if (! expInRange (bitsOf (x)))
        return std::exp (x);

    const double xd = (double) x;
    const double shifted = std::fma (invLn2Scaled, xd, roundingShift);
    const uint64_t ki = bitsOf (shifted);
    const double kd = shifted - roundingShift;
    const double r = std::fma (invLn2Scaled, xd, -kd);
    const double z = std::fma (r, expE3, expE2);
    const double r2 = r * r;
    double y = std::fma (r, expE1, 1.0);
    y = std::fma (z, r2, y);
    const uint64_t scale = expTable[ki % expTableSize] + (ki << (52 - expTableBits));
    return (float) (y * doubleOf (scale));
}
} // namespace float_log_exp
