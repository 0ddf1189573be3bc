"""Checks on the editor's pictures and vector shapes (tools/make_artwork.py,
tools/make_paths.py) and on the files they committed under resources/.

Run from the repository root:  /usr/bin/python3 -m unittest discover -s tests/tools
"""

import math
import os
import re
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib

import cairo
import numpy as np

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
IMAGES = os.path.join(ROOT, 'resources', 'images')
FONTS = os.path.join(ROOT, 'resources', 'fonts')
PATHS_CPP = os.path.join(ROOT, 'resources', 'EditorPaths.cpp')
PATHS_H = os.path.join(ROOT, 'resources', 'EditorPaths.h')

PICTURES = {
    'UI_fond3.png': (2600, 1460),
    'jack.png': (58, 60),
    'UI_logo_black.png': (626, 279),
    'UI_pedales.png': (300, 560),
    'UI_pedale_on.png': (75, 100),
    'UI_pedale_off.png': (75, 100),
    'NewComponent_tsup.png': (52, 52),
    'NewComponent_tsdown.png': (52, 52),
    'keyGuiComponent_vsb.png': (57, 102),
}
DIGITS = ['zero', 'one', 'two', 'three', 'four', 'five', 'six', 'seven', 'eight', 'nine']
SHAPES = DIGITS + ['ten', 'pathCircle', 'pathCirclePedal', 'pathDataPedal']


def png_header(path):
    """(width, height, bit depth, colour type) from a PNG's IHDR chunk."""
    with open(path, 'rb') as f:
        data = f.read(33)
    if data[:8] != b'\x89PNG\r\n\x1a\n' or data[12:16] != b'IHDR':
        raise AssertionError('%s is not a PNG' % path)
    w, h, depth, ctype = struct.unpack('>IIBB', data[16:26])
    crc = struct.unpack('>I', data[29:33])[0]
    if zlib.crc32(data[12:29]) != crc:
        raise AssertionError('%s: bad IHDR checksum' % path)
    return w, h, depth, ctype


def rgba(path):
    """Pixels as (h, w, 4) floats, non-premultiplied RGBA."""
    s = cairo.ImageSurface.create_from_png(path)
    h, w, stride = s.get_height(), s.get_width(), s.get_stride()
    b = np.frombuffer(s.get_data(), np.uint8).reshape(h, stride)[:, :4 * w].reshape(h, w, 4)
    a = b[..., 3].astype(np.float64) / 255.0
    rgb = b[..., [2, 1, 0]].astype(np.float64) / 255.0
    rgb = np.where(a[..., None] > 0, rgb / np.maximum(a[..., None], 1e-9), 0.0)
    return np.concatenate([rgb, a[..., None]], axis=-1)


def read_arrays(cpp_text):
    """{name: bytes} of every 'const unsigned char name[N] = {...};' in a source."""
    out = {}
    for m in re.finditer(r'const unsigned char (\w+)\[(\d+)\]\s*=\s*\{([^}]*)\};', cpp_text):
        data = bytes(int(v) for v in m.group(3).replace('\n', ' ').split(',') if v.strip())
        if len(data) != int(m.group(2)):
            raise AssertionError('%s: %d bytes, declared %s' % (m.group(1), len(data), m.group(2)))
        out[m.group(1)] = data
    return out


ARGS = {'m': 2, 'l': 2, 'q': 4, 'b': 6, 'c': 0, 'n': 0, 'z': 0}


def parse_path(data):
    """JUCE's binary path format -> list of (command, floats). Raises on any
    byte JUCE's loader would reject, a truncated command, or bytes after 'e'."""
    cmds, i = [], 0
    while True:
        if i >= len(data):
            raise ValueError('no end marker')
        c = chr(data[i])
        i += 1
        if c == 'e':
            if i != len(data):
                raise ValueError('%d bytes after the end marker' % (len(data) - i))
            return cmds
        if c not in ARGS:
            raise ValueError('illegal command byte %r at %d' % (c, i - 1))
        n = ARGS[c]
        if i + 4 * n > len(data):
            raise ValueError('truncated %r command' % c)
        v = struct.unpack_from('<%df' % n, data, i)
        i += 4 * n
        if not all(math.isfinite(x) for x in v):
            raise ValueError('non-finite coordinate')
        cmds.append((c, v))


