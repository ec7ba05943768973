"""Synthesised sound cues: additive tones, bells and filtered noise, shaped by envelopes with soft starts and ends."""

import math

import numpy as np

PEAK = 0.82  # leaves head-room so 8-bit samples never clip


def note(name):
    """Frequency of a note such as "C5" or "F#4" (A4 = 440 Hz)."""
    steps = {"C": -9, "D": -7, "E": -5, "F": -4, "G": -2, "A": 0, "B": 2}
    n = steps[name[0]]
    rest = name[1:]
    if rest.startswith("#"):
        n += 1
        rest = rest[1:]
    elif rest.startswith("b"):
        n -= 1
        rest = rest[1:]
    return 440.0 * 2 ** ((n + 12 * (int(rest) - 4)) / 12.0)


class Track:
    def __init__(self, seconds, rate):
        self.rate = rate
        self.n = int(round(seconds * rate))
        self.buf = np.zeros(self.n, np.float64)

    def t(self, n):
        return np.arange(n) / self.rate

    def put(self, start, sig):
        i = int(round(start * self.rate))
        j = min(self.n, i + len(sig))
        if j > i:
            self.buf[i:j] += sig[: j - i]

    # ---- voices ---------------------------------------------------------------
    def tone(self, freq, dur, harmonics=(1.0,), attack=0.004, decay=None, release=0.03, vibrato=0.0,
             vib_rate=6.0):
        """A tone whose frequency may be a function of time; harmonics above Nyquist are left out."""
        n = int(round(dur * self.rate))
        t = self.t(n)
        f = freq(t) if callable(freq) else np.full(n, float(freq))
        if vibrato:
            f = f * (1.0 + vibrato * np.sin(2 * math.pi * vib_rate * t))
        phase = 2 * math.pi * np.cumsum(f) / self.rate
        sig = np.zeros(n)
        for k, amp in enumerate(harmonics, start=1):
            alias_guard = np.clip((0.45 * self.rate - k * f) / (0.05 * self.rate), 0, 1)
            sig += amp * np.sin(k * phase) * alias_guard
        return sig * envelope(n, self.rate, attack, release, decay)

    def bell(self, freq, dur, decay=0.3):
        """Inharmonic partials with faster decay for the higher ones: a small glassy chime."""
        n = int(round(dur * self.rate))
        t = self.t(n)
        sig = np.zeros(n)
        for ratio, amp, d in ((1.0, 1.0, 1.0), (2.0, 0.35, 0.6), (2.76, 0.25, 0.45), (5.4, 0.1, 0.25)):
            if freq * ratio < 0.45 * self.rate:
                sig += amp * np.sin(2 * math.pi * freq * ratio * t) * np.exp(-t / (decay * d))
        return sig * envelope(n, self.rate, 0.002, 0.02)

    def noise(self, dur, seed, lo, hi):
        """Band-limited noise whose pass band runs from lo(t) to hi(t) (Hz), by a swept resonant filter."""
        n = int(round(dur * self.rate))
        rng = np.random.default_rng(seed)
        x = rng.standard_normal(n)
        t = self.t(n)
        centre = np.sqrt(lo(t) * hi(t))
        bw = np.maximum(hi(t) - lo(t), 50.0)
        y = np.zeros(n)
        y1 = y2 = 0.0
        for i in range(n):
            w = 2 * math.pi * min(centre[i], 0.45 * self.rate) / self.rate
            r = math.exp(-math.pi * bw[i] / self.rate)
            a1, a2 = 2 * r * math.cos(w), -r * r
            yi = (1 - r) * x[i] + a1 * y1 + a2 * y2
            y2, y1 = y1, yi
            y[i] = yi
        return y / (np.max(np.abs(y)) + 1e-9)

    def burst(self, dur, seed, lo_hz, hi_hz):
        """A short crackle of noise in a fixed band, as when a bubble's skin breaks."""
        sig = self.noise(dur, seed, lambda t: lo_hz + 0 * t, lambda t: hi_hz + 0 * t)
        return sig * envelope(len(sig), self.rate, 0.001, dur * 0.7)

    def render(self):
        out = self.buf * envelope(self.n, self.rate, 0.002, 0.012)
        peak = np.max(np.abs(out))
        return out * (PEAK / peak) if peak > 0 else out


