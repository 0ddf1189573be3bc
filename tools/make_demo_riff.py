#!/usr/bin/python3
"""Synthesise the built-in demo input for the offline renderer: a DI electric-bass riff.

    make_demo_riff.py OUTPUT.wav [--seconds S] [--rate R]

Writes a mono 24-bit PCM WAV of a fingerstyle groove in E minor at 100 BPM (sixteenth-note
grid): roots, fifths, octaves, flat sevenths, chromatic approach notes, dead (ghost) notes,
accents against soft notes, and a final open E left to ring and then muted.  The output is a
deterministic function of the arguments (fixed seeds, no clock, no environment).

Each note is a plucked string modelled by an extended Karplus-Strong loop:

    y[n] = x[n] + g * LP( Lag_D( y[n - N] ) )

N + D + (phase delay of LP at f0) equals the period in samples, so every note is in tune to
a fraction of a cent; Lag_D is a third-order Lagrange fractional delay and LP a one-pole
low-pass whose pole sets how much faster the upper harmonics die than the fundamental (the
loop gain g sets the fundamental's decay).  Because every term of the loop reads samples at
least N back, the loop is computed N samples at a time with numpy, which keeps a whole riff
well under a second of work.

A note-off (the plucking or fretting fingers touching the string) swaps the loop filter for a
much lossier one, so the tone darkens as it dies, the way a muted string does; dead notes use
the lossy filter from the first sample.  The excitation is a short finger pulse plus a little
noise, comb-filtered at the plucking point; the output is taken through a comb at the pickup
position (which moves relative to the vibrating length as the note is fretted higher) and a
gentle pickup/cable resonance, with no amplifier colouring.
"""

import argparse
import math
import sys
import wave

import numpy as np
from scipy import signal

DEFAULT_SECONDS = 16.0
DEFAULT_RATE = 48000
PEAK_DBFS = -6.0
TEMPO_BPM = 100.0
STEPS_PER_BAR = 16              # sixteenth notes in 4/4
LEAD_IN_S = 0.10                # silence before the first note
SCORE_SEED = 20240611
SYNTH_SEED = 7

# Open strings of a four-string bass, E1 A1 D2 G2, as MIDI note numbers.
OPEN_STRINGS = (28, 33, 38, 43)
SCALE_MM = 864.0                # 34" scale
PICKUP_MM = 150.0               # pickup distance from the bridge
PLUCK_MM = 110.0                # fingers pluck a little nearer the bridge than the pickup

E1, F1, Fs1, G1, Gs1, A1, B1 = 28, 29, 30, 31, 32, 33, 35
C2, D2, E2, Fs2, G2, A2 = 36, 38, 40, 42, 43, 45
X = None                        # dead note: struck with the fretting hand resting on the string

# One bar per list: (sixteenth step, MIDI note or X, gate in sixteenths, velocity 0..1).
# The gate is how long the string is held before a finger mutes it.
BAR_E = [(0, E1, 3, 1.00), (3, E1, 1, 0.55), (4, X, 1, 0.45), (6, E2, 2, 0.85),
         (8, E1, 2, 0.92), (10, B1, 2, 0.70), (12, D2, 1, 0.75), (13, X, 1, 0.40),
         (14, E2, 1, 0.68), (15, D2, 1, 0.60)]
BAR_E_WALKUP = [(0, E1, 3, 1.00), (3, E1, 1, 0.50), (4, X, 1, 0.45), (6, B1, 1.5, 0.80),
                (8, D2, 1, 0.75), (9, E2, 1, 0.70), (10, X, 1, 0.40), (11, E2, 1, 0.65),
                (12, D2, 1, 0.72), (13, B1, 1, 0.65), (14, G1, 1, 0.62), (15, Gs1, 1, 0.66)]
BAR_A = [(0, A1, 3, 1.00), (3, A1, 1, 0.55), (4, X, 1, 0.45), (6, A2, 1.5, 0.85),
         (8, A1, 2, 0.90), (10, E2, 2, 0.70), (12, G2, 1, 0.72), (13, X, 1, 0.40),
         (14, E2, 1, 0.66), (15, C2, 1, 0.64)]
BAR_B_WALKDOWN = [(0, B1, 3, 1.00), (3, B1, 1, 0.50), (4, X, 1, 0.45), (6, Fs2, 1.5, 0.80),
                  (8, B1, 2, 0.90), (10, A1, 1, 0.70), (11, X, 1, 0.40), (12, G1, 2, 0.74),
                  (14, Fs1, 1, 0.64), (15, F1, 1, 0.62)]
