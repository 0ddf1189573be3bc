"""Checks on the demo bass riff generator (tools/make_demo_riff.py).

Run from the repository root:  /usr/bin/python3 -m unittest discover -s tests/tools
"""

import os
import subprocess
import sys
import tempfile
import unittest
import wave

import numpy as np
from scipy import signal

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
TOOL = os.path.join(ROOT, 'tools', 'make_demo_riff.py')
sys.path.insert(0, os.path.join(ROOT, 'tools'))
import make_demo_riff  # noqa: E402


def run_tool(*args):
    return subprocess.run([sys.executable, TOOL, *args], capture_output=True, text=True)


def read_wav(path):
    """(rate, channels, sample width in bytes, samples as float in [-1, 1))."""
    with wave.open(path, 'rb') as w:
        rate, channels, width = w.getframerate(), w.getnchannels(), w.getsampwidth()
        raw = w.readframes(w.getnframes())
    if width != 3:
        raise AssertionError('expected 24-bit PCM, got %d bytes per sample' % width)
    b = np.frombuffer(raw, np.uint8).reshape(-1, 3).astype(np.int32)
    v = b[:, 0] | (b[:, 1] << 8) | (b[:, 2] << 16)
    v = np.where(v >= 1 << 23, v - (1 << 24), v)
    return rate, channels, width, v / float(1 << 23)


def dbfs(a):
    return 20.0 * np.log10(max(float(np.max(np.abs(a))), 1e-12))


def f0_estimate(x, rate, f_expect):
    """Frequency of the strongest spectral peak within a semitone of f_expect, and that
    peak's level relative to the strongest peak below 1 kHz and to the level half an
    octave down (where a note sounding an octave low would put its fundamental)."""
    seg = x * np.hanning(x.size)
    nfft = 1 << 19
    mag = np.abs(np.fft.rfft(seg, nfft))
    freqs = np.fft.rfftfreq(nfft, 1.0 / rate)
    band = np.flatnonzero((freqs > f_expect * 2 ** (-1 / 12)) & (freqs < f_expect * 2 ** (1 / 12)))
    k = band[np.argmax(mag[band])]
    a, b, c = np.log(mag[k - 1:k + 2])
    f = freqs[k] + 0.5 * (a - c) / (a - 2 * b + c) * (freqs[1] - freqs[0])
    low = mag[(freqs > 25.0) & (freqs < 1000.0)].max()
    sub = mag[(freqs > 0.45 * f_expect) & (freqs < 0.55 * f_expect)].max()
    return f, 20 * np.log10(mag[k] / low), 20 * np.log10(sub / mag[k])


