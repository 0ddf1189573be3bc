"""Checks on the drum sample banks and the click in resources/drums/ and on
their tool (tools/make_drum_banks.py).

Run from the repository root:  /usr/bin/python3 -m unittest discover -s tests/tools
"""

import os
import sys
import tempfile
import unittest

import numpy as np
import soundfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
DRUMS = os.path.join(ROOT, 'resources', 'drums')
sys.path.insert(0, os.path.join(ROOT, 'tools'))
import make_drum_banks  # noqa: E402

SLOT = 48000
SLOTS = 32
REACHABLE = range(31)   # slots that notes reach; 31 is reached by none


def read(name):
    data, rate = soundfile.read(os.path.join(DRUMS, name + '.flac'), dtype='float64', always_2d=True)
    return data, rate


def centroid(x, rate=48000):
    """Spectral centroid of the first 200 ms, in Hz."""
    seg = x[:9600]
    power = np.abs(np.fft.rfft(seg)) ** 2
    freqs = np.fft.rfftfreq(len(seg), 1.0 / rate)
    return float((power * freqs).sum() / power.sum())


class BankTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.banks = {}
        cls.rates = {}
        for name in ('low', 'mid', 'high'):
            data, rate = read(name)
            cls.banks[name] = data
            cls.rates[name] = rate

    def slot(self, bank, s):
        return self.banks[bank][s * SLOT:(s + 1) * SLOT, 0]

    def test_layout(self):
        for name, data in self.banks.items():
            with self.subTest(bank=name):
                self.assertEqual(self.rates[name], 48000)
                self.assertEqual(data.shape, (SLOTS * SLOT, 1))

    def test_peaks_at_most_one(self):
        for name, data in self.banks.items():
            self.assertLessEqual(np.max(np.abs(data)), 1.0, name)

    def test_no_slot_is_silent(self):
        for name in self.banks:
            for s in range(SLOTS):
                with self.subTest(bank=name, slot=s):
                    self.assertGreater(np.max(np.abs(self.slot(name, s))), 0.05)

    def test_layers_get_louder_from_low_to_high(self):
        for s in REACHABLE:
            with self.subTest(slot=s):
                peaks = [np.max(np.abs(self.slot(b, s))) for b in ('low', 'mid', 'high')]
                rms = [np.sqrt(np.mean(self.slot(b, s)[:4800] ** 2)) for b in ('low', 'mid', 'high')]
                self.assertLess(peaks[0], peaks[1])
                self.assertLessEqual(peaks[1], peaks[2])
                self.assertLess(rms[0], rms[1])
                self.assertLess(rms[1], rms[2])

    def test_hits_sound_from_their_first_samples_and_end_in_silence(self):
        # The player fires a slot on a beat: its attack must be at the start,
        # and the end of the slot must not click when the hit is cut off.
        for name in self.banks:
            for s in range(SLOTS):
                x = self.slot(name, s)
                with self.subTest(bank=name, slot=s):
                    self.assertGreater(np.max(np.abs(x[:1920])), 0.3 * np.max(np.abs(x)))
                    self.assertLess(np.max(np.abs(x[-48:])), 1e-3)

    def test_slots_hold_the_drum_of_their_note(self):
        # A few unmistakable drums by where their energy lies: a slot shifted
        # or swapped by a fault in the tool shows here.
        cases = [
            (0, 'kick (35)', 0, 300),
            (1, 'kick (36)', 0, 300),
            (3, 'snare (38)', 200, 3000),
            (7, 'closed hi-hat (42)', 5000, 24000),
            (11, 'open hi-hat (46)', 3000, 24000),
            (8, 'floor tom (43)', 50, 400),
            (16, 'ride (51)', 4000, 24000),
            (30, '24" ride (89)', 2000, 24000),
        ]
        for s, what, low, high in cases:
            with self.subTest(slot=s, drum=what):
                c = centroid(self.slot('mid', s))
                self.assertTrue(low <= c <= high, '%s centroid %.0f Hz' % (what, c))
        # Pitched substitutes sit where their drums do relative to each other.
        self.assertLess(centroid(self.slot('mid', 6)), centroid(self.slot('mid', 8)))    # low floor < high floor tom
        self.assertLess(centroid(self.slot('mid', 13)), centroid(self.slot('mid', 15)))  # hi-mid < high tom


class BipTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        data, cls.rate = read('bip')
        cls.bip = data[:, 0]

    def test_length_and_peak(self):
        self.assertEqual(self.rate, 48000)
        self.assertEqual(len(self.bip), 7681)
        self.assertTrue(0.95 <= np.max(np.abs(self.bip)) <= 1.0)

    def test_short_bright_and_clean_at_the_end(self):
        x = self.bip
        # Above a bass guitar's range, so it is heard over the bass.
        self.assertGreater(centroid(x), 1000.0)
        # Its energy is over within the first 60 ms, and it ends at silence.
        energy = np.cumsum(x ** 2)
        self.assertGreater(energy[2880] / energy[-1], 0.99)
        self.assertLess(abs(x[-1]), 1e-4)
        # It starts at once (the beat is on its first samples).
        self.assertGreater(np.max(np.abs(x[:96])), 0.5)


class NoticeTest(unittest.TestCase):
    def test_credits_the_recordings_and_their_licence(self):
        with open(os.path.join(DRUMS, 'NOTICE'), encoding='utf-8') as f:
            text = f.read()
        for needed in ('GMRockKit', 'Glen MacArthur', 'hydrogen-data', 'GPL-2+'):
            self.assertIn(needed, text)


@unittest.skipUnless(os.path.isdir(make_drum_banks.KIT_DIR),
                     'hydrogen-data is not installed: the committed banks are not compared with the tool')
class RegenerationTest(unittest.TestCase):
    def test_committed_files_are_what_the_tool_makes(self):
        with tempfile.TemporaryDirectory() as out:
            self.assertEqual(os.system('"%s" "%s" --out "%s" >/dev/null'
                                       % (sys.executable, os.path.join(ROOT, 'tools', 'make_drum_banks.py'), out)), 0)
            for name in ('low', 'mid', 'high', 'bip'):
                with self.subTest(name):
                    fresh, _ = soundfile.read(os.path.join(out, name + '.flac'), dtype='int32')
                    committed, _ = soundfile.read(os.path.join(DRUMS, name + '.flac'), dtype='int32')
                    self.assertTrue(np.array_equal(fresh, committed),
                                    '%s differs from the tool output: run tools/make_drum_banks.py' % name)
            with open(os.path.join(out, 'NOTICE'), encoding='utf-8') as f, \
                    open(os.path.join(DRUMS, 'NOTICE'), encoding='utf-8') as g:
                self.assertEqual(f.read(), g.read())


if __name__ == '__main__':
    unittest.main()
