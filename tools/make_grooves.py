#!/usr/bin/python3
"""Generates resources/Grooves.h and resources/Grooves.cpp from the groove
files in resources/grooves/ (one hit per line: note velocity time).

The tables it writes:
  - one array per groove, named as in its file (`rockGroove1`, ...), three
    floats per hit: note, velocity, time in half notes;
  - the style table, indexed by style - 1: `grooveEvents` (the groove),
    `grooveEventCounts` (its number of hits), `grooveLengths` (its length in
    half notes) and `grooveDisplayNames` (the editor's item text, empty for
    the styles the editor does not list);
  - `conversionTable`: entry k is the sample slot of drum note k + 1, or -1.

Before writing anything it checks every file: hits sorted by time, times in
[0, length), at most four hits on one start time, whole-number notes that
have a slot, velocities 5 to 127, styles 1 to 25 each exactly once.

    /usr/bin/python3 tools/make_grooves.py            # write the C++ files
    /usr/bin/python3 tools/make_grooves.py --check    # exit 1 if they differ
"""

import argparse
import glob
import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
GROOVE_DIR = os.path.join(ROOT, 'resources', 'grooves')
HEADER = os.path.join(ROOT, 'resources', 'Grooves.h')
SOURCE = os.path.join(ROOT, 'resources', 'Grooves.cpp')

STYLE_COUNT = 25
MAX_HITS_PER_TIME = 4
VELOCITY_RANGE = (5, 127)

# Drum notes that have a sample slot: (first note, last note, first slot).
# Every other note from 1 to 89 has none.
SLOT_RANGES = [(35, 53, 0), (61, 63, 19), (77, 79, 22), (83, 85, 25), (87, 89, 28)]
CONVERSION_SIZE = 89


def conversion_table():
    table = [-1] * CONVERSION_SIZE
    for first, last, slot in SLOT_RANGES:
        for note in range(first, last + 1):
            table[note - 1] = slot + note - first
    return table


class GrooveError(Exception):
    pass


def parse_groove(path):
    """Returns dict(name, style, display, length, hits=[(note, velocity, time text)])."""
    groove = {'display': '', 'hits': [], 'file': os.path.basename(path)}
    with open(path, encoding='utf-8') as f:
        for number, raw in enumerate(f, 1):
            line = raw.split('#', 1)[0].strip()
            if not line:
                continue
            where = '%s:%d' % (groove['file'], number)
            key, _, rest = line.partition(' ')
            if key == 'name':
                groove['name'] = rest.strip()
            elif key == 'style':
                groove['style'] = int(rest)
            elif key == 'display':
                groove['display'] = rest.strip()
            elif key == 'length':
                groove['length'] = int(rest)
            else:
                fields = line.split()
                if len(fields) != 3:
                    raise GrooveError('%s: expected "note velocity time"' % where)
                try:
                    note, velocity = int(fields[0]), int(fields[1])
                    time = float(fields[2])
                except ValueError:
                    raise GrooveError('%s: not a hit: %r' % (where, line))
                groove['hits'].append((note, velocity, fields[2], time, where))
    for key in ('name', 'style', 'length'):
        if key not in groove:
            raise GrooveError('%s: no %s line' % (groove['file'], key))
    return groove


def check_groove(groove, table):
    hits, length = groove['hits'], groove['length']
    if not hits:
        raise GrooveError('%s: no hits' % groove['file'])
    if length <= 0:
        raise GrooveError('%s: length must be positive' % groove['file'])
    previous = None
    per_time = {}
    for note, velocity, _, time, where in hits:
        if not 1 <= note <= CONVERSION_SIZE or table[note - 1] < 0:
            raise GrooveError('%s: note %d has no sample' % (where, note))
        if not VELOCITY_RANGE[0] <= velocity <= VELOCITY_RANGE[1]:
            raise GrooveError('%s: velocity %d outside %d..%d' % ((where, velocity) + VELOCITY_RANGE))
        if not 0.0 <= time < length:
            raise GrooveError('%s: time %g outside [0, %d)' % (where, time, length))
        if previous is not None and time < previous:
            raise GrooveError('%s: time %g before the previous hit' % (where, time))
        previous = time
        per_time[time] = per_time.get(time, 0) + 1
        if per_time[time] > MAX_HITS_PER_TIME:
            raise GrooveError('%s: more than %d hits at time %g' % (where, MAX_HITS_PER_TIME, time))


def load_grooves(directory=GROOVE_DIR):
    table = conversion_table()
    grooves = [parse_groove(p) for p in sorted(glob.glob(os.path.join(directory, '*.txt')))]
    by_style = {}
    for g in grooves:
        check_groove(g, table)
        if not 1 <= g['style'] <= STYLE_COUNT:
            raise GrooveError('%s: style %d outside 1..%d' % (g['file'], g['style'], STYLE_COUNT))
        if g['style'] in by_style:
            raise GrooveError('%s: style %d also in %s' % (g['file'], g['style'], by_style[g['style']]['file']))
        by_style[g['style']] = g
    missing = [s for s in range(1, STYLE_COUNT + 1) if s not in by_style]
    if missing:
        raise GrooveError('no groove for style(s) %s' % missing)
    names = [g['name'] for g in grooves]
    if len(set(names)) != len(names):
        raise GrooveError('two grooves share a name')
    return [by_style[s] for s in range(1, STYLE_COUNT + 1)]


