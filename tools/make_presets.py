#!/usr/bin/python3
"""Write the bass-tone presets, levelled: presets/NAME.xml and presets/index.txt.

    make_presets.py [--out-dir DIR] [--check] [--renderer PATH]

Each preset is a handful of settings in the parameters' own units (a knob position, a
switch, a cabinet number); every other parameter keeps its default, so a preset is a
complete state: loading it into a plug-in that was set differently gives the same tone.

A preset file is the XML document that the plug-in keeps in its saved state: one
<GravelmoorSETTINGS .../> element with one attribute per parameter, in the processor's
parameter order, holding the parameter's host value, that is its position from 0 to 1
across its range.  `gravelmoor-render --state presets/NAME.xml` and
`gravelmoor-render --preset NAME` load it.  index.txt gives each preset's one-line
description (name, a tab, the text); the renderer builds both in.

Levelling.  No preset sets its output `volume` by hand; the tool measures it, so that
switching presets in a song does not jump in level.  It plays the demo riff
(tools/make_demo_riff.py) at a typical DI level, scaled so its peaks are at -12 dBFS,
through each preset with gravelmoor-render, and sets `volume` so that what comes out reads
-22 LUFS integrated loudness (ITU-R BS.1770, measured here) with sample peaks at or under
-1 dBFS.  The reference is where the quietest tones land at full `volume` (the clean DI with
no cabinet gives up 10 dB), so every preset can reach it without a change of tone.  `volume` is the last gain in the chain, 2 x volume, so the output scales with it
exactly and one measurement gives the volume; a second render confirms it.  A tone that
would need more than the full `volume` (1.0), or that would peak above -1 dBFS before it
reached the reference, gets the closest level it can: the tool prints a table of every preset's
volume, loudness and peak and says which ones fall short and why.

The demo riff is mono and the renderer keeps a mono input mono, so a preset's loudness is
that of one channel; every channel of a file counts with weight 1 (the same signal on
both channels of a stereo file reads 3.01 LU more).

A render can move by a hair between builds and machines, so a preset whose committed
`volume` is already within 0.1 dB of what the measurement asks for keeps it: a re-run
writes the same files, and --check fails only when a preset has really drifted.

--check compares the files in DIR with what the tool would write and exits 1 when they
differ, without writing anything.  Both modes need a built renderer: --renderer, else
$GRAVELMOOR_RENDER, else $BUILD_DIR/bin/gravelmoor-render (BUILD_DIR defaults to build);
without one the tool exits 2.
"""

import argparse
import math
import os
import re
import subprocess
import sys
import tempfile

import numpy as np
import soundfile
from scipy import signal

TOOLS = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(TOOLS)
DEFAULT_OUT = os.path.join(ROOT, 'presets')
TAG = 'GravelmoorSETTINGS'

sys.path.insert(0, TOOLS)
import make_demo_riff  # noqa: E402

# ---------------------------------------------------------------------------------------
# The parameters, in the processor's order: ID, kind, minimum, maximum, default.

# The six pedal slots: pedal ID, display name, knob names, placed before the amplifier.
PEDALS = [
    ('PEDAL_CHORUS', 'Vibrato/Chorus', ['Phase Mix', 'Speed', 'Amplitude'], True),
    ('PEDAL_REVERB', 'Digital reverb', ['RoomSize', 'Reflection Factor', 'Mix', 'Early/Late Mix'], False),
    ('PEDAL_TREMOLO', 'Tremolo', ['Speed', 'Amplitude'], False),
    ('PEDAL_Delay', 'Delay', ['Mix', 'Delay', 'Feedback'], False),
    ('PEDAL_Compressor', 'Compressor', ['Attack', 'Release', 'Input', 'Ratio', 'Gain'], True),
    ('PEDAL_drive', 'Tone Drive', ['Gain', 'Tone', 'Mix'], True),
]