def all_points(cmds):
    return [(v[j], v[j + 1]) for c, v in cmds for j in range(0, len(v), 2)]


def bounds(points):
    xs, ys = [p[0] for p in points], [p[1] for p in points]
    return min(xs), min(ys), max(xs), max(ys)


def ink_points(cmds):
    """Points of sub-paths that draw something (a move followed by segments)."""
    pts, pending = [], None
    for c, v in cmds:
        if c == 'm':
            pending = [(v[0], v[1])]
        elif c in 'lqb':
            if pending:
                pts += pending
                pending = None
            pts += [(v[j], v[j + 1]) for j in range(0, len(v), 2)]
    return pts


def render(cmds, w, h, box=None):
    """Fills the path with non-zero winding, its JUCE bounds stretched onto
    (0, 0, w, h) as the dials place it; returns the coverage as (h, w) floats."""
    x0, y0, x1, y1 = box or bounds(all_points(cmds))
    s = cairo.ImageSurface(cairo.FORMAT_A8, w, h)
    ctx = cairo.Context(s)
    ctx.scale(w / (x1 - x0), h / (y1 - y0))
    ctx.translate(-x0, -y0)
    for c, v in cmds:
        if c == 'm':
            ctx.move_to(*v)
        elif c == 'l':
            ctx.line_to(*v)
        elif c == 'b':
            ctx.curve_to(*v)
        elif c == 'c':
            ctx.close_path()
    ctx.set_fill_rule(cairo.FILL_RULE_WINDING)
    ctx.fill()
    s.flush()
    stride = s.get_stride()
    return np.frombuffer(s.get_data(), np.uint8).reshape(h, stride)[:, :w] / 255.0


class CommittedPicturesTest(unittest.TestCase):

    def test_every_picture_is_an_rgba_png_of_its_size(self):
        for name, size in PICTURES.items():
            with self.subTest(picture=name):
                w, h, depth, ctype = png_header(os.path.join(IMAGES, name))
                self.assertEqual((w, h), size)
                self.assertEqual((depth, ctype), (8, 6))     # 8-bit RGBA

    def test_background_is_opaque_everywhere(self):
        # Anything see-through would show the window's plain fill colour.
        self.assertEqual(rgba(os.path.join(IMAGES, 'UI_fond3.png'))[..., 3].min(), 1.0)

    def test_parts_are_cut_out_of_a_clear_ground(self):
        # Jack, switches and cap are drawn over the panel: their corners are
        # clear and their middles solid.
        for name in ('jack.png', 'UI_pedale_on.png', 'UI_pedale_off.png',
                     'NewComponent_tsup.png', 'NewComponent_tsdown.png', 'keyGuiComponent_vsb.png',
                     'UI_logo_black.png'):
            with self.subTest(picture=name):
                a = rgba(os.path.join(IMAGES, name))[..., 3]
                h, w = a.shape
                self.assertEqual(max(a[0, 0], a[0, -1], a[-1, 0], a[-1, -1]), 0.0)
                self.assertGreater(a.max(), 0.99)

    def test_pedal_body_lets_the_body_colour_show(self):
        # The editor fills the body colour under the picture: inside the
        # enclosure most of the picture must be see-through, while its rim and
        # screws are solid enough to shade the edge.
        p = rgba(os.path.join(IMAGES, 'UI_pedales.png'))
        a = p[..., 3]
        self.assertEqual(a[0, 0], 0.0)
        self.assertEqual(a[-1, -1], 0.0)
        inner = a[60:330, 40:260]
        self.assertLess(np.median(inner), 0.4)
        self.assertGreater(np.mean(inner < 0.5), 0.9)
        self.assertGreater(a[16:24, 100:200].mean(), 0.5)            # top rim

    def test_switch_pictures_differ_where_they_should(self):
        # Foot switch: the LED (upper part) lit red when on; the toggle's bat
        # points up when on and down when off.
        on = rgba(os.path.join(IMAGES, 'UI_pedale_on.png'))
        off = rgba(os.path.join(IMAGES, 'UI_pedale_off.png'))
        led_on, led_off = on[13:19, 35:41], off[13:19, 35:41]
        self.assertGreater(led_on[..., 0].mean(), 0.85)
        self.assertGreater(led_on[..., 0].mean() - led_off[..., 0].mean(), 0.4)
        self.assertLess(led_off[..., :3].max(axis=-1).mean(), 0.5)
        up = rgba(os.path.join(IMAGES, 'NewComponent_tsup.png'))[..., 3]
        down = rgba(os.path.join(IMAGES, 'NewComponent_tsdown.png'))[..., 3]
        self.assertGreater(up[2:8, 22:30].mean(), 0.8)
        self.assertLess(down[2:8, 22:30].mean(), 0.2)
        self.assertGreater(down[44:50, 22:30].mean(), 0.8)

    def test_fonts_ship_with_their_licence(self):
        for f in ('DejaVuSans.ttf', 'DejaVuSans-Bold.ttf', 'DejaVuSansCondensed-Bold.ttf'):
            with self.subTest(font=f):
                with open(os.path.join(FONTS, f), 'rb') as fh:
                    self.assertIn(fh.read(4), (b'\x00\x01\x00\x00', b'true'))
        with open(os.path.join(FONTS, 'LICENSE-DejaVu.txt')) as fh:
            self.assertIn('Bitstream Vera', fh.read())


