#!/usr/bin/python3
"""Generates resources/TubeCurves.cpp: the two transfer curves of the tube
stages, 65,536 floats each, entry i being the output for the input
x = i / 32768 - 1.

Each curve is a piecewise cubic Hermite interpolant through its characteristic
points (the values the stage must reproduce exactly). The slopes at the points
are not guessed: they solve the linear system that makes the second
derivative continuous at every interior point, so the curve is C2 wherever it
is not joined to a flat plateau, and C1 (slope 0) where it is. The small-signal
slope at x = 0 is prescribed; one extra free point next to it (its value an
unknown of the same system) gives the room to prescribe it and still keep the
curvature continuous there. Where the curve saturates it is exactly flat.

The script checks what the stages rely on before it writes anything: every
characteristic point exact, plateaus exact, monotone (non-decreasing or
non-increasing), the prescribed slope, and no overshoot between points.

Run with Debian's python (numpy needed):
    /usr/bin/python3 tools/make_tube_curves.py [--plot curves.png]
"""

import argparse
import os
import sys

import numpy as np

SIZE = 65536
HALF = 32768


def index_of(x):
    """Entry whose input is x (x on the table grid)."""
    i = (x + 1.0) * HALF
    assert i == int(i), x
    return int(i)


def x_of(i):
    return i / HALF - 1.0


def f32(v):
    return float(np.float32(v))


# --- the characteristic points ---------------------------------------------
#
# tube_marshall: a non-inverting, asymmetric triode-like curve. It is flat at
# -0.98150116 up to x = -0.8 (entries up to 6554, so that an input of exactly
# -0.8 interpolates between two plateau entries) and flat at 0.99975204 from
# x = 0.7499 (entries from 57340 on). The positive half is steeper than the
# negative one and the centre entry is slightly negative, so the curve is not
# an odd function and even harmonics appear.
MARSHALL_LOW = f32(-0.98150116)
MARSHALL_HIGH = f32(0.99975204)
MARSHALL_LOW_END = 6554      # last entry of the lower plateau
MARSHALL_HIGH_START = 57340  # first entry of the upper plateau

MARSHALL_POINTS = [
    # (x, value or None when solved for, slope or None when solved for)
    (x_of(MARSHALL_LOW_END), MARSHALL_LOW, 0.0),
    (-0.75, f32(-0.968346), None),
    (-0.5, f32(-0.71361446), None),
    (-0.25, f32(-0.375101), None),
    (-0.125, f32(-0.18795016), None),
    (-0.0625, None, None),
    (0.0, f32(-3.01e-06), 1.466),
    (0.125, f32(0.19730686), None),
    (0.25, f32(0.41035822), None),
    (0.5, f32(0.7737373), None),
    (0.625, f32(0.93912715), None),
    (x_of(MARSHALL_HIGH_START), MARSHALL_HIGH, 0.0),
]

# tube_el34: an inverting pentode-like curve from 1 at x = -1 to -0.89696914 at
# the last entry that is read (65534), with a small-signal slope of -1.62.
EL34_POINTS = [
    (-1.0, 1.0, None),
    (-0.75, f32(0.94584554), None),
    (-0.5, f32(0.7452199), None),
    (-0.25, f32(0.40478683), None),
    (-0.125, f32(0.20439303), None),
    (0.0, 0.0, -1.62),
    (0.0625, None, None),
    (0.125, f32(-0.19701625), None),
    (0.25, f32(-0.37758276), None),
    (0.5, f32(-0.6670072), None),
    (0.625, f32(-0.7700439), None),
    (0.75, f32(-0.84299284), None),
    (x_of(SIZE - 2), f32(-0.89696914), None),
]

# Rows the stages must reproduce exactly: (entry, marshall, el34).
TELLING_ROWS = [
    (0, -0.98150116, 1.0),
    (8192, -0.968346, 0.94584554),
    (16384, -0.71361446, 0.7452199),
    (24576, -0.375101, 0.40478683),
    (28672, -0.18795016, 0.20439303),
    (32768, -3.01e-06, 0.0),
    (36864, 0.19730686, -0.19701625),
    (40960, 0.41035822, -0.37758276),
    (49152, 0.7737373, -0.6670072),
    (53248, 0.93912715, -0.7700439),
    (57344, 0.99975204, -0.84299284),
    (65534, 0.99975204, -0.89696914),
]