def parameter_table():
    table = []
    for s, (pedal, _name, knobs, before) in enumerate(PEDALS):
        for k in range(len(knobs)):
            table.append((pedal + str(100 * s + 101 + k), 'float', 0.001, 1.0, 0.5))
        table.append((pedal + str(100 * s + 199), 'bool', 0, 1, 0))
        table.append((pedal + str(100 * s + 198), 'bool', 0, 1, 1 if before else 0))
    for s, (pedal, _name, _knobs, _before) in enumerate(PEDALS):
        table.append((pedal + 'ORDER' + str(s + 1), 'int', 0, 6, s))
    table += [('compressor1', 'float', 0.01, 1.0, 0.5), ('compressor2', 'float', 0.01, 1.0, 0.5),
              ('preGainDetail1', 'float', 0.01, 1.0, 0.5), ('preGainDetail2', 'float', 0.01, 1.0, 0.5),
              ('presence', 'float', 0.0, 1.0, 0.5)]
    for b in range(1, 10):
        table += [('cleanEQ%d' % b, 'float', 0.0, 1.0, 0.5), ('driveEQ%d' % b, 'float', 0.0, 1.0, 0.5)]
    table += [('volume', 'float', 0.0, 1.0, 0.5), ('pedalboard', 'bool', 0, 1, 0),
              ('volumeClean', 'float', 0.01, 1.0, 0.5), ('volumeDrive', 'float', 0.01, 1.0, 0.5),
              ('chanelDrive', 'bool', 0, 1, 0), ('compfast1', 'bool', 0, 1, 0), ('compfast2', 'bool', 0, 1, 0),
              ('boost1', 'bool', 0, 1, 0), ('boost2', 'bool', 0, 1, 0), ('tuner', 'bool', 0, 1, 0),
              ('cab', 'int', 1, 13, 8), ('levelIn', 'float', 0.0, 100.0, 0.0), ('levelOut', 'float', 0.0, 100.0, 0.0),
              ('playerVolume', 'float', 0.0, 1.0, 0.0), ('playerTempo', 'float', 10.0, 300.0, 60.0),
              ('playerStyle', 'int', 1, 25, 1), ('play', 'bool', 0, 1, 0), ('record', 'bool', 0, 1, 0),
              ('recordBeats', 'int', 1, 48, 4), ('noise', 'float', 0.0, 1.0, 0.5),
              # Appended after the original 81.
              ('playerSync', 'bool', 0, 1, 0), ('quality', 'bool', 0, 1, 0)]
    return table


PARAMETERS = parameter_table()

# ---------------------------------------------------------------------------------------
# The presets. Switches are True/False, cab and the ORDER positions whole numbers, the rest
# knob positions in the parameter's range.  None of them sets `volume`: the levelling below
# measures each tone and sets it.

CABINET = {'none': 1, '1x15 warm': 2, '4x10 bright': 3, '1x15 growl': 4, '8x10 deep': 5}


def eq(channel, *bands):
    """Nine band positions for channel 1 ('clean') or channel 2 ('drive'), band 1 first."""
    assert len(bands) == 9
    return {'%sEQ%d' % (channel, b + 1): v for b, v in enumerate(bands)}


