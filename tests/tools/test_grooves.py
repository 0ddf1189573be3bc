"""Checks on the groove tables (resources/Grooves.h/.cpp) and their tool.

The properties are checked on the committed C++ itself, read back with a small
parser of its own, so a hand edit of the tables or a fault in the tool shows.

Run from the repository root:  /usr/bin/python3 -m unittest discover -s tests/tools
"""

import os
import re
import shutil
import sys
import tempfile
import unittest
from collections import Counter

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, 'tools'))
import make_grooves  # noqa: E402

# style: (groove, hits, length in half notes, editor item text or None)
STYLE_TABLE = {
    1: ('rockGroove1', 9, 2, 'Rock loop 1'),
    2: ('rockGroove2', 14, 2, 'Rock loop 2'),
    3: ('rockGroove3', 18, 2, 'Rock loop 3'),
    4: ('rockGroove4', 23, 2, 'Rock loop 4'),
    5: ('funkGroove1', 19, 2, 'Funk loop 1'),
    6: ('funkGroove2', 67, 4, 'Funk loop 2'),
    7: ('funkGroove3', 24, 2, 'Funk loop 3'),
    8: ('funkGroove4', 32, 2, 'Funk loop 4'),
    9: ('funkLoop1', 76, 8, None),
    10: ('jazzGroove1', 15, 2, 'Jazz loop 1'),
    11: ('jazzLoop1', 58, 8, None),
    12: ('jazzLoop2', 53, 8, 'Jazz groove 2'),
    13: ('raggaeGroove1', 8, 2, 'Raggae loop 1'),
    14: ('raggaeGroove2', 10, 2, 'Raggae loop 2'),
    15: ('skaGroove1', 16, 2, 'Ska loop 1'),
    16: ('skaGroove2', 12, 2, 'Ska loop 2'),
    17: ('bluesGroove1', 12, 2, 'Blues loop 1'),
    18: ('bluesGroove2', 12, 2, 'Blues loop 2'),
    19: ('bluesLoop1', 52, 8, 'Blues groove 1'),
    20: ('bluesLoop2', 54, 8, 'Blues groove 2'),
    21: ('motownGroove1', 29, 4, 'Motown loop 1'),
    22: ('motownLoop1', 61, 8, 'Motown groove 1'),
    23: ('punckGroove1', 24, 2, 'Punk loop 1'),
    24: ('rocknrollGroove', 36, 2, 'Rock n roll loop 1'),
    25: ('bossaLoop1', 94, 8, 'Bossa Groove 1'),
}

ROCK_GROOVE_1 = [(35, 116, 0), (62, 127, 0), (39, 122, 0.5), (62, 124, 0.5), (35, 116, 1),
                 (62, 127, 1), (35, 107, 1.25), (39, 127, 1.5), (62, 127, 1.5)]
SKA_GROOVE_2 = [(35, 107, 0), (42, 107, 0.25), (42, 93, 0.375), (38, 127, 0.5), (42, 113, 0.75),
                (42, 93, 0.875), (35, 107, 1), (42, 111, 1.25), (42, 86, 1.375), (38, 127, 1.5),
                (42, 118, 1.75), (42, 83, 1.875)]

KICKS = {35, 36}
SNARES = {38, 40}
BACKBEAT = {37, 38, 39, 40}   # cross-stick, snare, clap, rimshot
RIDES = {51, 53, 89}


def read_tables():
    """The committed Grooves.cpp, parsed: arrays by name, plus the style tables."""
    with open(make_grooves.SOURCE, encoding='utf-8') as f:
        text = f.read()
    arrays = {}
    for name, body in re.findall(r'const float (\w+)\[\d+\] = \{(.*?)\};', text, re.S):
        values = [float(v.rstrip('f')) for v in re.findall(r'-?[\d.]+f', body)]
        arrays[name] = [tuple(values[i:i + 3]) for i in range(0, len(values), 3)]

    def block(name):
        return re.search(name + r'\[\w+\] = \{(.*?)\};', text, re.S).group(1)

    events = re.findall(r'\w+', block('grooveEvents'))
    counts = [int(v) for v in re.findall(r'-?\d+', block('grooveEventCounts'))]
    lengths = [int(v) for v in re.findall(r'-?\d+', block('grooveLengths'))]
    names = re.findall(r'"((?:[^"\\]|\\.)*)"', block('grooveDisplayNames'))
    conversion = [int(v) for v in re.findall(r'-?\d+', block('conversionTable'))]
    return arrays, events, counts, lengths, names, conversion


class CommittedTablesTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        (cls.arrays, cls.events, cls.counts, cls.lengths,
         cls.names, cls.conversion) = read_tables()

    def groove(self, style):
        return self.arrays[self.events[style - 1]]

    def test_committed_files_are_what_the_tool_makes(self):
        header, source = make_grooves.generate()
        for path, expected in ((make_grooves.HEADER, header), (make_grooves.SOURCE, source)):
            with open(path, encoding='utf-8') as f:
                self.assertEqual(f.read(), expected,
                                 '%s differs from the tool output: run tools/make_grooves.py' % path)

    def test_style_table(self):
        self.assertEqual(len(self.events), 25)
        for style, (name, hits, length, display) in STYLE_TABLE.items():
            with self.subTest(style=style):
                self.assertEqual(self.events[style - 1], name)
                self.assertEqual(self.counts[style - 1], hits)
                self.assertEqual(len(self.arrays[name]), hits)
                self.assertEqual(self.lengths[style - 1], length)
                self.assertEqual(self.names[style - 1], display or '')

    def test_printed_grooves_exact(self):
        self.assertEqual(self.arrays['rockGroove1'], [tuple(map(float, h)) for h in ROCK_GROOVE_1])
        self.assertEqual(self.arrays['skaGroove2'], [tuple(map(float, h)) for h in SKA_GROOVE_2])

    def test_every_hit_is_playable(self):
        for style in STYLE_TABLE:
            hits, length = self.groove(style), self.lengths[style - 1]
            with self.subTest(style=style):
                times = [t for _, _, t in hits]
                self.assertEqual(times, sorted(times), 'not sorted by time')
                self.assertLessEqual(max(Counter(times).values()), 4, 'more than four hits on a time')
                for note, velocity, time in hits:
                    self.assertEqual(note, int(note))
                    self.assertEqual(velocity, int(velocity))
                    self.assertGreaterEqual(self.conversion[int(note) - 1], 0, 'note %d has no slot' % note)
                    self.assertTrue(5 <= velocity <= 127, velocity)
                    self.assertTrue(0 <= time < length, time)

    def test_conversion_table(self):
        expected = {}
        for first, last, slot in [(35, 53, 0), (61, 63, 19), (77, 79, 22), (83, 85, 25), (87, 89, 28)]:
            for note in range(first, last + 1):
                expected[note] = slot + note - first
        self.assertEqual(len(self.conversion), 89)
        for note in range(1, 90):
            self.assertEqual(self.conversion[note - 1], expected.get(note, -1), note)
        # Slot 31 is reached by no note.
        self.assertNotIn(31, self.conversion)

    def test_hidden_jazz_style_uses_notes_89_and_78(self):
        notes = {int(n) for n, _, _ in self.groove(11)}
        self.assertIn(89, notes)
        self.assertIn(78, notes)
        self.assertEqual(self.conversion[89 - 1], 30)
        self.assertEqual(self.conversion[78 - 1], 23)

    def test_rock_styles_have_a_backbeat_on_2_and_4(self):
        for style in (1, 2, 3, 4, 21, 22, 23, 24):
            with self.subTest(style=style):
                hits = self.groove(style)
                length = self.lengths[style - 1]
                for bar in range(length // 2):
                    for beat in (1, 3):
                        at = 2 * bar + 0.5 * beat
                        loud = [v for n, v, t in hits if n in BACKBEAT and abs(t - at) < 0.02]
                        self.assertTrue(loud and max(loud) >= 100, 'bar %d beat %d' % (bar + 1, beat + 1))

    def test_funk_styles_have_ghost_notes(self):
        for style in (5, 6, 7, 8, 9):
            with self.subTest(style=style):
                ghosts = [v for n, v, _ in self.groove(style) if n in SNARES and v < 50]
                self.assertGreaterEqual(len(ghosts), 2)

    def test_swing_styles_put_the_skip_note_late_in_the_beat(self):
        # The ride's (or hi-hat's) off-beat note sits on the last triplet of
        # the beat, not on the straight eighth.
        for style, cymbals in ((10, RIDES), (12, RIDES), (17, {42}), (18, RIDES), (19, {42}), (20, RIDES)):
            with self.subTest(style=style):
                # Position within the beat, 0 to 1; notes a little ahead of or
                # behind a beat count as on it.
                within = [(t / 0.5) % 1.0 for n, _, t in self.groove(style) if n in cymbals]
                skips = [w for w in within if 0.1 < w < 0.9]
                self.assertTrue(skips)
                for w in skips:
                    self.assertAlmostEqual(w, 2 / 3, delta=0.02)

    def test_one_drop_leaves_beat_1_to_the_hi_hat_and_drops_on_3(self):
        hits = self.groove(13)
        self.assertFalse([n for n, _, t in hits if n in KICKS | BACKBEAT and t < 0.5])
        self.assertEqual({int(n) for n, _, t in hits if abs(t - 1.0) < 0.01 and n != 42}, {35, 37})


class ToolValidationTest(unittest.TestCase):
    """The tool refuses groove files that the player could not play as written."""

    def setUp(self):
        self.dir = tempfile.mkdtemp()
        for path in os.listdir(make_grooves.GROOVE_DIR):
            if path.endswith('.txt'):
                shutil.copy(os.path.join(make_grooves.GROOVE_DIR, path), self.dir)

    def tearDown(self):
        shutil.rmtree(self.dir)

    def replace_hits(self, filename, hits):
        path = os.path.join(self.dir, filename)
        with open(path, encoding='utf-8') as f:
            header = [l for l in f if not re.match(r'^\d', l)]
        with open(path, 'w', encoding='utf-8') as f:
            f.writelines(header + ['%s\n' % h for h in hits])

    def test_the_shipped_files_pass(self):
        self.assertEqual(len(make_grooves.load_grooves(self.dir)), 25)

    def test_faults_are_refused(self):
        cases = {
            'unsorted': ['35 100 0.5', '38 100 0.25'],
            'five on one time': ['35 100 0', '38 100 0', '42 100 0', '49 100 0', '51 100 0'],
            'velocity 4': ['35 4 0'],
            'velocity 128': ['35 128 0'],
            'note without a slot': ['60 100 0'],
            'time at the length': ['35 100 2'],
            'negative time': ['35 100 -0.1'],
            'two fields': ['35 100'],
        }
        for what, hits in cases.items():
            with self.subTest(what):
                self.replace_hits('01_rockGroove1.txt', hits)
                with self.assertRaises(make_grooves.GrooveError):
                    make_grooves.load_grooves(self.dir)

    def test_a_missing_style_is_refused(self):
        os.remove(os.path.join(self.dir, '16_skaGroove2.txt'))
        with self.assertRaises(make_grooves.GrooveError):
            make_grooves.load_grooves(self.dir)


if __name__ == '__main__':
    unittest.main()
