"""Checks where scripts/install.sh puts things, with HOME in a temporary folder.

Run from the repository root:  /usr/bin/python3 -m unittest discover -s tests/tools

The path choices are always checked (install.sh --print-paths).  The full install runs
when a build folder holds everything install.sh installs: $GRAVELMOOR_INSTALL_BUILD, else
$BUILD_DIR (default build); it is used as it is (--use-build, nothing is compiled) and no
Debian packages are installed (--skip-setup), so the test takes seconds.
"""

import glob
import os
import subprocess
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SCRIPT = os.path.join(ROOT, 'scripts', 'install.sh')
PRESETS = sorted(f[:-4] for f in os.listdir(os.path.join(ROOT, 'presets')) if f.endswith('.xml'))
IS_ROOT = os.geteuid() == 0


def build_dir():
    path = os.environ.get('GRAVELMOOR_INSTALL_BUILD') or os.path.join(ROOT, os.environ.get('BUILD_DIR', 'build'))
    artefacts = os.path.join(path, 'Gravelmoor_artefacts', 'Release')
    needed = [os.path.join(artefacts, 'LV2', 'Gravelmoor.lv2'), os.path.join(artefacts, 'VST3', 'Gravelmoor.vst3'),
              os.path.join(artefacts, 'Standalone', 'Gravelmoor'), os.path.join(path, 'bin', 'gravelmoor-render')]
    return path if all(os.path.exists(p) for p in needed) else None


def run_install(home, *args, path='/usr/bin:/bin', **env):
    environment = {'HOME': home, 'PATH': path, 'LANG': 'C.UTF-8'}
    environment.update(env)
    return subprocess.run(['bash', SCRIPT, *args], capture_output=True, text=True, env=environment, timeout=900)


def printed_paths(stdout):
    return dict(line.split(' ', 1) for line in stdout.splitlines() if line and not line.startswith('note:'))


class PathChoiceTest(unittest.TestCase):

    def test_programs_go_where_the_shell_looks(self):
        with tempfile.TemporaryDirectory() as home:
            r = run_install(home, '--print-paths')
            self.assertEqual(r.returncode, 0, r.stderr)
            paths = printed_paths(r.stdout)
            if IS_ROOT:
                expected = {'bin': '/usr/local/bin', 'lv2': '/usr/local/lib/lv2', 'vst3': '/usr/local/lib/vst3'}
            else:
                expected = {'bin': home + '/.local/bin', 'lv2': home + '/.lv2', 'vst3': home + '/.vst3'}
            for key, value in expected.items():
                self.assertEqual(paths[key], value)
            self.assertEqual(paths['demo'], os.path.join(ROOT, 'out', 'demo'))

    def test_says_when_the_program_folder_is_not_on_path(self):
        with tempfile.TemporaryDirectory() as home:
            folder = '/usr/local/bin' if IS_ROOT else home + '/.local/bin'
            cases = [('/usr/bin:/bin', True), (folder + ':/usr/bin:/bin', False)]
            for path, noted in cases:
                with self.subTest(path=path):
                    r = run_install(home, '--print-paths', path=path)
                    self.assertEqual(r.returncode, 0, r.stderr)
                    self.assertEqual(('is not on PATH' in r.stdout), noted, r.stdout)

    def test_environment_overrides_every_folder(self):
        with tempfile.TemporaryDirectory() as home:
            env = {'GRAVELMOOR_BIN_DIR': home + '/b', 'GRAVELMOOR_LV2_DIR': home + '/l',
                   'GRAVELMOOR_VST3_DIR': home + '/v', 'GRAVELMOOR_DEMO_DIR': home + '/d',
                   'GRAVELMOOR_INSTALL_LOG': home + '/i.log'}
            paths = printed_paths(run_install(home, '--print-paths', **env).stdout)
            self.assertEqual((paths['bin'], paths['lv2'], paths['vst3'], paths['demo'], paths['log']),
                             (home + '/b', home + '/l', home + '/v', home + '/d', home + '/i.log'))

    def test_unknown_option_is_refused(self):
        with tempfile.TemporaryDirectory() as home:
            r = run_install(home, '--frobnicate')
            self.assertEqual(r.returncode, 2)
            self.assertIn('unknown option --frobnicate', r.stderr)


class FailureTest(unittest.TestCase):

    def test_a_failed_step_shows_the_end_of_the_log_and_names_it(self):
        with tempfile.TemporaryDirectory() as home:
            empty = os.path.join(home, 'empty-build')
            os.mkdir(empty)
            log = os.path.join(home, 'install.log')
            r = run_install(home, '--skip-setup', '--use-build', empty, GRAVELMOOR_BIN_DIR=home + '/bin',
                            GRAVELMOOR_LV2_DIR=home + '/lv2', GRAVELMOOR_VST3_DIR=home + '/vst3',
                            GRAVELMOOR_DEMO_DIR=home + '/demo', GRAVELMOOR_INSTALL_LOG=log)
            self.assertEqual(r.returncode, 1)
            self.assertIn('FAILED', r.stdout)
            self.assertIn('not built: ' + empty, r.stderr)
            self.assertIn('Full log: ' + log, r.stderr)
            self.assertFalse(os.path.exists(home + '/bin'))


@unittest.skipUnless(build_dir(), 'no build folder with the plug-ins, the Standalone app and the renderer')
class InstallFromBuildTest(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        cls.home = cls.tmp.name
        # As root the real defaults are system folders: keep the test inside HOME.
        env = {}
        if IS_ROOT:
            env = {'GRAVELMOOR_BIN_DIR': cls.home + '/.local/bin', 'GRAVELMOOR_LV2_DIR': cls.home + '/.lv2',
                   'GRAVELMOOR_VST3_DIR': cls.home + '/.vst3'}
        cls.demo = os.path.join(cls.home, 'demo')
        cls.log = os.path.join(cls.home, 'install.log')
        cls.result = run_install(cls.home, '--skip-setup', '--use-build', build_dir(),
                                 GRAVELMOOR_DEMO_DIR=cls.demo, GRAVELMOOR_INSTALL_LOG=cls.log, **env)

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def test_succeeds_in_a_few_lines(self):
        r = self.result
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertEqual(r.stderr, '')
        self.assertLess(len(r.stdout.splitlines()), 25, r.stdout)
        self.assertIn('full log: ' + self.log, r.stdout)
        self.assertIn('is not on your PATH', r.stdout)

    def test_files_land_in_home(self):
        h = self.home
        for path in ('.local/bin/gravelmoor-render', '.local/bin/Gravelmoor'):
            with self.subTest(path=path):
                self.assertTrue(os.access(os.path.join(h, path), os.X_OK))
        for path in ('.lv2/Gravelmoor.lv2/manifest.ttl', '.lv2/Gravelmoor.lv2/*Gravelmoor.so',
                     '.vst3/Gravelmoor.vst3/Contents/*-linux/Gravelmoor.so'):
            with self.subTest(path=path):
                self.assertEqual(len(glob.glob(os.path.join(h, path))), 1)

    def test_demo_rendered_through_every_preset(self):
        files = sorted(os.listdir(self.demo))
        self.assertEqual(files, sorted(['demo-di.wav'] + [p + '.wav' for p in PRESETS]))
        for name in files:
            with self.subTest(name=name):
                self.assertGreater(os.path.getsize(os.path.join(self.demo, name)), 48000 * 10)


if __name__ == '__main__':
    unittest.main()
