"""Checks on the preset tool (tools/make_presets.py) and the committed presets/.

Run from the repository root:  /usr/bin/python3 -m unittest discover -s tests/tools

The parameter table of the tool is compared with the renderer's --list-params when a
built renderer is found: $GRAVELMOOR_RENDER, else $BUILD_DIR/bin/gravelmoor-render
(BUILD_DIR defaults to build).  The renderer's own tests load and render every preset.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
TOOL = os.path.join(ROOT, 'tools', 'make_presets.py')
PRESETS = os.path.join(ROOT, 'presets')
sys.path.insert(0, os.path.join(ROOT, 'tools'))
import make_presets  # noqa: E402


def run_tool(*args):
    return subprocess.run([sys.executable, TOOL, *args], capture_output=True, text=True)


def find_renderer():
    explicit = os.environ.get('GRAVELMOOR_RENDER')
    if explicit:
        return explicit
    build = os.path.join(ROOT, os.environ.get('BUILD_DIR', 'build'))
    path = os.path.join(build, 'bin', 'gravelmoor-render')
    return path if os.access(path, os.X_OK) else None


class CommittedPresetsTest(unittest.TestCase):

    def test_committed_files_are_the_tool_output(self):
        r = run_tool('--check')
        self.assertEqual(r.returncode, 0, r.stderr)

    def test_eight_tones_or_more_each_described(self):
        names = [name for name, _, _ in make_presets.PRESETS]
        self.assertGreaterEqual(len(names), 8)
        self.assertEqual(len(set(names)), len(names))
        for name, description, settings in make_presets.PRESETS:
            with self.subTest(name=name):
                self.assertRegex(name, r'^[a-z0-9]+(-[a-z0-9]+)*$')     # usable as --preset NAME
                self.assertGreater(len(description), 30)
                self.assertNotIn('\t', description)
                self.assertIn('volume', settings)                        # each sets its own level
                self.assertIn('cab', settings)

    def test_every_file_holds_every_parameter_in_order(self):
        ids = [p[0] for p in make_presets.PARAMETERS]
        for name, _, _ in make_presets.PRESETS:
            with self.subTest(name=name):
                with open(os.path.join(PRESETS, name + '.xml'), encoding='utf-8') as f:
                    text = f.read()
                found = re.findall(r'\s([A-Za-z_0-9]+)="([^"]*)"', text.split('<GravelmoorSETTINGS', 1)[1])
                self.assertEqual([k for k, _ in found], ids)
                for _, v in found:
                    self.assertTrue(0.0 <= float(v) <= 1.0, v)


class ToolTest(unittest.TestCase):

    def test_host_values(self):
        # (kind, minimum, maximum, plain) -> host value, or None for a refused value.
        cases = [
            ('int', 1, 13, 3, 2 / 12), ('int', 1, 13, 8, 7 / 12), ('int', 0, 6, 6, 1.0),
            ('float', 0.01, 1.0, 0.01, 0.0), ('float', 10.0, 300.0, 60.0, 50 / 290),
            ('bool', 0, 1, True, 1.0), ('bool', 0, 1, False, 0.0),
            ('int', 1, 13, 2.5, None), ('int', 1, 13, 14, None), ('float', 0.0, 1.0, 1.5, None),
            ('float', 0.0, 1.0, -0.1, None), ('bool', 0, 1, 0.7, None), ('int', 1, 13, True, None),
        ]
        for kind, lo, hi, plain, expected in cases:
            with self.subTest(kind=kind, plain=plain):
                if expected is None:
                    with self.assertRaises(ValueError):
                        make_presets.host_value(kind, lo, hi, plain)
                else:
                    self.assertAlmostEqual(make_presets.host_value(kind, lo, hi, plain), expected, places=12)

    def test_a_bad_setting_names_its_parameter(self):
        for settings, fragment in (({'cab': 14}, 'cab'), ({'Volume': 0.5}, 'Volume'),
                                   ({'boost2': 1.0}, 'boost2')):
            with self.subTest(settings=settings):
                with self.assertRaises(ValueError) as raised:
                    make_presets.preset_document(settings)
                self.assertIn(fragment, str(raised.exception))

    def test_check_finds_changed_missing_and_extra_files(self):
        with tempfile.TemporaryDirectory() as tmp:
            out = os.path.join(tmp, 'presets')
            shutil.copytree(PRESETS, out)
            self.assertEqual(run_tool('--check', '--out-dir', out).returncode, 0)
            with open(os.path.join(out, 'doom.xml'), 'a', encoding='utf-8') as f:
                f.write(' ')
            os.remove(os.path.join(out, 'clean-di.xml'))
            with open(os.path.join(out, 'mine.xml'), 'w', encoding='utf-8') as f:
                f.write('<GravelmoorSETTINGS/>')
            r = run_tool('--check', '--out-dir', out)
            self.assertEqual(r.returncode, 1)
            for name in ('doom.xml', 'clean-di.xml', 'mine.xml'):
                self.assertIn(name, r.stderr)
            # Writing brings the folder back to the tool's output.
            os.remove(os.path.join(out, 'mine.xml'))
            self.assertEqual(run_tool('--out-dir', out).returncode, 0)
            self.assertEqual(run_tool('--check', '--out-dir', out).returncode, 0)


@unittest.skipUnless(find_renderer(), 'no built gravelmoor-render (set GRAVELMOOR_RENDER or BUILD_DIR)')
class ParameterTableTest(unittest.TestCase):

    def test_table_is_the_processors(self):
        r = subprocess.run([find_renderer(), '--list-params'], capture_output=True, text=True)
        self.assertEqual(r.returncode, 0, r.stderr)
        listed = []
        for line in r.stdout.splitlines()[1:]:
            if line.startswith(' '):
                continue                                       # entries of a choice parameter
            m = re.match(r'^(\S+)\s.*\s(float|int|bool)\s+(off/on|\S+ to \S+)\s+(\S+)$', line)
            self.assertIsNotNone(m, line)
            listed.append(m.groups())
        self.assertEqual(len(listed), len(make_presets.PARAMETERS))
        for (pid, kind, rng, default), (tid, tkind, lo, hi, tdefault) in zip(listed, make_presets.PARAMETERS):
            with self.subTest(id=pid):
                self.assertEqual((pid, kind), (tid, tkind))
                if kind == 'bool':
                    self.assertEqual(default, 'on' if tdefault else 'off')
                else:
                    a, b = (float(x) for x in rng.split(' to '))
                    self.assertEqual((a, b), (lo, hi))
                    self.assertAlmostEqual(float(default), tdefault, places=3)


if __name__ == '__main__':
    unittest.main()
