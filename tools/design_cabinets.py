#!/usr/bin/python3
"""Designs the four speaker-cabinet filters and writes resources/CabinetTables.{h,cpp}.

Each cabinet row is 25 biquad sections in the layout Sos reads (b0 b1 b2 a0 a1 a2
per section; gains: 25 scale values of exactly 1, then the output gain). The
sections are fitted so that the row, including its fixed output gain, follows
the cabinet's magnitude curve (CURVES below, dB at FREQS) at both working
rates.

Method
  1. Target: straight lines in dB over log-frequency between the curve
     points, flat below 30 Hz and above 10 kHz.
  2. Least-squares fit of the log magnitude of 24 pole/zero biquads plus one
     zeros-only section. Every quadratic is parametrised through the reflection
     coefficients of its radius-scaled polynomial, so poles stay inside
     POLE_RADIUS whatever the optimiser does. Penalty terms keep every curve
     point within POINT_TOL dB and the curve within LINE_TOL dB above the
     straight line between neighbouring points (no resonant bumps), no more
     than LINE_BELOW dB below it (no narrow notches), and the response below
     30 Hz and above 10 kHz near its flat continuation; a weak pull towards
     the origin keeps spare sections from piling up high-Q pole/zero pairs
     that cancel.
  3. Realisation: pole pairs ordered by radius (sharpest last), each paired with
     the nearest zero pair; the zeros-only section goes last. Section gains are
     staged so the running peak gain grows geometrically to its final value.
  4. Gain staging for float: the state flush of Sos, (v + 1) - 1, rounds states
     to an absolute grid of 2^-24..2^-23, and any section whose poles lie
     further out than about 0.5 can hold a granular limit cycle of a few grid
     steps after the input stops. The first section is therefore scaled up by
     a power of two, LIFT, and the last, pole-free section down by the same
     factor: the signal runs through the cascade far above the grid, and any
     residual cycle reaches the last section so small that its output rounds
     to exactly 0 (|y| < 1e-10) and its states round to 0. LIFT is the smallest
     power of two for which a worst-case bound on those residues (L1 norms of
     the rounding-error paths) stays 100 times below that threshold.
  5. Coefficients are rounded to float, and every check is repeated on the
     rounded values.

Usage: design_cabinets.py [--plot PNG] [--out-dir DIR] [--attempts N] [--seed S]
(about fifteen minutes on one core)
"""

import argparse
import os
import sys

import numpy as np
from scipy import signal
from scipy.optimize import least_squares

RATES = (44100, 48000)
SECTIONS = 25
POLE_SECTIONS = SECTIONS - 1          # the last section has zeros only
POLE_RADIUS = 0.985                   # design bound (the tables promise < 0.99)
ZERO_RADIUS = 0.985
POINT_TOL = 0.6                       # dB, at the curve points
LINE_TOL = 1.2                        # dB above the straight line between points
LINE_BELOW = 3.0                      # dB below it (keeps narrow notches out)
RADIUS_PULL = 0.15

FREQS = np.array([30, 60, 100, 200, 300, 500, 700, 1000, 1500, 2000, 3000, 4000, 5000, 8000, 10000], float)
CURVES = np.array([
    [-2.4, -2.3, -2.2, -2.3, -2.7, -4.3, -7.0, -9.7, -8.9, -15.5, -13.5, -22.6, -30.5, -37.2, -42.3],
    [-1.5, -1.4, -1.3, -1.5, -2.5, -6.1, -9.2, -8.8, -12.5, -10.6, -10.2, -10.6, -14.0, -23.7, -26.8],
    [-1.3, -1.4, -1.6, -2.4, -3.5, -5.3, -6.7, -8.5, -8.3, -1.9, -5.7, -14.7, -33.7, -35.7, -31.2],
    [1.2, 1.1, 0.7, -1.3, -4.1, -9.1, -12.2, -12.2, -12.3, -12.0, -7.1, -15.2, -20.4, -32.2, -46.6],
])
OUTPUT_GAINS = {
    44100: [0.01079767, 0.0249947, 0.01707174, 0.02515559],
    48000: [0.00824428, 0.03366864, 0.02124686, 0.01820018],
}

DB_PER_NEPER = 10.0 / np.log(10.0)   # 10 log10(|A|^2) per ln(|A|^2)


def straight_line(row, f):
    """The curve points joined by straight lines in dB over log-frequency."""
    lf = np.log10(np.clip(f, FREQS[0], FREQS[-1]))
    return np.interp(lf, np.log10(FREQS), CURVES[row])


