"""Checks on the oversampler's half-band filter generator (tools/design_oversampler.py).

Run from the repository root:  /usr/bin/python3 -m unittest discover -s tests/tools
"""

import os
import subprocess
import sys
import tempfile
import unittest

import numpy as np

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
TOOL = os.path.join(ROOT, 'tools', 'design_oversampler.py')
sys.path.insert(0, os.path.join(ROOT, 'tools'))
import design_oversampler as tool  # noqa: E402

FILES = ('OversamplerTables.h', 'OversamplerTables.cpp')


class CommittedTableTest(unittest.TestCase):

    def test_committed_files_are_the_tools_output(self):
        with tempfile.TemporaryDirectory() as tmp:
            r = subprocess.run([sys.executable, TOOL, '--out-dir', tmp],
                               capture_output=True, text=True)
            self.assertEqual(r.returncode, 0, r.stderr)
            for name in FILES:
                with self.subTest(file=name):
                    with open(os.path.join(tmp, name), 'rb') as made, \
                            open(os.path.join(ROOT, 'resources', name), 'rb') as committed:
                        self.assertEqual(committed.read(), made.read(),
                                         'resources/%s differs from what %s writes; rerun the tool'
                                         % (name, os.path.relpath(TOOL, ROOT)))


def polyphase_response(coefs, f):
    """The filter built sample by sample as the interpolator runs it: an
    impulse through both branches, each a chain of (a + z^-1) / (1 + a z^-1)
    at half the rate, branch 0 giving the even samples and branch 1 the odd
    ones; the response read by DFT."""
    n = 4096
    branches = []
    for start in (0, 1):
        signal = np.zeros(n // 2)
        signal[0] = 1.0
        for a in coefs[start::2]:
            y = np.zeros_like(signal)
            x1 = y1 = 0.0
            for i, v in enumerate(signal):
                y1 = a * (v - y1) + x1
                x1 = v
                y[i] = y1
            signal = y
        branches.append(signal)
    h = np.zeros(n)
    h[0::2] = 0.5 * branches[0]
    h[1::2] = 0.5 * branches[1]
    return np.array([np.sum(h * np.exp(-2j * np.pi * fk * np.arange(n))) for fk in f])


class DesignTest(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        cls.stages = [[float(a) for a in s] for s in tool.build()]
        cls.passbands = (tool.PASS1, tool.PASS2)

    def test_coefficients_are_stable_and_ascending(self):
        for coefs in self.stages:
            self.assertEqual(coefs, sorted(coefs))
            for a in coefs:
                self.assertTrue(0.0 < a < 1.0)

    def test_stopband_passband_and_unity_gain_at_zero(self):
        for coefs, passband in zip(self.stages, self.passbands):
            with self.subTest(count=len(coefs)):
                stop = np.linspace(0.5 - passband, 0.5, 257)
                self.assertLess(np.max(np.abs(polyphase_response(coefs, stop))), 10 ** (-100 / 20))
                band = np.linspace(0.0, passband, 129)
                gain_db = 20 * np.log10(np.abs(polyphase_response(coefs, band)))
                self.assertLess(np.max(np.abs(gain_db)), 1e-3)
                self.assertAlmostEqual(abs(polyphase_response(coefs, [0.0])[0]), 1.0, places=9)

    def test_stage_two_keeps_what_stage_one_passes(self):
        # What folds below stage 1's stopband edge when stage 2 halves the
        # rate must lie in stage 2's stopband: stage 2's passband reaches
        # that edge (and so covers stage 1's passband).
        self.assertGreaterEqual(tool.PASS2 * 2.0, tool.PASS1 - 1e-12)
        self.assertGreaterEqual(tool.PASS2 * 2.0, 0.5 - tool.PASS1 - 1e-12)

    def test_cascade_delay_is_the_way_up_and_downs_delay_below_two_kilohertz(self):
        # In band, one stage's way up and down is (A0(z)^2 + z^-1 A1(z)^2) / 2
        # at its lower rate; stage 2's sits inside stage 1's at twice the
        # working rate. Its phase delay below 2 kHz is what a stage delays
        # its input by to add a copy that took the way.
        def pair(coefs, w):
            z1 = np.exp(-1j * w)
            branches = [np.ones_like(z1), np.ones_like(z1)]
            for i, a in enumerate(coefs):
                branches[i % 2] = branches[i % 2] * (a + z1) / (1.0 + a * z1)
            return 0.5 * (branches[0] ** 2 + z1 * branches[1] ** 2)

        s1, s2 = self.stages
        w = 2 * np.pi * np.linspace(20.0, 2000.0, 100) / 44100.0
        h = pair(s1, w) * pair(s2, w / 2)
        delay = -np.unwrap(np.angle(h)) / w
        self.assertLess(np.max(np.abs(delay - tool.cascade_delay_samples(s1, s2))), 0.05)
        self.assertLess(np.max(np.abs(20 * np.log10(np.abs(h)))), 1e-3)
        # What the input is delayed by: whole samples and the all-pass.
        whole, a = tool.split_delay(tool.cascade_delay_samples(s1, s2))
        z1 = np.exp(-1j * w)
        match = z1 ** whole * (float(a) + z1) / (1.0 + float(a) * z1)
        self.assertLess(np.max(np.abs(-np.unwrap(np.angle(match)) / w - delay)), 0.05)

    def test_passband_reaches_twenty_kilohertz_at_44100(self):
        self.assertGreaterEqual(tool.PASS1 * 88200.0, 20000.0)

    def test_first_stage_attenuates_what_folds_from_just_above_nyquist(self):
        # A product at 22.4 kHz (at 44.1 kHz) folds back to 21.7 kHz: at
        # least 30 dB down before it does.
        coefs = self.stages[0]
        gain = np.abs(polyphase_response(coefs, [22414.5 / 88200.0])[0])
        self.assertLess(20 * np.log10(gain), -30.0)


if __name__ == '__main__':
    unittest.main()