PRESETS = [
    ('clean-di', 'Clean DI: channel 1 with barely any drive, light compression, flat EQ and no '
     'cabinet; the recorded sound, evened out, for the mix', {
         'chanelDrive': True, 'compressor1': 0.25, 'preGainDetail1': 0.1, 'volumeClean': 1.0,
         **eq('clean', .7, .7, .7, .7, .7, .7, .7, .7, .7),
         'presence': 0.3, 'cab': CABINET['none']}),
    ('vintage-tube', 'Vintage tube: channel 2 pushed into warm tube grit, low mids up, treble '
     'rolled off, 1x15 warm cabinet', {
         'chanelDrive': False, 'compressor2': 0.35, 'preGainDetail2': 0.35, 'volumeDrive': 0.5,
         **eq('drive', .55, .6, .65, .6, .5, .45, .4, .3, .2),
         'presence': 0.2, 'cab': CABINET['1x15 warm']}),
    ('modern-growl', 'Modern growl: channel 2 with the boost on, tight lows, scooped low mids, '
     'upper-mid bite, fast compressor release, 4x10 bright cabinet', {
         'chanelDrive': False, 'boost2': True, 'compressor2': 0.5, 'compfast2': True,
         'preGainDetail2': 0.45, 'volumeDrive': 0.35,
         **eq('drive', .5, .6, .5, .3, .4, .6, .7, .6, .4),
         'presence': 0.6, 'cab': CABINET['4x10 bright']}),
    ('fuzz-drive', 'Fuzz/drive: the Tone Drive pedal into a crunchy channel 2, half blended with '
     'the clean signal so the low end stays, 8x10 deep cabinet', {
         'PEDAL_drive699': True, 'PEDAL_drive601': 0.7, 'PEDAL_drive602': 0.55, 'PEDAL_drive603': 0.6,
         'chanelDrive': False, 'compressor2': 0.4, 'preGainDetail2': 0.3, 'volumeDrive': 0.5,
         **eq('drive', .5, .6, .5, .45, .5, .55, .6, .5, .4),
         'presence': 0.5, 'cab': CABINET['8x10 deep']}),
    ('chorus-bass', 'Chorus bass: clean channel 1 through a slow, deep chorus placed after the '
     'amplifier, 4x10 bright cabinet', {
         'PEDAL_CHORUS199': True, 'PEDAL_CHORUS198': False, 'PEDAL_CHORUS101': 0.5,
         'PEDAL_CHORUS102': 0.12, 'PEDAL_CHORUS103': 0.7,
         'chanelDrive': True, 'compressor1': 0.35, 'preGainDetail1': 0.1, 'volumeClean': 0.8,
         **eq('clean', .5, .55, .5, .45, .5, .5, .55, .6, .5),
         'presence': 0.5, 'cab': CABINET['4x10 bright']}),
    ('dub-delay', 'Dub: round channel 1 with deep lows and no treble, a 600 ms delay (a quarter '
     'note at 100 BPM) and a little reverb after the amplifier, 1x15 warm cabinet', {
         'PEDAL_Delay499': True, 'PEDAL_Delay401': 0.35, 'PEDAL_Delay402': 0.3, 'PEDAL_Delay403': 0.45,
         'PEDAL_REVERB299': True, 'PEDAL_REVERB201': 0.6, 'PEDAL_REVERB202': 0.6,
         'PEDAL_REVERB203': 0.2, 'PEDAL_REVERB204': 0.5,
         'chanelDrive': True, 'compressor1': 0.4, 'preGainDetail1': 0.12, 'volumeClean': 0.8,
         **eq('clean', .75, .75, .6, .45, .35, .3, .2, .1, .05),
         'presence': 0.0, 'cab': CABINET['1x15 warm']}),
    ('slap-funk', 'Slap/funk: compressor pedal with a fast attack ahead of channel 1, the '
     'channel compressor on fast release, scooped mids, bright top, 4x10 bright cabinet', {
         'PEDAL_Compressor599': True, 'PEDAL_Compressor501': 0.05, 'PEDAL_Compressor502': 0.2,
         'PEDAL_Compressor503': 0.45, 'PEDAL_Compressor504': 0.3, 'PEDAL_Compressor505': 0.4,
         'chanelDrive': True, 'compressor1': 0.55, 'compfast1': True, 'preGainDetail1': 0.1,
         'volumeClean': 0.9,
         **eq('clean', .55, .65, .5, .3, .3, .45, .6, .7, .6),
         'presence': 0.7, 'cab': CABINET['4x10 bright']}),
    ('doom', 'Doom: boosted channel 2 driven hard after the Tone Drive, huge lows, mids down, a '
     'dark room reverb after the amplifier, 8x10 deep cabinet', {
         'PEDAL_drive699': True, 'PEDAL_drive601': 0.9, 'PEDAL_drive602': 0.25, 'PEDAL_drive603': 0.5,
         'PEDAL_REVERB299': True, 'PEDAL_REVERB201': 0.9, 'PEDAL_REVERB202': 0.7,
         'PEDAL_REVERB203': 0.25, 'PEDAL_REVERB204': 0.6,
         'chanelDrive': False, 'boost2': True, 'compressor2': 0.6, 'preGainDetail2': 0.8,
         'volumeDrive': 0.25,
         **eq('drive', .8, .75, .6, .4, .35, .4, .45, .3, .15),
         'presence': 0.3, 'cab': CABINET['8x10 deep'], 'noise': 0.6}),
]


def host_value(kind, lo, hi, plain):
    """The 0-to-1 value a state stores for a plain value."""
    if kind == 'bool':
        if not isinstance(plain, bool):
            raise ValueError('a switch takes True or False, got %r' % (plain,))
        return 1.0 if plain else 0.0
    if isinstance(plain, bool) or not (lo <= plain <= hi):
        raise ValueError('%r is outside %g to %g' % (plain, lo, hi))
    if kind == 'int' and plain != int(plain):
        raise ValueError('%r is not a whole number' % (plain,))
    return (plain - lo) / (hi - lo)


def number(v):
    return '%.9g' % v


