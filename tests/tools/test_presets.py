"""Checks on the preset tool (tools/make_presets.py) and the committed presets/.

Run from the repository root:  /usr/bin/python3 -m unittest discover -s tests/tools

The levelling, and so the check that the committed files are the tool's output, needs a
built renderer: $GRAVELMOOR_RENDER, else $BUILD_DIR/bin/gravelmoor-render (BUILD_DIR
defaults to build).  Without one those tests are skipped; the rest run anyway.  The
renderer's own tests load and render every preset.
"""

import math
import os
import re
import subprocess
import sys
import tempfile
import unittest

import numpy as np
import soundfile
from scipy import signal

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
TOOL = os.path.join(ROOT, 'tools', 'make_presets.py')
PRESETS = os.path.join(ROOT, 'presets')
sys.path.insert(0, os.path.join(ROOT, 'tools'))
import make_demo_riff  # noqa: E402
import make_presets  # noqa: E402


def find_renderer():
    explicit = os.environ.get('GRAVELMOOR_RENDER')
    if explicit:
        return explicit
    build = os.path.join(ROOT, os.environ.get('BUILD_DIR', 'build'))
    path = os.path.join(build, 'bin', 'gravelmoor-render')
    return path if os.access(path, os.X_OK) else None


RENDERER = find_renderer()
NO_RENDERER = ('no built gravelmoor-render, so the presets cannot be rendered: build it '
               '(build/bin/gravelmoor-render), or set GRAVELMOOR_RENDER or BUILD_DIR')


def run_tool(*args):
    return subprocess.run([sys.executable, TOOL, '--renderer', RENDERER or '', *args],
                          capture_output=True, text=True)


def without_volume(text):
    return re.sub(r'\svolume="[^"]*"', ' volume=""', text)


class CommittedPresetsTest(unittest.TestCase):

    @unittest.skipUnless(RENDERER, NO_RENDERER)
    def test_committed_files_are_the_tool_output(self):
        r = run_tool('--check')
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)

    def test_every_setting_but_the_level_is_the_tools(self):
        # Needs no renderer: the committed volumes put into the tool's documents give the
        # committed files, so only the levelling (checked above) can differ.
        volumes = {name: make_presets.committed_volume(os.path.join(PRESETS, name + '.xml'))
                   for name, _, _ in make_presets.PRESETS}
        self.assertNotIn(None, volumes.values())
        stale, extra = make_presets.differences(make_presets.outputs(volumes), PRESETS)
        self.assertEqual((stale, extra), ([], []))

    def test_eight_tones_or_more_each_described(self):
        names = [name for name, _, _ in make_presets.PRESETS]
        self.assertGreaterEqual(len(names), 8)
        self.assertEqual(len(set(names)), len(names))
        for name, description, settings in make_presets.PRESETS:
            with self.subTest(name=name):
                self.assertRegex(name, r'^[a-z0-9]+(-[a-z0-9]+)*$')     # usable as --preset NAME
                self.assertGreater(len(description), 30)
                self.assertNotIn('\t', description)
                self.assertNotIn('volume', settings)                     # the levelling sets it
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


