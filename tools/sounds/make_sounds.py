#!/usr/bin/env python3
"""Synthesises the demo's sounds into content/sounds/: voice babble syllables for every
speaker, the note and interface effects, the section cheer and level-end jingle, and the mill
level's music, ambience and the credits music.

Python's standard library writes the WAV files (mono, 16 bit, 22050 Hz); the three long loops
are encoded to OGG Vorbis by `oggenc` (Debian's vorbis-tools, listed in scripts/deps/sounds.apt)
with a fixed stream serial, so the output is the same on every run with the same encoder.
Run: `python3 tools/sounds/make_sounds.py` (add `--wav-only` to skip the OGG files).

Loops are written for the music looper, which starts the next copy `CROSSFADE` seconds
before a copy ends and fades linearly between them: a loop file is one period of the music
followed by a repeat of its first `CROSSFADE` seconds, so the two copies play the same
notes while they overlap and the period keeps the tempo.
"""
import math
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import wave

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
OUT = os.path.join(ROOT, "content", "sounds")
RATE = 22050
CROSSFADE = 1.5  # seconds; the looper's default _crossfadeTime


class Random:
    """A small deterministic generator (a 32-bit LCG), so no run differs from another."""

    def __init__(self, seed):
        self.state = seed & 0xFFFFFFFF

    def next(self):
        self.state = (self.state * 1664525 + 1013904223) & 0xFFFFFFFF
        return self.state / 4294967296.0

    def noise(self):
        return self.next() * 2 - 1


def buffer(seconds):
    return [0.0] * int(round(seconds * RATE))


def mix(dst, src, at, gain=1.0, wrap=False):
    """Adds src into dst starting at second `at`; with wrap, what runs past the end comes
    round to the start (loops)."""
    start = int(round(at * RATE))
    n = len(dst)
    for i, v in enumerate(src):
        j = start + i
        if j >= n:
            if not wrap:
                break
            j %= n
        dst[j] += v * gain


def envelope(n, attack, release, hold=None):
    """Linear attack, then exponential decay to about -60 dB over `release` seconds."""
    a = max(1, int(attack * RATE))
    out = []
    for i in range(n):
        t = i / RATE
        if i < a:
            out.append(i / a)
        else:
            out.append(math.exp(-6.9 * (t - attack) / release))
    return out


def tone(freq, seconds, partials=((1, 1.0),), attack=0.005, release=None, vibrato=0.0, glide=0.0):
    """A decaying tone from sine partials ((multiple, gain), ...), optionally gliding by
    `glide` octaves over its length and with a gentle vibrato (depth in semitones)."""
    n = int(seconds * RATE)
    env = envelope(n, attack, release or seconds)
    out = [0.0] * n
    phases = [0.0] * len(partials)
    for i in range(n):
        t = i / RATE
        f = freq * 2 ** (glide * t / seconds) * 2 ** (vibrato * math.sin(2 * math.pi * 5.5 * t) / 12)
        v = 0.0
        for k, (mult, g) in enumerate(partials):
            phases[k] += 2 * math.pi * f * mult / RATE
            v += math.sin(phases[k]) * g
        out[i] = v * env[i]
    return out


class Biquad:
    """The usual band-pass filter (constant peak gain) of the audio cookbook."""

    def __init__(self, freq, q):
        self.x1 = self.x2 = self.y1 = self.y2 = 0.0
        self.tune(freq, q)

    def tune(self, freq, q):
        """New centre and width; the filter's memory stays, so a sweep has no clicks."""
        w = 2 * math.pi * freq / RATE
        alpha = math.sin(w) / (2 * q)
        a0 = 1 + alpha
        self.b0, self.b2 = alpha / a0, -alpha / a0
        self.a1, self.a2 = -2 * math.cos(w) / a0, (1 - alpha) / a0

    def __call__(self, x):
        y = self.b0 * x + self.b2 * self.x2 - self.a1 * self.y1 - self.a2 * self.y2
        self.x2, self.x1, self.y2, self.y1 = self.x1, x, self.y1, y
        return y


VOWELS = {"a": (800, 1200), "e": (450, 1900), "i": (320, 2400), "o": (500, 850), "u": (350, 700)}


def syllable(f0, vowel, seconds, rise, rng, grit=0.0, formant_shift=1.0):
    """One babble syllable: a buzzing source at pitch f0 (moving by `rise` octaves) through
    two vowel formants, with a short consonant puff at its start."""
    f1, f2 = VOWELS[vowel]
    bands = [Biquad(f1 * formant_shift, 6), Biquad(f2 * formant_shift, 9)]
    n = int(seconds * RATE)
    out = [0.0] * n
    phase = 0.0
    for i in range(n):
        t = i / RATE
        f = f0 * 2 ** (rise * t / seconds)
        phase = (phase + f / RATE) % 1.0
        src = (2 * phase - 1) + grit * rng.noise()
        if t < 0.018:
            src += rng.noise() * 1.5 * (1 - t / 0.018)  # the consonant
        v = bands[0](src) + 0.6 * bands[1](src)
        fade = min(1.0, t / 0.01, (seconds - t) / 0.035)
        out[i] = v * max(0.0, fade)
    return out