BAR_E_OCTAVES = [(0, E1, 2, 1.00), (2, E2, 1, 0.60), (3, E1, 1, 0.55), (4, X, 1, 0.45),
                 (6, E2, 2, 0.88), (8, E1, 1, 0.90), (9, E1, 1, 0.50), (10, B1, 2, 0.72),
                 (12, D2, 1, 0.74), (13, X, 1, 0.40), (14, D2, 1, 0.60), (15, Gs1, 1, 0.64)]
BAR_A_FILL = [(0, A1, 3, 1.00), (3, A1, 1, 0.52), (4, X, 1, 0.45), (6, E2, 1.5, 0.80),
              (8, G2, 1, 0.78), (9, A2, 1, 0.82), (10, G2, 1, 0.66), (11, E2, 1, 0.62),
              (12, D2, 1, 0.70), (13, X, 1, 0.40), (14, B1, 1, 0.66), (15, C2, 1, 0.64)]

FORM = [BAR_E, BAR_E_WALKUP, BAR_A, BAR_B_WALKDOWN,
        BAR_E_OCTAVES, BAR_E_WALKUP, BAR_A_FILL, BAR_B_WALKDOWN]
FINAL_RING_S = 1.2              # the last open E is held this long before the mute


def midi_hz(m):
    return 440.0 * 2.0 ** ((m - 69) / 12.0)


def string_for(m):
    """Lowest-fret position: the highest open string not above the note."""
    s = max(i for i, o in enumerate(OPEN_STRINGS) if o <= m)
    return s, m - OPEN_STRINGS[s]