class DefaultRiffTest(unittest.TestCase):
    """The default file, generated twice into a temporary directory."""

    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        cls.paths = [os.path.join(cls.tmp.name, 'riff%d.wav' % i) for i in range(2)]
        for p in cls.paths:
            r = run_tool(p)
            if r.returncode != 0:
                raise AssertionError('generator failed: ' + r.stderr)
        cls.rate, cls.channels, cls.width, cls.x = read_wav(cls.paths[0])
        cls.score = make_demo_riff.build_score(make_demo_riff.DEFAULT_SECONDS)

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def test_format_is_mono_24bit_48k_between_10_and_20_seconds(self):
        self.assertEqual(self.rate, 48000)
        self.assertEqual(self.channels, 1)
        self.assertEqual(self.width, 3)
        self.assertGreaterEqual(self.x.size / self.rate, 10.0)
        self.assertLessEqual(self.x.size / self.rate, 20.0)

    def test_level_peak_headroom_and_no_dc(self):
        peak = dbfs(self.x)
        self.assertGreaterEqual(peak, -12.0)
        self.assertLessEqual(peak, -3.0)
        self.assertLess(abs(float(np.mean(self.x))), 1e-4)
        # A groove, not a few isolated plucks: the level stays up between the edges.
        rms = 20 * np.log10(np.sqrt(np.mean(self.x ** 2)))
        self.assertGreater(rms, peak - 24.0)

    def test_identical_on_every_run(self):
        with open(self.paths[0], 'rb') as a, open(self.paths[1], 'rb') as b:
            self.assertEqual(a.read(), b.read())

    def test_starts_and_ends_in_silence(self):
        first = self.score[0]['onset']
        self.assertLess(dbfs(self.x[:int((first - 0.005) * self.rate)]), -90.0)
        self.assertLess(dbfs(self.x[-int(0.02 * self.rate):]), -60.0)

    def test_score_is_a_bass_groove(self):
        notes = [n for n in self.score if not n['dead']]
        self.assertGreater(len(self.score), 30)
        self.assertTrue(any(n['dead'] for n in self.score))
        self.assertTrue(all(28 <= n['midi'] <= 50 for n in notes))       # four-string range
        vel = [n['velocity'] for n in notes]
        self.assertGreater(max(vel) / min(vel), 1.6)                       # accents vs soft
        for a, b in zip(self.score, self.score[1:]):                       # one note at a time
            self.assertLessEqual(a['onset'] + a['gate'], b['onset'])
        self.assertLessEqual(self.score[-1]['onset'] + self.score[-1]['gate'],
                             self.x.size / self.rate - 0.2)

    def test_held_notes_sound_at_their_pitch(self):
        held = [n for n in self.score if not n['dead'] and n['gate'] >= 0.25][:8]
        self.assertGreaterEqual(len({n['midi'] for n in held}), 3)
        for n in held:
            f_expect = make_demo_riff.midi_hz(n['midi'])
            s = int((n['onset'] + 0.03) * self.rate)
            e = int((n['onset'] + min(n['gate'], 0.5)) * self.rate)
            f, rel_strongest, rel_sub = f0_estimate(self.x[s:e], self.rate, f_expect)
            with self.subTest(onset=round(n['onset'], 3), midi=n['midi']):
                cents = 1200 * np.log2(f / f_expect)
                self.assertLess(abs(cents), 1.0)                # fractional-delay tuning
                self.assertGreater(rel_strongest, -15.0)    # a real fundamental, not leakage
                self.assertLess(rel_sub, -30.0)             # and not an octave too high

    def test_mutes_do_not_click(self):
        # Broadband energy right where a finger stops a string (with no new pluck nearby)
        # would be a click; the muted string itself only darkens and dies away.
        hf = signal.sosfiltfilt(signal.butter(4, 6000 / (self.rate / 2), 'highpass',
                                              output='sos'), self.x)
        checked = 0
        for a, b in zip(self.score, self.score[1:] + [None]):
            off = a['onset'] + a['gate']
            if b is not None and b['onset'] - off < 0.015:
                continue
            s, e = int((off - 0.002) * self.rate), int((off + 0.012) * self.rate)
            with self.subTest(off=round(off, 3)):
                self.assertLess(dbfs(hf[s:e]), -80.0)
            checked += 1
        self.assertGreater(checked, 10)


class OptionsTest(unittest.TestCase):

    def test_length_and_rate_follow_the_options(self):
        cases = [('12', '44100'), ('10', '96000'), ('20', '48000')]
        with tempfile.TemporaryDirectory() as tmp:
            for seconds, rate in cases:
                with self.subTest(seconds=seconds, rate=rate):
                    p = os.path.join(tmp, 'r.wav')
                    r = run_tool(p, '--seconds', seconds, '--rate', rate)
                    self.assertEqual(r.returncode, 0, r.stderr)
                    got_rate, channels, _, x = read_wav(p)
                    self.assertEqual(got_rate, int(rate))
                    self.assertEqual(channels, 1)
                    self.assertEqual(x.size, round(float(seconds) * int(rate)))
                    self.assertLessEqual(dbfs(x), -3.0)
                    self.assertLess(dbfs(x[-int(0.02 * int(rate)):]), -60.0)

    def test_rejects_unusable_options(self):
        with tempfile.TemporaryDirectory() as tmp:
            p = os.path.join(tmp, 'r.wav')
            for args in (['--seconds', '0.5'], ['--rate', '8000'], ['--seconds', 'x']):
                with self.subTest(args=args):
                    self.assertNotEqual(run_tool(p, *args).returncode, 0)
                    self.assertFalse(os.path.exists(p))


if __name__ == '__main__':
    unittest.main()
