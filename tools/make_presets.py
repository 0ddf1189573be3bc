#!/usr/bin/python3
"""Write the bass-tone presets: presets/NAME.xml and presets/index.txt.

    make_presets.py [--out-dir DIR] [--check]

Each preset is a handful of settings in the parameters' own units (a knob position, a
switch, a cabinet number); every other parameter keeps its default, so a preset is a
complete state: loading it into a plug-in that was set differently gives the same tone.

A preset file is the XML document that the plug-in keeps in its saved state: one
<GravelmoorSETTINGS .../> element with one attribute per parameter, in the processor's
parameter order, holding the parameter's host value, that is its position from 0 to 1
across its range.  `gravelmoor-render --state presets/NAME.xml` and
`gravelmoor-render --preset NAME` load it.  index.txt gives each preset's one-line
description (name, a tab, the text); the renderer builds both in.

--check compares the files in DIR with what the tool would write and exits 1 when they
differ, without writing anything.
"""

import argparse
import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DEFAULT_OUT = os.path.join(ROOT, 'presets')
TAG = 'GravelmoorSETTINGS'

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
              ('recordBeats', 'int', 1, 48, 4), ('noise', 'float', 0.0, 1.0, 0.5)]
    return table


PARAMETERS = parameter_table()

# ---------------------------------------------------------------------------------------
# The presets. Switches are True/False, cab and the ORDER positions whole numbers, the rest
# knob positions in the parameter's range.  `volume` sets each preset's output so the demo
# riff (peaks at -6 dBFS) comes out with its peaks between about -6 and -1 dBFS.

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
         'presence': 0.3, 'cab': CABINET['none'], 'volume': 0.9}),
    ('vintage-tube', 'Vintage tube: channel 2 pushed into warm tube grit, low mids up, treble '
     'rolled off, 1x15 warm cabinet', {
         'chanelDrive': False, 'compressor2': 0.35, 'preGainDetail2': 0.35, 'volumeDrive': 0.5,
         **eq('drive', .55, .6, .65, .6, .5, .45, .4, .3, .2),
         'presence': 0.2, 'cab': CABINET['1x15 warm'], 'volume': 0.38}),
    ('modern-growl', 'Modern growl: channel 2 with the boost on, tight lows, scooped low mids, '
     'upper-mid bite, fast compressor release, 4x10 bright cabinet', {
         'chanelDrive': False, 'boost2': True, 'compressor2': 0.5, 'compfast2': True,
         'preGainDetail2': 0.45, 'volumeDrive': 0.35,
         **eq('drive', .5, .6, .5, .3, .4, .6, .7, .6, .4),
         'presence': 0.6, 'cab': CABINET['4x10 bright'], 'volume': 0.31}),
    ('fuzz-drive', 'Fuzz/drive: the Tone Drive pedal into a crunchy channel 2, half blended with '
     'the clean signal so the low end stays, 8x10 deep cabinet', {
         'PEDAL_drive699': True, 'PEDAL_drive601': 0.7, 'PEDAL_drive602': 0.55, 'PEDAL_drive603': 0.6,
         'chanelDrive': False, 'compressor2': 0.4, 'preGainDetail2': 0.3, 'volumeDrive': 0.5,
         **eq('drive', .5, .6, .5, .45, .5, .55, .6, .5, .4),
         'presence': 0.5, 'cab': CABINET['8x10 deep'], 'volume': 0.28}),
    ('chorus-bass', 'Chorus bass: clean channel 1 through a slow, deep chorus placed after the '
     'amplifier, 4x10 bright cabinet', {
         'PEDAL_CHORUS199': True, 'PEDAL_CHORUS198': False, 'PEDAL_CHORUS101': 0.5,
         'PEDAL_CHORUS102': 0.12, 'PEDAL_CHORUS103': 0.7,
         'chanelDrive': True, 'compressor1': 0.35, 'preGainDetail1': 0.1, 'volumeClean': 0.8,
         **eq('clean', .5, .55, .5, .45, .5, .5, .55, .6, .5),
         'presence': 0.5, 'cab': CABINET['4x10 bright'], 'volume': 0.83}),
    ('dub-delay', 'Dub: round channel 1 with deep lows and no treble, a 600 ms delay (a quarter '
     'note at 100 BPM) and a little reverb after the amplifier, 1x15 warm cabinet', {
         'PEDAL_Delay499': True, 'PEDAL_Delay401': 0.35, 'PEDAL_Delay402': 0.3, 'PEDAL_Delay403': 0.45,
         'PEDAL_REVERB299': True, 'PEDAL_REVERB201': 0.6, 'PEDAL_REVERB202': 0.6,
         'PEDAL_REVERB203': 0.2, 'PEDAL_REVERB204': 0.5,
         'chanelDrive': True, 'compressor1': 0.4, 'preGainDetail1': 0.12, 'volumeClean': 0.8,
         **eq('clean', .75, .75, .6, .45, .35, .3, .2, .1, .05),
         'presence': 0.0, 'cab': CABINET['1x15 warm'], 'volume': 0.72}),
    ('slap-funk', 'Slap/funk: compressor pedal with a fast attack ahead of channel 1, the '
     'channel compressor on fast release, scooped mids, bright top, 4x10 bright cabinet', {
         'PEDAL_Compressor599': True, 'PEDAL_Compressor501': 0.05, 'PEDAL_Compressor502': 0.2,
         'PEDAL_Compressor503': 0.45, 'PEDAL_Compressor504': 0.3, 'PEDAL_Compressor505': 0.4,
         'chanelDrive': True, 'compressor1': 0.55, 'compfast1': True, 'preGainDetail1': 0.1,
         'volumeClean': 0.9,
         **eq('clean', .55, .65, .5, .3, .3, .45, .6, .7, .6),
         'presence': 0.7, 'cab': CABINET['4x10 bright'], 'volume': 0.73}),
    ('doom', 'Doom: boosted channel 2 driven hard after the Tone Drive, huge lows, mids down, a '
     'dark room reverb after the amplifier, 8x10 deep cabinet', {
         'PEDAL_drive699': True, 'PEDAL_drive601': 0.9, 'PEDAL_drive602': 0.25, 'PEDAL_drive603': 0.5,
         'PEDAL_REVERB299': True, 'PEDAL_REVERB201': 0.9, 'PEDAL_REVERB202': 0.7,
         'PEDAL_REVERB203': 0.25, 'PEDAL_REVERB204': 0.6,
         'chanelDrive': False, 'boost2': True, 'compressor2': 0.6, 'preGainDetail2': 0.8,
         'volumeDrive': 0.25,
         **eq('drive', .8, .75, .6, .4, .35, .4, .45, .3, .15),
         'presence': 0.3, 'cab': CABINET['8x10 deep'], 'noise': 0.6, 'volume': 0.23}),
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


def outputs():
    """{file name: text} for every file the tool writes."""
    files = {}
    index = ['# Generated by tools/make_presets.py; do not edit by hand.',
             '# One preset per line: name, a tab, what it sounds like.']
    for name, description, settings in PRESETS:
        files[name + '.xml'] = preset_document(settings)
        index.append(name + '\t' + description)
    files['index.txt'] = '\n'.join(index) + '\n'
    return files


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    ap.add_argument('--out-dir', default=DEFAULT_OUT)
    ap.add_argument('--check', action='store_true')
    args = ap.parse_args(argv)
    files = outputs()
    if args.check:
        stale = []
        for name, text in files.items():
            path = os.path.join(args.out_dir, name)
            if not os.path.exists(path) or open(path, encoding='utf-8').read() != text:
                stale.append(name)
        extra = sorted(set(os.listdir(args.out_dir)) - set(files)) if os.path.isdir(args.out_dir) else []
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
