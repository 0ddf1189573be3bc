#!/usr/bin/python3
"""Generates resources/EditorPaths.h and resources/EditorPaths.cpp: the vector
shapes the editor's look-and-feels fill, in JUCE's binary path format (the
byte stream Path::loadPathFromData reads and Path::writePathToStream writes:
'n' non-zero winding, 'm' x y, 'l' x y, 'b' x1 y1 x2 y2 x3 y3, 'c' close,
'e' end; every coordinate a little-endian 32-bit float).

The shapes:
  zero ... nine  the digits of the amplifier dials, from the DejaVu Sans Bold
                 outlines. Every digit shares one scale and one baseline, is
                 centred on x = 500 by its ink, and its path carries two empty
                 sub-paths at (75, 10) and (925, 990): JUCE's path bounds count
                 every point, so all ten digits have the same bounds and keep
                 their relative size and baseline when the dial stretches the
                 bounds onto its number box. Ink spans y 10 to 990.
  ten            "10" for the dial's last number, from DejaVu Sans Condensed
                 Bold, set tight and condensed so that it fills a 9800 x 9760
                 box with the same relative stroke as the single digits: the
                 dial gives it a square box only 1/0.7 times wider than a digit's.
  pathCircle, pathCirclePedal
                 a circle of radius 50 centred at (100, 150): one open sub-path
                 of 128 straight segments, the last ending on the first point.
  pathDataPedal  the skirt of a fluted pedal knob: eleven rounded lobes and
                 scooped valleys, one cubic from each crest down to the next
                 valley floor and one back up (22 in all), about 78 x 77
                 units, centred on (0, 0), with a crest at 12 o'clock so a
                 lobe lines up with the painted pointer.

The fonts are read from resources/fonts/ (copied there from Debian's
fonts-dejavu packages; see resources/fonts/README.md for the licence).

Run with Debian's python (python3-fonttools needed):
    /usr/bin/python3 tools/make_paths.py [--out-dir resources]
"""

import argparse
import math
import os
import struct
import sys

from fontTools.pens.basePen import BasePen
from fontTools.ttLib import TTFont

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FONT_DIR = os.path.join(ROOT, 'resources', 'fonts')
DIGIT_FONT = 'DejaVuSans-Bold.ttf'
TEN_FONT = 'DejaVuSansCondensed-Bold.ttf'

DIGIT_NAMES = ['zero', 'one', 'two', 'three', 'four', 'five', 'six', 'seven', 'eight', 'nine']
DIGIT_BOX = (75.0, 10.0, 925.0, 990.0)       # x0, y0, x1, y1 shared by all digits
TEN_BOX = (0.0, 0.0, 9800.0, 9760.0)
TEN_GAP = 120.0                               # font units between the ink of "1" and "0"

CIRCLE_SEGMENTS = 128
CIRCLE_CENTRE = (100.0, 150.0)
CIRCLE_RADIUS = 50.0

# Skirt geometry: crests of the lobes at CREST_R, valley floors at FLOOR_R;
# the pulls (fractions of the half-period arc) make the lobes broad and round
# and the valleys narrower scoops.
SKIRT_LOBES = 11
CREST_R, FLOOR_R = 38.5, 32.35
CREST_PULL, FLOOR_PULL = 0.58, 0.40


class PathWriter:
    """Collects path commands as JUCE's writePathToStream would emit them."""

    def __init__(self):
        self.data = bytearray(b'n')

    def _floats(self, *v):
        for f in v:
            self.data += struct.pack('<f', f)

    def move(self, x, y):
        self.data += b'm'
        self._floats(x, y)

    def line(self, x, y):
        self.data += b'l'
        self._floats(x, y)

    def cubic(self, x1, y1, x2, y2, x3, y3):
        self.data += b'b'
        self._floats(x1, y1, x2, y2, x3, y3)

    def close(self):
        self.data += b'c'

    def end(self):
        self.data += b'e'
        return bytes(self.data)


