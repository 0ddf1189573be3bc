#!/usr/bin/python3
"""Runs the built Standalone as a desktop would: under an X display, with and
without a JACK server, ended by SIGTERM or SIGINT, and checks that its
settings file is written each time.

Usage: standalone_test.py PATH_TO_STANDALONE_EXECUTABLE
Needs an X display (run under xvfb-run). The JACK case needs jackd (Debian
package jackd2) and is skipped without it.
"""

import array
import math
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import re
import unittest
import wave
import xml.etree.ElementTree as ElementTree

APP = None
SETTINGS_NAME = "Gravelmoor.settings"
START_TIMEOUT = 30.0
EXIT_TIMEOUT = 15.0


def wait_for(predicate, timeout, step=0.1):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if predicate():
            return True
        time.sleep(step)
    return predicate()


def read_settings(path):
    """The settings file's values: name -> text, or the child XML for audioSetup."""
    values = {}
    for value in ElementTree.parse(path).getroot().iter("VALUE"):
        children = list(value)
        values[value.get("name")] = children[0] if children else value.get("val")
    return values


def saved_plugin_state(path):
    """The plug-in state in the settings file, or None (no file, or one being written)."""
    try:
        return read_settings(path).get("filterState")
    except (OSError, ElementTree.ParseError):
        return None


def handles_quit_signals(pid):
    """True once the process catches SIGTERM and SIGINT itself (its handlers are in place)."""
    try:
        with open("/proc/%d/status" % pid) as status:
            for line in status:
                if line.startswith("SigCgt:"):
                    caught = int(line.split()[1], 16)
                    return all(caught & (1 << (s - 1)) for s in (signal.SIGTERM, signal.SIGINT))
    except OSError:
        pass
    return False


class StandaloneRun:
    """One run of the app with its own HOME and its own JACK server name."""

    def __init__(self, home, jack_server, display=None):
        self.settings = os.path.join(home, ".config", SETTINGS_NAME)
        env = dict(os.environ)
        if display is not None:
            env["DISPLAY"] = display
        env["HOME"] = home
        env["JACK_DEFAULT_SERVER"] = jack_server
        env["JACK_NO_START_SERVER"] = "1"
        self.log = open(os.path.join(home, "app.log"), "w")
        self.process = subprocess.Popen([APP], env=env, stdout=self.log, stderr=subprocess.STDOUT,
                                        start_new_session=True)

    def end(self, signal_number):
        if self.process.poll() is None:
            self.process.send_signal(signal_number)
        try:
            return self.process.wait(timeout=EXIT_TIMEOUT)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
            raise AssertionError("the app did not exit within %gs of signal %d" % (EXIT_TIMEOUT, signal_number))
        finally:
            self.log.close()

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.log.close()


