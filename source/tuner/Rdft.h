#pragma once

// Forward real discrete Fourier transform of n floats (n a power of two,
// 4 <= n), in place and in single precision, with no scaling:
//
//   R[k] = sum a[j] cos(2 pi j k / n),  I[k] = sum a[j] sin(2 pi j k / n)
//
//   a[0] = R[0], a[1] = R[n/2], a[2k] = R[k] and a[2k+1] = I[k] for 0 < k < n/2.
//
// The n reals are transformed as n/2 complex points by a radix-4 FFT
// (bit-reversal permutation, then radix-4 butterflies, with one radix-2 stage
// first when log2(n/2) is odd), and the half-length spectrum is then split
// into the spectrum of the real sequence.
//
// isgn: 1 (any value >= 0) for the forward transform; the inverse is not
// provided and a negative isgn leaves `a` untouched.
//
// ip: int work area of at least 2 + sqrt(n/2) elements. ip[0] and ip[1] hold
// the sizes of the two tables in w (zero before the first call, which is what
// makes the first call build them); the bit-reversal table follows from
// ip[2] on.
//
// w: float table area of at least n/2 elements: ip[0] twiddle values (the
// cosines and sines of a quarter circle for the complex FFT) followed by
// ip[1] half-cosines for the real post-processing. Tables built for a size
// serve every smaller size as well, so they are rebuilt only when n exceeds
// 4 * ip[0] (or 4 * ip[1]); a later call of the same size leaves ip and w
// exactly as they were.
//
// Sizes that are not a power of two, or below 4, leave `a` untouched.
void rdft (int n, int isgn, float* a, int* ip, float* w);