def chirp(f_start, f_end, seconds):
    """A bird's whistle: a sine sweep with a quick swell."""
    n = int(seconds * RATE)
    out = [0.0] * n
    phase = 0.0
    for i in range(n):
        t = i / seconds / RATE
        f = f_start * (f_end / f_start) ** t
        phase += 2 * math.pi * f / RATE
        out[i] = math.sin(phase) * math.sin(math.pi * t) ** 0.7
    return out


def noise_burst(seconds, freq_from, freq_to, rng, q=2.0):
    """Filtered noise whose band moves from one frequency to another (paper, water, air)."""
    n = int(seconds * RATE)
    out = [0.0] * n
    band = Biquad(freq_from, q)
    for i in range(n):
        t = i / n
        if i % 64 == 0:
            band.tune(freq_from * (freq_to / freq_from) ** t, q)
        out[i] = band(rng.noise()) * math.sin(math.pi * t) ** 0.5
    return out


def normalise(samples, peak=0.8):
    top = max(1e-9, max(abs(v) for v in samples))
    return [v * peak / top for v in samples]


def write_wav(path, samples):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    frames = b"".join(struct.pack("<h", max(-32767, min(32767, int(round(v * 32767))))) for v in samples)
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(frames)


def write_ogg(path, samples, wav_only):
    if wav_only:
        write_wav(path[:-4] + ".wav", samples)
        return
    encoder = shutil.which("oggenc")
    if not encoder:
        sys.exit("make_sounds: oggenc is missing (apt-get install vorbis-tools), or pass --wav-only")
    with tempfile.TemporaryDirectory() as tmp:
        wav = os.path.join(tmp, "loop.wav")
        write_wav(wav, samples)
        subprocess.run([encoder, "-Q", "-q", "3", "--serial", "2107", "--discard-comments", "-o", path, wav],
                       check=True)


def note_hz(name):
    """A pitch by name, such as "A4" or "F#3"."""
    names = {"C": 0, "D": 2, "E": 4, "F": 5, "G": 7, "A": 9, "B": 11}
    semis = names[name[0]] + (1 if "#" in name else -1 if name[1] == "b" else 0)
    octave = int(name[-1])
    return 440.0 * 2 ** ((semis - 9) / 12 + octave - 4)


# ---------------------------------------------------------------------------
# Voices

SPEAKERS = {
    # name: (pitch Hz, vowels, syllable seconds, formant shift, grit, seed)
    "vevazu": (190, "aoeua", 0.11, 1.0, 0.05, 11),
    "molly": (430, "ieaie", 0.09, 1.25, 0.02, 12),
    "kaeferlord": (92, "oaouo", 0.14, 0.85, 0.35, 13),
    "snail": (150, "uouou", 0.2, 0.9, 0.03, 14),
}


def voices():
    made = []
    for name, (f0, vowels, length, shift, grit, seed) in SPEAKERS.items():
        rng = Random(seed)
        for k, vowel in enumerate(vowels[:4]):
            rise = [0.25, -0.2, 0.12, -0.3][k]
            pitch = f0 * [1.0, 1.12, 0.94, 1.06][k]
            clip = syllable(pitch, vowel, length * [1.0, 0.85, 1.15, 0.95][k], rise, rng, grit, shift)
            path = os.path.join(OUT, "voices", f"{name}_{k + 1:02d}.wav")
            write_wav(path, normalise(clip, 0.6))
            made.append(path)
    for k, (a, b, s) in enumerate(((2600, 3800, 0.09), (3900, 2700, 0.11), (3000, 4200, 0.07))):
        path = os.path.join(OUT, "voices", f"bird_{k + 1:02d}.wav")
        write_wav(path, normalise(chirp(a, b, s), 0.5))
        made.append(path)
    return made


# ---------------------------------------------------------------------------
# Effects

def pluck(freq, seconds=0.5, bright=0.5):
    return tone(freq, seconds, ((1, 1.0), (2, bright * 0.5), (3, bright * 0.25)), attack=0.003, release=seconds)