# --- spline --------------------------------------------------------------

def solve_points(points):
    """Fills in the unknown values and slopes so that the second derivative is
    continuous at every interior point, and zero at an end whose slope is free.

    On an interval of width h with end values y0, y1, end slopes d0, d1 and
    secant m = (y1 - y0) / h, the Hermite cubic has second derivative
    (6 m - 4 d0 - 2 d1) / h at its left end and (-6 m + 2 d0 + 4 d1) / h at its
    right end; both are linear in the values and slopes.
    """
    n = len(points)
    xs = np.array([p[0] for p in points], dtype=float)
    h = np.diff(xs)
    unknowns = {}
    for k, (_, y, d) in enumerate(points):
        if y is None:
            unknowns[('y', k)] = len(unknowns)
        if d is None:
            unknowns[('d', k)] = len(unknowns)

    def term(kind, k, coefficient, row, rhs):
        if (kind, k) in unknowns:
            row[unknowns[(kind, k)]] += coefficient
            return rhs
        known = points[k][1] if kind == 'y' else points[k][2]
        return rhs - coefficient * known

    def second_derivative(interval, at_left, scale, row, rhs):
        # scale * f'' at one end of an interval, as coefficients on y and d.
        i, hi = interval, h[interval]
        if at_left:
            coeffs = [('y', i, -6 / hi ** 2), ('y', i + 1, 6 / hi ** 2),
                      ('d', i, -4 / hi), ('d', i + 1, -2 / hi)]
        else:
            coeffs = [('y', i, 6 / hi ** 2), ('y', i + 1, -6 / hi ** 2),
                      ('d', i, 2 / hi), ('d', i + 1, 4 / hi)]
        for kind, k, c in coeffs:
            rhs = term(kind, k, scale * c, row, rhs)
        return rhs

    rows, rhss = [], []
    for k in range(n):
        row = np.zeros(len(unknowns))
        rhs = 0.0
        if 0 < k < n - 1:
            rhs = second_derivative(k - 1, False, 1.0, row, rhs)
            rhs = second_derivative(k, True, -1.0, row, rhs)
        elif points[k][2] is None:
            rhs = second_derivative(0 if k == 0 else n - 2, k == 0, 1.0, row, rhs)
        else:
            continue  # a prescribed end slope (a plateau joint) needs no equation
        rows.append(row)
        rhss.append(rhs)

    assert len(rows) == len(unknowns), (len(rows), len(unknowns))
    solution = np.linalg.solve(np.array(rows), np.array(rhss))
    ys = np.array([p[1] if p[1] is not None else solution[unknowns[('y', k)]]
                   for k, p in enumerate(points)], dtype=float)
    ds = np.array([p[2] if p[2] is not None else solution[unknowns[('d', k)]]
                   for k, p in enumerate(points)], dtype=float)
    return xs, ys, ds


def hermite(xs, ys, ds, x):
    """Evaluates the piecewise cubic Hermite interpolant at the inputs x."""
    k = np.clip(np.searchsorted(xs, x, side='right') - 1, 0, len(xs) - 2)
    hk = xs[k + 1] - xs[k]
    s = (x - xs[k]) / hk
    h00 = (1 + 2 * s) * (1 - s) ** 2
    h10 = s * (1 - s) ** 2
    h01 = s * s * (3 - 2 * s)
    h11 = s * s * (s - 1)
    return h00 * ys[k] + h10 * hk * ds[k] + h01 * ys[k + 1] + h11 * hk * ds[k + 1]


def build(points, low_end=None, low_value=None, high_start=None, high_value=None):
    xs, ys, ds = solve_points(points)
    grid = np.array([x_of(i) for i in range(SIZE)])
    first = index_of(xs[0]) if low_end is None else low_end
    last = index_of(xs[-1]) if high_start is None else high_start
    curve = np.empty(SIZE)
    curve[first:last + 1] = hermite(xs, ys, ds, grid[first:last + 1])
    if low_end is not None:
        curve[:low_end + 1] = low_value
    if high_start is not None:
        curve[high_start:] = high_value
    else:
        curve[last + 1:] = curve[last]  # the last entry is never read
    table = curve.astype(np.float32)
    for x, y in zip(xs, ys):
        table[index_of(x)] = np.float32(y)  # the points themselves, exactly
    return table, (xs, ys, ds)