def quad_from_params(u, v, rho):
    """z^2 + x1 z + x2 with both roots inside rho, from two free parameters."""
    c2 = np.tanh(u)
    c1 = (1.0 + c2) * np.tanh(v)
    return rho * c1, rho * rho * c2


def quad_params_jacobian(u, v, rho):
    tu, tv = np.tanh(u), np.tanh(v)
    du, dv = 1.0 - tu * tu, 1.0 - tv * tv
    # (dx1/du, dx1/dv, dx2/du)
    return rho * du * tv, rho * (1.0 + tu) * dv, rho * rho * du


def quad_db(x1, x2, w):
    """10 log10 |1 + x1 e^-jw + x2 e^-2jw|^2 per quadratic, and its derivatives."""
    c1, s1, c2, s2 = np.cos(w), np.sin(w), np.cos(2 * w), np.sin(2 * w)
    re = 1.0 + np.outer(x1, c1) + np.outer(x2, c2)
    im = np.outer(x1, s1) + np.outer(x2, s2)
    m2 = re * re + im * im
    db = DB_PER_NEPER * np.log(m2)
    d1 = DB_PER_NEPER * 2.0 * (re * c1 + im * s1) / m2
    d2 = DB_PER_NEPER * 2.0 * (re * c2 + im * s2) / m2
    return db, d1, d2