def effects():
    rng = Random(21)
    made = {}
    paper = noise_burst(0.12, 1800, 5200, rng, q=1.4)
    up = buffer(0.35)
    mix(up, paper, 0, 0.5)
    mix(up, pluck(note_hz("E5"), 0.3), 0.04, 0.6)
    made["note_pickup"] = up
    down = buffer(0.4)
    mix(down, noise_burst(0.08, 2600, 900, rng, q=1.2), 0, 0.45)
    mix(down, pluck(note_hz("A4"), 0.35), 0.02, 0.7)
    mix(down, tone(110, 0.12, ((1, 1.0),), attack=0.002, release=0.1), 0.0, 0.5)  # a soft thud
    made["note_drop"] = down
    swap = buffer(0.45)
    mix(swap, noise_burst(0.1, 1500, 4500, rng, q=1.4), 0, 0.4)
    mix(swap, pluck(note_hz("C5"), 0.3), 0.03, 0.6)
    mix(swap, pluck(note_hz("G5"), 0.3), 0.13, 0.6)
    made["note_swap"] = swap
    refuse = buffer(0.3)
    mix(refuse, tone(note_hz("D4"), 0.12, ((1, 1.0), (3, 0.3)), release=0.1), 0, 0.6)
    mix(refuse, tone(note_hz("C#4"), 0.14, ((1, 1.0), (3, 0.3)), release=0.12), 0.11, 0.6)
    made["note_refuse"] = refuse
    click = buffer(0.06)
    mix(click, tone(2200, 0.03, ((1, 1.0), (2.7, 0.4)), attack=0.0005, release=0.02), 0, 0.8)
    mix(click, noise_burst(0.015, 4000, 6000, rng, q=1.0), 0, 0.3)
    made["ui_click"] = click
    cheer = buffer(1.6)
    for i, n in enumerate(("C5", "E5", "G5", "C6", "E6")):
        mix(cheer, pluck(note_hz(n), 0.6, bright=0.8), i * 0.07, 0.45)
    for i in range(12):  # sparkles
        mix(cheer, tone(3000 + rng.next() * 2500, 0.08, release=0.06), 0.3 + rng.next() * 0.9, 0.12)
    mix(cheer, tone(note_hz("C5"), 1.2, ((1, 1), (2, 0.4), (3, 0.2)), attack=0.02, release=1.2, vibrato=0.15), 0.36, 0.25)
    made["section_solved"] = cheer
    jingle = buffer(3.0)
    for i, n in enumerate(("G4", "C5", "E5", "G5", "E5", "G5")):
        mix(jingle, pluck(note_hz(n), 0.7, bright=0.7), i * 0.16, 0.4)
    for n in ("C5", "E5", "G5", "C6"):
        mix(jingle, tone(note_hz(n), 2.0, ((1, 1), (2, 0.3)), attack=0.03, release=1.8, vibrato=0.1), 0.96, 0.16)
    mix(jingle, tone(note_hz("C3"), 2.0, ((1, 1), (2, 0.5)), attack=0.02, release=1.6), 0.96, 0.35)
    made["level_end"] = jingle
    appear = buffer(0.5)
    mix(appear, chirp(600, 1400, 0.25), 0, 0.4)
    mix(appear, pluck(note_hz("A5"), 0.3), 0.15, 0.4)
    made["appear"] = appear
    paths = []
    for name, samples in made.items():
        path = os.path.join(OUT, "sfx", name + ".wav")
        write_wav(path, normalise(samples, 0.7))
        paths.append(path)
    return paths


# ---------------------------------------------------------------------------
# Loops

def loop_file(period):
    """The period's samples followed by a repeat of its first CROSSFADE seconds."""
    n = int(round(CROSSFADE * RATE))
    return normalise(period + period[:n], 0.7)


def mill_theme():
    """Level 2: a light tune over a walking bass at 104 beats a minute, 8 bars (18.5 s)."""
    beat = 60 / 104
    bars = 8
    period = buffer(bars * 4 * beat)
    chords = [("F3", "A3", "C4"), ("C3", "E3", "G3"), ("D3", "F3", "A3"), ("Bb2", "D3", "F3"),
              ("F3", "A3", "C4"), ("C3", "E3", "G3"), ("Bb2", "D3", "F3"), ("C3", "E3", "G3")]
    melody = ["A4", "C5", "F5", "E5", "D5", "C5", "G4", "C5", "F5", "E5", "D5", "A4", "D5", "C5", "Bb4", "F4",
              "A4", "C5", "F5", "G5", "A5", "G5", "F5", "C5", "D5", "F5", "Bb4", "D5", "C5", "E5", "G5", "C5"]
    for bar, chord in enumerate(chords):
        t0 = bar * 4 * beat
        for b in range(4):  # bass on every beat: root, fifth
            root = note_hz(chord[0]) / 2 * (1.5 if b % 2 else 1.0)
            mix(period, tone(root, beat * 0.9, ((1, 1), (2, 0.4)), attack=0.01, release=beat * 0.8), t0 + b * beat, 0.5,
                wrap=True)
        for b in (1, 3):  # soft chord on the off beats
            for n in chord:
                mix(period, tone(note_hz(n), beat * 0.8, ((1, 1), (2, 0.2)), attack=0.02, release=beat * 0.6),
                    t0 + b * beat + beat * 0.5, 0.12, wrap=True)
        for b in range(4):
            n = melody[bar * 4 + b]
            mix(period, pluck(note_hz(n), beat * 1.6, bright=0.6), t0 + b * beat, 0.33, wrap=True)
    return loop_file(period)