def preset_document(settings):
    ids = [p[0] for p in PARAMETERS]
    unknown = sorted(set(settings) - set(ids))
    if unknown:
        raise ValueError('unknown parameters: ' + ', '.join(unknown))
    lines = ['<?xml version="1.0" encoding="UTF-8"?>', '', '<' + TAG]
    for pid, kind, lo, hi, default in PARAMETERS:
        plain = settings.get(pid, bool(default) if kind == 'bool' else default)
        try:
            value = host_value(kind, lo, hi, plain)
        except ValueError as e:
            raise ValueError('%s: %s' % (pid, e)) from None
        lines.append('    %s="%s"' % (pid, number(value)))
    lines[-1] += '/>'
    return '\n'.join(lines) + '\n'


# ---------------------------------------------------------------------------------------
# Loudness, after ITU-R BS.1770: K-weighting, mean square over 400 ms blocks every 100 ms,
# an absolute gate at -70 LUFS and a relative gate 10 LU under the level of the blocks the
# absolute gate keeps.

# The recommendation lists the two K-weighting biquads for 48 kHz only.  They are the
# bilinear transforms of two analogue sections, a high shelf (the acoustic effect of the
# head) and a high-pass (the revised low-frequency B curve); these are the sections'
# parameters, so k_weighting() reproduces the listed coefficients at 48 kHz and gives the
# same curve at any other rate.  SHELF_MID is the exponent of the shelf's gain at its
# corner, about half of its full gain in dB.
SHELF_HZ, SHELF_DB, SHELF_Q, SHELF_MID = 1681.974450955533, 3.999843853973347, 0.7071752369554196, 0.4996667741545416
HIGHPASS_HZ, HIGHPASS_Q = 38.13547087602444, 0.5003270373238773
LOUDNESS_OFFSET = -0.691        # cancels the K-weighting's gain at 997 Hz: a sine there reads its RMS level
ABSOLUTE_GATE_LUFS = -70.0
RELATIVE_GATE_LU = -10.0
STEP_S = 0.1                    # blocks start every 100 ms ...
STEPS_PER_BLOCK = 4             # ... and last 400 ms, so consecutive blocks overlap by 75 %


def k_weighting(rate):
    """The K-weighting filter at `rate` as second-order sections (shelf, then high-pass)."""
    k = math.tan(math.pi * SHELF_HZ / rate)
    vh = 10.0 ** (SHELF_DB / 20.0)
    vb = vh ** SHELF_MID
    a0 = 1.0 + k / SHELF_Q + k * k
    shelf = [(vh + vb * k / SHELF_Q + k * k) / a0, 2.0 * (k * k - vh) / a0, (vh - vb * k / SHELF_Q + k * k) / a0,
             1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / SHELF_Q + k * k) / a0]
    k = math.tan(math.pi * HIGHPASS_HZ / rate)
    a0 = 1.0 + k / HIGHPASS_Q + k * k
    highpass = [1.0, -2.0, 1.0, 1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / HIGHPASS_Q + k * k) / a0]
    return np.array([shelf, highpass])


def integrated_loudness(samples, rate):
    """Integrated loudness in LUFS of samples (frames, or frames x channels), each channel
    weighted 1; -inf when no block passes the gates (silence, or under -70 LUFS)."""
    x = np.asarray(samples, dtype=np.float64)
    if x.ndim == 1:
        x = x[:, np.newaxis]
    y = signal.sosfilt(k_weighting(rate), x, axis=0)
    step = int(round(STEP_S * rate))
    steps = y.shape[0] // step
    if steps < STEPS_PER_BLOCK:
        return -math.inf
    # Energy of each 100 ms step summed over the channels, then of each run of four steps.
    energy = np.sum(y[:steps * step] ** 2, axis=(1,)).reshape(steps, step).sum(axis=1)
    run = np.convolve(energy, np.ones(STEPS_PER_BLOCK), mode='valid')
    power = run / (STEPS_PER_BLOCK * step)
    with np.errstate(divide='ignore'):
        block = LOUDNESS_OFFSET + 10.0 * np.log10(power)
    kept = block > ABSOLUTE_GATE_LUFS
    if not kept.any():
        return -math.inf
    relative = LOUDNESS_OFFSET + 10.0 * math.log10(power[kept].mean()) + RELATIVE_GATE_LU
    kept &= block > relative
    return LOUDNESS_OFFSET + 10.0 * math.log10(power[kept].mean())


def peak_dbfs(samples):
    """The largest sample magnitude in dB relative to full scale; -inf for silence."""
    peak = float(np.max(np.abs(samples))) if np.size(samples) else 0.0
    return 20.0 * math.log10(peak) if peak > 0.0 else -math.inf


