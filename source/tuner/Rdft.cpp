#include "Rdft.h"

#include <cmath>

// The real sequence a[0 .. n-1] is read as N = n/2 complex points
// z[j] = a[2j] + i a[2j+1]. Their transform Z[k] = sum z[j] e^(+2 pi i j k / N)
// holds the transforms of the even and the odd samples at once:
//   Ev[k] = (Z[k] + conj Z[N-k]) / 2,   Od[k] = (Z[k] - conj Z[N-k]) / 2i,
// and the spectrum of the real sequence is Y[k] = Ev[k] + e^(i pi k / N) Od[k],
// whose real and imaginary parts are R[k] and I[k].

namespace
{
constexpr float halfPi = 1.57079632679489661923f;

struct Complex
{
    float re, im;
};

inline Complex mul (Complex a, Complex b)
{
    return { a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re };
}

int log2Of (int n)
{
    int b = 0;
    while ((1 << b) < n)
        ++b;
    return b;
}

// Quarter circle for the complex transform: for a table of nw floats, the
// nw/2 points e^(i theta) with theta = (pi/2) k / (nw/2), as (cos, sin)
// pairs. Only the first octant is evaluated; the second is its mirror image,
// which keeps cos and sin of complementary angles exactly equal.
void makeTwiddles (int nw, float* w)
{
    const int count = nw / 2;
    if (count == 0)
    {
        w[0] = 1.0f; // a four-point transform needs no twiddle at all
        return;
    }
    const float delta = halfPi / (float) count;
    for (int k = 0; k <= count / 2; ++k)
    {
        const float angle = delta * (float) k;
        const float c = std::cos (angle);
        const float s = std::sin (angle);
        w[2 * k] = c;
        w[2 * k + 1] = s;
        if (k > 0 && count - k > k)
        {
            w[2 * (count - k)] = s;
            w[2 * (count - k) + 1] = c;
        }
    }
}

// Half-cosines for the real post-processing: c[k] = cos((pi/2) k / nc) / 2
// for k = 0 .. nc-1. The sine of the same angle is c[nc - k].
void makeCosines (int nc, float* c)
{
    const float delta = halfPi / (float) nc;
    for (int k = 0; k <= nc / 2; ++k)
    {
        const float angle = delta * (float) k;
        c[k] = 0.5f * std::cos (angle);
        if (k > 0)
            c[nc - k] = 0.5f * std::sin (angle);
    }
}

// e^(2 pi i j / (4 * quarter)) for any j >= 0, from the quarter-circle table.
inline Complex twiddle (const float* w, int quarterShift, int j)
{
    const int quarter = 1 << quarterShift;
    const int r = j & (quarter - 1);
    const float c = w[2 * r];
    const float s = w[2 * r + 1];
    switch ((j >> quarterShift) & 3)
    {
        case 0: return { c, s };
        case 1: return { -s, c };
        case 2: return { -c, -s };
        default: return { s, -c };
    }
}

// Puts the N = 2^b complex points in bit-reversed order. t (from ip[2] on)
// receives the reversal of the h = floor(b/2) low bits; an index is split
// into its high h bits, an optional middle bit and its low h bits, and its
// reversal is the reversed low bits on top, the middle bit, and the reversed
// high bits below.
void bitReverse (Complex* z, int b, int* t)
{
    const int h = b / 2;
    const int m = 1 << h;
    t[0] = 0;
    for (int l = 1, step = m / 2; l < m; l <<= 1, step >>= 1)
        for (int i = 0; i < l; ++i)
            t[i + l] = t[i] + step;

    const int middleBits = b - 2 * h; // 0 or 1
    const int outer = m << middleBits;
    for (int hi = 0; hi < m; ++hi)
        for (int mid = 0; mid < (1 << middleBits); ++mid)
            for (int lo = 0; lo < m; ++lo)
            {
                const int j = hi * outer + mid * m + lo;
                const int k = t[lo] * outer + mid * m + t[hi];
                if (j < k)
                {
                    const Complex x = z[j];
                    z[j] = z[k];
                    z[k] = x;
                }
            }
}

// In-place transform of N = 2^b bit-reversed points into natural order,
// with the positive exponent. quarterShift: log2 of the number of points in
// the quarter-circle table, which may have been built for a larger size.
void complexTransform (Complex* z, int b, const float* w, int quarterShift)
{
    const int count = 1 << b;
    int length = 1;
    if (b & 1)
    {
        // One radix-2 stage first, so that the rest is radix 4 throughout.
        for (int j = 0; j < count; j += 2)
        {
            const Complex x0 = z[j], x1 = z[j + 1];
            z[j] = { x0.re + x1.re, x0.im + x1.im };
            z[j + 1] = { x0.re - x1.re, x0.im - x1.im };
        }
        length = 2;
    }

    // Each stage joins four neighbouring transforms of `length` points into
    // one of 4 * length. After the radix-2 reversal the four blocks hold the
    // subsequences whose index is 0, 2, 1 and 3 modulo 4, in that order, so
    // the second and the third block swap roles in the butterfly.
    for (; 4 * length <= count; length *= 4)
    {
        const int span = 4 * length;
        // Twiddle W^q with W = e^(2 pi i / span) is table entry q * (table
        // points per full circle) / span.
        const int tableStep = (4 << quarterShift) / span;
        for (int q = 0; q < length; ++q)
        {
            const Complex w1 = twiddle (w, quarterShift, q * tableStep);
            const Complex w2 = twiddle (w, quarterShift, 2 * q * tableStep);
            const Complex w3 = twiddle (w, quarterShift, 3 * q * tableStep);
            for (int base = q; base < count; base += span)
            {
                Complex* p = z + base;
                const Complex a0 = p[0];
                Complex a1 = p[2 * length];
                Complex a2 = p[length];
                Complex a3 = p[3 * length];
                if (q != 0)
                {
                    a1 = mul (w1, a1);
                    a2 = mul (w2, a2);
                    a3 = mul (w3, a3);
                }
                const Complex t0 = { a0.re + a2.re, a0.im + a2.im };
                const Complex t1 = { a0.re - a2.re, a0.im - a2.im };
                const Complex t2 = { a1.re + a3.re, a1.im + a3.im };
                const Complex t3 = { a3.im - a1.im, a1.re - a3.re }; // i (a1 - a3)
                p[0] = { t0.re + t2.re, t0.im + t2.im };
                p[length] = { t1.re + t3.re, t1.im + t3.im };
                p[2 * length] = { t0.re - t2.re, t0.im - t2.im };
                p[3 * length] = { t1.re - t3.re, t1.im - t3.im };
            }
        }
    }
}

// Turns Z (N = n/2 points) into Y[1 .. N-1] of the real sequence, pairing k
// with N - k. With A = Z[k], B = conj Z[N-k], E = (A + B)/2 and
// G = e^(i pi k / N) (A - B)/2: Y[k] = E - iG and Y[N-k] = conj(E + iG).
// Y[N/2] equals Z[N/2] and is left alone. c: half-cosine table of nc points.
void realSplit (Complex* z, int half, const float* c, int nc)
{
    const int quarter = half / 2;      // n/4, the middle of the pair range
    const int step = nc / quarter;     // table built for this or a larger n
    for (int k = 1; k < quarter; ++k)
    {
        const float wr = c[k * step];       // cos(pi k / N) / 2
        const float wi = c[nc - k * step];  // sin(pi k / N) / 2
        const Complex a = z[k];
        const Complex b = { z[half - k].re, -z[half - k].im };
        const Complex e = { 0.5f * (a.re + b.re), 0.5f * (a.im + b.im) };
        const Complex g = mul ({ wr, wi }, { a.re - b.re, a.im - b.im });
        z[k] = { e.re + g.im, e.im - g.re };
        z[half - k] = { e.re - g.im, -e.im - g.re };
    }
}
} // namespace

void rdft (int n, int isgn, float* a, int* ip, float* w)
{
    if (n < 4 || (n & (n - 1)) != 0 || isgn < 0)
        return;

    int nw = ip[0];
    int nc = ip[1];
    if (n > 4 * nw)
    {
        nw = n / 4;
        makeTwiddles (nw, w);
        ip[0] = nw;
        nc = 0; // the cosine table sits right after the twiddles, so it moves
    }
    if (n > 4 * nc)
    {
        nc = n / 4;
        makeCosines (nc, w + nw);
        ip[1] = nc;
    }

    const int half = n / 2;
    const int b = log2Of (half);
    auto* z = reinterpret_cast<Complex*> (a);
    if (half > 2)
        bitReverse (z, b, ip + 2);
    complexTransform (z, b, w, log2Of (nw / 2 > 0 ? nw / 2 : 1));
    if (half > 2)
        realSplit (z, half, w + nw, nc);

    const float z0re = a[0];
    const float z0im = a[1];
    a[0] = z0re + z0im;
    a[1] = z0re - z0im;
}
