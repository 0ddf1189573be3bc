#!/usr/bin/python3
"""Builds the rhythm player's drum sample banks and metronome click from the
GMRockKit recordings that Debian's hydrogen-data package installs.

Output, in resources/drums/:
  low.flac, mid.flac, high.flac  one bank each: 32 slots of 48,000 samples
                                  (one second at 48 kHz), slot s at samples
                                  48,000 s to 48,000 s + 47,999; the soft,
                                  medium and hard layer of the same drum
  bip.flac                        the count-in click, 7,681 samples
  NOTICE                          where every slot's sound comes from and
                                  under which licence

Slot s holds the sound of the General MIDI percussion note that reaches it
(notes 35 to 53 -> slots 0 to 18, 61 to 63 -> 19 to 21, 77 to 79 -> 22 to 24,
83 to 85 -> 25 to 27, 87 to 89 -> 28 to 30); slot 31 is reached by no note.
A note the kit has a recording for gets that recording; one it has none for
gets a related recording, pitched, filtered or shortened into a sound a
drummer would accept. Notes 88 and 89 have no General MIDI name and carry the
kit's semi-open hi-hat and its 24" ride.

Processing of every layer: mono mix-down, the silent lead-in before the
attack cut to 20 samples, optional pitch shift (played faster or slower),
filters and decay shaping, band-limited resampling from 44.1 to 48 kHz
(polyphase FIR, scipy.signal.resample_poly), then trimmed or zero-padded to
one second with a 100 ms raised-cosine fade-out at the end. The three layers
of a slot are scaled together, and only when their loudest peak would pass
0.999, so the differences between soft, medium and hard stay as recorded and
the kit's own balance between drums is kept.

The files are FLAC at 24 bits: lossless for these values (the recordings are
16-bit, the resampled float is kept to 2^-23), and FLAC stores the silent
tails of short drums and the quiet decays in a few bits, so the three banks
take a fraction of their 18 MB as raw floats.

    /usr/bin/python3 tools/make_drum_banks.py [--kit DIR] [--out DIR]
"""

import argparse
import fractions
import os
import sys

import numpy as np
from scipy import signal
import soundfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
KIT_DIR = '/usr/share/hydrogen/data/drumkits/GMRockKit'
OUT_DIR = os.path.join(ROOT, 'resources', 'drums')

RATE = 48000
KIT_RATE = 44100
SLOT_LENGTH = 48000
SLOT_COUNT = 32
BANKS = ('low', 'mid', 'high')
BIP_LENGTH = 7681
FADE_OUT = 4800           # samples of the raised-cosine fade at a slot's end
LEAD_IN = 20              # kit-rate samples kept before the attack
PEAK_LIMIT = 0.999        # headroom below 24-bit full scale
LOUDNESS_WINDOW = 4800    # samples (100 ms) over which a layer's loudness is compared

# The recordings that hold five velocity layers: which three become the soft,
# medium and hard layer. Chosen so that both the peak and the loudness of
# the first 100 ms rise from layer to layer (in some drums the kit's "Med"
# take is quieter than its "Soft" one).
STANDARD = ('Soft', 'Med', 'Hard')
LAYERS = {
    'Kick': STANDARD,
    'SideStick': STANDARD,
    'Snare': STANDARD,
    'SnareRimshot': STANDARD,
    'TomFloor': ('Softest', 'Med', 'Hardest'),
    'Tom2': STANDARD,
    'Tom1': STANDARD,
    'HatClosed': STANDARD,
    'HatPedal': ('Softest', 'Med', 'Hardest'),
    'HatOpen': STANDARD,
    'HatSemiOpen': STANDARD,
    'Crash': ('Softest', 'Med', 'Hard'),
    'Splash': STANDARD,
    'Ride': ('Soft', 'Med', 'Hardest'),
    'Bell': ('Softest', 'Med', 'Hardest'),
    'Cowbell': STANDARD,
    '24Ride': ('1', '2', '4'),
}
# The kit's hand clap is a single stereo take whose channels partly cancel in
# the mono mix (its peak halves): the hard layer brings it back to about the
# snare's level, the softer layers are quieter and duller copies, as a softer
# clap is.
CLAP_LAYERS = ((0.9, 4000.0), (1.28, 8000.0), (1.8, None))


def layer_files(drum):
    if drum == '24Ride':
        return ['24Ride-%s.wav' % layer for layer in LAYERS[drum]]
    return ['%s-%s.wav' % (drum, layer) for layer in LAYERS[drum]]