@unittest.skipUnless(RENDERER, NO_RENDERER)
class LevelTest(unittest.TestCase):
    """The demo riff at a DI level, peaks at -12 dBFS, through each committed preset file."""

    # Every preset reads the reference loudness give or take 1 LU, with no sample over -1 dBFS.
    CASES = ['clean-di', 'vintage-tube', 'modern-growl', 'fuzz-drive', 'chorus-bass', 'dub-delay', 'slap-funk', 'doom']

    def test_each_preset_reads_the_reference_loudness_without_peaking(self):
        self.assertEqual(sorted(self.CASES),
                         sorted(name for name, _, _ in make_presets.PRESETS))
        rate = make_demo_riff.DEFAULT_RATE
        riff = make_demo_riff.render(make_demo_riff.DEFAULT_SECONDS, rate)
        riff *= 10.0 ** (-12.0 / 20.0) / np.max(np.abs(riff))
        with tempfile.TemporaryDirectory() as tmp:
            source = os.path.join(tmp, 'riff.wav')
            make_demo_riff.write_wav24(source, riff, rate)
            x, _ = soundfile.read(source)
            self.assertAlmostEqual(make_presets.peak_dbfs(x), -12.0, places=4)
            out = os.path.join(tmp, 'out.wav')
            for name in self.CASES:
                with self.subTest(preset=name):
                    path = os.path.join(PRESETS, name + '.xml')
                    r = subprocess.run([RENDERER, source, out, '--state', path, '--tail', '%g' % make_presets.TAIL_S],
                                       capture_output=True, text=True)
                    self.assertEqual(r.returncode, 0, r.stderr)
                    y, out_rate = soundfile.read(out, always_2d=True)
                    self.assertEqual((out_rate, y.shape[1]), (rate, 1))   # mono in, mono out
                    loudness = make_presets.integrated_loudness(y, out_rate)
                    self.assertLessEqual(make_presets.peak_dbfs(y), -1.0)
                    self.assertLessEqual(abs(loudness - make_presets.REFERENCE_LUFS), make_presets.REFERENCE_TOLERANCE_LU)

    def test_volume_is_a_plain_output_gain_of_twice_its_value(self):
        # The levelling scales a measured volume by the loudness it is off by: that holds
        # when volume is the last gain in the chain.  A driven preset, so a volume that
        # acted before the tube would show.  0.5 is unity; v gives 2 v.
        rate = make_demo_riff.DEFAULT_RATE
        with tempfile.TemporaryDirectory() as tmp:
            source = os.path.join(tmp, 'riff.wav')
            make_demo_riff.write_wav24(source, make_demo_riff.render(3.0, rate), rate)
            state = os.path.join(PRESETS, 'fuzz-drive.xml')

            def render(volume):
                out = os.path.join(tmp, 'out-%g.wav' % volume)
                r = subprocess.run([RENDERER, source, out, '--state', state, '--tail', '0.5',
                                    '--set', 'volume=%g' % volume], capture_output=True, text=True)
                self.assertEqual(r.returncode, 0, r.stderr)
                return soundfile.read(out)[0]

            unity = render(0.5)
            self.assertGreater(np.max(np.abs(unity)), 0.01)
            for volume in (0.05, 0.25, 0.8, 1.0):
                with self.subTest(volume=volume):
                    y = render(volume)
                    self.assertEqual(y.shape, unity.shape)
                    self.assertLess(np.max(np.abs(y - 2.0 * volume * unity)), 1e-6 * np.max(np.abs(y)) + 1e-9)