def float_literal(text):
    """The shortest decimal that reads back as the file's value, as a float literal."""
    return repr(float(text)) + 'f'


def c_string(text):
    return '"' + text.replace('\\', '\\\\').replace('"', '\\"') + '"'


def render_header(grooves):
    out = []
    out.append('#pragma once')
    out.append('')
    out.append('// Generated by tools/make_grooves.py from resources/grooves/*.txt; do not edit by hand.')
    out.append('//')
    out.append('// A groove is an array of hits sorted by time, three floats per hit:')
    out.append('// drum note, velocity (5 to 127), start time in half notes (2.0 is one 4/4')
    out.append('// bar). Its hit count and length come from the style table.')
    out.append('')
    out.append('constexpr int grooveStyleCount = %d;' % STYLE_COUNT)
    out.append('constexpr int grooveFieldsPerHit = 3;')
    out.append('constexpr int conversionTableSize = %d;' % CONVERSION_SIZE)
    out.append('')
    for g in grooves:
        out.append('extern const float %s[%d];' % (g['name'], 3 * len(g['hits'])))
    out.append('')
    out.append('// Style table, indexed by style - 1.')
    out.append('extern const float* const grooveEvents[grooveStyleCount];')
    out.append('extern const int grooveEventCounts[grooveStyleCount];')
    out.append('// Length in half notes: the groove repeats after 2 x length beats.')
    out.append('extern const int grooveLengths[grooveStyleCount];')
    out.append('// The editor\'s item text for each style; empty for styles it does not list.')
    out.append('extern const char* const grooveDisplayNames[grooveStyleCount];')
    out.append('')
    out.append('// Entry note - 1 gives the sample slot of a drum note (1 to 89), or -1.')
    out.append('extern const int conversionTable[conversionTableSize];')
    return '\n'.join(out) + '\n'


def render_source(grooves):
    out = []
    out.append('// Generated by tools/make_grooves.py from resources/grooves/*.txt; do not edit by hand.')
    out.append('')
    out.append('#include "Grooves.h"')
    for g in grooves:
        out.append('')
        title = 'style %d' % g['style']
        if g['display']:
            title += ', "%s"' % g['display']
        out.append('// %s: %s, %d hits, length %d.' % (g['name'], title, len(g['hits']), g['length']))
        out.append('const float %s[%d] = {' % (g['name'], 3 * len(g['hits'])))
        for note, velocity, time_text, _, _ in g['hits']:
            out.append('    %d.0f, %d.0f, %s,' % (note, velocity, float_literal(time_text)))
        out.append('};')
    out.append('')
    out.append('const float* const grooveEvents[grooveStyleCount] = {')
    for i in range(0, STYLE_COUNT, 5):
        out.append('    ' + ' '.join('%s,' % g['name'] for g in grooves[i:i + 5]))
    out.append('};')
    out.append('')
    out.append('const int grooveEventCounts[grooveStyleCount] = {')
    out.append('    ' + ', '.join(str(len(g['hits'])) for g in grooves) + ',')
    out.append('};')
    out.append('')
    out.append('const int grooveLengths[grooveStyleCount] = {')
    out.append('    ' + ', '.join(str(g['length']) for g in grooves) + ',')
    out.append('};')
    out.append('')
    out.append('const char* const grooveDisplayNames[grooveStyleCount] = {')
    for g in grooves:
        out.append('    %s,' % c_string(g['display']))
    out.append('};')
    out.append('')
    table = conversion_table()
    out.append('const int conversionTable[conversionTableSize] = {')
    for i in range(0, CONVERSION_SIZE, 10):
        out.append('    ' + ' '.join('%d,' % v for v in table[i:i + 10]))
    out.append('};')
    return '\n'.join(out) + '\n'


def generate(directory=GROOVE_DIR):
    grooves = load_grooves(directory)
    return render_header(grooves), render_source(grooves)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    parser.add_argument('--check', action='store_true',
                        help='only compare with the committed files; exit 1 if they differ')
    args = parser.parse_args()
    try:
        header, source = generate()
    except GrooveError as e:
        print('make_grooves: %s' % e, file=sys.stderr)
        return 1
    if args.check:
        same = True
        for path, text in ((HEADER, header), (SOURCE, source)):
            try:
                with open(path, encoding='utf-8') as f:
                    same = same and f.read() == text
            except OSError:
                same = False
        print('up to date' if same else 'out of date: run tools/make_grooves.py')
        return 0 if same else 1
    for path, text in ((HEADER, header), (SOURCE, source)):
        with open(path, 'w', encoding='utf-8') as f:
            f.write(text)
    print('wrote %s and %s' % (os.path.relpath(HEADER, ROOT), os.path.relpath(SOURCE, ROOT)))
    return 0


if __name__ == '__main__':
    sys.exit(main())