# slot: (note, name, drum, processing). Processing keys:
#   pitch     semitones (played faster for > 0)
#   glide     (start, end, seconds): pitch sweeping from start to end semitones
#   highpass, lowpass  corner in Hz (4th-order Butterworth)
#   decay     seconds: extra exponential decay time constant (a muffled hit)
#   tree      list of (semitones, delay s, gain): copies summed (a bell tree)
SLOTS = [
    (35, 'Acoustic Bass Drum', 'Kick', {}),
    (36, 'Bass Drum 1', 'Kick', {}),
    (37, 'Side Stick', 'SideStick', {}),
    (38, 'Acoustic Snare', 'Snare', {}),
    (39, 'Hand Clap', 'HandClap', {}),
    (40, 'Electric Snare', 'SnareRimshot', {}),
    (41, 'Low Floor Tom', 'TomFloor', {'pitch': -3}),
    (42, 'Closed Hi-Hat', 'HatClosed', {}),
    (43, 'High Floor Tom', 'TomFloor', {}),
    (44, 'Pedal Hi-Hat', 'HatPedal', {}),
    (45, 'Low Tom', 'Tom2', {}),
    (46, 'Open Hi-Hat', 'HatOpen', {}),
    (47, 'Low-Mid Tom', 'Tom2', {'pitch': 2}),
    (48, 'Hi-Mid Tom', 'Tom1', {}),
    (49, 'Crash Cymbal 1', 'Crash', {}),
    (50, 'High Tom', 'Tom1', {'pitch': 3}),
    (51, 'Ride Cymbal 1', 'Ride', {}),
    (52, 'Chinese Cymbal', 'Splash', {'pitch': -3, 'highpass': 400.0}),
    (53, 'Ride Bell', 'Bell', {}),
    (61, 'Low Bongo', 'Tom1', {'pitch': 7, 'highpass': 150.0, 'decay': 0.12}),
    (62, 'Mute Hi Conga', 'Tom1', {'pitch': 5, 'highpass': 120.0, 'decay': 0.05}),
    (63, 'Open Hi Conga', 'Tom1', {'pitch': 5, 'highpass': 120.0, 'decay': 0.25}),
    (77, 'Low Wood Block', 'SideStick', {'pitch': -2, 'highpass': 500.0, 'lowpass': 3500.0, 'decay': 0.06}),
    (78, 'Mute Cuica', 'Tom1', {'glide': (9.0, 15.0, 0.08), 'highpass': 200.0, 'decay': 0.07}),
    (79, 'Open Cuica', 'Tom1', {'glide': (7.0, 13.0, 0.22), 'highpass': 200.0, 'decay': 0.2}),
    (83, 'Jingle Bell', 'HatOpen', {'pitch': 5, 'highpass': 3000.0, 'decay': 0.12}),
    (84, 'Bell Tree', 'Bell', {'tree': [(12, 0.0, 1.0), (10, 0.045, 0.85), (8, 0.09, 0.72),
                                        (7, 0.135, 0.6), (5, 0.18, 0.5)]}),
    (85, 'Castanets', 'SideStick', {'pitch': 7, 'highpass': 1000.0, 'decay': 0.04}),
    (87, 'Open Surdo', 'TomFloor', {'pitch': -5, 'lowpass': 3000.0}),
    (88, '(semi-open hi-hat)', 'HatSemiOpen', {}),
    (89, '(24" ride)', '24Ride', {}),
    (None, 'Cowbell (no note reaches this slot)', 'Cowbell', {}),
]


def read_mono(path):
    data, rate = soundfile.read(path, dtype='float64', always_2d=True)
    if rate != KIT_RATE:
        raise SystemExit('%s: expected %d Hz, found %d' % (path, KIT_RATE, rate))
    return data.mean(axis=1)


def cut_lead_in(x):
    """Drops the silence before the attack (the hit must sound when it fires)."""
    onset = int(np.argmax(np.abs(x) > 0.02 * np.max(np.abs(x))))
    start = max(0, onset - LEAD_IN)
    x = x[start:].copy()
    if start > 0:
        ramp = min(16, len(x))
        x[:ramp] *= np.linspace(0.0, 1.0, ramp, endpoint=False)
    return x


def resample(x, ratio):
    """Band-limited resampling by the rational approximation of ratio (output/input length)."""
    f = fractions.Fraction(ratio).limit_denominator(1000)
    return signal.resample_poly(x, f.numerator, f.denominator, window=('kaiser', 8.0))


def to_48k(x, semitones=0.0):
    """Kit rate to 48 kHz, played 2^(semitones/12) times faster."""
    return resample(x, RATE / KIT_RATE / 2.0 ** (semitones / 12.0))