# ---------------------------------------------------------------------------------------
# Levelling.

REFERENCE_LUFS = -22.0          # every preset's loudness on the demo riff ...
REFERENCE_TOLERANCE_LU = 1.0    # ... give or take this much
PEAK_CEILING_DBFS = -1.0        # and no sample above this
DI_PEAK_DBFS = -12.0            # the demo riff's peaks going in: a typical DI level
TAIL_S = 2.0                    # rendered after the riff ends, so echoes and reverb count
VOLUME_STEP = 0.001             # volumes are written to three decimals
KEEP_DB = 0.1                   # a committed volume this close to the measured one stays
VOLUME_MAX = next(hi for pid, _kind, _lo, hi, _default in PARAMETERS if pid == 'volume')
SETTLE_ROUNDS = 4


def db_gain(db):
    return 10.0 ** (db / 20.0)


def level(measure, start):
    """(volume, loudness, peak) for one tone: measure(volume) renders the demo riff at that
    volume and returns (LUFS, peak dBFS); start is the volume to try first.

    The wanted volume hits the reference loudness unless the peak ceiling or the top of
    the volume's range comes first.  A volume within KEEP_DB of the wanted one, with its
    peak under the ceiling, is kept as it is; otherwise the wanted volume is rounded to
    VOLUME_STEP (down, when the peak is what holds it) and measured again.
    """
    volume = start
    for _ in range(SETTLE_ROUNDS):
        loudness, peak = measure(volume)
        if loudness == -math.inf:
            raise RuntimeError('the preset renders silence (or nothing over %g LUFS)' % ABSOLUTE_GATE_LUFS)
        by_loudness = volume * db_gain(REFERENCE_LUFS - loudness)
        by_peak = volume * db_gain(PEAK_CEILING_DBFS - peak)
        wanted = min(by_loudness, by_peak, VOLUME_MAX)
        if peak <= PEAK_CEILING_DBFS and abs(20.0 * math.log10(wanted / volume)) <= KEEP_DB:
            return volume, loudness, peak
        steps = min(round(wanted / VOLUME_STEP), math.floor(by_peak / VOLUME_STEP))
        if steps < 1:
            raise RuntimeError('even volume %g peaks above %g dBFS' % (VOLUME_STEP, PEAK_CEILING_DBFS))
        volume = round(steps * VOLUME_STEP, 6)
    raise RuntimeError('the level does not settle: the output is not proportional to volume')


def shortfall(volume, loudness, peak):
    """Why a levelled tone is under the reference, or None when it is within tolerance."""
    if loudness >= REFERENCE_LUFS - REFERENCE_TOLERANCE_LU:
        return None
    if volume >= VOLUME_MAX:
        return 'volume at its maximum'
    return 'peak at the %g dBFS ceiling' % PEAK_CEILING_DBFS


def find_renderer(explicit=None):
    """The renderer to level with: explicit, else $GRAVELMOOR_RENDER, else the build's."""
    for candidate in (explicit, os.environ.get('GRAVELMOOR_RENDER')):
        if candidate:
            return candidate
    path = os.path.join(ROOT, os.environ.get('BUILD_DIR', 'build'), 'bin', 'gravelmoor-render')
    return path if os.access(path, os.X_OK) else None


def write_demo_input(path):
    """The demo riff with its peaks at DI_PEAK_DBFS, as the 24-bit mono WAV the demo is."""
    rate = make_demo_riff.DEFAULT_RATE
    riff = make_demo_riff.render(make_demo_riff.DEFAULT_SECONDS, rate)
    riff *= db_gain(DI_PEAK_DBFS) / np.max(np.abs(riff))
    make_demo_riff.write_wav24(path, riff, rate)


def render_and_measure(renderer, riff, document, work):
    """(LUFS, peak dBFS) of the riff rendered with the state `document`."""
    state, out = os.path.join(work, 'state.xml'), os.path.join(work, 'out.wav')
    with open(state, 'w', encoding='utf-8', newline='\n') as f:
        f.write(document)
    r = subprocess.run([renderer, riff, out, '--state', state, '--tail', '%g' % TAIL_S],
                       capture_output=True, text=True)
    if r.returncode != 0:
        raise RuntimeError('%s failed: %s' % (renderer, r.stderr.strip()))
    samples, rate = soundfile.read(out, dtype='float64', always_2d=True)
    return integrated_loudness(samples, rate), peak_dbfs(samples)