class StandaloneTests(unittest.TestCase):
    def setUp(self):
        self.home = tempfile.mkdtemp(prefix="gravelmoor-standalone-")
        self.jack_server = "gravelmoor-test-%d" % os.getpid()
        self.runs = []

    def tearDown(self):
        for run in self.runs:
            run.kill()
        shutil.rmtree(self.home, ignore_errors=True)

    @staticmethod
    def logs_of(*paths):
        """The last lines of each log, for a failure's message."""
        parts = []
        for path in paths:
            try:
                with open(path, errors="replace") as log:
                    parts.append("--- %s:\n%s" % (os.path.basename(path), "".join(log.readlines()[-30:])))
            except OSError as error:
                parts.append("--- %s: %s" % (os.path.basename(path), error))
        return "\n".join(parts)

    def start(self, display=None):
        run = StandaloneRun(self.home, self.jack_server, display)
        self.runs.append(run)
        return run

    def test_opens_within_a_small_laptop_screen(self):
        """On a 1280 x 720 screen the window opens at a size that fits."""
        xvfb, xwininfo = shutil.which("Xvfb"), shutil.which("xwininfo")
        self.assertTrue(xvfb and xwininfo, "Xvfb and xwininfo (x11-utils) are needed")
        number = 90 + os.getpid() % 500
        server = subprocess.Popen([xvfb, ":%d" % number, "-screen", "0", "1280x720x24", "-nolisten", "tcp"],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            display = ":%d" % number
            env = dict(os.environ, DISPLAY=display)
            self.assertTrue(wait_for(lambda: subprocess.run([xwininfo, "-root"], env=env, capture_output=True).returncode == 0,
                                     START_TIMEOUT), "the private X server did not start")
            run = self.start(display)

            def window_size():
                tree = subprocess.run([xwininfo, "-root", "-tree"], env=env, capture_output=True, text=True).stdout
                for line in tree.splitlines():
                    match = re.search(r'"Gravelmoor": \(.*\)\s+(\d+)x(\d+)\+', line)
                    if match:
                        return int(match.group(1)), int(match.group(2))
                return None

            self.assertTrue(wait_for(lambda: window_size() is not None, START_TIMEOUT), "no window appeared")
            time.sleep(1.0)
            width, height = window_size()
            self.assertLessEqual(width, 1280)
            self.assertLessEqual(height, 720)
            self.assertGreater(width, 640, "the window keeps a usable size")
            run.kill()
        finally:
            server.terminate()
            server.wait()

    def assert_state_saved(self, run):
        self.assertTrue(os.path.exists(run.settings), "no settings file written")
        values = read_settings(run.settings)
        self.assertTrue(values.get("filterState"), "the plug-in state is missing")
        self.assertIsNotNone(values.get("audioSetup"), "the audio set-up is missing")
        return values

    def test_links_no_libjack_so_it_starts_where_jack_is_missing(self):
        dynamic = subprocess.run(["readelf", "-d", APP], check=True, capture_output=True, text=True).stdout
        needed = [line for line in dynamic.splitlines() if "(NEEDED)" in line]
        self.assertTrue(needed)
        self.assertFalse([line for line in needed if "libjack" in line], "\n".join(needed))

    def test_signals_save_the_settings_without_a_jack_server(self):
        for signal_number in (signal.SIGTERM, signal.SIGINT):
            with self.subTest(signal=signal_number):
                run = self.start()
                self.assertTrue(wait_for(lambda: handles_quit_signals(run.process.pid), START_TIMEOUT),
                                "the app never installed its signal handlers")
                time.sleep(1.0)
                self.assertIsNone(run.process.poll(), "the app exited on its own")
                # What is on disk afterwards must come from the signal's save.
                if os.path.exists(run.settings):
                    os.remove(run.settings)
                self.assertEqual(run.end(signal_number), 0)
                self.assert_state_saved(run)

    def test_plays_through_a_jack_server_and_saves_when_rewired(self):
        tools = {name: shutil.which(name) for name in
                 ("jackd", "jack_lsp", "jack_connect", "jack_disconnect", "jack_metro", "jack_rec")}
        if not all(tools.values()):
            self.skipTest("jackd2 is not installed")

        env = dict(os.environ, JACK_DEFAULT_SERVER=self.jack_server, JACK_NO_START_SERVER="1")
        helpers = []

        def spawn(*command):
            log = open(os.path.join(self.home, os.path.basename(command[0]) + ".log"), "w")
            process = subprocess.Popen(list(command), env=env, stdout=log, stderr=subprocess.STDOUT,
                                       start_new_session=True)
            helpers.append((process, log))
            return process

        def jack(*command):
            return subprocess.run(list(command), env=env, capture_output=True, text=True, timeout=20)

        def ports():
            result = jack(tools["jack_lsp"])
            return result.stdout.split() if result.returncode == 0 else []

        try:
            # A JACK server of our own on the dummy driver: no sound card needed.
            # A client timeout of 10 s instead of 0.5: on a loaded machine the
            # app's first cycles can take longer, and the server would drop it.
            spawn(tools["jackd"], "-n", self.jack_server, "-r", "-t", "10000",
                  "-d", "dummy", "-r", "48000", "-p", "256")
            self.assertTrue(wait_for(lambda: "system:playback_1" in ports(), 15.0, 0.3), "jackd did not start")

            # A first start, no settings: the app finds the JACK server (the
            # machine has no sound card) and its input is live at once.
            run = self.start()
            app_ports = ["Gravelmoor:in_1", "Gravelmoor:in_2", "Gravelmoor:out_1", "Gravelmoor:out_2"]
            if not wait_for(lambda: all(p in ports() for p in app_ports), START_TIMEOUT, 0.3):
                self.fail("the app never registered its ports with the JACK server: %s\n%s"
                          % (ports(), self.logs_of(run.log.name, os.path.join(self.home, "jackd.log"))))

            # A 110 Hz tone burst four times a second into the amplifier's input.
            spawn(tools["jack_metro"], "-n", "gravelmoor_tone", "-b", "240", "-f", "110", "-A", "0.5", "-D", "100")
            self.assertTrue(wait_for(lambda: "gravelmoor_tone:240_bpm" in ports(), 10.0, 0.3))
            # Once in many runs on a loaded machine the connection was refused
            # with both ports listed a moment before; it is tried again for a
            # while, and a refusal that lasts shows what JACK and the app said.
            attempts = []
            def connect():
                attempts.append(jack(tools["jack_connect"], "gravelmoor_tone:240_bpm", "Gravelmoor:in_1"))
                return attempts[-1].returncode == 0
            if not wait_for(connect, 10.0, 0.5):
                self.fail("jack_connect refused %d times: %s%s\nports: %s\n%s"
                          % (len(attempts), attempts[-1].stdout, attempts[-1].stderr, ports(),
                             self.logs_of(run.log.name, os.path.join(self.home, "jackd.log"),
                                          os.path.join(self.home, "jack_metro.log"))))

            # Rewiring the outputs changes the device's active channels: the
            # settings are written then, with no signal and no close.
            if os.path.exists(run.settings):
                os.remove(run.settings)
            self.assertEqual(jack(tools["jack_disconnect"], "Gravelmoor:out_2", "system:playback_2").returncode, 0)
            self.assertTrue(wait_for(lambda: saved_plugin_state(run.settings), 10.0),
                            "the settings were not written when the JACK connections changed")

            # The amplifier's output, recorded from its JACK port.
            recording = os.path.join(self.home, "out.wav")
            self.assertEqual(jack(tools["jack_rec"], "-f", recording, "-d", "2", "Gravelmoor:out_1").returncode, 0)
            with wave.open(recording) as wav:
                self.assertEqual(wav.getsampwidth(), 2)
                frames = array.array("h", wav.readframes(wav.getnframes()))
            self.assertGreater(len(frames), 48000)
            rms = math.sqrt(sum(float(x) * x for x in frames) / len(frames)) / 32768.0
            self.assertGreater(rms, 1e-3, "no sound came out of the amplifier's JACK port")

            self.assertIsNone(run.process.poll(), "the app exited on its own")
            self.assertEqual(run.end(signal.SIGTERM), 0)
            values = self.assert_state_saved(run)
            # The device it opened by itself and the live input are remembered.
            self.assertEqual(values["audioSetup"].get("deviceType"), "JACK")
            self.assertEqual(values.get("shouldMuteInput"), "0")
        finally:
            for process, log in reversed(helpers):
                if process.poll() is None:
                    process.send_signal(signal.SIGTERM)
                    try:
                        process.wait(timeout=10)
                    except subprocess.TimeoutExpired:
                        process.kill()
                        process.wait()
                log.close()


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    APP = os.path.abspath(sys.argv.pop(1))
    if not os.environ.get("DISPLAY"):
        sys.exit("standalone_test.py needs an X display (run it under xvfb-run)")
    unittest.main(verbosity=2)