class LoudnessMeterTest(unittest.TestCase):

    @staticmethod
    def tone(rate, hz, segments, layout):
        """A sine of constant phase through segments of (peak dBFS or None for silence,
        seconds); 'mono' is one channel, 'stereo' the same in two, 'left' two with the
        right one silent."""
        parts, start = [], 0
        for level, seconds in segments:
            n = int(round(seconds * rate))
            amplitude = 0.0 if level is None else 10.0 ** (level / 20.0)
            parts.append(amplitude * np.sin(2.0 * np.pi * hz * (start + np.arange(n)) / rate))
            start += n
        x = np.concatenate(parts)
        return {'mono': x, 'stereo': np.stack((x, x), axis=1),
                'left': np.stack((x, np.zeros_like(x)), axis=1)}[layout]

    def test_known_results(self):
        # Each channel counts with weight 1, so a full-scale 997 Hz sine in one channel
        # reads -3.01 LUFS, the same sine at -23 dBFS in both channels -23 LUFS, and a
        # mono signal 3.01 LU under the same signal on both channels.  The gated cases
        # are tones at 1 kHz in both channels whose quiet parts the gates must drop.
        # (what, rate, Hz, segments, layout, LUFS, tolerance)
        cases = [
            ('full scale, one channel', 48000, 997, [(0.0, 10)], 'mono', -3.01, 0.01),
            ('full scale, left of two', 48000, 997, [(0.0, 10)], 'left', -3.01, 0.01),
            ('-23 dBFS in both', 48000, 997, [(-23.0, 20)], 'stereo', -23.0, 0.01),
            ('-23 dBFS in both, 44.1 kHz', 44100, 997, [(-23.0, 20)], 'stereo', -23.0, 0.05),
            ('-23 dBFS in both, 96 kHz', 96000, 997, [(-23.0, 20)], 'stereo', -23.0, 0.05),
            ('-20 dBFS in one', 48000, 997, [(-20.0, 20)], 'mono', -23.01, 0.01),
            ('quiet around loud', 48000, 1000, [(-36.0, 10), (-23.0, 60), (-36.0, 10)], 'stereo', -23.0, 0.1),
            ('near silence around', 48000, 1000,
             [(-72.0, 10), (-36.0, 10), (-23.0, 60), (-36.0, 10), (-72.0, 10)], 'stereo', -23.0, 0.1),
            ('6 dB steps', 48000, 1000, [(-26.0, 20), (-20.0, 20.1), (-26.0, 20)], 'stereo', -23.0, 0.1),
            ('silence first', 48000, 1000, [(None, 10), (-23.0, 20)], 'stereo', -23.0, 0.1),
            ('all under the absolute gate', 48000, 1000, [(-80.0, 10)], 'stereo', -math.inf, 0.0),
            ('shorter than a block', 48000, 1000, [(-20.0, 0.39)], 'stereo', -math.inf, 0.0),
        ]
        for what, rate, hz, segments, layout, expected, tolerance in cases:
            with self.subTest(what):
                measured = make_presets.integrated_loudness(self.tone(rate, hz, segments, layout), rate)
                if expected == -math.inf:
                    self.assertEqual(measured, -math.inf)
                else:
                    self.assertAlmostEqual(measured, expected, delta=tolerance)

    def test_k_weighting(self):
        # At 48 kHz, the coefficients the recommendation lists (shelf, then high-pass).
        listed = [[1.53512485958697, -2.69169618940638, 1.19839281085285, 1.0, -1.69065929318241, 0.73248077421585],
                  [1.0, -2.0, 1.0, 1.0, -1.99004745483398, 0.99007225036621]]
        np.testing.assert_allclose(make_presets.k_weighting(48000), listed, rtol=0, atol=1e-12)
        # At other rates, the same curve within a few hundredths of a dB up to 10 kHz.
        hz = [20.0, 38.0, 100.0, 997.0, 1682.0, 5000.0, 10000.0]
        _, h48 = signal.sosfreqz(make_presets.k_weighting(48000), worN=hz, fs=48000)
        for rate in (44100, 88200, 96000, 192000):
            with self.subTest(rate=rate):
                _, h = signal.sosfreqz(make_presets.k_weighting(rate), worN=hz, fs=rate)
                np.testing.assert_allclose(20 * np.log10(np.abs(h)), 20 * np.log10(np.abs(h48)), atol=0.05)