def build_score(seconds=DEFAULT_SECONDS):
    """The riff as a list of dicts, onsets and gates in seconds (humanised, deterministic).

    Keys: onset, gate, midi (sounding pitch; for dead notes the pitch under the resting
    finger), velocity, dead.  Notes never outlast `seconds`; the last one ends with a mute
    and enough room for its release.
    """
    rng = np.random.default_rng(SCORE_SEED)
    step = 60.0 / TEMPO_BPM / 4.0
    bar = step * STEPS_PER_BAR
    release_room = 0.30
    n_bars = max(0, int((seconds - LEAD_IN_S - 0.6 - release_room) // bar))
    raw = []                    # (onset, gate, midi or X, velocity)
    for b in range(n_bars):
        pattern = FORM[b % len(FORM)]
        if b == n_bars - 1 and n_bars > 1:
            pattern = BAR_B_WALKDOWN        # always turn around into the final E
        for st, m, g, v in pattern:
            raw.append((LEAD_IN_S + b * bar + st * step, g * step, m, v))
    final_on = LEAD_IN_S + n_bars * bar
    final_gate = min(FINAL_RING_S, seconds - release_room - final_on)
    if final_gate > 0.05:
        raw.append((final_on, final_gate, E1, 1.0))

    notes = []
    prev_midi = E1
    for i, (t, g, m, v) in enumerate(raw):
        dead = m is None
        midi = prev_midi if dead else m
        # A human groove: a few ms of timing spread, dead notes a touch behind the beat,
        # and small velocity variations.
        jitter = float(np.clip(rng.normal(0.0, 0.003), -0.006, 0.006))
        if dead:
            jitter += 0.004
        onset = max(0.0, t + jitter)
        vel = float(np.clip(v * (1.0 + rng.normal(0.0, 0.04)), 0.2, 1.0))
        gate = g * (0.92 if g <= step * 1.01 else 0.95)
        if i + 1 < len(raw):        # one note at a time: the next pluck mutes this one
            gate = min(gate, raw[i + 1][0] - t - 0.004)
        notes.append(dict(onset=onset, gate=max(gate, 0.02), midi=midi, velocity=vel,
                          dead=dead))
        prev_midi = midi
    return notes


def lagrange3(d):
    """Third-order Lagrange fractional-delay FIR taps for a delay d (best for 1 <= d <= 2)."""
    h = np.ones(4)
    for k in range(4):
        for m in range(4):
            if m != k:
                h[k] *= (d - m) / (k - m)
    return h


def onepole_for_loss(r, w):
    """Pole p of LP(z) = (1-p)/(1-p z^-1) with |LP(e^jw)| = r (unity gain at DC)."""
    if r >= 1.0:
        return 0.0
    r2 = r * r
    c = math.cos(w)
    a = 1.0 - r2 * c
    return (a - math.sqrt(a * a - (1.0 - r2) ** 2)) / (1.0 - r2)


def loop_filter(f0, rate, t60_f0, t60_hi, hi_hz=400.0):
    """Loop pole p and gain g giving a T60 of t60_f0 at the fundamental and t60_hi at hi_hz."""
    w_hi = 2.0 * math.pi * min(hi_hz, 0.4 * rate) / rate
    p = onepole_for_loss(10.0 ** (-3.0 / (f0 * t60_hi)), w_hi)
    w0 = 2.0 * math.pi * f0 / rate
    lp0 = abs((1.0 - p) / (1.0 - p * np.exp(-1j * w0)))
    g = min(10.0 ** (-3.0 / (f0 * t60_f0)) / lp0, 0.99999)
    return p, g


def tune_loop(f0, rate, p):
    """Integer delay N and Lagrange delay D so that the whole loop delays f0 by one period."""
    period = rate / f0
    w0 = 2.0 * math.pi * f0 / rate
    z1 = np.exp(-1j * w0)
    lp_delay = -np.angle((1.0 - p) / (1.0 - p * z1)) / w0
    n = int(math.floor(period - lp_delay - 1.0))
    d = period - lp_delay - n
    for _ in range(3):          # refine against the Lagrange filter's own phase delay
        lag = np.polyval(lagrange3(d)[::-1], z1)
        err = period - (n + lp_delay - np.angle(lag) / w0)
        d += err
    return n, d


def pluck(note, rate, rng):
    """Render one note (string velocity at the pickup), unscaled, from its onset to silence."""
    f0 = midi_hz(note['midi'])
    vel = note['velocity']
    _, fret = string_for(note['midi'])
    length_mm = SCALE_MM * 2.0 ** (-fret / 12.0)
    period = rate / f0

    # Fundamental sustain: long for low open strings, shorter higher up the neck.
    t60_sustain = 6.0 * (41.2 / f0) ** 0.5
    t60_bright = 0.25 + 0.3 * vel                   # harder plucks keep their top longer
    if note['dead']:
        on = loop_filter(f0, rate, 0.08, 0.02)
    else:
        on = loop_filter(f0, rate, t60_sustain, t60_bright)
    off = loop_filter(f0, rate, 0.14, 0.030)       # finger mute
    n, d = tune_loop(f0, rate, on[0])
    lag = lagrange3(d)

    on_len = int(round(note['gate'] * rate))
    total = on_len + int(round(0.22 * rate))        # the mute is ~-80 dB by then

    # Excitation: the string is let go from the finger, so its velocity seen from one end
    # is a step; the plucking-point comb turns the step into the rectangular pulse of an
    # ideal pluck, whose harmonics fall as 1/k with notches where the finger sat.  The
    # step's edge is rounded over the finger's contact time (shorter, so brighter, when
    # played harder) and carries a little noise from the finger leaving the winding.
    width = max(4, int(round(rate * (0.0016 - 0.0009 * vel))))
    edge = np.cumsum(0.5 - 0.5 * np.cos(2.0 * np.pi * np.arange(width) / width))
    edge /= edge[-1]
    pluck_lag = max(1, int(round(period * PLUCK_MM / length_mm)))
    exc = np.ones(2 * width + pluck_lag + 1)
    exc[:width] = edge
    noise = signal.lfilter([0.35], [1.0, -0.65], rng.standard_normal(2 * width))
    exc[:2 * width] += noise * np.hanning(2 * width) * (0.15 if not note['dead'] else 0.4)
    exc = exc - np.concatenate((np.zeros(pluck_lag), exc[:-pluck_lag]))
    x = np.zeros(total)
    x[:min(total, exc.size)] = exc[:total]

    # The mute is not instantaneous: the finger settles onto the string over a period or
    # so.  Switching the loop loss in one sample would cut every sample of the last period
    # at once, an audible click, so the loss is blended in (in dB) over `ramp` samples.
    ramp = max(int(period), int(0.012 * rate))
    hist = n + 4
    y = np.zeros(hist + total)
    zi = np.zeros(1)
    last = 0.0
    s = 0
    while s < total:
        if s < on_len:
            end = min(s + n, on_len)
            pole, gain = on
        elif s < on_len + ramp:
            end = min(s + min(n, 32), on_len + ramp, total)
            r = (np.arange(s, end) - on_len + 0.5) / ramp
            r = 0.5 - 0.5 * np.cos(np.pi * r)
            pole = on[0] + (off[0] - on[0]) * r[r.size // 2]
            gain = on[1] ** (1.0 - r) * off[1] ** r
        else:
            end = min(s + n, total)
            pole, gain = off
        zi = np.array([pole * last])
        b = end - s
        base = hist + s - n
        u = (lag[0] * y[base:base + b] + lag[1] * y[base - 1:base - 1 + b]
             + lag[2] * y[base - 2:base - 2 + b] + lag[3] * y[base - 3:base - 3 + b])
        v, _ = signal.lfilter([1.0 - pole], [1.0, -pole], u, zi=zi)
        last = v[-1]
        y[hist + s:hist + end] = x[s:end] + gain * v
        s = end
    y = y[hist:]

    # Pickup: the string's vibration seen at the pickup is a comb whose notches fall on the
    # harmonics that have a node there.
    pick_lag = max(1, int(round(period * PICKUP_MM / length_mm)))
    out = y - np.concatenate((np.zeros(pick_lag), y[:-pick_lag]))

    # Finger noise: a few ms of skin on wound string at the attack.
    click_len = int(0.004 * rate)
    click = rng.standard_normal(click_len) * np.exp(-np.arange(click_len) / (0.0008 * rate))
    click = signal.lfilter(*signal.butter(2, min(1500.0 / (rate / 2), 0.9), 'highpass'), click)
    out[:click_len] += click * (0.04 if not note['dead'] else 0.08) * np.max(np.abs(out[:int(period)]))

    # Level: accents against soft notes, about 12 dB between the hardest and softest,
    # dead notes well under the pitched ones.
    amp = vel ** 1.7 * (0.6 if note['dead'] else 1.0)
    out *= amp / max(np.max(np.abs(out[:int(0.1 * rate)])), 1e-12)

    # No clicks: a short fade in (sub-ms, keeps the attack) and out (the tail is already
    # far down under the mute).
    fi = max(2, int(0.0005 * rate))
    fo = max(2, int(0.005 * rate))
    out[:fi] *= np.linspace(0.0, 1.0, fi, endpoint=False)
    out[-fo:] *= 0.5 + 0.5 * np.cos(np.pi * np.arange(fo) / fo)
    return out


def biquad_lowpass(fc, q, rate):
    w = 2.0 * math.pi * fc / rate
    alpha = math.sin(w) / (2.0 * q)
    c = math.cos(w)
    b = np.array([(1.0 - c) / 2.0, 1.0 - c, (1.0 - c) / 2.0])
    a = np.array([1.0 + alpha, -2.0 * c, 1.0 - alpha])
    return b / a[0], a / a[0]


def render(seconds=DEFAULT_SECONDS, rate=DEFAULT_RATE):
    """The riff as float64 samples at peak PEAK_DBFS."""
    total = int(round(seconds * rate))
    mix = np.zeros(total)
    rng = np.random.default_rng(SYNTH_SEED)
    for note in build_score(seconds):
        start = int(round(note['onset'] * rate))
        if start >= total:
            continue
        out = pluck(note, rate, rng)
        end = min(total, start + out.size)
        mix[start:end] += out[:end - start]

    # Passive pickup into cable capacitance: a mild resonance near 4.5 kHz, then the DI's
    # coupling high-pass, which also keeps any DC out.
    mix = signal.lfilter(*biquad_lowpass(min(4500.0, 0.45 * rate), 1.1, rate), mix)
    mix = signal.sosfilt(signal.butter(2, 12.0 / (rate / 2), 'highpass', output='sos'), mix)
    fo = int(0.01 * rate)
    mix[-fo:] *= np.linspace(1.0, 0.0, fo)
    peak = np.max(np.abs(mix))
    return mix * (10.0 ** (PEAK_DBFS / 20.0) / peak) if peak > 0 else mix


def write_wav24(path, samples, rate):
    q = np.clip(np.round(samples * 8388608.0), -8388608, 8388607).astype('<i4')
    frames = q.view(np.uint8).reshape(-1, 4)[:, :3].tobytes()
    with wave.open(path, 'wb') as w:
        w.setnchannels(1)
        w.setsampwidth(3)
        w.setframerate(rate)
        w.writeframes(frames)


def main(argv=None):
    ap = argparse.ArgumentParser(description='Write the demo DI bass riff as a 24-bit mono WAV.')
    ap.add_argument('output', help='output WAV path')
    ap.add_argument('--seconds', type=float, default=DEFAULT_SECONDS,
                    help='length in seconds (default %(default)s)')
    ap.add_argument('--rate', type=int, default=DEFAULT_RATE,
                    help='sample rate in Hz (default %(default)s)')
    args = ap.parse_args(argv)
    if not 2.0 <= args.seconds <= 600.0:
        ap.error('--seconds must be between 2 and 600')
    if not 16000 <= args.rate <= 384000:
        ap.error('--rate must be between 16000 and 384000')
    write_wav24(args.output, render(args.seconds, args.rate), args.rate)
    return 0


if __name__ == '__main__':
    sys.exit(main())