def envelope(n, rate, attack, release, decay=None):
    t = np.arange(n) / rate
    e = np.ones(n)
    a = max(1, int(attack * rate))
    e[:a] = np.sin(np.linspace(0, math.pi / 2, a)) ** 2
    r = max(1, int(release * rate))
    e[-r:] *= np.cos(np.linspace(0, math.pi / 2, r)) ** 2
    if decay:
        e *= np.exp(-t / decay)
    return e


SOFT_SQUARE = (1.0, 0.0, 0.28, 0.0, 0.12, 0.0, 0.05)
WARM = (1.0, 0.45, 0.2, 0.1, 0.05)
FLUTE = (1.0, 0.18, 0.06)


def tap():
    # a short wooden tick: the stylus touching a bubble
    tr = Track(0.070, 11000)
    tr.put(0, tr.tone(lambda t: 1500 - 5000 * t, 0.07, (1.0, 0.3, 0.1), attack=0.001, decay=0.012))
    tr.put(0, 0.25 * tr.tone(750, 0.05, (1.0,), attack=0.001, decay=0.015))
    return tr


def pop():
    # a rounded "bloop": a sine that springs upwards as the skin breaks
    tr = Track(0.280, 22050)
    tr.put(0, tr.tone(lambda t: 280 + 1000 * (1 - np.exp(-t / 0.03)), 0.28, (1.0, 0.25, 0.08),
                      attack=0.003, decay=0.07))
    tr.put(0, 0.35 * tr.burst(0.02, 124, 1500, 5000))
    return tr


def big_pop():
    # a deeper pop followed by a rising cascade of chimes
    tr = Track(1.3, 22050)
    tr.put(0, tr.tone(lambda t: 180 + 700 * (1 - np.exp(-t / 0.04)), 0.4, (1.0, 0.3, 0.1),
                      attack=0.003, decay=0.11))
    tr.put(0, 0.35 * tr.burst(0.03, 142, 1200, 4500))
    for i, nm in enumerate(("C6", "E6", "G6", "C7", "E7", "G7")):
        tr.put(0.12 + 0.075 * i, 0.55 * tr.bell(note(nm), 1.3 - 0.12 - 0.075 * i, decay=0.28))
    return tr


def new_game():
    # a bright rising arpeggio that lands on the octave
    tr = Track(0.62, 22050)
    seq = (("C5", 0.00, 0.12), ("E5", 0.09, 0.12), ("G5", 0.18, 0.12), ("C6", 0.27, 0.35))
    for nm, at, d in seq:
        tr.put(at, tr.tone(note(nm), d, SOFT_SQUARE, attack=0.004, decay=0.18, release=0.05,
                           vibrato=0.004 if d > 0.2 else 0.0))
        tr.put(at, 0.3 * tr.bell(note(nm) * 2, d, decay=0.12))
    return tr


def game_over():
    # a falling phrase that sags at the end
    tr = Track(0.87, 22050)
    seq = (("G4", 0.00, 0.20), ("E4", 0.18, 0.20), ("C4", 0.36, 0.20))
    for nm, at, d in seq:
        tr.put(at, tr.tone(note(nm), d, WARM, attack=0.006, decay=0.25, release=0.04))
    f0, f1 = note("B3"), note("F#3")
    tr.put(0.54, tr.tone(lambda t: f0 * (f1 / f0) ** np.clip(t / 0.3, 0, 1), 0.33, WARM, attack=0.006,
                         release=0.12, vibrato=0.012, vib_rate=7.0))
    return tr