class LevellingTest(unittest.TestCase):

    def test_level(self):
        # A stand-in for a render: loudness and peak at volume 0.5, moving 1:1 in dB with
        # volume.  (what, LUFS at 0.5, peak at 0.5, first volume tried, volume chosen,
        # what the tool says of a tone that falls short)
        ceiling = 'peak at the -1 dBFS ceiling'
        ref = make_presets.REFERENCE_LUFS
        cases = [
            ('a loud tone comes down to the reference', ref + 6.0, -3.0, 0.5, 0.251, None),
            ('a quiet tone comes up to it', ref - 3.0, -9.0, 0.5, 0.706, None),
            ('a peaky tone stops under the ceiling', ref - 4.0, -3.0, 0.5, 0.629, ceiling),
            ('a committed volume over the ceiling comes down', ref - 2.0, -1.2, 0.515, 0.511, ceiling),
            ('a very quiet tone stops at full volume', ref - 8.0, -12.0, 0.5, 1.0, 'volume at its maximum'),
            ('a committed volume within 0.1 dB stays', ref, -8.0, 0.504, 0.504, None),
            ('one 0.17 dB off is levelled again', ref, -8.0, 0.51, 0.5, None),
        ]
        for what, loudness_half, peak_half, start, chosen, short in cases:
            with self.subTest(what):
                tried = []

                def measure(volume):
                    tried.append(volume)
                    gain = 20.0 * math.log10(volume / 0.5)
                    return loudness_half + gain, peak_half + gain

                volume, loudness, peak = make_presets.level(measure, start)
                self.assertAlmostEqual(volume, chosen, places=9)
                self.assertEqual(tried[-1], volume)                  # the result was measured
                self.assertEqual((loudness, peak), measure(volume))
                self.assertLessEqual(peak, -1.0)
                self.assertLessEqual(loudness, ref + 0.1)
                self.assertEqual(make_presets.shortfall(volume, loudness, peak), short)

    def test_a_silent_tone_is_an_error(self):
        with self.assertRaises(RuntimeError):
            make_presets.level(lambda volume: (-math.inf, -math.inf), 0.5)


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

    def test_differences_finds_changed_missing_and_extra_files(self):
        volumes = {name: 0.5 for name, _, _ in make_presets.PRESETS}
        files = make_presets.outputs(volumes)
        with tempfile.TemporaryDirectory() as out:
            for name, text in files.items():
                with open(os.path.join(out, name), 'w', encoding='utf-8', newline='\n') as f:
                    f.write(text)
            self.assertEqual(make_presets.differences(files, out), ([], []))
            with open(os.path.join(out, 'doom.xml'), 'a', encoding='utf-8') as f:
                f.write(' ')
            os.remove(os.path.join(out, 'clean-di.xml'))
            with open(os.path.join(out, 'mine.xml'), 'w', encoding='utf-8') as f:
                f.write('<GravelmoorSETTINGS/>')
            self.assertEqual(make_presets.differences(files, out), (['clean-di.xml', 'doom.xml'], ['mine.xml']))
            # Another volume is another file.
            self.assertIn('slap-funk.xml', make_presets.differences(
                make_presets.outputs({**volumes, 'slap-funk': 0.6}), out)[0])

    @unittest.skipUnless(RENDERER, NO_RENDERER)
    def test_levelling_afresh_gives_the_committed_levels_and_then_keeps_them(self):
        with tempfile.TemporaryDirectory() as tmp:
            out = os.path.join(tmp, 'presets')
            r = run_tool('--out-dir', out)
            self.assertEqual(r.returncode, 0, r.stderr)
            # Levelled from unity rather than from the committed volumes, each preset
            # lands within the 0.1 dB the tool lets a committed volume stay in ...
            for name in sorted(os.listdir(PRESETS)):
                with self.subTest(name=name):
                    with open(os.path.join(PRESETS, name), encoding='utf-8') as f:
                        committed = f.read()
                    with open(os.path.join(out, name), encoding='utf-8') as f:
                        fresh = f.read()
                    self.assertEqual(without_volume(fresh), without_volume(committed))
                    if name.endswith('.xml'):
                        ratio = (make_presets.committed_volume(os.path.join(out, name))
                                 / make_presets.committed_volume(os.path.join(PRESETS, name)))
                        self.assertLessEqual(abs(20.0 * math.log10(ratio)), make_presets.KEEP_DB)
            # ... and a second run keeps what the first one wrote: --check reports a changed
            # level, a missing file and a stranger, and nothing else.
            with open(os.path.join(PRESETS, 'doom.xml'), encoding='utf-8') as f:
                text = f.read()
            with open(os.path.join(out, 'doom.xml'), 'w', encoding='utf-8') as f:
                f.write(re.sub(r'\svolume="[^"]*"', ' volume="0.9"', text))
            os.remove(os.path.join(out, 'clean-di.xml'))
            with open(os.path.join(out, 'mine.xml'), 'w', encoding='utf-8') as f:
                f.write('<GravelmoorSETTINGS/>')
            r = run_tool('--check', '--out-dir', out)
            self.assertEqual(r.returncode, 1)
            self.assertEqual(sorted(r.stderr.splitlines()),
                             ['differs from the tool output: clean-di.xml', 'differs from the tool output: doom.xml',
                              'not made by the tool: mine.xml'])

    def test_without_a_renderer_the_tool_says_so(self):
        with tempfile.TemporaryDirectory() as tmp:
            r = subprocess.run([sys.executable, TOOL, '--renderer', os.path.join(tmp, 'none'),
                                '--out-dir', tmp], capture_output=True, text=True)
            self.assertEqual(r.returncode, 2)
            self.assertIn('gravelmoor-render', r.stderr)
            self.assertEqual(os.listdir(tmp), [])


@unittest.skipUnless(RENDERER, NO_RENDERER)
class ParameterTableTest(unittest.TestCase):

    def test_table_is_the_processors(self):
        r = subprocess.run([RENDERER, '--list-params'], capture_output=True, text=True)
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