class RowFit:
    """Least-squares problem for one cabinet row at one rate."""

    def __init__(self, row, fs):
        self.row, self.fs = row, fs
        nyq = fs / 2.0
        grid = np.unique(np.concatenate([
            np.geomspace(5, 30, 8, endpoint=False),
            np.geomspace(30, 10000, 160),
            np.geomspace(10000, 0.97 * nyq, 20)[1:]]))
        self.grid = grid
        self.grid_target = straight_line(row, grid)
        self.grid_weight = np.where((grid < 30) | (grid > 10000), 0.3, 1.0)
        inner = [np.geomspace(FREQS[i], FREQS[i + 1], 32)[1:-1] for i in range(len(FREQS) - 1)]
        self.inner = np.concatenate(inner)
        self.inner_line = straight_line(row, self.inner)
        self.outer = np.concatenate([np.geomspace(2, 30, 12, endpoint=False),
                                     np.geomspace(10000, 0.995 * nyq, 60)[1:]])
        self.outer_target = straight_line(row, self.outer)
        self.outer_tol = np.where(self.outer < 30, 1.0, 6.0)
        self.w = 2 * np.pi * np.concatenate([grid, FREQS, self.inner, self.outer]) / fs
        self.n_grid, self.n_pts, self.n_inner = len(grid), len(FREQS), len(self.inner)
        self.point_weight = 4.0
        self.penalty = 30.0
        self.pull = 0.0

    # parameter vector: POLE_SECTIONS x (u, v) poles, SECTIONS x (u, v) zeros, gain dB
    def unpack(self, p):
        pp = p[:2 * POLE_SECTIONS].reshape(-1, 2)
        zp = p[2 * POLE_SECTIONS:2 * POLE_SECTIONS + 2 * SECTIONS].reshape(-1, 2)
        a1, a2 = quad_from_params(pp[:, 0], pp[:, 1], POLE_RADIUS)
        b1, b2 = quad_from_params(zp[:, 0], zp[:, 1], ZERO_RADIUS)
        return a1, a2, b1, b2, p[-1]

    def residuals(self, p, want_jacobian=False):
        pp = p[:2 * POLE_SECTIONS].reshape(-1, 2)
        zp = p[2 * POLE_SECTIONS:2 * POLE_SECTIONS + 2 * SECTIONS].reshape(-1, 2)
        a1, a2, b1, b2, g = self.unpack(p)
        dba, da1, da2 = quad_db(a1, a2, self.w)
        dbb, db1, db2 = quad_db(b1, b2, self.w)
        h = g + dbb.sum(0) - dba.sum(0)
        n0, n1, n2 = self.n_grid, self.n_grid + self.n_pts, self.n_grid + self.n_pts + self.n_inner
        point_err = h[n0:n1] - CURVES[self.row]
        outside = np.abs(point_err) > POINT_TOL
        above = h[n1:n2] - self.inner_line - LINE_TOL
        below = self.inner_line - LINE_BELOW - h[n1:n2]
        outer_err = h[n2:] - self.outer_target
        outer_out = np.abs(outer_err) > self.outer_tol
        res = np.concatenate([
            self.grid_weight * (h[:n0] - self.grid_target),
            self.point_weight * point_err,
            self.penalty * np.where(outside, point_err - np.sign(point_err) * POINT_TOL, 0.0),
            self.penalty * np.maximum(above, 0.0),
            self.penalty * np.maximum(below, 0.0),
            self.penalty * np.where(outer_out, outer_err - np.sign(outer_err) * self.outer_tol, 0.0),
            self.pull * np.tanh(pp[:, 0]),
            self.pull * np.tanh(zp[:, 0])])
        if not want_jacobian:
            return res
        J = np.zeros((len(self.w), len(p)))
        pu1, pv1, pu2 = quad_params_jacobian(pp[:, 0], pp[:, 1], POLE_RADIUS)
        zu1, zv1, zu2 = quad_params_jacobian(zp[:, 0], zp[:, 1], ZERO_RADIUS)
        J[:, 0:2 * POLE_SECTIONS:2] = -(da1 * pu1[:, None] + da2 * pu2[:, None]).T
        J[:, 1:2 * POLE_SECTIONS:2] = -(da1 * pv1[:, None]).T
        off = 2 * POLE_SECTIONS
        J[:, off:off + 2 * SECTIONS:2] = (db1 * zu1[:, None] + db2 * zu2[:, None]).T
        J[:, off + 1:off + 2 * SECTIONS:2] = (db1 * zv1[:, None]).T
        J[:, -1] = 1.0
        reg_p = np.zeros((POLE_SECTIONS, len(p)))
        reg_p[np.arange(POLE_SECTIONS), 2 * np.arange(POLE_SECTIONS)] = self.pull * (1 - np.tanh(pp[:, 0]) ** 2)
        reg_z = np.zeros((SECTIONS, len(p)))
        reg_z[np.arange(SECTIONS), off + 2 * np.arange(SECTIONS)] = self.pull * (1 - np.tanh(zp[:, 0]) ** 2)
        jac = np.vstack([
            self.grid_weight[:, None] * J[:n0],
            self.point_weight * J[n0:n1],
            self.penalty * outside[:, None] * J[n0:n1],
            self.penalty * (above > 0)[:, None] * J[n1:n2],
            -self.penalty * (below > 0)[:, None] * J[n1:n2],
            self.penalty * outer_out[:, None] * J[n2:],
            reg_p, reg_z])
        return res, jac

    def initial(self, rng):
        """Pole and zero pairs spread over the band, each pair nearly cancelling."""
        p = np.zeros(2 * POLE_SECTIONS + 2 * SECTIONS + 1)
        centres = np.geomspace(60, 0.8 * self.fs / 2, SECTIONS)

        def put(index, rho, freq, q):
            th = 2 * np.pi * freq / self.fs
            r = float(np.clip(np.exp(-th / (2 * q)), 0.05, 0.97))
            x1, x2 = -2 * r * np.cos(th), r * r
            c2 = np.clip(x2 / rho ** 2, -0.999, 0.999)
            c1 = np.clip(x1 / rho / (1 + c2), -0.999, 0.999)
            p[index], p[index + 1] = np.arctanh(c2), np.arctanh(c1)

        for k in range(POLE_SECTIONS):
            put(2 * k, POLE_RADIUS, centres[k], 0.9)
        for k in range(SECTIONS):
            put(2 * POLE_SECTIONS + 2 * k, ZERO_RADIUS, centres[k] * (1 + 0.05 * rng.standard_normal()), 0.9)
        p[:-1] += 0.05 * rng.standard_normal(len(p) - 1)
        return p


def fit_row(row, fs, attempts, seed):
    fit = RowFit(row, fs)
    rng = np.random.default_rng(seed + 7919 * row + fs)
    best = None
    for _ in range(attempts):
        # a free fit first, then the same with the pull towards low-Q sections
        p = fit.initial(rng)
        for pull in (0.0, RADIUS_PULL):
            fit.pull = pull
            sol = least_squares(lambda q: fit.residuals(q), p,
                                jac=lambda q: fit.residuals(q, True)[1],
                                method='trf', x_scale='jac', max_nfev=3000)
            p = sol.x
        if best is None or sol.cost < best.cost:
            best = sol
    return fit, best.x


def roots_of(x1, x2):
    return np.roots([1.0, x1, x2])