def committed_volume(path):
    """The volume in an existing preset file, or None."""
    try:
        with open(path, encoding='utf-8') as f:
            m = re.search(r'\svolume="([^"]*)"', f.read())
        value = float(m.group(1))
    except (OSError, AttributeError, ValueError):
        return None
    return value if 0.0 < value <= VOLUME_MAX else None


def level_presets(renderer, out_dir):
    """[(name, volume, LUFS, peak dBFS)] for every preset, starting from the volumes in
    out_dir (0.5, unity gain, for a preset that has no file yet)."""
    rows = []
    with tempfile.TemporaryDirectory(prefix='gravelmoor-presets-') as work:
        riff = os.path.join(work, 'riff.wav')
        write_demo_input(riff)
        for name, _description, settings in PRESETS:
            if 'volume' in settings:
                raise ValueError('%s: volume is set by the levelling, not by hand' % name)

            def measure(volume, settings=settings):
                return render_and_measure(renderer, riff, preset_document({**settings, 'volume': volume}), work)

            start = committed_volume(os.path.join(out_dir, name + '.xml')) or 0.5
            try:
                rows.append((name,) + level(measure, start))
            except RuntimeError as e:
                raise RuntimeError('%s: %s' % (name, e)) from None
    return rows


def level_table(rows):
    lines = ['%-14s %7s %8s %10s' % ('preset', 'volume', 'LUFS', 'peak dBFS')]
    for name, volume, loudness, peak in rows:
        why = shortfall(volume, loudness, peak)
        note = '  %.2f LU under the reference: %s' % (REFERENCE_LUFS - loudness, why) if why else ''
        lines.append('%-14s %7.3f %8.2f %10.2f%s' % (name, volume, loudness, peak, note))
    return '\n'.join(lines)


# ---------------------------------------------------------------------------------------
# The files.

def outputs(volumes):
    """{file name: text} for every file the tool writes, given {preset name: volume}."""
    files = {}
    index = ['# Generated by tools/make_presets.py; do not edit by hand.',
             '# One preset per line: name, a tab, what it sounds like.']
    for name, description, settings in PRESETS:
        files[name + '.xml'] = preset_document({**settings, 'volume': volumes[name]})
        index.append(name + '\t' + description)
    files['index.txt'] = '\n'.join(index) + '\n'
    return files


def differences(files, out_dir):
    """(files in out_dir that differ from or lack the tool's text, files the tool does not make)."""
    stale = []
    for name, text in files.items():
        try:
            with open(os.path.join(out_dir, name), encoding='utf-8') as f:
                same = f.read() == text
        except OSError:
            same = False
        if not same:
            stale.append(name)
    extra = sorted(set(os.listdir(out_dir)) - set(files)) if os.path.isdir(out_dir) else []
    return stale, extra


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    ap.add_argument('--out-dir', default=DEFAULT_OUT)
    ap.add_argument('--check', action='store_true')
    ap.add_argument('--renderer', help='gravelmoor-render to level with')
    args = ap.parse_args(argv)
    renderer = find_renderer(args.renderer)
    if not renderer or not os.access(renderer, os.X_OK):
        print('levelling the presets needs a built gravelmoor-render: build it, or name one with '
              '--renderer or GRAVELMOOR_RENDER (looked for %s)'
              % (renderer or os.path.join(os.environ.get('BUILD_DIR', 'build'), 'bin', 'gravelmoor-render')),
              file=sys.stderr)
        return 2
    try:
        rows = level_presets(renderer, args.out_dir)
    except (RuntimeError, ValueError) as e:
        print(e, file=sys.stderr)
        return 2
    print(level_table(rows))
    files = outputs({name: volume for name, volume, _, _ in rows})
    if args.check:
        stale, extra = differences(files, args.out_dir)
        for name in stale:
            print('differs from the tool output: ' + name, file=sys.stderr)
        for name in extra:
            print('not made by the tool: ' + name, file=sys.stderr)
        return 1 if stale or extra else 0
    os.makedirs(args.out_dir, exist_ok=True)
    for name, text in files.items():
        with open(os.path.join(args.out_dir, name), 'w', encoding='utf-8', newline='\n') as f:
            f.write(text)
    print('wrote %d presets to %s' % (len(PRESETS), args.out_dir))
    return 0


if __name__ == '__main__':
    sys.exit(main())
