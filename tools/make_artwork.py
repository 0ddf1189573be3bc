#!/usr/bin/python3
"""Generates the editor's pictures into resources/images/ (PNG with alpha):

  UI_fond3.png                    2600 x 1460  the amplifier: top bar, grille, control panel
  jack.png                          58 x 60    the input jack
  UI_logo_black.png                626 x 279   the "Gravelmoor" logo for the light top bar
  UI_pedales.png                   300 x 560   pedal enclosure shading, clear where the body colour shows
  UI_pedale_on.png, UI_pedale_off.png  75 x 100  foot switch with its LED lit / dark
  NewComponent_tsup.png, NewComponent_tsdown.png  52 x 52  amplifier toggle, bat up / down
  keyGuiComponent_vsb.png           57 x 102   equaliser fader cap

The background is shown scaled to the 1300 x 730 window, so it is drawn in
window coordinates (cairo scales them by two, the window drawn at 200 %) and every
legend sits beside the control it names at the window position the editor
gives that control. Nothing is painted where a control draws itself; where a
control leaves its own background clear (the meters' gaps, the tuner's upper
half) a housing is painted under it.

Textures come from fixed seeds and text from the DejaVu outlines in
resources/fonts/, drawn as paths, so every run writes the same bytes whatever
fonts the machine has.

Run with Debian's python (python3-cairo, python3-numpy, python3-fonttools):
    /usr/bin/python3 tools/make_artwork.py [--out-dir resources/images]
    /usr/bin/python3 tools/make_artwork.py --copy-fonts   # refresh resources/fonts/ from Debian
"""

import argparse
import math
import os
import shutil
import struct
import sys
import zlib

import cairo
import numpy as np
from fontTools.pens.basePen import BasePen
from fontTools.ttLib import TTFont

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FONT_DIR = os.path.join(ROOT, 'resources', 'fonts')
OUT_DIR = os.path.join(ROOT, 'resources', 'images')

# Fonts shipped in resources/fonts/: the two the editor draws its text with at
# run time, and the condensed bold of the printed legends and the "10".
FONTS = {
    'sans': 'DejaVuSans.ttf',
    'bold': 'DejaVuSans-Bold.ttf',
    'cond': 'DejaVuSansCondensed-Bold.ttf',
}
DEBIAN_FONT_DIR = '/usr/share/fonts/truetype/dejavu'
DEBIAN_FONT_LICENCE = '/usr/share/doc/fonts-dejavu-core/copyright'

BG_W, BG_H = 2 * 1300, 2 * 730  # twice the window: sharp up to 200 %
WIN_W, WIN_H = 1300, 730
SX, SY = BG_W / WIN_W, BG_H / WIN_H

# Ink colours of the printed legends.
INK = (0.07, 0.07, 0.08)
INK_SOFT = (0.16, 0.17, 0.18)
WHITE_INK = (0.93, 0.93, 0.90)


# --------------------------------------------------------------------------
# numpy and cairo plumbing

def rng(seed):
    # RandomState keeps its stream across numpy releases, so textures stay put.
    return np.random.RandomState(seed)


def box_blur(a, r, axis):
    """Moving average of width 2r+1 along one axis, edges extended."""
    if r <= 0:
        return a
    pad = [(0, 0)] * a.ndim
    pad[axis] = (r + 1, r)
    c = np.cumsum(np.pad(a, pad, mode='edge'), axis=axis, dtype=np.float64)
    n = a.shape[axis]
    hi = np.take(c, np.arange(2 * r + 1, 2 * r + 1 + n), axis=axis)
    lo = np.take(c, np.arange(0, n), axis=axis)
    return ((hi - lo) / (2 * r + 1)).astype(np.float32)


def blur(a, rx, ry=None, passes=3):
    """Near-Gaussian blur: three box passes per axis."""
    ry = rx if ry is None else ry
    for _ in range(passes):
        a = box_blur(a, int(rx), 1)
        a = box_blur(a, int(ry), 0)
    return a


def normalise(a):
    a = a - a.mean()
    return a / (a.std() + 1e-12)


def to_surface(rgb, alpha=None):
    """Float arrays (h, w, 3) in 0..1 and optional (h, w) alpha -> ARGB32 surface."""
    h, w = rgb.shape[:2]
    a = np.ones((h, w), np.float32) if alpha is None else np.clip(alpha, 0, 1)
    out = np.empty((h, w, 4), np.uint8)
    pm = np.clip(rgb, 0, 1) * a[..., None]
    out[..., 0] = np.round(pm[..., 2] * 255)
    out[..., 1] = np.round(pm[..., 1] * 255)
    out[..., 2] = np.round(pm[..., 0] * 255)
    out[..., 3] = np.round(a * 255)
    s = cairo.ImageSurface(cairo.FORMAT_ARGB32, w, h)
    stride = s.get_stride()
    buf = np.frombuffer(s.get_data(), np.uint8).reshape(h, stride)
    buf[:, :w * 4] = out.reshape(h, w * 4)
    s.mark_dirty()
    return s


def alpha_of(surface):
    """Alpha channel of an ARGB32 surface as floats 0..1."""
    surface.flush()
    h, w, stride = surface.get_height(), surface.get_width(), surface.get_stride()
    buf = np.frombuffer(surface.get_data(), np.uint8).reshape(h, stride)[:, :w * 4]
    return buf.reshape(h, w, 4)[..., 3].astype(np.float32) / 255.0


def new_canvas(w, h):
    s = cairo.ImageSurface(cairo.FORMAT_ARGB32, w, h)
    return s, cairo.Context(s)


def rgba(ctx, c, a=1.0):
    ctx.set_source_rgba(c[0], c[1], c[2], a)


def hexc(v):
    return ((v >> 16) & 255) / 255.0, ((v >> 8) & 255) / 255.0, (v & 255) / 255.0


def rounded_rect(ctx, x, y, w, h, r):
    r = min(r, w / 2.0, h / 2.0)
    ctx.new_sub_path()
    ctx.arc(x + w - r, y + r, r, -math.pi / 2, 0)
    ctx.arc(x + w - r, y + h - r, r, 0, math.pi / 2)
    ctx.arc(x + r, y + h - r, r, math.pi / 2, math.pi)
    ctx.arc(x + r, y + r, r, math.pi, 1.5 * math.pi)
    ctx.close_path()


def gradient(kind, coords, stops):
    p = (cairo.LinearGradient if kind == 'linear' else cairo.RadialGradient)(*coords)
    for s in stops:
        if len(s) == 4:
            p.add_color_stop_rgb(*s)
        else:
            p.add_color_stop_rgba(*s)
    return p