def realise(fit, p, fs, row):
    """Turns fitted quadratics into ordered, gain-staged float sections."""
    a1, a2, b1, b2, gain_db = fit.unpack(p)
    poles = [(x1, x2) for x1, x2 in zip(a1, a2)]
    zeros = [(x1, x2) for x1, x2 in zip(b1, b2)]

    def representative(q):
        r = roots_of(*q)
        return r[np.argmax(np.abs(r.imag) + 1e-9 * np.abs(r))]

    poles.sort(key=lambda q: np.abs(roots_of(*q)).max())
    # pair the sharpest poles first with their nearest remaining zero pair
    paired = [None] * len(poles)
    free = list(range(len(zeros)))
    for i in reversed(range(len(poles))):
        rp = representative(poles[i])
        j = min(free, key=lambda k: abs(representative(zeros[k]) - rp))
        paired[i] = zeros[j]
        free.remove(j)
    sections = [[1.0, z[0], z[1], 1.0, p_[0], p_[1]] for p_, z in zip(poles, paired)]
    last = zeros[free[0]]
    sections.append([1.0, last[0], last[1], 1.0, 0.0, 0.0])
    sos = np.array(sections)

    # overall gain of the sections: row response / output gain
    total = 10 ** (gain_db / 20.0) / float(np.float32(OUTPUT_GAINS[fs][row]))
    w = np.linspace(0, np.pi, 8192)
    responses = [signal.freqz(s[:3], s[3:], worN=w)[1] for s in sos]
    peak_total = np.abs(np.prod(responses, axis=0)).max() * total
    running = np.ones_like(w, dtype=complex)
    for i, h in enumerate(responses):
        running *= h
        scale = peak_total ** ((i + 1) / len(sos)) / np.abs(running).max()
        sos[i, :3] *= scale
        running *= scale

    lift = choose_lift(sos)
    sos[0, :3] *= lift
    sos[-1, :3] /= lift
    return sos.astype(np.float32), lift


def impulse_l1(sos, n=1 << 15):
    """Sum of |h| of a cascade's impulse response (its worst-case peak gain)."""
    if len(sos) == 0:
        return 1.0
    x = np.zeros(n)
    x[0] = 1.0
    return np.abs(signal.sosfilt(np.asarray(sos, float), x)).sum()


def choose_lift(sos):
    """Smallest power of two that makes residual limit cycles round to 0 at the end."""
    step = 2.0 ** -23            # largest rounding step of the flush in the granular region
    residue = 0.0
    for k in range(len(sos) - 1):
        # cycle bound at section k's output: rounding errors of both states through 1/A
        cycle = step * impulse_l1([[1.0, 1.0, 0.0, 1.0, sos[k, 4], sos[k, 5]]])
        residue = max(residue, cycle * impulse_l1(sos[k + 1:-1]))
    last = np.abs(sos[-1, :3]).sum()
    # |b| . residue / lift must stay 100 times below the 1e-10 output flush
    lift = 1.0
    while last * residue / lift > 1e-12:
        lift *= 2.0
    return lift


def sos_response_db(sos, gain, f, fs):
    s = sos.astype(np.float64)
    _, h = signal.sosfreqz(s, worN=2 * np.pi * np.asarray(f, float) / fs)
    return 20 * np.log10(np.abs(h) * float(np.float32(gain)))


def check(sos, fs, row):
    """Returns (worst point deviation dB, worst excess over the line dB, max pole radius)."""
    gain = OUTPUT_GAINS[fs][row]
    dev = sos_response_db(sos, gain, FREQS, fs) - CURVES[row]
    dense = np.geomspace(30, 10000, 6000)
    excess = sos_response_db(sos, gain, dense, fs) - straight_line(row, dense)
    radius = max(np.abs(roots_of(s[4], s[5])).max() for s in sos.astype(np.float64))
    return dev, excess.max(), radius


def c_array(name, values, per_line):
    lines = []
    for i in range(0, len(values), per_line):
        lines.append('    ' + ', '.join(float_literal(v) for v in values[i:i + per_line]) + ',')
    return 'const float %s[%d] = {\n%s\n};\n' % (name, len(values), '\n'.join(lines))


def float_literal(v):
    v = np.float32(v)
    text = '%.9g' % v
    assert np.float32(float(text)) == v
    if 'e' not in text and '.' not in text:
        text += '.0'
    return text + 'f'


