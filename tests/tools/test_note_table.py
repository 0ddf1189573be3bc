"""Checks on the tuner's note table generator (tools/make_note_table.py).

Run from the repository root:  /usr/bin/python3 -m unittest discover -s tests/tools
"""

import math
import os
import subprocess
import sys
import tempfile
import unittest

import numpy as np

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
TOOL = os.path.join(ROOT, 'tools', 'make_note_table.py')
sys.path.insert(0, os.path.join(ROOT, 'tools'))
import make_note_table  # noqa: E402

FILES = ('NoteTable.h', 'NoteTable.cpp')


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


class TableValuesTest(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        cls.freq, cls.upper, cls.lower, cls.names = make_note_table.build()

    def test_fifty_five_equal_tempered_notes_from_b0_to_f5(self):
        self.assertEqual(len(self.freq), 55)
        self.assertEqual(self.freq[0], np.float32(30.867706))
        self.assertEqual(self.freq[46], np.float32(440.0))
        self.assertEqual(self.freq[54], np.float32(698.4565))
        for i in range(54):
            ratio = float(self.freq[i + 1]) / float(self.freq[i])
            self.assertAlmostEqual(ratio, 2 ** (1 / 12), delta=2e-7)

    def test_bounds_a_quarter_tone_either_side_sharing_edges(self):
        for i in range(55):
            with self.subTest(i=i):
                self.assertAlmostEqual(math.log2(self.upper[i] / self.freq[i]) * 24, 1.0, delta=1e-5)
                self.assertAlmostEqual(math.log2(self.freq[i] / self.lower[i]) * 24, 1.0, delta=1e-5)
                if i < 54:
                    self.assertEqual(self.upper[i], self.lower[i + 1])

    def test_names_cycle_without_octave(self):
        self.assertEqual(self.names[:12], ['B', 'C', 'C#', 'D', 'Eb', 'E', 'F', 'F#', 'G', 'G#', 'A', 'Bb'])
        self.assertEqual(self.names[46], 'A')
        self.assertEqual(self.names[54], 'F')
        for i in range(12, 55):
            self.assertEqual(self.names[i], self.names[i - 12])

    def test_every_literal_reads_back_as_the_same_float(self):
        for v in self.freq + self.upper + self.lower:
            text = make_note_table.literal(v)
            self.assertTrue(text.endswith('f'))
            self.assertEqual(np.float32(float(text[:-1])), v)


if __name__ == '__main__':
    unittest.main()