def glide_to_48k(x, start, end, seconds):
    """Kit rate to 48 kHz with the pitch sweeping from start to end semitones
    over the first `seconds`: a time-varying read rate, after a low-pass that
    keeps the fastest read free of aliasing."""
    top = 2.0 ** (max(start, end) / 12.0)
    sos = signal.butter(8, 0.9 * 0.5 * KIT_RATE / top, fs=KIT_RATE, output='sos')
    x = signal.sosfiltfilt(sos, x)
    t = np.arange(SLOT_LENGTH) / RATE
    semis = np.where(t < seconds, start + (end - start) * t / seconds, end)
    position = np.concatenate(([0.0], np.cumsum(KIT_RATE / RATE * 2.0 ** (semis / 12.0))[:-1]))
    position = position[position < len(x) - 1]
    return np.interp(position, np.arange(len(x)), x)


def filtered(x, how):
    if 'highpass' in how:
        x = signal.sosfilt(signal.butter(4, how['highpass'], 'highpass', fs=RATE, output='sos'), x)
    if 'lowpass' in how:
        x = signal.sosfilt(signal.butter(4, how['lowpass'], 'lowpass', fs=RATE, output='sos'), x)
    if 'decay' in how:
        x = x * np.exp(-np.arange(len(x)) / (how['decay'] * RATE))
    return x


def fit_slot(x):
    """Trimmed or zero-padded to one second, with a short fade-out at the end."""
    out = np.zeros(SLOT_LENGTH)
    n = min(len(x), SLOT_LENGTH)
    out[:n] = x[:n]
    out[-FADE_OUT:] *= 0.5 * (1.0 + np.cos(np.pi * np.arange(FADE_OUT) / FADE_OUT))
    return out


def render_layer(kit, drum, how, layer):
    if drum == 'HandClap':
        x = cut_lead_in(read_mono(os.path.join(kit, 'HandClap.wav')))
        gain, lowpass = CLAP_LAYERS[layer]
        x = to_48k(x) * gain
        if lowpass:
            x = signal.sosfilt(signal.butter(2, lowpass, fs=RATE, output='sos'), x)
        return fit_slot(x)
    x = cut_lead_in(read_mono(os.path.join(kit, layer_files(drum)[layer])))
    if 'glide' in how:
        y = glide_to_48k(x, *how['glide'])
    elif 'tree' in how:
        y = np.zeros(2 * SLOT_LENGTH)
        for semis, delay, gain in how['tree']:
            copy = to_48k(x, semis) * gain
            at = int(round(delay * RATE))
            n = min(len(copy), len(y) - at)
            y[at:at + n] += copy[:n]
    else:
        y = to_48k(x, how.get('pitch', 0.0))
    return fit_slot(filtered(y, how))


def loudness(x):
    """RMS of the first 100 ms: how loud a hit sounds."""
    return float(np.sqrt(np.mean(x[:LOUDNESS_WINDOW] ** 2)))


def build_banks(kit):
    banks = np.zeros((3, SLOT_COUNT * SLOT_LENGTH), dtype=np.float64)
    for slot, (_, _, drum, how) in enumerate(SLOTS):
        layers = np.array([render_layer(kit, drum, how, layer) for layer in range(3)])
        peak = np.max(np.abs(layers))
        if peak > PEAK_LIMIT:
            layers *= PEAK_LIMIT / peak
        banks[:, slot * SLOT_LENGTH:(slot + 1) * SLOT_LENGTH] = layers
    return banks.astype(np.float32)


def make_bip():
    """A short bright click: a 2,093 Hz tone (C7) with a quickly fading
    octave, 1 ms attack, ~20 ms decay. It sits well above a bass guitar's
    fundamentals and lower harmonics, so it cuts through without being
    harsh, and dies away long before the next beat."""
    t = np.arange(BIP_LENGTH) / RATE
    f = 2093.0
    tone = np.sin(2 * np.pi * f * t) + 0.45 * np.sin(2 * np.pi * 2 * f * t) * np.exp(-t / 0.006) \
        + 0.2 * np.sin(2 * np.pi * 0.5 * f * t) * np.exp(-t / 0.03)
    envelope = (1.0 - np.exp(-t / 0.0004)) * np.exp(-t / 0.02)
    bip = tone * envelope
    tail = 480
    bip[-tail:] *= 0.5 * (1.0 + np.cos(np.pi * np.arange(tail) / tail))
    bip *= PEAK_LIMIT / np.max(np.abs(bip))
    return bip.astype(np.float32)