def write_tables(out_dir, designs):
    header = os.path.join(out_dir, 'CabinetTables.h')
    source = os.path.join(out_dir, 'CabinetTables.cpp')
    with open(header, 'w') as f:
        f.write('#pragma once\n\n'
                '// Speaker-cabinet filters, one set per working rate. Four rows of 25\n'
                '// second-order sections (b0 b1 b2 a0 a1 a2, 150 floats per row) and per\n'
                '// row 25 section scale values of 1 followed by the output gain (26 floats).\n'
                '// Generated by tools/design_cabinets.py; do not edit by hand.\n\n'
                'constexpr int cabinetRowCount = 4;\n'
                'constexpr int cabinetSectionCount = 25;\n'
                'constexpr int cabinetRowCoefficients = 6 * cabinetSectionCount;\n'
                'constexpr int cabinetRowGains = cabinetSectionCount + 1;\n\n')
        for fs in RATES:
            f.write('extern const float hpsos2_%d[cabinetRowCount * cabinetRowCoefficients];\n' % fs)
            f.write('extern const float hpgain2_%d[cabinetRowCount * cabinetRowGains];\n' % fs)
    with open(source, 'w') as f:
        f.write('// Generated by tools/design_cabinets.py; do not edit by hand.\n'
                '// Each row: the first section is lifted and the last, pole-free one\n'
                '// lowered by the same power of two (see the tool) so that granular\n'
                '// cycles left in the states after the input stops round to exact zeros.\n\n'
                '#include "CabinetTables.h"\n\n')
        for fs in RATES:
            coeffs, gains = [], []
            for row in range(4):
                sos = designs[(fs, row)][0]
                coeffs.extend(sos.reshape(-1).tolist())
                gains.extend([1.0] * SECTIONS + [OUTPUT_GAINS[fs][row]])
            f.write(c_array('hpsos2_%d' % fs, coeffs, 6))
            f.write('\n')
            f.write(c_array('hpgain2_%d' % fs, gains, 13))
            f.write('\n')


def plot(path, designs):
    import matplotlib
    matplotlib.use('Agg')
    import matplotlib.pyplot as plt
    fig, axes = plt.subplots(4, 1, figsize=(11, 15))
    for row, ax in enumerate(axes):
        for fs, colour in zip(RATES, ('tab:blue', 'tab:red')):
            sos = designs[(fs, row)][0]
            f = np.geomspace(10, fs / 2 * 0.999, 4000)
            ax.semilogx(f, sos_response_db(sos, OUTPUT_GAINS[fs][row], f, fs), colour, lw=1, label='%d Hz' % fs)
        ax.semilogx(FREQS, CURVES[row], 'ko--', lw=0.6, ms=4, label='curve points')
        ax.set_title('cabinet row %d' % row)
        ax.set_xlim(10, 24000)
        ax.set_ylim(-60, 6)
        ax.set_ylabel('dB')
        ax.grid(True, which='both', alpha=0.3)
        ax.legend(loc='lower left')
    axes[-1].set_xlabel('Hz')
    fig.tight_layout()
    fig.savefig(path, dpi=70)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--out-dir', default=os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'resources'))
    ap.add_argument('--plot', help='write a PNG of the responses against the curve points')
    ap.add_argument('--attempts', type=int, default=1, help='random starts per row')
    ap.add_argument('--seed', type=int, default=1)
    args = ap.parse_args()

    designs = {}
    worst_ok = True
    for fs in RATES:
        for row in range(4):
            fit, p = fit_row(row, fs, args.attempts, args.seed)
            sos, lift = realise(fit, p, fs, row)
            dev, excess, radius = check(sos, fs, row)
            designs[(fs, row)] = (sos, lift)
            ok = np.abs(dev).max() <= 1.0 and excess <= 2.0 and radius < 0.99
            worst_ok &= ok
            print('%d Hz row %d: worst deviation %.2f dB (at %g Hz), excess over line %.2f dB, '
                  'max pole radius %.4f, lift 2^%d %s' % (
                      fs, row, np.abs(dev).max(), FREQS[np.argmax(np.abs(dev))], excess, radius,
                      int(np.log2(lift)), 'ok' if ok else 'FAILED'))
            sys.stdout.flush()
    if not worst_ok:
        sys.exit('a row misses its tolerance; tables not written')
    write_tables(os.path.abspath(args.out_dir), designs)
    if args.plot:
        plot(args.plot, designs)


if __name__ == '__main__':
    main()