def shadow(surface, transform, draw_path, radius, dx, dy, opacity, colour=(0, 0, 0)):
    """Soft shadow of a shape: the path drawn by draw_path(ctx) under the given
    user->device transform is filled into a mask, blurred by radius device
    pixels, offset by (dx, dy) device pixels and painted onto surface."""
    w, h = surface.get_width(), surface.get_height()
    m, mctx = new_canvas(w, h)
    mctx.set_matrix(transform)
    draw_path(mctx)
    mctx.set_source_rgb(0, 0, 0)
    mctx.fill()
    a = alpha_of(m)
    a = blur(a, max(1, radius // 2)) if radius > 0 else a
    shifted = np.zeros_like(a)
    ix, iy = int(round(dx)), int(round(dy))
    ys, yd = (slice(0, h - iy), slice(iy, h)) if iy >= 0 else (slice(-iy, h), slice(0, h + iy))
    xs, xd = (slice(0, w - ix), slice(ix, w)) if ix >= 0 else (slice(-ix, w), slice(0, w + ix))
    shifted[yd, xd] = a[ys, xs]
    col = np.empty((h, w, 3), np.float32)
    col[...] = colour
    ctx = cairo.Context(surface)
    ctx.set_source_surface(to_surface(col, shifted * opacity), 0, 0)
    ctx.paint()


def save_png(surface, path):
    """Writes 8-bit RGBA (cairo would drop the alpha channel of an opaque
    picture) with the Paeth filter on every row."""
    surface.flush()
    h, w, stride = surface.get_height(), surface.get_width(), surface.get_stride()
    b = np.frombuffer(surface.get_data(), np.uint8).reshape(h, stride)[:, :4 * w].reshape(h, w, 4)
    a = b[..., 3:4].astype(np.int32)
    rgb = b[..., [2, 1, 0]].astype(np.int32)
    # Un-premultiply, rounding to nearest.
    rgb = np.where(a > 0, (rgb * 255 + a // 2) // np.maximum(a, 1), 0)
    img = np.concatenate([np.clip(rgb, 0, 255), a], axis=-1).astype(np.int16).reshape(h, 4 * w)
    left = np.zeros_like(img)
    left[:, 4:] = img[:, :-4]
    up = np.zeros_like(img)
    up[1:] = img[:-1]
    upleft = np.zeros_like(img)
    upleft[1:, 4:] = img[:-1, :-4]
    p = left + up - upleft
    pa, pb, pc = np.abs(p - left), np.abs(p - up), np.abs(p - upleft)
    pred = np.where((pa <= pb) & (pa <= pc), left, np.where(pb <= pc, up, upleft))
    rows = ((img - pred) & 255).astype(np.uint8)
    raw = np.concatenate([np.full((h, 1), 4, np.uint8), rows], axis=1).tobytes()

    def chunk(tag, data):
        return (struct.pack('>I', len(data)) + tag + data
                + struct.pack('>I', zlib.crc32(tag + data) & 0xffffffff))

    with open(path, 'wb') as f:
        f.write(b'\x89PNG\r\n\x1a\n')
        f.write(chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 6, 0, 0, 0)))
        f.write(chunk(b'IDAT', zlib.compress(raw, 6)))
        f.write(chunk(b'IEND', b''))


# --------------------------------------------------------------------------
# Text from font outlines

class _CairoPen(BasePen):
    def __init__(self, glyph_set, ctx, x, y, k, hs, skew):
        super().__init__(glyph_set)
        self.ctx, self.x, self.y, self.k, self.hs, self.skew = ctx, x, y, k, hs, skew

    def _pt(self, p):
        return (self.x + (p[0] + self.skew * p[1]) * self.k * self.hs, self.y - p[1] * self.k)

    def _moveTo(self, p):
        self.ctx.move_to(*self._pt(p))

    def _lineTo(self, p):
        self.ctx.line_to(*self._pt(p))

    def _curveToOne(self, p1, p2, p3):
        self.ctx.curve_to(*self._pt(p1), *self._pt(p2), *self._pt(p3))

    def _closePath(self):
        self.ctx.close_path()


class Face:
    def __init__(self, filename):
        self.tt = TTFont(os.path.join(FONT_DIR, filename))
        self.cmap = self.tt.getBestCmap()
        self.glyphs = self.tt.getGlyphSet()
        self.hmtx = self.tt['hmtx']
        self.upem = float(self.tt['head'].unitsPerEm)
        self.cap = 1493.0 / 2048.0 * self.upem   # DejaVu's capital height

    def _gname(self, ch):
        return self.cmap.get(ord(ch), '.notdef')

    def width(self, text, size, tracking=0.0, hs=1.0):
        adv = sum(self.hmtx[self._gname(c)][0] for c in text)
        return adv * size / self.upem * hs + tracking * max(0, len(text) - 1)

    def add(self, ctx, text, x, baseline, size, tracking=0.0, hs=1.0, skew=0.0):
        k = size / self.upem
        for ch in text:
            g = self._gname(ch)
            self.glyphs[g].draw(_CairoPen(self.glyphs, ctx, x, baseline, k, hs, skew))
            x += self.hmtx[g][0] * k * hs + tracking


_FACES = {}


def face(name):
    if name not in _FACES:
        _FACES[name] = Face(FONTS[name])
    return _FACES[name]


def text_path(ctx, text, x, y, size, font='cond', align='c', tracking=0.0, hs=1.0, skew=0.0):
    """Adds text whose capitals are vertically centred on y; x is the left
    edge, centre or right edge for align 'l', 'c', 'r'."""
    f = face(font)
    w = f.width(text, size, tracking, hs)
    x0 = {'l': x, 'c': x - w / 2.0, 'r': x - w}[align]
    f.add(ctx, text, x0, y + f.cap * size / f.upem / 2.0, size, tracking, hs, skew)
    return x0, w


def printed(ctx, text, x, y, size, colour=INK, font='cond', align='c', tracking=0.0,
            relief=0.35, hs=1.0):
    """Screen-printed legend on metal: a faint light edge below the ink, as the
    print's edge catches the light. Returns (left, width)."""
    if relief > 0:
        ctx.save()
        ctx.translate(0, 0.6)
        text_path(ctx, text, x, y, size, font, align, tracking, hs)
        ctx.set_source_rgba(1, 1, 1, relief)
        ctx.fill()
        ctx.restore()
    r = text_path(ctx, text, x, y, size, font, align, tracking, hs)
    rgba(ctx, colour)
    ctx.fill()
    return r


# --------------------------------------------------------------------------
# Textures (full background size, pixel space)

def tolex_texture(h, w, seed):
    """Black vinyl covering with a pebbled grain, lit from the upper left."""
    r = rng(seed)
    fine = normalise(blur(r.random_sample((h, w)).astype(np.float32), 1))
    coarse = normalise(blur(r.random_sample((h, w)).astype(np.float32), 3))
    height = 0.55 * fine + coarse
    shade = np.zeros_like(height)
    shade[1:-1, 1:-1] = height[:-2, :-2] - height[2:, 2:]
    shade = normalise(shade)
    mottle = normalise(blur(r.random_sample((h, w)).astype(np.float32), 40))
    v = 0.082 + 0.016 * np.clip(shade, -2.5, 2.5) + 0.006 * mottle
    v += 0.05 * np.clip(shade - 1.6, 0, None) ** 2            # glints on the grain tops
    rgb = np.stack([v * 1.0, v * 0.985, v * 0.96], axis=-1)
    return rgb


def brushed_texture(h, w, seed, base, tint=(1.0, 1.0, 1.0), streak=70, depth=0.045):
    """Horizontally brushed aluminium: long streaks and a fine grain."""
    r = rng(seed)
    n = r.random_sample((h, w)).astype(np.float32)
    long_ = normalise(blur(n, streak, 0, passes=2))
    mid = normalise(blur(r.random_sample((h, w)).astype(np.float32), 12, 0, passes=2))
    grain = r.random_sample((h, w)).astype(np.float32) - 0.5
    v = base + depth * (0.6 * long_ + 0.4 * mid) + 0.018 * grain
    return np.stack([v * tint[0], v * tint[1], v * tint[2]], axis=-1)


def grille_texture(h, w, seed):
    """Speaker grille cloth: a 2/2 twill of dark threads with a silver thread
    every few, slubbed so it does not look printed. The thread pitch stays
    well above two window pixels so the scaled picture shows no moire."""
    r = rng(seed)
    pitch = 6.0
    yy, xx = np.mgrid[0:h, 0:w].astype(np.float32)
    ix, iy = np.floor(xx / pitch).astype(np.int64), np.floor(yy / pitch).astype(np.int64)
    fx, fy = xx / pitch - ix, yy / pitch - iy
    nwarp, nweft = int(w / pitch) + 2, int(h / pitch) + 2
    warp_tone = 0.8 + 0.4 * r.random_sample(nwarp)
    weft_tone = 0.8 + 0.4 * r.random_sample(nweft)
    warp_tone[::4] *= 1.7                                  # the silver threads
    warp_on_top = ((ix + iy) % 4) < 2
    prof_x = np.sin(np.pi * fx) ** 0.7
    prof_y = np.sin(np.pi * fy) ** 0.7
    top = np.where(warp_on_top, warp_tone[ix] * prof_x, weft_tone[iy] * prof_y)
    under = np.where(warp_on_top, weft_tone[iy] * prof_y, warp_tone[ix] * prof_x)
    tone = np.maximum(top, 0.3 * under)
    slub = normalise(blur(r.random_sample((h, w)).astype(np.float32), 3))
    glint = (r.random_sample((h, w)) > 0.9985).astype(np.float32)
    glint = blur(glint, 1, passes=1) * 3.0 * top
    v = 0.032 + 0.08 * tone * (1.0 + 0.1 * slub) + 0.25 * glint
    return np.stack([v * 0.97, v * 0.98, v * 1.0], axis=-1)


# --------------------------------------------------------------------------
# Small parts drawn in place (screws, lamps)

def screw(ctx, x, y, r, angle=0.3):
    """Chrome Phillips pan-head screw, lit from the upper left."""
    ctx.arc(x + 0.25 * r, y + 0.35 * r, r * 1.05, 0, 2 * math.pi)
    ctx.set_source_rgba(0, 0, 0, 0.35)
    ctx.fill()
    ctx.arc(x, y, r, 0, 2 * math.pi)
    ctx.set_source(gradient('radial', (x - 0.4 * r, y - 0.45 * r, 0.05 * r, x, y, r * 1.05),
                            [(0, 0.98, 0.98, 0.98), (0.45, 0.72, 0.73, 0.74),
                             (0.85, 0.42, 0.43, 0.45), (1, 0.25, 0.25, 0.27)]))
    ctx.fill()
    ctx.set_line_width(r * 0.28)
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    for a in (angle, angle + math.pi / 2):
        dx, dy = math.cos(a) * r * 0.55, math.sin(a) * r * 0.55
        ctx.move_to(x - dx, y - dy)
        ctx.line_to(x + dx, y + dy)
    ctx.set_source_rgba(0.12, 0.12, 0.13, 0.85)
    ctx.stroke()
    ctx.set_line_width(r * 0.1)
    for a in (angle, angle + math.pi / 2):
        dx, dy = math.cos(a) * r * 0.55, math.sin(a) * r * 0.55
        ctx.move_to(x - dx + 0.12 * r, y - dy + 0.14 * r)
        ctx.line_to(x + dx + 0.12 * r, y + dy + 0.14 * r)
    ctx.set_source_rgba(1, 1, 1, 0.35)
    ctx.stroke()


def jewel_lamp(ctx, x, y, r, lit=True):
    """Faceted pilot-lamp jewel in a chrome bezel."""
    ctx.arc(x + 0.2 * r, y + 0.3 * r, r * 1.5, 0, 2 * math.pi)
    ctx.set_source_rgba(0, 0, 0, 0.3)
    ctx.fill()
    ctx.arc(x, y, r * 1.45, 0, 2 * math.pi)
    ctx.set_source(gradient('linear', (x - r, y - r, x + r, y + r),
                            [(0, 0.95, 0.95, 0.95), (0.5, 0.55, 0.56, 0.58), (1, 0.3, 0.3, 0.32)]))
    ctx.fill()
    ctx.arc(x, y, r * 1.15, 0, 2 * math.pi)
    ctx.set_source(gradient('linear', (x + r, y + r, x - r, y - r),
                            [(0, 0.92, 0.92, 0.92), (1, 0.35, 0.35, 0.37)]))
    ctx.fill()
    ctx.arc(x, y, r, 0, 2 * math.pi)
    if lit:
        ctx.set_source(gradient('radial', (x, y, 0, x, y, r),
                                [(0, 1.0, 0.85, 0.6), (0.35, 1.0, 0.25, 0.08),
                                 (0.85, 0.65, 0.02, 0.02), (1, 0.35, 0.0, 0.0)]))
    else:
        ctx.set_source(gradient('radial', (x, y, 0, x, y, r),
                                [(0, 0.45, 0.08, 0.06), (1, 0.15, 0.02, 0.02)]))
    ctx.fill()
    # Facets: a ring of darker wedges.
    for i in range(8):
        a0 = i * math.pi / 4
        ctx.move_to(x, y)
        ctx.arc(x, y, r * 0.92, a0, a0 + math.pi / 8)
        ctx.close_path()
    ctx.set_source_rgba(0, 0, 0, 0.16)
    ctx.fill()
    ctx.arc(x - 0.35 * r, y - 0.4 * r, r * 0.28, 0, 2 * math.pi)
    ctx.set_source_rgba(1, 1, 1, 0.75)
    ctx.fill()


# --------------------------------------------------------------------------
# The amplifier background

# Window geometry of the editor's controls (x, y, w, h) that the legends refer to.
KNOB_ROW_Y = (452, 572)              # amplifier knob rows, 100 x 100
TOGGLE_ROW_Y = (444, 564)            # release and boost switches, 50 x 110
EQ_X0, EQ_PITCH = 505, 40            # equaliser faders, 40 x 130 at y 437 / 557
EQ_ROW_Y = (437, 557)
TOPBAR_H = 95
GRILLE = (10, 103, 1280, 322)        # grille cloth inside its piping
PANEL = (14, 432, 1272, 284)         # the control panel


def eq_mark_y(row, k):
    """Window row of fader scale mark k (0 = top) of equaliser row 0 or 1: the
    fader's slider area starts 12 pixels in (JUCE's thumb indent for a 40 wide
    vertical slider) and the marks run over its height less the 30-pixel cap."""
    return EQ_ROW_Y[row] + 12 + 15 + k * 76 / 10.0


def draw_topbar(surface, ctx, tex):
    x, y, w, h = 0, 0, WIN_W, TOPBAR_H
    ctx.save()
    ctx.rectangle(x, y, w, h)
    ctx.clip()
    ctx.save()
    ctx.scale(1 / SX, 1 / SY)
    ctx.set_source_surface(tex, 0, 0)
    ctx.paint()
    ctx.restore()
    # Soft light from above, falling off towards the bottom edge.
    ctx.rectangle(x, y, w, h)
    ctx.set_source(gradient('linear', (0, 0, 0, h),
                            [(0, 1, 1, 1, 0.22), (0.45, 1, 1, 1, 0.0), (1, 0, 0, 0, 0.18)]))
    ctx.fill()
    ctx.restore()
    # Chrome trim along the bottom edge, then its shadow on the covering below.
    ctx.rectangle(0, h - 3, w, 3)
    ctx.set_source(gradient('linear', (0, h - 3, 0, h),
                            [(0, 0.97, 0.97, 0.97), (0.5, 0.6, 0.61, 0.63), (1, 0.22, 0.22, 0.24)]))
    ctx.fill()
    ctx.rectangle(0, h, w, 6)
    ctx.set_source(gradient('linear', (0, h, 0, h + 6), [(0, 0, 0, 0, 0.55), (1, 0, 0, 0, 0)]))
    ctx.fill()


def section_header(ctx, text, x0, x1, y, size=8.6):
    """Top-bar group title centred over x0..x1 with hairlines either side."""
    cx = 0.5 * (x0 + x1)
    left, tw = printed(ctx, text, cx, y, size, INK_SOFT, tracking=1.6, relief=0.45)
    ctx.set_line_width(0.8)
    for a, b in ((x0, left - 5), (left + tw + 5, x1)):
        if b - a > 4:
            ctx.move_to(a, y + 0.4)
            ctx.line_to(b, y + 0.4)
    rgba(ctx, INK_SOFT, 0.75)
    ctx.stroke()
    ctx.set_line_width(0.6)
    for a, b in ((x0, left - 5), (left + tw + 5, x1)):
        if b - a > 4:
            ctx.move_to(a, y + 1.3)
            ctx.line_to(b, y + 1.3)
    ctx.set_source_rgba(1, 1, 1, 0.45)
    ctx.stroke()


def recess(ctx, x, y, w, h, r, fill, depth=0.5):
    """A window let into the metal: fill, then an inner shadow along the top
    and left and a light lip along the bottom and right."""
    rounded_rect(ctx, x, y, w, h, r)
    ctx.set_source(fill)
    ctx.fill()
    ctx.save()
    rounded_rect(ctx, x, y, w, h, r)
    ctx.clip()
    ctx.set_line_width(3.0)
    rounded_rect(ctx, x - 1.2, y - 1.2, w + 1.2, h + 1.2, r)
    ctx.set_source_rgba(0, 0, 0, depth)
    ctx.stroke()
    ctx.restore()
    ctx.set_line_width(0.9)
    rounded_rect(ctx, x - 0.45, y - 0.45, w + 0.9, h + 0.9, r + 0.45)
    ctx.set_source(gradient('linear', (x, y, x, y + h),
                            [(0, 0, 0, 0, 0.55), (0.5, 0, 0, 0, 0.25), (1, 1, 1, 1, 0.7)]))
    ctx.stroke()


def meter_housing(ctx, x, label):
    """Dark slot behind a level meter (its segments fill x..x+20, y 10..77 and
    leave gaps) and its legend below."""
    recess(ctx, x - 3, 6, 26, 75, 2.5,
           gradient('linear', (x, 6, x + 20, 6), [(0, 0.05, 0.05, 0.055), (0.5, 0.1, 0.1, 0.11),
                                                  (1, 0.05, 0.05, 0.055)]), depth=0.7)
    printed(ctx, label, x + 10, 88, 8.4, INK_SOFT, tracking=0.8, relief=0.45)


def tuner_window(ctx):
    """The tuner meter (270, 23) draws over 196 x 50 (its slider area: the
    component is 220 wide less JUCE's 12-pixel thumb indent each side); its upper
    half is left clear for the note name, so the display glass is painted here."""
    x, y, w, h = 270, 23, 196, 50
    recess(ctx, x - 3, y - 3, w + 6, h + 6, 3,
           gradient('linear', (0, y, 0, y + h),
                    [(0, 0.83, 0.86, 0.84), (0.18, 0.93, 0.95, 0.94), (1, 0.94, 0.96, 0.96)]), depth=0.6)
    # Scale under the glass: flat and sharp ends, the in-tune centre.
    cy = 82.5
    printed(ctx, '\u266d', x + 6, cy + 1.0, 17, INK_SOFT, font='bold', relief=0.4)
    printed(ctx, '\u266f', x + w - 6, cy + 1.0, 17, INK_SOFT, font='bold', relief=0.4)
    ctx.move_to(x + w / 2.0, 77.0)
    ctx.line_to(x + w / 2.0 - 3.2, 82.5)
    ctx.line_to(x + w / 2.0 + 3.2, 82.5)
    ctx.close_path()
    rgba(ctx, INK_SOFT)
    ctx.fill()
    ctx.set_line_width(0.8)
    for f in (-1.0, -0.5, 0.5, 1.0):
        tx = x + w / 2.0 + f * (w / 2.0 - 16)
        ctx.move_to(tx, 77.5)
        ctx.line_to(tx, 81.0 if abs(f) == 1.0 else 79.5)
    rgba(ctx, INK_SOFT, 0.8)
    ctx.stroke()


def draw_grille(surface, ctx, tex):
    gx, gy, gw, gh = GRILLE
    # The cloth sits back behind a lip of covering: shadow inside the frame.
    ctx.save()
    rounded_rect(ctx, gx, gy, gw, gh, 7)
    ctx.clip()
    ctx.save()
    ctx.scale(1 / SX, 1 / SY)
    ctx.set_source_surface(tex, 0, 0)
    ctx.paint()
    ctx.restore()
    ctx.rectangle(gx, gy, gw, gh)
    ctx.set_source(gradient('linear', (0, gy, 0, gy + gh),
                            [(0, 1, 1, 1, 0.06), (0.4, 1, 1, 1, 0.0), (1, 0, 0, 0, 0.25)]))
    ctx.fill()
    # Stage light falling on the cloth from above the middle.
    ctx.save()
    ctx.translate(WIN_W * 0.45, gy + 40)
    ctx.scale(1.0, 0.45)
    ctx.arc(0, 0, 760, 0, 2 * math.pi)
    ctx.set_source(gradient('radial', (0, 0, 0, 0, 0, 760),
                            [(0, 1, 1, 1, 0.09), (0.5, 1, 1, 1, 0.035), (1, 1, 1, 1, 0.0)]))
    ctx.fill()
    ctx.restore()
    ctx.set_line_width(14)
    rounded_rect(ctx, gx - 4, gy - 4, gw + 8, gh + 8, 10)
    ctx.set_source_rgba(0, 0, 0, 0.45)
    ctx.stroke()
    ctx.restore()
    # Piping: a round cord, its shadow, body and highlight.
    for wdt, col, a, off in ((5.0, (0, 0, 0), 0.55, 1.0), (3.4, (0.78, 0.77, 0.72), 1.0, 0.0),
                             (1.3, (1.0, 1.0, 0.97), 0.8, -0.6)):
        ctx.set_line_width(wdt)
        rounded_rect(ctx, gx - 1.5 + off, gy - 1.5 + off, gw + 3, gh + 3, 8)
        rgba(ctx, col, a)
        ctx.stroke()
    ctx.set_line_width(3.4)
    rounded_rect(ctx, gx - 1.5, gy - 1.5, gw + 3, gh + 3, 8)
    ctx.set_source(gradient('linear', (0, gy - 3, 0, gy + gh + 3),
                            [(0, 1, 1, 1, 0.0), (0.5, 0, 0, 0, 0.0), (1, 0, 0, 0, 0.35)]))
    ctx.stroke()


def badge(surface, ctx, x, y, size):
    """Chrome script nameplate on the grille: raised letters with a shadow on
    the cloth. x is the left edge of the word, y the centre of its capitals."""
    skew = 0.2
    def word(c):
        text_path(c, 'Gravelmoor', x, y, size, font='bold', align='l', tracking=-0.4, skew=skew)
    shadow(surface, ctx.get_matrix(), word, 6, 2.5 * SX, 4 * SY, 0.8)
    word(ctx)
    ctx.set_line_width(2.2)
    ctx.set_source_rgba(0.05, 0.05, 0.06, 1)
    ctx.stroke_preserve()
    top = y - 0.5 * size * 0.73
    bot = y + 0.5 * size * 0.73
    ctx.set_source(gradient('linear', (0, top, 0, bot + size * 0.22),
                            [(0, 1, 1, 1), (0.38, 0.82, 0.84, 0.86), (0.5, 0.36, 0.37, 0.4),
                             (0.56, 0.55, 0.56, 0.58), (0.8, 0.9, 0.9, 0.92), (1, 0.6, 0.6, 0.62)]))
    ctx.fill()
    word(ctx)
    ctx.set_line_width(0.6)
    ctx.set_source_rgba(1, 1, 1, 0.55)
    ctx.stroke()


def draw_panel(surface, ctx, tex):
    px, py, pw, ph = PANEL
    shadow(surface, ctx.get_matrix(), lambda c: rounded_rect(c, px, py, pw, ph, 6), 10,
           0, 5 * SY, 0.85)
    ctx.save()
    rounded_rect(ctx, px, py, pw, ph, 6)
    ctx.clip()
    ctx.save()
    ctx.scale(1 / SX, 1 / SY)
    ctx.set_source_surface(tex, 0, 0)
    ctx.paint()
    ctx.restore()
    # A broad soft reflection across the upper third and a darker foot.
    ctx.rectangle(px, py, pw, ph)
    ctx.set_source(gradient('linear', (0, py, 0, py + ph),
                            [(0, 1, 1, 1, 0.18), (0.3, 1, 1, 1, 0.08), (0.55, 0, 0, 0, 0.0),
                             (1, 0, 0, 0, 0.16)]))
    ctx.fill()
    ctx.rectangle(px, py, pw, ph)
    ctx.set_source(gradient('linear', (px, 0, px + pw, 0),
                            [(0, 0, 0, 0, 0.08), (0.25, 0, 0, 0, 0), (0.75, 0, 0, 0, 0),
                             (1, 0, 0, 0, 0.1)]))
    ctx.fill()
    ctx.restore()
    # Bevelled edge: bright top lip, dark bottom.
    ctx.set_line_width(1.6)
    rounded_rect(ctx, px + 0.8, py + 0.8, pw - 1.6, ph - 1.6, 5.2)
    ctx.set_source(gradient('linear', (0, py, 0, py + ph),
                            [(0, 1, 1, 1, 0.95), (0.06, 1, 1, 1, 0.35), (0.94, 0, 0, 0, 0.15),
                             (1, 0, 0, 0, 0.5)]))
    ctx.stroke()
    ctx.set_line_width(0.8)
    rounded_rect(ctx, px, py, pw, ph, 6)
    ctx.set_source_rgba(0, 0, 0, 0.75)
    ctx.stroke()
    for sx_, sy_ in ((px + 11, py + 11), (px + pw - 11, py + 11), (px + 11, py + ph - 11),
                     (px + pw - 11, py + ph - 11)):
        screw(ctx, sx_, sy_, 4.2, angle=0.35 + 0.4 * (sx_ > 600) + 0.2 * (sy_ > 600))


def row_tab(ctx, text, x, y0, y1):
    """Vertical channel tab beside an amplifier row, reading upwards."""
    rounded_rect(ctx, x, y0, 12, y1 - y0, 3)
    ctx.set_source(gradient('linear', (x, 0, x + 12, 0),
                            [(0, 0.1, 0.1, 0.11), (0.5, 0.2, 0.2, 0.21), (1, 0.08, 0.08, 0.09)]))
    ctx.fill_preserve()
    ctx.set_line_width(0.7)
    ctx.set_source_rgba(1, 1, 1, 0.35)
    ctx.stroke()
    ctx.save()
    ctx.translate(x + 6.2, 0.5 * (y0 + y1))
    ctx.rotate(-math.pi / 2)
    text_path(ctx, text, 0, 0, 8.2, tracking=1.2)
    rgba(ctx, WHITE_INK)
    ctx.fill()
    ctx.restore()


def bracket_legend(ctx, text, x0, x1, y, size=9.4, tick=4.0):
    """Section legend under a group of controls: the name centred on x0..x1
    with a bracket line running out to both ends and turning up at them."""
    cx = 0.5 * (x0 + x1)
    left, tw = printed(ctx, text, cx, y, size, INK, tracking=1.5, relief=0.4)
    for dy, col in ((0.7, (1, 1, 1, 0.45)), (0.0, INK + (0.9,))):
        ctx.set_line_width(0.9)
        ctx.move_to(x0, y - tick + dy)
        ctx.line_to(x0, y + dy)
        ctx.line_to(left - 6, y + dy)
        ctx.move_to(left + tw + 6, y + dy)
        ctx.line_to(x1, y + dy)
        ctx.line_to(x1, y - tick + dy)
        ctx.set_source_rgba(*col)
        ctx.stroke()


def draw_panel_legends(surface, ctx):
    # Channel rows.
    row_tab(ctx, 'CH 1 \u00b7 CLEAN', 186.5, 450, 550)
    row_tab(ctx, 'CH 2 \u00b7 DRIVE', 186.5, 570, 670)
    # Equaliser boost and cut beside each fader bank's first scale.
    for row in (0, 1):
        for k, s in ((0, '+'), (5, '0'), (10, '\u2212')):
            printed(ctx, s, 494, eq_mark_y(row, k), 9.5, INK, font='bold', relief=0.4)
        ctx.set_line_width(0.8)
        ctx.move_to(499.5, eq_mark_y(row, 0) + 6)
        ctx.line_to(499.5, eq_mark_y(row, 10) - 6)
        rgba(ctx, INK, 0.35)
        ctx.stroke()
    # Section legends along the foot of the panel.
    y = 697
    bracket_legend(ctx, 'COMPRESSOR', 203, 337, y)
    bracket_legend(ctx, 'GAIN', 358, 492, y)
    bracket_legend(ctx, 'EQUALIZER  (Hz)', 508, 862, y)
    bracket_legend(ctx, 'VOLUME', 876, 964, y)
    bracket_legend(ctx, 'CABINET', 984, 1206, y)
    # Channel switch and input.
    printed(ctx, 'CHANNEL', 160, 630, 9.0, INK, tracking=1.0, relief=0.4)
    # Master section: presence and cabinet, titled above the presence knob
    # (its index mark starts at y 521) with rules as wide as the cabinet box.
    left, tw = printed(ctx, 'MASTER', 1095, 503, 9.4, INK, tracking=1.5, relief=0.4)
    for dy, col in ((0.7, (1, 1, 1, 0.45)), (0.0, INK + (0.9,))):
        ctx.set_line_width(0.9)
        ctx.move_to(984, 503 + 4 + dy)
        ctx.line_to(984, 503 + dy)
        ctx.line_to(left - 6, 503 + dy)
        ctx.move_to(left + tw + 6, 503 + dy)
        ctx.line_to(1206, 503 + dy)
        ctx.line_to(1206, 503 + 4 + dy)
        ctx.set_source_rgba(*col)
        ctx.stroke()


def draw_input(surface, ctx):
    """Black plate around the input jack (drawn at 80, 540, 46 x 48) and the
    pilot lamp beside it."""
    x, y, w, h = 75, 507, 56, 100
    shadow(surface, ctx.get_matrix(), lambda c: rounded_rect(c, x, y, w, h, 5), 4, 0.8 * SX, 1.5 * SY, 0.6)
    rounded_rect(ctx, x, y, w, h, 5)
    ctx.set_source(gradient('linear', (0, y, 0, y + h),
                            [(0, 0.2, 0.2, 0.21), (0.12, 0.1, 0.1, 0.11), (1, 0.05, 0.05, 0.06)]))
    ctx.fill()
    ctx.set_line_width(0.8)
    rounded_rect(ctx, x + 0.4, y + 0.4, w - 0.8, h - 0.8, 4.6)
    ctx.set_source(gradient('linear', (0, y, 0, y + h),
                            [(0, 1, 1, 1, 0.5), (0.2, 1, 1, 1, 0.1), (1, 1, 1, 1, 0.05)]))
    ctx.stroke()
    text_path(ctx, 'INPUT', x + w / 2.0, y + 15, 9.0, tracking=1.2)
    rgba(ctx, WHITE_INK)
    ctx.fill()
    # A ring printed around the socket.
    ctx.arc(103, 564, 26.5, 0, 2 * math.pi)
    ctx.set_line_width(0.8)
    ctx.set_source_rgba(1, 1, 1, 0.35)
    ctx.stroke()
    text_path(ctx, 'BASS', x + w / 2.0, y + h - 9, 7.6, tracking=1.2)
    rgba(ctx, WHITE_INK, 0.8)
    ctx.fill()
    jewel_lamp(ctx, 44, 564, 7.0)
    printed(ctx, 'POWER', 44, 588, 8.0, INK, tracking=0.9, relief=0.4)


def draw_topbar_legends(surface, ctx):
    # Group titles on one line above the highest control of the bar (the play
    # and record buttons at y 16).
    section_header(ctx, 'EFFECTS', 60, 156, 8.5)
    section_header(ctx, 'TUNER', 200, 466, 8.5)
    section_header(ctx, 'RHYTHM', 520, 780, 8.5)
    section_header(ctx, 'LOOPER', 810, 906, 8.5)
    meter_housing(ctx, 20, 'IN')
    meter_housing(ctx, 1130, 'OUT')
    tuner_window(ctx)
    for x in (8, 1292):
        screw(ctx, x, 47.5, 3.4, angle=0.5 if x < 600 else 1.1)


def background():
    surface, ctx = new_canvas(BG_W, BG_H)
    tolex = to_surface(tolex_texture(BG_H, BG_W, 11))
    ctx.set_source_surface(tolex, 0, 0)
    ctx.paint()
    ctx.scale(SX, SY)
    top = to_surface(brushed_texture(BG_H, BG_W, 23, 0.70, (0.985, 0.995, 1.0), streak=90, depth=0.035))
    draw_topbar(surface, ctx, top)
    draw_grille(surface, ctx, to_surface(grille_texture(BG_H, BG_W, 37)))
    badge(surface, ctx, 860, 318, 34)
    panel = to_surface(brushed_texture(BG_H, BG_W, 41, 0.76, (0.99, 0.995, 1.0), streak=80, depth=0.04))
    draw_panel(surface, ctx, panel)
    draw_input(surface, ctx)
    draw_panel_legends(surface, ctx)
    draw_topbar_legends(surface, ctx)
    return surface


# --------------------------------------------------------------------------
# Small pictures

def hexagon(ctx, cx, cy, r, rot=0.0):
    for i in range(6):
        a = rot + i * math.pi / 3
        (ctx.move_to if i == 0 else ctx.line_to)(cx + r * math.cos(a), cy + r * math.sin(a))
    ctx.close_path()


def conic(w, h, cx, cy, bands, base, amp):
    """Brushed-chrome ring reflections: brightness varying with the angle about
    (cx, cy), as a nut or washer turned on a lathe reflects the room."""
    yy, xx = np.mgrid[0:h, 0:w].astype(np.float32)
    a = np.arctan2(yy + 0.5 - cy, xx + 0.5 - cx)
    v = base + sum(amp_i * np.cos(k * a + ph) for k, amp_i, ph in bands) * amp
    return np.stack([v, v, v * 1.02], axis=-1)


def chrome_nut(surface, ctx, cx, cy, r, rot=0.0):
    """Hex nut seen from the front: six facets lit by their angle, a chamfer
    ring, and the turned face in the middle."""
    for i in range(6):
        a0 = rot + i * math.pi / 3
        a1 = a0 + math.pi / 3
        mid = 0.5 * (a0 + a1)
        lit = 0.5 + 0.5 * math.cos(mid - (-2.3))        # light from the upper left
        v = 0.28 + 0.62 * lit
        ctx.move_to(cx, cy)
        ctx.line_to(cx + r * math.cos(a0), cy + r * math.sin(a0))
        ctx.line_to(cx + r * math.cos(a1), cy + r * math.sin(a1))
        ctx.close_path()
        ctx.set_source_rgb(v, v, v * 1.02)
        ctx.fill()
    hexagon(ctx, cx, cy, r, rot)
    ctx.set_line_width(r * 0.05)
    ctx.set_source_rgba(0, 0, 0, 0.6)
    ctx.stroke()
    ctx.arc(cx, cy, r * 0.84, 0, 2 * math.pi)
    w, h = surface.get_width(), surface.get_height()
    ctx.set_source_surface(to_surface(conic(w, h, cx, cy, [(1, 0.9, 2.3), (2, 0.35, 0.4), (3, 0.25, 1.2)],
                                            0.66, 0.22)), 0, 0)
    ctx.fill()
    ctx.arc(cx, cy, r * 0.84, 0, 2 * math.pi)
    ctx.set_line_width(r * 0.05)
    ctx.set_source_rgba(0.1, 0.1, 0.1, 0.6)
    ctx.stroke()


def jack_picture():
    w, h = 58, 60
    s, ctx = new_canvas(w, h)
    cx, cy = 29.0, 28.5
    shadow(s, ctx.get_matrix(), lambda c: c.arc(cx, cy, 25, 0, 2 * math.pi), 4, 1.5, 2.5, 0.7)
    # Washer under the nut.
    ctx.arc(cx, cy, 26.5, 0, 2 * math.pi)
    ctx.set_source_surface(to_surface(conic(w, h, cx, cy, [(1, 1.0, 2.4), (2, 0.4, 1.0), (5, 0.12, 0.0)],
                                            0.6, 0.3)), 0, 0)
    ctx.fill()
    ctx.arc(cx, cy, 26.5, 0, 2 * math.pi)
    ctx.set_line_width(0.8)
    ctx.set_source_rgba(0, 0, 0, 0.7)
    ctx.stroke()
    chrome_nut(s, ctx, cx, cy, 21.5, rot=math.pi / 6)
    # Threaded sleeve.
    ctx.arc(cx, cy, 12.5, 0, 2 * math.pi)
    ctx.set_source(gradient('linear', (cx - 12, cy - 12, cx + 12, cy + 12),
                            [(0, 0.85, 0.85, 0.86), (0.5, 0.45, 0.45, 0.47), (1, 0.25, 0.25, 0.27)]))
    ctx.fill()
    ctx.set_line_width(0.6)
    for rr in (12.0, 11.0, 10.0):
        ctx.arc(cx, cy, rr, 0, 2 * math.pi)
        ctx.set_source_rgba(0, 0, 0, 0.35)
        ctx.stroke()
    # The hole: dark bushing and the shadowed socket.
    ctx.arc(cx, cy, 8.6, 0, 2 * math.pi)
    ctx.set_source(gradient('radial', (cx + 1.5, cy + 1.5, 1, cx, cy, 8.6),
                            [(0, 0.0, 0.0, 0.0), (0.6, 0.04, 0.04, 0.045), (0.9, 0.14, 0.14, 0.15),
                             (1, 0.3, 0.3, 0.31)]))
    ctx.fill()
    ctx.arc(cx, cy, 4.2, 0, 2 * math.pi)
    ctx.set_source_rgb(0.0, 0.0, 0.0)
    ctx.fill()
    ctx.arc(cx, cy, 8.4, math.pi * 0.15, math.pi * 0.85)
    ctx.set_line_width(1.0)
    ctx.set_source_rgba(1, 1, 1, 0.3)
    ctx.stroke()
    return s


def logo_picture():
    """The word in heavy oblique black, a tapering speed bar under it and the
    line under that, centred in the picture (shown at 100 x 45 on the light top
    bar, where the word is what must read)."""
    w, h = 626, 279
    s, ctx = new_canvas(w, h)
    f = face('bold')
    tracking, skew = -3.0, 0.21
    word_w = lambda size: f.width('Gravelmoor', size, tracking) + skew * f.cap * size / f.upem
    size = 96.0
    size *= (w - 24.0) / word_w(size)
    cap = f.cap * size / f.upem
    x0 = (w - word_w(size)) / 2.0
    # Centre the whole lockup: word (with the ascenders above its capitals),
    # the bar 22 below it and the 36-unit line 60 below the bar's top.
    above = cap / 2.0 + 0.04 * size
    below = cap / 2.0 + 22 + 60 + f.cap * 36 / f.upem / 2.0
    y = (h - above - below) / 2.0 + above

    def word(c):
        text_path(c, 'Gravelmoor', x0, y, size, font='bold', align='l', tracking=tracking, skew=skew)

    bar_top = y + cap / 2.0 + 22
    word(ctx)
    ctx.move_to(x0 + 14, bar_top)
    ctx.line_to(w - 10, bar_top)
    ctx.line_to(w - 34, bar_top + 16)
    ctx.line_to(x0 + 4, bar_top + 16)
    ctx.close_path()
    ctx.set_source(gradient('linear', (0, y - cap, 0, bar_top + 16),
                            [(0, 0.2, 0.2, 0.21), (0.5, 0.0, 0.0, 0.0), (1, 0.08, 0.08, 0.08)]))
    ctx.fill()
    text_path(ctx, 'BASS  AMPLIFICATION', w / 2.0, bar_top + 60, 36, font='cond', tracking=10.0)
    ctx.set_source_rgb(0.04, 0.04, 0.04)
    ctx.fill()
    return s


def pedal_body_picture():
    """Shading laid over the pedal's body colour. The editor fills the body
    colour at (3, 48, w - 5, h - 49) and draws this picture stretched over
    (0, 40, w, h - 40), so the enclosure runs from about x 6 to 295 and y 16 to
    558 here; inside it the picture is mostly clear."""
    w, h = 300, 560
    s, ctx = new_canvas(w, h)
    x0, y0, x1, y1 = 6.0, 16.0, 295.0, 558.0
    r = 22.0
    bw, bh = x1 - x0, y1 - y0

    def body(c):
        rounded_rect(c, x0, y0, bw, bh, r)

    ctx.save()
    body(ctx)
    ctx.clip()
    # Powder-coat grain.
    g = rng(53)
    n = normalise(blur(g.random_sample((h, w)).astype(np.float32), 1))
    light = np.clip(n, 0, None) * 0.035
    dark = np.clip(-n, 0, None) * 0.05
    ctx.set_source_surface(to_surface(np.ones((h, w, 3), np.float32), light), 0, 0)
    ctx.paint()
    ctx.set_source_surface(to_surface(np.zeros((h, w, 3), np.float32), dark), 0, 0)
    ctx.paint()
    # Light from above: a sheen on the upper half, shade at the foot.
    ctx.rectangle(0, 0, w, h)
    ctx.set_source(gradient('linear', (0, y0, 0, y1),
                            [(0, 1, 1, 1, 0.30), (0.3, 1, 1, 1, 0.06), (0.6, 0, 0, 0, 0.0),
                             (1, 0, 0, 0, 0.28)]))
    ctx.fill()
    ctx.rectangle(0, 0, w, h)
    ctx.set_source(gradient('linear', (x0, 0, x1, 0),
                            [(0, 0, 0, 0, 0.3), (0.12, 0, 0, 0, 0.0), (0.88, 0, 0, 0, 0.0),
                             (1, 0, 0, 0, 0.35)]))
    ctx.fill()
    # Name band: a darker printed stripe that keeps the white name readable on
    # every body colour. The name is centred in 210..250 of the pedal view;
    # the band (216..246 there, 352..412 here) starts below the captions of a
    # five-knob pedal's lowest knobs, which end at 220 with their text at 217.
    ctx.rectangle(0, 352, w, 60)
    ctx.set_source(gradient('linear', (0, 352, 0, 412), [(0, 0, 0, 0, 0.42), (1, 0, 0, 0, 0.5)]))
    ctx.fill()
    for yy, col in ((351.0, (1, 1, 1, 0.28)), (413.0, (1, 1, 1, 0.18))):
        ctx.rectangle(0, yy, w, 2)
        ctx.set_source_rgba(*col)
        ctx.fill()
    # Bevel: rolled edge bright at the top and left, dark at the bottom and right.
    ctx.set_line_width(10)
    body(ctx)
    ctx.set_source(gradient('linear', (x0, y0, x1, y1),
                            [(0, 1, 1, 1, 0.55), (0.35, 1, 1, 1, 0.12), (0.65, 0, 0, 0, 0.12),
                             (1, 0, 0, 0, 0.55)]))
    ctx.stroke()
    ctx.set_line_width(3)
    rounded_rect(ctx, x0 + 6, y0 + 6, bw - 12, bh - 12, r - 6)
    ctx.set_source(gradient('linear', (x0, y0, x1, y1),
                            [(0, 0, 0, 0, 0.25), (0.5, 0, 0, 0, 0.05), (1, 1, 1, 1, 0.18)]))
    ctx.stroke()
    ctx.restore()
    body(ctx)
    ctx.set_line_width(2.5)
    ctx.set_source_rgba(0, 0, 0, 0.75)
    ctx.stroke()
    for sx_, sy_ in ((24, 36), (277, 36), (24, 538), (277, 538)):
        screw(ctx, sx_, sy_, 7.5, angle=0.4 + 0.3 * (sx_ > 150) + 0.5 * (sy_ > 300))
    return s


def footswitch_picture(on):
    """A chrome stomp switch with its status LED above it."""
    w, h = 75, 100
    s, ctx = new_canvas(w, h)
    cx, ly, sy_ = 37.5, 16.0, 64.0
    # LED in a chrome bezel.
    if on:
        ctx.arc(cx, ly, 15, 0, 2 * math.pi)
        ctx.set_source(gradient('radial', (cx, ly, 4, cx, ly, 15),
                                [(0, 1, 0.2, 0.1, 0.55), (1, 1, 0.1, 0.05, 0.0)]))
        ctx.fill()
    ctx.arc(cx, ly, 8.5, 0, 2 * math.pi)
    ctx.set_source(gradient('linear', (cx - 8, ly - 8, cx + 8, ly + 8),
                            [(0, 0.98, 0.98, 0.98), (0.5, 0.55, 0.56, 0.58), (1, 0.25, 0.25, 0.27)]))
    ctx.fill()
    ctx.arc(cx, ly, 6.0, 0, 2 * math.pi)
    if on:
        ctx.set_source(gradient('radial', (cx - 1, ly - 1, 0, cx, ly, 6),
                                [(0, 1, 0.95, 0.85), (0.35, 1, 0.3, 0.15), (1, 0.7, 0.02, 0.02)]))
    else:
        ctx.set_source(gradient('radial', (cx - 1, ly - 1, 0, cx, ly, 6),
                                [(0, 0.42, 0.1, 0.08), (1, 0.16, 0.02, 0.02)]))
    ctx.fill()
    ctx.arc(cx - 2, ly - 2.2, 1.6, 0, 2 * math.pi)
    ctx.set_source_rgba(1, 1, 1, 0.8 if on else 0.55)
    ctx.fill()
    # The switch: shadow, nut, threaded bushing, domed button.
    shadow(s, ctx.get_matrix(), lambda c: hexagon(c, cx, sy_, 24), 3, 1.5, 3, 0.75)
    chrome_nut(s, ctx, cx, sy_, 24, rot=0.0)
    ctx.arc(cx, sy_, 15.5, 0, 2 * math.pi)
    ctx.set_source(gradient('linear', (cx - 15, sy_ - 15, cx + 15, sy_ + 15),
                            [(0, 0.82, 0.82, 0.84), (0.5, 0.4, 0.4, 0.42), (1, 0.2, 0.2, 0.22)]))
    ctx.fill()
    ctx.set_line_width(0.7)
    for rr in (15.0, 13.8, 12.6):
        ctx.arc(cx, sy_, rr, 0, 2 * math.pi)
        ctx.set_source_rgba(0, 0, 0, 0.4)
        ctx.stroke()
    press = 0.6 if on else 0.0          # the engaged button sits a little lower
    ctx.arc(cx + 0.4, sy_ + 1.4 + press, 11.2, 0, 2 * math.pi)
    ctx.set_source_rgba(0, 0, 0, 0.5)
    ctx.fill()
    ctx.arc(cx, sy_ + press * 0.5, 10.5, 0, 2 * math.pi)
    ctx.set_source(gradient('radial', (cx - 4, sy_ - 4.5, 0.5, cx, sy_, 11),
                            [(0, 1, 1, 1), (0.3, 0.86, 0.86, 0.88), (0.75, 0.48, 0.48, 0.5),
                             (1, 0.25, 0.25, 0.27)]))
    ctx.fill()
    ctx.arc(cx, sy_ + press * 0.5, 10.5, 0.15 * math.pi, 0.85 * math.pi)
    ctx.set_line_width(1.0)
    ctx.set_source_rgba(1, 1, 1, 0.45)
    ctx.stroke()
    return s


def toggle_picture(up):
    """Amplifier toggle switch: a chrome bat lever on a hex nut, pointing up or
    down, with its shadow falling down and to the right."""
    w, h = 52, 52
    s, ctx = new_canvas(w, h)
    cx, cy = 26.0, 26.0
    ctx.arc(cx, cy, 15.5, 0, 2 * math.pi)
    ctx.set_source_surface(to_surface(conic(w, h, cx, cy, [(1, 1.0, 2.3), (2, 0.4, 0.8)], 0.62, 0.26)), 0, 0)
    ctx.fill()
    ctx.arc(cx, cy, 15.5, 0, 2 * math.pi)
    ctx.set_line_width(0.8)
    ctx.set_source_rgba(0, 0, 0, 0.55)
    ctx.stroke()
    chrome_nut(s, ctx, cx, cy, 11.5, rot=math.pi / 6)
    d = -1.0 if up else 1.0
    tip = (cx, cy + d * 19.5)

    def lever(c, ox=0.0, oy=0.0):
        # A tapered rod from the bushing to the ball end.
        bx, by = cx + ox, cy + oy
        tx, ty = tip[0] + ox, tip[1] + oy
        c.move_to(bx - 3.6, by)
        c.line_to(tx - 2.2, ty)
        c.line_to(tx + 2.2, ty)
        c.line_to(bx + 3.6, by)
        c.close_path()
        c.new_sub_path()
        c.arc(tx, ty, 4.6, 0, 2 * math.pi)

    shadow(s, ctx.get_matrix(), lambda c: lever(c, 2.5, 3.0 if up else 1.5), 3, 0, 0, 0.55)
    # Bushing collar.
    ctx.arc(cx, cy, 5.2, 0, 2 * math.pi)
    ctx.set_source(gradient('radial', (cx - 1.5, cy - 1.5, 0.5, cx, cy, 5.2),
                            [(0, 0.95, 0.95, 0.95), (1, 0.3, 0.3, 0.32)]))
    ctx.fill()
    ctx.move_to(cx - 3.6, cy)
    ctx.line_to(tip[0] - 2.2, tip[1])
    ctx.line_to(tip[0] + 2.2, tip[1])
    ctx.line_to(cx + 3.6, cy)
    ctx.close_path()
    ctx.set_source(gradient('linear', (cx - 3.6, 0, cx + 3.6, 0),
                            [(0, 0.35, 0.35, 0.37), (0.3, 1, 1, 1), (0.55, 0.72, 0.72, 0.74),
                             (1, 0.3, 0.3, 0.32)]))
    ctx.fill()
    ctx.arc(tip[0], tip[1], 4.6, 0, 2 * math.pi)
    ctx.set_source(gradient('radial', (tip[0] - 1.6, tip[1] - 1.8, 0.3, tip[0], tip[1], 4.8),
                            [(0, 1, 1, 1), (0.45, 0.78, 0.78, 0.8), (1, 0.3, 0.3, 0.32)]))
    ctx.fill()
    ctx.arc(tip[0], tip[1], 4.6, 0, 2 * math.pi)
    ctx.set_line_width(0.5)
    ctx.set_source_rgba(0, 0, 0, 0.5)
    ctx.stroke()
    return s


def fader_cap_picture():
    """Black fader cap with grip ridges and a white index line across its middle."""
    w, h = 57, 102
    s, ctx = new_canvas(w, h)
    x, y, cw, ch = 3.0, 2.0, 51.0, 96.0
    ctx.set_line_width(1)
    rounded_rect(ctx, x, y, cw, ch, 7)
    ctx.set_source(gradient('linear', (0, y, 0, y + ch),
                            [(0, 0.34, 0.34, 0.35), (0.12, 0.2, 0.2, 0.21), (0.5, 0.1, 0.1, 0.11),
                             (0.88, 0.06, 0.06, 0.065), (1, 0.02, 0.02, 0.02)]))
    ctx.fill()
    # Sides rounded like a moulded cap.
    rounded_rect(ctx, x, y, cw, ch, 7)
    ctx.set_source(gradient('linear', (x, 0, x + cw, 0),
                            [(0, 1, 1, 1, 0.12), (0.15, 1, 1, 1, 0.0), (0.85, 0, 0, 0, 0.0),
                             (1, 0, 0, 0, 0.35)]))
    ctx.fill()
    # Grip ridges above and below the index line.
    for k in list(range(6)) + list(range(6)):
        pass
    for i in range(5):
        for yy in (14 + 7 * i, h - 14 - 7 * i - 3):
            ctx.rectangle(x + 5, yy, cw - 10, 1.6)
            ctx.set_source_rgba(1, 1, 1, 0.16)
            ctx.fill()
            ctx.rectangle(x + 5, yy + 1.6, cw - 10, 1.6)
            ctx.set_source_rgba(0, 0, 0, 0.45)
            ctx.fill()
    ctx.rectangle(x + 2, h / 2.0 - 4, cw - 4, 8)
    ctx.set_source(gradient('linear', (0, h / 2.0 - 4, 0, h / 2.0 + 4),
                            [(0, 1, 1, 1), (0.6, 0.92, 0.92, 0.9), (1, 0.7, 0.7, 0.68)]))
    ctx.fill()
    rounded_rect(ctx, x + 0.5, y + 0.5, cw - 1, ch - 1, 6.5)
    ctx.set_line_width(1.2)
    ctx.set_source(gradient('linear', (0, y, 0, y + ch),
                            [(0, 1, 1, 1, 0.55), (0.3, 1, 1, 1, 0.1), (1, 0, 0, 0, 0.6)]))
    ctx.stroke()
    return s


# --------------------------------------------------------------------------

PICTURES = [
    ('UI_fond3.png', (BG_W, BG_H), background),
    ('jack.png', (58, 60), jack_picture),
    ('UI_logo_black.png', (626, 279), logo_picture),
    ('UI_pedales.png', (300, 560), pedal_body_picture),
    ('UI_pedale_on.png', (75, 100), lambda: footswitch_picture(True)),
    ('UI_pedale_off.png', (75, 100), lambda: footswitch_picture(False)),
    ('NewComponent_tsup.png', (52, 52), lambda: toggle_picture(True)),
    ('NewComponent_tsdown.png', (52, 52), lambda: toggle_picture(False)),
    ('keyGuiComponent_vsb.png', (57, 102), fader_cap_picture),
]


def copy_fonts():
    os.makedirs(FONT_DIR, exist_ok=True)
    for f in FONTS.values():
        shutil.copyfile(os.path.join(DEBIAN_FONT_DIR, f), os.path.join(FONT_DIR, f))
    shutil.copyfile(DEBIAN_FONT_LICENCE, os.path.join(FONT_DIR, 'LICENSE-DejaVu.txt'))


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    ap.add_argument('--out-dir', default=OUT_DIR)
    ap.add_argument('--only', help='write just this picture (file name)')
    ap.add_argument('--copy-fonts', action='store_true',
                    help='copy the DejaVu fonts and their licence from the Debian packages first')
    args = ap.parse_args(argv)
    if args.copy_fonts:
        copy_fonts()
    os.makedirs(args.out_dir, exist_ok=True)
    for name, size, make in PICTURES:
        if args.only and name != args.only:
            continue
        s = make()
        if (s.get_width(), s.get_height()) != size:
            raise SystemExit('%s came out %dx%d' % (name, s.get_width(), s.get_height()))
        save_png(s, os.path.join(args.out_dir, name))
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
