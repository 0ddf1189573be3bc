#!/usr/bin/python3
"""Generates resources/OversamplerTables.{h,cpp}: the two half-band filters of
the four-times oversampler that the saturating stages run in when the quality
is "High".

Each filter is a polyphase half-band low-pass made of two chains of
first-order all-pass sections in z^-2:

    H(z) = ( A0(z^2) + z^-1 A1(z^2) ) / 2,   Ak(z) = prod (a + z^-1) / (1 + a z^-1)

with the even coefficients (a[0], a[2], ...) in A0 and the odd ones in A1. It
is the elliptic half-band design (Jacobi theta series for the poles): the
passband edge fp and the stopband edge fs/2 - fp sit symmetrically about a
quarter of the rate, the passband ripple is far below any audible level (the
two branches are power complementary) and the gain at 0 Hz is exactly one,
since every all-pass gives 1 at 0 Hz. All poles sit on the imaginary axis, so
the filter runs at the lower of the two rates with one multiply per
coefficient and sample.

Stage 1 sits between the working rate (44.1 or 48 kHz) and twice it. A
half-band filter is 3 dB down at the working Nyquist frequency whatever its
order, so what the shapers make just above it folds back to just below it
attenuated by no more than the transition band between there and the
stopband edge. Its passband runs to PASS1 (21.5 kHz at 44.1 kHz), so its
stopband starts at 22.6 kHz: a product at 22.4 kHz (a 1,318.5 Hz note's 17th
harmonic) is 36 dB down instead of the 13 dB of a passband ending at 20 kHz,
for 12 coefficients instead of 8. Stage 2 sits between twice and four times
the working rate with its passband reaching stage 1's stopband edge: what it
folds back when it halves the rate lands below that edge only from its own
stopband, and with a transition band that wide four coefficients do.

The number of coefficients is the smallest that reaches the stopband
attenuation asked for; the response is checked in double precision from the
rounded float coefficients.

The way up and back down (stage 1 up, stage 2 up, stage 2 down, stage 1
down) delays what it passes by a nearly constant number of working-rate
samples below a few kHz: each all-pass section delays 0 Hz by (1 - a) /
(1 + a) samples of its rate, and in band the pair of one stage follows its
even branch twice. The header gives that delay as whole samples (cascadeDelay) and
a first-order all-pass for the fraction above them (cascadeFraction, its
coefficient (1 - d) / (1 + d) for a delay d between 1 and 2 samples, of
which one is taken from the whole ones): a stage that adds a copy of its
input that took the way up and down to the input itself delays the input by
as much, so that the two parts of the sum stay in phase.

Usage: design_oversampler.py [--out-dir DIR]   (default: resources/ beside tools/)
"""

import argparse
import math
import os

import numpy as np

# Passband edges as fractions of the rate the half-band filter runs at.
PASS1 = 21500.0 / 88200.0         # 21.5 kHz at twice 44.1 kHz
PASS2 = (0.5 - PASS1) / 2.0        # stage 1's stopband edge, at four times the rate
ATTENUATION1 = 100.0               # dB, stopband of stage 1
ATTENUATION2 = 100.0               # dB, stopband of stage 2
MAX_COEFFICIENTS = 16


def selectivity(passband):
    """Elliptic modulus k and nome q of a half-band filter with passband edge
    `passband` (fraction of its rate) and its mirror as stopband edge."""
    k = math.tan(math.pi * passband) ** 2
    kp = (1.0 - k * k) ** 0.25
    e = 0.5 * (1.0 - kp) / (1.0 + kp)
    e4 = e ** 4
    q = e * (1.0 + e4 * (2.0 + e4 * (15.0 + 150.0 * e4)))
    return k, q


def theta_sums(q, order, c):
    num, i, sign = 0.0, 0, 1.0
    while True:
        term = q ** (i * (i + 1)) * math.sin((2 * i + 1) * c * math.pi / order) * sign
        num += term
        if abs(term) < 1e-100:
            break
        sign, i = -sign, i + 1
    den, i, sign = 0.0, 1, -1.0
    while True:
        term = q ** (i * i) * math.cos(2 * i * c * math.pi / order) * sign
        den += term
        if abs(term) < 1e-100:
            break
        sign, i = -sign, i + 1
    return num, den


def coefficients(passband, count):
    k, q = selectivity(passband)
    order = 2 * count + 1
    out = []
    for index in range(count):
        num, den = theta_sums(q, order, index + 1)
        ww = num * q ** 0.25 / (den + 0.5)
        w2 = ww * ww
        x = math.sqrt((1.0 - w2 * k) * (1.0 - w2 / k)) / (1.0 + w2)
        out.append((1.0 - x) / (1.0 + x))
    return sorted(out)


def response(coefs, f):
    """Complex response of the half-band filter at frequencies f (fractions of its rate)."""
    z1 = np.exp(-2j * np.pi * np.asarray(f, dtype=float))
    z2 = z1 * z1
    a0 = np.ones_like(z1)
    a1 = np.ones_like(z1)
    for i, a in enumerate(coefs):
        section = (a + z2) / (1.0 + a * z2)
        if i % 2 == 0:
            a0 = a0 * section
        else:
            a1 = a1 * section
    return 0.5 * (a0 + z1 * a1)