class RegenerationTest(unittest.TestCase):
    """A fresh run of both tools writes exactly the committed bytes."""

    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        for tool in ('make_artwork.py', 'make_paths.py'):
            r = subprocess.run([sys.executable, os.path.join(ROOT, 'tools', tool),
                                '--out-dir', cls.tmp.name], capture_output=True, text=True)
            if r.returncode != 0:
                raise AssertionError('%s failed: %s' % (tool, r.stderr))

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def test_committed_files_equal_a_fresh_run(self):
        committed = [(n, os.path.join(IMAGES, n)) for n in PICTURES]
        committed += [('EditorPaths.h', PATHS_H), ('EditorPaths.cpp', PATHS_CPP)]
        for name, path in committed:
            with self.subTest(file=name):
                with open(path, 'rb') as a, open(os.path.join(self.tmp.name, name), 'rb') as b:
                    self.assertTrue(a.read() == b.read(), '%s is stale: rerun the tool' % name)


class PathDataTest(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        with open(PATHS_CPP) as f:
            cls.arrays = read_arrays(f.read())
        cls.paths = {n: parse_path(d) for n, d in cls.arrays.items()}

    def test_every_shape_is_defined_and_declared_with_its_size(self):
        with open(PATHS_H) as f:
            header = f.read()
        self.assertEqual(sorted(self.arrays), sorted(SHAPES))
        for name, data in self.arrays.items():
            with self.subTest(shape=name):
                self.assertIn('extern const unsigned char %s[%d];' % (name, len(data)), header)
                self.assertEqual(data[:1], b'n')       # non-zero winding, as JUCE writes it

    def test_digits_share_bounds_and_fill_their_height(self):
        for name in DIGITS:
            with self.subTest(digit=name):
                cmds = self.paths[name]
                self.assertEqual(bounds(all_points(cmds)), (75.0, 10.0, 925.0, 990.0))
                x0, y0, x1, y1 = bounds(ink_points(cmds))
                self.assertGreaterEqual(x0, 75.0)
                self.assertLessEqual(x1, 925.0)
                self.assertGreater(y1 - y0, 930.0)           # the font's height, overshoot aside
                self.assertGreater(x1 - x0, 450.0)
                self.assertLess(abs(0.5 * (x0 + x1) - 500.0), 1.0)   # centred on the dial's mark
        # One baseline: the flat-bottomed digits end on the same row.
        bottoms = {n: bounds(ink_points(self.paths[n]))[3] for n in ('one', 'two', 'four', 'seven')}
        self.assertLess(max(bottoms.values()) - min(bottoms.values()), 0.5)

    def test_ten_fills_its_square_box(self):
        x0, y0, x1, y1 = bounds(all_points(self.paths['ten']))
        self.assertAlmostEqual(x1 - x0, 9800.0, delta=50)
        self.assertAlmostEqual(y1 - y0, 9760.0, delta=50)
        cover = render(self.paths['ten'], 100, 100)
        # Two separate glyphs: a clear gap column between the "1" and the "0".
        cols = cover.sum(axis=0)
        self.assertTrue(any(cols[i] < 2.0 for i in range(30, 60)))
        self.assertGreater(cover[50, 75:95].max(), 0.9)       # the 0's right stroke

    def test_rendered_digits_are_all_different_and_keep_their_counters(self):
        shapes = {n: render(self.paths[n], 56, 80) for n in DIGITS}
        for i, a in enumerate(DIGITS):
            for b in DIGITS[i + 1:]:
                with self.subTest(pair=(a, b)):
                    self.assertGreater(np.abs(shapes[a] - shapes[b]).mean(), 0.05)
        # Non-zero winding keeps holes only if the inner contours run the other
        # way: the middle of a 0 is empty, the waist of an 8 is ink.
        for name, want in (('zero', 0.0), ('eight', 1.0)):
            with self.subTest(digit=name):
                self.assertAlmostEqual(shapes[name][38:42, 26:30].mean(), want, delta=0.15)
        self.assertLess(shapes['eight'][20, 26:30].mean(), 0.2)   # upper counter of the 8
        self.assertLess(shapes['eight'][60, 26:30].mean(), 0.2)   # lower counter

    def test_circles_are_128_segments_of_radius_50_about_100_150(self):
        for name in ('pathCircle', 'pathCirclePedal'):
            with self.subTest(shape=name):
                cmds = self.paths[name]
                self.assertEqual([c for c, _ in cmds], ['n', 'm'] + ['l'] * 128)
                pts = all_points(cmds)
                self.assertEqual(pts[0], pts[-1])
                for x, y in pts:
                    self.assertAlmostEqual(math.hypot(x - 100.0, y - 150.0), 50.0, places=4)
                self.assertEqual(bounds(pts), (50.0, 100.0, 150.0, 200.0))

    def test_pedal_skirt_has_eleven_lobes_in_22_cubics(self):
        cmds = self.paths['pathDataPedal']
        self.assertEqual([c for c, _ in cmds], ['n', 'm'] + ['b'] * 22 + ['c'])
        x0, y0, x1, y1 = bounds(all_points(cmds))
        self.assertAlmostEqual(x1 - x0, 78.0, delta=3.0)
        self.assertAlmostEqual(y1 - y0, 77.0, delta=3.0)
        # Radius along the outline about the box centre: eleven crests.
        cx, cy = 0.5 * (x0 + x1), 0.5 * (y0 + y1)
        t = np.linspace(0.0, 1.0, 40, endpoint=False)[:, None]
        pts, cur = [], np.array(cmds[1][1])
        for _, v in cmds[2:-1]:
            p1, p2, p3 = np.array(v[:2]), np.array(v[2:4]), np.array(v[4:])
            pts.append((1 - t) ** 3 * cur + 3 * (1 - t) ** 2 * t * p1 + 3 * (1 - t) * t ** 2 * p2 + t ** 3 * p3)
            cur = p3
        pts = np.concatenate(pts)
        r = np.hypot(pts[:, 0] - cx, pts[:, 1] - cy)
        crests = np.sum((r > np.roll(r, 1)) & (r >= np.roll(r, -1)) & (r > r.mean()))
        self.assertEqual(crests, 11)
        self.assertGreater(r.max() - r.min(), 3.0)           # visibly fluted
        cover = render(cmds, 80, 80)
        self.assertGreater(cover[40, 40], 0.99)              # a solid knob, not a ring


if __name__ == '__main__':
    unittest.main()