class OutlinePen(BasePen):
    """Glyph outline -> list of contours of ('m'|'l'|'b', points) in font units.
    Quadratic TrueType segments are raised to cubics exactly."""

    def __init__(self, glyph_set):
        super().__init__(glyph_set)
        self.contours = []

    def _moveTo(self, p):
        self.contours.append([('m', [p])])

    def _lineTo(self, p):
        self.contours[-1].append(('l', [p]))

    def _curveToOne(self, p1, p2, p3):
        self.contours[-1].append(('b', [p1, p2, p3]))

    def _closePath(self):
        self.contours[-1].append(('c', []))

    def _endPath(self):
        pass


def glyph_contours(font, ch):
    pen = OutlinePen(font.getGlyphSet())
    font.getGlyphSet()[font.getBestCmap()[ord(ch)]].draw(pen)
    return pen.contours


def contour_points(contours):
    return [p for c in contours for _, pts in c for p in pts]


def emit(writer, contours, fx, fy):
    for contour in contours:
        for op, pts in contour:
            q = [(fx(x), fy(y)) for x, y in pts]
            if op == 'm':
                writer.move(*q[0])
            elif op == 'l':
                writer.line(*q[0])
            elif op == 'b':
                writer.cubic(*q[0], *q[1], *q[2])
            else:
                writer.close()


def make_digits(font):
    """The ten digit paths, sharing one scale and baseline."""
    glyphs = [glyph_contours(font, str(d)) for d in range(10)]
    pts = [p for g in glyphs for p in contour_points(g)]
    ymin = min(p[1] for p in pts)
    ymax = max(p[1] for p in pts)
    x0, y0, x1, y1 = DIGIT_BOX
    k = (y1 - y0) / (ymax - ymin)
    out = {}
    for name, g in zip(DIGIT_NAMES, glyphs):
        gp = contour_points(g)
        cx = 0.5 * (min(p[0] for p in gp) + max(p[0] for p in gp))
        if (max(p[0] for p in gp) - min(p[0] for p in gp)) * k > (x1 - x0):
            raise SystemExit('digit %s does not fit its box' % name)
        w = PathWriter()
        w.move(x0, y0)   # empty sub-paths that pin the shared bounds
        w.move(x1, y1)
        emit(w, g, lambda x, cx=cx: 500.0 + (x - cx) * k, lambda y: y1 - (y - ymin) * k)
        out[name] = w.end()
    return out


def make_ten(font):
    one, zero = glyph_contours(font, '1'), glyph_contours(font, '0')
    p1, p0 = contour_points(one), contour_points(zero)
    shift = max(p[0] for p in p1) + TEN_GAP - min(p[0] for p in p0)
    zero = [[(op, [(x + shift, y) for x, y in pts]) for op, pts in c] for c in zero]
    pts = contour_points(one) + contour_points(zero)
    xmin, xmax = min(p[0] for p in pts), max(p[0] for p in pts)
    ymin, ymax = min(p[1] for p in pts), max(p[1] for p in pts)
    bx0, by0, bx1, by1 = TEN_BOX
    kx = (bx1 - bx0) / (xmax - xmin)
    ky = (by1 - by0) / (ymax - ymin)
    w = PathWriter()
    emit(w, one + zero, lambda x: bx0 + (x - xmin) * kx, lambda y: by1 - (y - ymin) * ky)
    return w.end()


def make_circle():
    w = PathWriter()
    cx, cy = CIRCLE_CENTRE
    for i in range(CIRCLE_SEGMENTS + 1):
        a = 2.0 * math.pi * (i % CIRCLE_SEGMENTS) / CIRCLE_SEGMENTS
        x, y = cx + CIRCLE_RADIUS * math.cos(a), cy + CIRCLE_RADIUS * math.sin(a)
        (w.move if i == 0 else w.line)(x, y)
    return w.end()