# --- checks -------------------------------------------------------------

def check(table, name, column, direction, slope_at_zero):
    for entry, marshall, el34 in TELLING_ROWS:
        want = np.float32(marshall if column == 0 else el34)
        assert table[entry] == want, (name, entry, table[entry], want)
    steps = np.diff(table.astype(np.float64))
    assert np.all(steps * direction >= 0), (name, 'not monotone')
    span = 64
    slope = (float(table[HALF + span]) - float(table[HALF - span])) / (2 * span / HALF)
    assert abs(slope - slope_at_zero) < 0.005, (name, slope)


def check_marshall(table):
    check(table, 'tube_marshall', 0, +1, 1.466)
    assert np.all(table[:MARSHALL_LOW_END + 1] == np.float32(MARSHALL_LOW))
    assert np.all(table[MARSHALL_HIGH_START:] == np.float32(MARSHALL_HIGH))
    # Positive half steeper than the negative one.
    assert table[HALF + 4096] - table[HALF] > table[HALF] - table[HALF - 4096]


# --- output -------------------------------------------------------------

def literal(v):
    text = str(np.float32(v))  # shortest text that reads back as the same float
    if text in ('0.0', '-0.0'):
        return '0.0f'
    if '.' not in text and 'e' not in text:
        text += '.0'
    return text + 'f'


def emit(name, table, out):
    out.append('const float %s[65536] = {' % name)
    for start in range(0, SIZE, 8):
        out.append('    ' + ', '.join(literal(v) for v in table[start:start + 8]) + ',')
    out.append('};')
    out.append('')


def write_cpp(path, marshall, el34):
    out = [
        '// Generated by tools/make_tube_curves.py; do not edit by hand.',
        '//',
        '// Transfer curves of the tube stages: entry i is the output for the input',
        '// x = i / 32768 - 1. Both are piecewise cubics through their characteristic',
        '// points with continuous slope (and curvature away from the plateaus).',
        '',
        '#include "TubeCurves.h"',
        '',
    ]
    emit('tube_marshall', marshall, out)
    emit('tube_el34', el34, out)
    with open(path, 'w') as f:
        f.write('\n'.join(out))


def plot(path, curves):
    import matplotlib
    matplotlib.use('Agg')
    import matplotlib.pyplot as plt

    grid = np.array([x_of(i) for i in range(SIZE)])
    fig, axes = plt.subplots(3, 1, figsize=(9, 11), sharex=True)
    for name, table, (xs, ys, _) in curves:
        t = table.astype(np.float64)
        axes[0].plot(grid, t, label=name)
        axes[0].plot(xs, ys, 'k.', ms=5)
        span = 32  # slopes over 32 entries: the float rounding noise stays small
        mid = grid[span // 2:SIZE - span // 2][:SIZE - span]
        slope = (t[span:] - t[:-span]) / (span / HALF)
        axes[1].plot(mid, slope, label=name)
        curvature = np.diff(slope[::span]) / (span / HALF)
        axes[2].plot(mid[::span][1:], curvature, label=name)
    axes[0].set_ylabel('output')
    axes[1].set_ylabel('slope')
    axes[2].set_ylabel('curvature')
    axes[2].set_xlabel('input')
    for a in axes:
        a.grid(True)
        a.legend()
    fig.tight_layout()
    fig.savefig(path, dpi=90)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    here = os.path.dirname(os.path.abspath(__file__))
    parser.add_argument('--output', default=os.path.join(here, '..', 'resources', 'TubeCurves.cpp'))
    parser.add_argument('--plot', help='also write a PNG of the curves, slopes and curvatures')
    args = parser.parse_args()

    marshall, marshall_points = build(MARSHALL_POINTS, MARSHALL_LOW_END, MARSHALL_LOW,
                                      MARSHALL_HIGH_START, MARSHALL_HIGH)
    el34, el34_points = build(EL34_POINTS)
    check_marshall(marshall)
    check(el34, 'tube_el34', 1, -1, -1.62)

    write_cpp(args.output, marshall, el34)
    if args.plot:
        plot(args.plot, [('tube_marshall', marshall, marshall_points),
                         ('tube_el34', el34, el34_points)])
    return 0


if __name__ == '__main__':
    sys.exit(main())