def stopband_db(coefs, passband):
    f = np.linspace(0.5 - passband, 0.5, 4001)
    return -20.0 * np.log10(np.max(np.abs(response(coefs, f))))


def passband_ripple_db(coefs, passband):
    f = np.linspace(0.0, passband, 4001)
    return float(np.max(np.abs(20.0 * np.log10(np.abs(response(coefs, f))))))


def design(passband, attenuation):
    # Even counts: both branches hold the same number of sections.
    for count in range(2, MAX_COEFFICIENTS + 1, 2):
        coefs = [np.float32(a) for a in coefficients(passband, count)]
        if stopband_db([float(a) for a in coefs], passband) >= attenuation:
            return coefs
    raise SystemExit('no design with %d coefficients reaches %.0f dB' % (MAX_COEFFICIENTS, attenuation))


def build():
    stage1 = design(PASS1, ATTENUATION1)
    stage2 = design(PASS2, ATTENUATION2)
    for coefs, passband, attenuation in ((stage1, PASS1, ATTENUATION1), (stage2, PASS2, ATTENUATION2)):
        c = [float(a) for a in coefs]
        assert all(0.0 < a < 1.0 for a in c)
        assert stopband_db(c, passband) >= attenuation
        assert passband_ripple_db(c, passband) < 1e-3
        assert abs(abs(response(c, [0.0])[0]) - 1.0) < 1e-12
    return stage1, stage2


def cascade_delay_samples(stage1, stage2):
    """Delay at 0 Hz of stage 1 up, stage 2 up, stage 2 down, stage 1 down,
    in working-rate samples: each stage's pair follows its even branch twice
    (the odd branch with the z^-1 gives the same in band), stage 2 at twice
    the rate."""
    def branch(coefs):
        return sum((1.0 - a) / (1.0 + a) for a in coefs[0::2])
    return 2.0 * branch(stage1) + branch(stage2)


def split_delay(delay):
    """Whole samples and the coefficient of a first-order all-pass that
    delays 0 Hz by the rest plus one sample (a delay between 1 and 2 keeps
    the all-pass's delay flat far up the band)."""
    whole = int(math.floor(delay)) - 1
    d = delay - whole
    return whole, np.float32((1.0 - d) / (1.0 + d))


def literal(v):
    text = str(np.float32(v))  # shortest text that reads back as the same float
    if '.' not in text and 'e' not in text:
        text += '.0'
    return text + 'f'


HEADER = '''\
#pragma once

// Generated by tools/design_oversampler.py; do not edit by hand.
//
// All-pass coefficients of the oversampler's two polyphase half-band
// filters, in ascending order: even entries make branch 0, odd ones branch 1
// (see the tool for the design). Stage 1 runs between the working rate and
// twice it, stage 2 between twice and four times it.
constexpr int halfband1Count = %d;
constexpr int halfband2Count = %d;
// The way up and down delays what it passes by %.3f working-rate samples at
// 0 Hz (and within a twentieth of a sample of that up to 2 kHz): as whole
// samples and a first-order all-pass (a + z^-1) / (1 + a z^-1) for the rest.
constexpr int cascadeDelay = %d;
constexpr float cascadeFraction = %s;
extern const float halfband1[halfband1Count];
extern const float halfband2[halfband2Count];
'''


def source(stage1, stage2):
    out = ['// Generated by tools/design_oversampler.py; do not edit by hand.', '',
           '#include "OversamplerTables.h"', '']
    for name, coefs, passband in (('halfband1', stage1, PASS1), ('halfband2', stage2, PASS2)):
        c = [float(a) for a in coefs]
        out.append('// Passband to %.4f of the rate, %.1f dB from %.4f on.'
                   % (passband, stopband_db(c, passband), 0.5 - passband))
        out.append('const float %s[%d] = {' % (name, len(coefs)))
        for start in range(0, len(coefs), 4):
            out.append('    ' + ', '.join(literal(v) for v in coefs[start:start + 4]) + ',')
        out.append('};')
        out.append('')
    return '\n'.join(out)


def write(out_dir):
    stage1, stage2 = build()
    with open(os.path.join(out_dir, 'OversamplerTables.h'), 'w', newline='\n') as f:
        delay = cascade_delay_samples([float(a) for a in stage1], [float(a) for a in stage2])
        whole, fraction = split_delay(delay)
        f.write(HEADER % (len(stage1), len(stage2), delay, whole, literal(fraction)))
    with open(os.path.join(out_dir, 'OversamplerTables.cpp'), 'w', newline='\n') as f:
        f.write(source(stage1, stage2))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    ap.add_argument('--out-dir', default=os.path.join(here, '..', 'resources'))
    args = ap.parse_args()
    write(args.out_dir)


if __name__ == '__main__':
    main()