def skirt_segments():
    """The 22 cubics of the skirt as (p0, p1, p2, p3), clockwise from the top
    lobe: lobe crest to valley floor, valley floor to the next crest. Each end
    leaves along the tangent of its circle, so crests and floors are smooth and
    the control points stay within a fraction of a unit of the outline (JUCE
    counts control points in a path's bounds, so the drawn skirt fills the box
    it is placed in)."""
    n = SKIRT_LOBES
    half = math.pi / n
    segs = []
    for i in range(2 * n):
        a0 = -0.5 * math.pi + half * i
        a1 = a0 + half
        crest = i % 2 == 0
        r0, r1 = (CREST_R, FLOOR_R) if crest else (FLOOR_R, CREST_R)
        t0 = (CREST_PULL if crest else FLOOR_PULL) * r0 * half
        t1 = (FLOOR_PULL if crest else CREST_PULL) * r1 * half
        p0 = (r0 * math.cos(a0), r0 * math.sin(a0))
        p3 = (r1 * math.cos(a1), r1 * math.sin(a1))
        p1 = (p0[0] - t0 * math.sin(a0), p0[1] + t0 * math.cos(a0))
        p2 = (p3[0] + t1 * math.sin(a1), p3[1] - t1 * math.cos(a1))
        segs.append((p0, p1, p2, p3))
    return segs


def make_skirt():
    w = PathWriter()
    segs = skirt_segments()
    w.move(*segs[0][0])
    for _, p1, p2, p3 in segs:
        w.cubic(*p1, *p2, *p3)
    w.close()
    return w.end()


def build_all():
    """Every shape, in the order they are written, as (name, bytes, comment)."""
    digits_font = TTFont(os.path.join(FONT_DIR, DIGIT_FONT))
    ten_font = TTFont(os.path.join(FONT_DIR, TEN_FONT))
    digits = make_digits(digits_font)
    shapes = [(n, digits[n], 'the digit %d of the amplifier dials' % i)
              for i, n in enumerate(DIGIT_NAMES)]
    shapes.append(('ten', make_ten(ten_font), '"10", the last number of the amplifier dials'))
    circle = make_circle()
    shapes.append(('pathCircle', circle, 'amplifier knob discs: radius 50 about (100, 150)'))
    shapes.append(('pathCirclePedal', circle, 'pedal knob body and cap: radius 50 about (100, 150)'))
    shapes.append(('pathDataPedal', make_skirt(), 'fluted pedal knob skirt, eleven lobes'))
    return shapes


HEADER = '''#pragma once

// Vector shapes of the editor's dials and pedal knobs, in JUCE's binary path
// format (load with juce::Path::loadPathFromData (name, sizeof (name))).
// Generated by tools/make_paths.py: do not edit.
'''


def c_array(name, data):
    lines = []
    for i in range(0, len(data), 16):
        lines.append('    ' + ', '.join('%d' % b for b in data[i:i + 16]) + ',')
    return 'const unsigned char %s[%d] = {\n%s\n};\n' % (name, len(data), '\n'.join(lines))


def write_sources(out_dir, shapes):
    h = [HEADER]
    cpp = ['// Generated by tools/make_paths.py from the DejaVu fonts in resources/fonts/:'
           ' do not edit.\n#include "EditorPaths.h"\n']
    for name, data, comment in shapes:
        h.append('\n// %s\nextern const unsigned char %s[%d];\n' % (comment, name, len(data)))
        cpp.append('\n' + c_array(name, data))
    os.makedirs(out_dir, exist_ok=True)
    with open(os.path.join(out_dir, 'EditorPaths.h'), 'w', newline='\n') as f:
        f.write(''.join(h))
    with open(os.path.join(out_dir, 'EditorPaths.cpp'), 'w', newline='\n') as f:
        f.write(''.join(cpp))


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    ap.add_argument('--out-dir', default=os.path.join(ROOT, 'resources'))
    args = ap.parse_args(argv)
    write_sources(args.out_dir, build_all())
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