def credits_theme():
    """The end card: a slow lullaby at 72 beats a minute in 3/4, 8 bars (20 s)."""
    beat = 60 / 72
    bars = 8
    period = buffer(bars * 3 * beat)
    chords = [("C3", "G3", "E4"), ("A2", "E3", "C4"), ("F2", "C3", "A3"), ("G2", "D3", "B3"),
              ("C3", "G3", "E4"), ("A2", "E3", "C4"), ("F2", "C3", "A3"), ("G2", "D3", "B3")]
    melody = [("E5", 2), ("D5", 1), ("C5", 2), ("E5", 1), ("A4", 3), ("B4", 2), ("D5", 1),
              ("G5", 2), ("E5", 1), ("C5", 2), ("E5", 1), ("A4", 2), ("G4", 1), ("B4", 3)]
    for bar, chord in enumerate(chords):
        t0 = bar * 3 * beat
        for b, n in enumerate(chord):  # a rolled chord, one note a beat
            mix(period, tone(note_hz(n), beat * 3, ((1, 1), (2, 0.3), (4, 0.1)), attack=0.02, release=beat * 2.6),
                t0 + b * beat, 0.22, wrap=True)
    t = 0.0
    for n, beats in melody:
        mix(period, tone(note_hz(n), beats * beat * 1.2, ((1, 1), (2, 0.25)), attack=0.04, release=beats * beat,
                         vibrato=0.12), t, 0.3, wrap=True)
        t += beats * beat
    return loop_file(period)


def mill_ambience():
    """Level 2: the mill stream's water, the wheel's slow creak and a far bird (12 s)."""
    rng = Random(31)
    seconds = 12.0
    n = int(seconds * RATE)
    # Water: two bands of noise, slowly swelling; rendered past the period and folded back
    # so the noise has no seam.
    extra = int(2.0 * RATE)
    water = [0.0] * (n + extra)
    low, high = Biquad(420, 0.7), Biquad(1900, 1.1)
    for i in range(n + extra):
        t = i / RATE
        swell = 0.75 + 0.25 * math.sin(2 * math.pi * t / 6.0) * math.sin(2 * math.pi * t / 4.0)
        x = rng.noise()
        water[i] = (low(x) * 0.9 + high(x) * 0.35 * (0.6 + 0.4 * math.sin(t * 7.3))) * swell
    period = water[:n]
    for i in range(extra):  # fold the tail back over the start with a linear fade
        k = i / extra
        period[i] = period[i] * k + water[n + i] * (1 - k)
    for k in range(3):  # the wheel's creak: a low, slowly gliding rasp every four seconds
        creak = tone(140, 0.7, ((1, 1), (2.01, 0.6), (3.03, 0.4)), attack=0.15, release=0.7, glide=-0.3)
        creak = [v * (0.6 + 0.4 * rng.noise()) for v in creak]
        mix(period, creak, 1.0 + k * 4.0, 0.08, wrap=True)
    for at in (3.2, 8.7):
        mix(period, chirp(3200, 4100, 0.08), at, 0.05, wrap=True)
        mix(period, chirp(4000, 3100, 0.1), at + 0.14, 0.05, wrap=True)
    return loop_file(period)


def puzzle_hint():
    """The puzzle's audio hint: a soft hum that the auditive-support setting fades in and out
    while a note is carried (a 4 s loop). Its pitches are whole multiples of 1/4 Hz, so each
    runs a whole number of cycles in the period and the loop has no seam."""
    period = buffer(4.0)
    for hz, g in ((349.25, 0.5), (523.25, 0.3), (880.0, 0.15)):  # F4, C5, A5
        for i in range(len(period)):
            t = i / RATE
            period[i] += math.sin(2 * math.pi * hz * t) * g * (0.8 + 0.2 * math.sin(2 * math.pi * t / 2.0))
    return loop_file(period)


def main():
    wav_only = "--wav-only" in sys.argv[1:]
    made = voices() + effects()
    path = os.path.join(OUT, "sfx", "puzzle_hint.wav")
    write_wav(path, puzzle_hint())
    made.append(path)
    for name, sub, render in (("mill_theme", "music", mill_theme), ("credits_theme", "music", credits_theme),
                              ("mill_ambience", "ambience", mill_ambience)):
        path = os.path.join(OUT, sub, name + ".ogg")
        write_ogg(path, render(), wav_only)
        made.append(path)
    print(f"{len(made)} sounds written to {OUT}")


if __name__ == "__main__":
    main()