def check(banks, bip):
    """What the player relies on; refuses to write anything else."""
    problems = []
    for slot, (note, name, drum, _) in enumerate(SLOTS):
        layers = [banks[b, slot * SLOT_LENGTH:(slot + 1) * SLOT_LENGTH] for b in range(3)]
        peaks = [float(np.max(np.abs(l))) for l in layers]
        louds = [loudness(l) for l in layers]
        if min(peaks) < 0.05:
            problems.append('slot %d (%s) is nearly silent' % (slot, name))
        if not (peaks[0] < peaks[1] <= peaks[2] and louds[0] < louds[1] < louds[2]):
            problems.append('slot %d (%s): layers not in loudness order: peaks %s, loudness %s'
                            % (slot, name, peaks, louds))
    if np.max(np.abs(banks)) > 1.0:
        problems.append('a bank peaks above 1.0')
    if len(bip) != BIP_LENGTH or not 0.95 <= np.max(np.abs(bip)) <= 1.0:
        problems.append('bip length or peak wrong')
    return problems


def write_notice(path):
    lines = [
        'Drum sounds',
        '===========',
        '',
        'The drum sample banks low.flac, mid.flac and high.flac in this folder are',
        'made from "GMRockKit", a sampled 5-piece Pearl DX drum kit by Glen MacArthur',
        'and Sebastian Moors, distributed with the Hydrogen drum machine (Debian',
        'package hydrogen-data, /usr/share/hydrogen/data/drumkits/GMRockKit).',
        '',
        'Copyright: the Hydrogen development team and the kit\'s authors.',
        'Licence: GNU General Public License, version 2 or (at your option) any',
        'later version (GPL-2+), as stated in Debian\'s copyright file for',
        'hydrogen-data. Gravelmoor is distributed under the GPL-3.0, which the',
        'GPL-2+ permits.',
        '',
        'Changes: mixed to mono, lead-in silence removed, resampled from 44.1 to',
        '48 kHz, cut or padded to one second with a 100 ms fade-out; three of the',
        'kit\'s five velocity layers kept per drum. Sounds the kit has no recording',
        'for are derived from its recordings as listed below. The files are',
        'produced by tools/make_drum_banks.py.',
        '',
        'The metronome click bip.flac is synthesised by the same tool.',
        '',
        'Slot  note  sound                               from',
    ]
    for slot, (note, name, drum, how) in enumerate(SLOTS):
        if drum == 'HandClap':
            source = 'HandClap (one take; softer layers quieter and duller)'
        else:
            source = '%s (%s)' % (drum, ', '.join(LAYERS[drum]))
        extra = []
        if 'pitch' in how:
            extra.append('%+g semitones' % how['pitch'])
        if 'glide' in how:
            extra.append('pitch sweep %+g to %+g semitones' % how['glide'][:2])
        if 'tree' in how:
            extra.append('%d copies pitched up and staggered' % len(how['tree']))
        if 'highpass' in how or 'lowpass' in how:
            extra.append('filtered')
        if 'decay' in how:
            extra.append('shortened')
        if extra:
            source += ', ' + ', '.join(extra)
        lines.append('%4d  %4s  %-34s  %s' % (slot, note if note else '-', name, source))
    with open(path, 'w', encoding='utf-8') as f:
        f.write('\n'.join(lines) + '\n')


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    parser.add_argument('--kit', default=KIT_DIR, help='GMRockKit folder (hydrogen-data)')
    parser.add_argument('--out', default=OUT_DIR, help='output folder')
    args = parser.parse_args()
    if not os.path.isdir(args.kit):
        print('make_drum_banks: %s not found; install the hydrogen-data package' % args.kit,
              file=sys.stderr)
        return 1
    banks = build_banks(args.kit)
    bip = make_bip()
    problems = check(banks, bip)
    if problems:
        print('make_drum_banks: refusing to write:\n  ' + '\n  '.join(problems), file=sys.stderr)
        return 1
    os.makedirs(args.out, exist_ok=True)
    for name, data in zip(BANKS, banks):
        soundfile.write(os.path.join(args.out, name + '.flac'), data, RATE, subtype='PCM_24', format='FLAC')
    soundfile.write(os.path.join(args.out, 'bip.flac'), bip, RATE, subtype='PCM_24', format='FLAC')
    write_notice(os.path.join(args.out, 'NOTICE'))
    for name in BANKS + ('bip',):
        path = os.path.join(args.out, name + '.flac')
        print('%-10s %9d bytes' % (name + '.flac', os.path.getsize(path)))
    return 0


if __name__ == '__main__':
    sys.exit(main())