def level_fanfare():
    # level jingle 1: a little fanfare ending in a sparkling chord
    tr = Track(2.0, 22050)
    seq = (("C5", 0.00), ("E5", 0.11), ("G5", 0.22), ("E5", 0.33), ("G5", 0.44), ("C6", 0.55))
    for nm, at in seq:
        tr.put(at, tr.tone(note(nm), 0.16, SOFT_SQUARE, attack=0.004, decay=0.15, release=0.04))
    for nm in ("C6", "E6", "G6"):
        tr.put(0.72, 0.55 * tr.tone(note(nm), 1.28, FLUTE, attack=0.01, decay=0.55, release=0.3,
                                    vibrato=0.005, vib_rate=5.5))
    for i, nm in enumerate(("G6", "C7", "E7", "G7")):
        tr.put(0.80 + 0.09 * i, 0.35 * tr.bell(note(nm), 1.1, decay=0.3))
    return tr


def level_run():
    # level jingle 2: a quick ascending run of chimes
    tr = Track(0.87, 22050)
    for i, nm in enumerate(("G5", "A5", "B5", "D6", "G6")):
        d = 0.87 - 0.08 * i
        tr.put(0.08 * i, tr.bell(note(nm), d, decay=0.2 if i < 4 else 0.3))
        tr.put(0.08 * i, 0.4 * tr.tone(note(nm), min(d, 0.12), FLUTE, attack=0.003, decay=0.06))
    return tr


def level_bounce():
    # level jingle 3: a bouncy figure answered by a chord, at the lower rate
    tr = Track(1.2, 11127)
    seq = (("E5", 0.00, 0.10), ("C5", 0.10, 0.10), ("E5", 0.20, 0.10), ("G5", 0.30, 0.10),
           ("E5", 0.40, 0.10), ("G5", 0.50, 0.10))
    for nm, at, d in seq:
        tr.put(at, tr.tone(note(nm), d + 0.04, SOFT_SQUARE, attack=0.003, decay=0.09, release=0.03))
    for nm in ("C5", "G5", "C6"):
        tr.put(0.62, 0.5 * tr.tone(note(nm), 0.58, FLUTE, attack=0.008, decay=0.3, release=0.15,
                                   vibrato=0.006))
    return tr


def swap():
    # a quick airy whoosh rising in pitch
    tr = Track(0.18, 22050)
    n = int(0.18 * 22050)
    w = tr.noise(0.18, 164, lambda t: 500 + 9000 * t, lambda t: 1400 + 14000 * t)
    shape = np.sin(np.linspace(0, math.pi, n)) ** 1.5
    tr.put(0, w * shape)
    tr.put(0, 0.3 * tr.tone(lambda t: 420 + 2200 * t, 0.18, (1.0,), attack=0.02, release=0.08))
    return tr


def swap_back():
    # a rubbery "boing" up and back down: the swap was refused
    tr = Track(0.36, 22050)
    tr.put(0, tr.tone(lambda t: 380 + 260 * np.clip(t / 0.14, 0, 1), 0.16, WARM, attack=0.005,
                      release=0.03, vibrato=0.03, vib_rate=28.0))
    tr.put(0.16, tr.tone(lambda t: 640 - 300 * np.clip(t / 0.2, 0, 1), 0.2, WARM, attack=0.005,
                         decay=0.12, release=0.05, vibrato=0.03, vib_rate=28.0))
    return tr


# id, file name, maker
CUES = [
    (111, "tap.wav", tap),
    (124, "pop.wav", pop),
    (125, "new-game.wav", new_game),
    (127, "game-over.wav", game_over),
    (138, "level-1.wav", level_fanfare),
    (139, "level-2.wav", level_run),
    (140, "level-3.wav", level_bounce),
    (142, "big-pop.wav", big_pop),
    (164, "swap.wav", swap),
    (165, "swap-back.wav", swap_back),
]
