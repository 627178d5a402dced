"""The band: synthesised 16-bit samples for the game's modules.

Every instrument is computed from fixed numbers and a seeded noise source, so the same
code always gives the same bytes. Every sample is made at the game's mixing rate, RATE:
a pitched one sounds its own C (middle C, or the C of the octave it plays in) when played
at RATE, so its top harmonics and its breath reach the top of the band; drums are played
at C-5, frame by frame. Pitched samples hold a whole number of waveform cycles in their
loop, which makes the loop seamless; their C-5 speed is set so that the note C-5 sounds
middle C.
"""

import math

RATE = 44100
MIDDLE_C = 261.6255653005986
TAU = 2.0 * math.pi


class Sample:
    """One sample: signed 16-bit frames, an optional loop, and its C-5 speed."""

    def __init__(self, name, frames, c5speed, loop=None, vibrato=None):
        self.name = name
        self.frames = frames
        self.c5speed = c5speed
        self.loop = loop  # (begin, end) in frames, or None
        # The player's vibrato (speed, depth, sweep, waveform), or None: a singing lead
        # wavers at one rate whatever note it plays.
        self.vibrato = vibrato


class Noise:
    """A small xorshift generator: the same seed gives the same noise on every machine."""

    def __init__(self, seed):
        self.state = seed & 0xFFFFFFFF or 1

    def next(self):
        x = self.state
        x ^= (x << 13) & 0xFFFFFFFF
        x ^= x >> 17
        x ^= (x << 5) & 0xFFFFFFFF
        self.state = x
        return x / 2147483648.0 - 1.0


def speed_for_period(period):
    """C-5 speed of a sample whose tone repeats every `period` frames at RATE."""
    return int(round(MIDDLE_C * period))


def c_period(cycles, octave=5):
    """The period in frames of the C of an octave at RATE (octave 5: middle C), made a
    little longer or shorter so that `cycles` periods fill a whole number of frames, which
    the loop then holds; and that whole length."""
    length = int(round(cycles * RATE / (MIDDLE_C * 2.0 ** (octave - 5))))
    return length / cycles, length


def to_int16(values, peak=0.9):
    """Scales to the given peak and rounds to 16-bit integers."""
    top = max(abs(v) for v in values) or 1.0
    scale = peak * 32767.0 / top
    return [int(round(v * scale)) for v in values]


def half_sine(i, length):
    """A rise from 0 to 1 over `length` frames that starts with a gentle slope."""
    return math.sin(0.5 * math.pi * i / length) if i < length else 1.0


def wavetable(partials, size=4096):
    """One cycle of a sum of harmonics [(harmonic, amplitude, phase)]."""
    table = [0.0] * (size + 1)
    for i in range(size):
        x = TAU * i / size
        table[i] = sum(a * math.sin(h * x + p) for h, a, p in partials)
    table[size] = table[0]
    return table


def read_table(table, phase):
    """Linear read of a wavetable at a phase in cycles."""
    size = len(table) - 1
    pos = (phase - math.floor(phase)) * size
    i = int(pos)
    frac = pos - i
    return table[i] + (table[i + 1] - table[i]) * frac


def smooth_step(t):
    """0 to 1 with zero slope at both ends."""
    t = min(max(t, 0.0), 1.0)
    return t * t * (3.0 - 2.0 * t)


def detuned_pair(table, period, cycles, length, envelope, mix):
    """Two copies of a wave, the second one cycle faster per `cycles`: a slow chorus whose
    beat repeats every period * cycles frames."""
    span = int(round(period * cycles))
    out = []
    for i in range(length):
        a = read_table(table, i / period)
        b = read_table(table, (i % span) * (cycles + 1) / span)
        out.append(envelope(i) * ((1.0 - mix) * a + mix * b))
    return out


def lead():
    """A soft, round lead: mostly odd harmonics with a little chorus."""
    cycles = 120
    period, span = c_period(cycles)
    table = wavetable([(1, 1.0, 0), (2, 0.18, 0.5), (3, 0.30, 0), (4, 0.05, 0.3),
                       (5, 0.10, 0), (7, 0.04, 0), (9, 0.015, 0)])
    attack = int(0.014 * RATE)

    def envelope(i):
        if i < attack:
            return math.sin(0.5 * math.pi * i / attack)
        if i < span:
            return 1.0 - 0.25 * smooth_step((i - attack) / (span - attack))
        return 0.75

    frames = detuned_pair(table, period, cycles, 2 * span, envelope, mix=0.22)
    return Sample("soft lead", to_int16(frames), speed_for_period(period), (span, 2 * span))


def sustained(name, partials, attack, vibrato, chorus=0.0, bloom=None, cycles=120):
    """A held tone: a wave of harmonics [(harmonic, amplitude)] with a rounded attack, an
    optional bloom (harmonics [(harmonic, amplitude, seconds)] that die away after the
    attack: a breath, a key click) and an optional chorus; the loop holds whole cycles."""
    period, span = c_period(cycles)
    table = wavetable([(h, a, 0.4 * h) for h, a in partials])
    rise = max(1, int(attack * RATE))

    def envelope(i):
        return math.sin(0.5 * math.pi * i / rise) if i < rise else 1.0

    frames = detuned_pair(table, period, cycles, 2 * span, envelope, mix=chorus)
    if bloom:
        for i in range(span):
            t = i / RATE
            x = TAU * i / period
            frames[i] += envelope(i) * sum(a * math.exp(-t / s) * math.sin(h * x)
                                           for h, a, s in bloom)
    return Sample(name, to_int16(frames), speed_for_period(period), (span, 2 * span), vibrato)


def whistle():
    """The kitchen's lead: an almost pure whistle with a quick, bright vibrato."""
    return sustained("whistle", [(1, 1.0), (2, 0.06), (3, 0.05)], 0.03, (12, 6, 24, 0),
                     bloom=[(2, 0.25, 0.03), (5, 0.08, 0.015)])


def reed():
    """The pantry's lead: a woody reed of odd harmonics with a gentle, late vibrato."""
    return sustained("reed", [(1, 1.0), (3, 0.55), (5, 0.3), (7, 0.14), (9, 0.06), (2, 0.05)],
                     0.025, (8, 4, 12, 0))


def organ():
    """The cellar's lead: a steady drawbar organ with a key click and no vibrato."""
    return sustained("organ", [(1, 1.0), (2, 0.6), (3, 0.45), (4, 0.3), (6, 0.16), (8, 0.1)],
                     0.006, None, bloom=[(3, 0.5, 0.12), (8, 0.15, 0.01)])


def ocarina():
    """The orchard's lead: a soft, hollow ocarina that swells in with a slow vibrato."""
    return sustained("ocarina", [(1, 1.0), (2, 0.12), (3, 0.08)], 0.06, (7, 5, 8, 0),
                     bloom=[(4, 0.12, 0.04)])


def accordion():
    """The market's lead: two bright reeds a little apart, beating like an accordion."""
    return sustained("accordion", [(h, 0.9 / h ** 0.8) for h in range(1, 9)], 0.02, None,
                     chorus=0.5, cycles=100)


def square():
    """The rooftops' lead: a mellow square wave with a lazy, deep vibrato."""
    return sustained("square", [(h, 1.0 / h) for h in (1, 3, 5, 7, 9)], 0.015,
                     (6, 8, 20, 0))


def pad():
    """A warm pad that swells in slowly and holds."""
    cycles = 160
    period, span = c_period(cycles)
    table = wavetable([(h, 1.0 / h ** 1.6, 0.3 * h) for h in range(1, 11)])

    def envelope(i):
        return math.sin(0.5 * math.pi * min(i / (2 * span), 1.0))

    frames = detuned_pair(table, period, cycles, 3 * span, envelope, mix=0.35)
    return Sample("pad", to_int16(frames), speed_for_period(period), (2 * span, 3 * span))


def bass():
    """A round bass with a bright pluck at the start that mellows into a steady tone."""
    period, loop_length = c_period(16, octave=3)
    settle = int(round(40 * period))
    bright = [1.0 / h ** 1.4 for h in range(1, 17)]
    steady = [1.0, 0.38, 0.14, 0.06] + [0.0] * 12
    mellow = int(0.13 * RATE)
    attack = int(0.006 * RATE)
    frames = []
    for i in range(settle + loop_length):
        t = min(i / mellow, 1.0)
        w = (1.0 - t) ** 2
        x = TAU * i / period
        v = 0.0
        for h in range(16):
            amp = steady[h] + (bright[h] - steady[h]) * w
            if amp:
                v += amp * math.sin((h + 1) * x)
        if i < attack:
            level = half_sine(i, attack)
        elif i < settle:
            level = 1.0 - 0.3 * smooth_step((i - attack) / (settle - attack))
        else:
            level = 0.7
        frames.append(level * v)
    loop = (settle, settle + loop_length)
    return Sample("bass", to_int16(frames), speed_for_period(period), loop)


def decaying_partials(name, seconds, partials, attack=0.002):
    """A struck sound on middle C: partials [(ratio, amplitude, decay seconds)] dying away,
    no loop."""
    n = int(seconds * RATE)
    hit = max(1, int(attack * RATE))
    period = RATE / MIDDLE_C
    f0 = MIDDLE_C
    frames = []
    for i in range(n):
        t = i / RATE
        v = sum(a * math.exp(-t / d) * math.sin(TAU * f0 * r * t) for r, a, d in partials)
        frames.append(v * min(1.0, i / hit) * min(1.0, (n - i) / (0.05 * RATE)))
    return Sample(name, to_int16(frames), speed_for_period(period))


def mallet():
    """A wooden mallet: a warm fundamental with the bright fourfold partial of a bar."""
    return decaying_partials("mallet", 1.1,
                             [(1, 1.0, 0.42), (4, 0.28, 0.09), (9.2, 0.07, 0.025)])


def bell():
    """A small glassy bell for sparkles."""
    return decaying_partials("bell", 2.0,
                             [(1, 1.0, 0.9), (2.76, 0.45, 0.4), (5.4, 0.25, 0.18),
                              (8.93, 0.12, 0.08)], attack=0.001)


def pluck():
    """A plucked string (a delay line fed with noise and gently damped)."""
    delay = 168  # a string tuned near middle C
    noise = Noise(0x51ECB)
    line = [noise.next() for _ in range(delay + 1)]
    # A soft pick: smoothed round the whole line, which is read as a loop, since the fizz of
    # raw noise, or a seam in it, ticks at every note.
    for _ in range(3):
        for i in range(delay + 1):
            line[i] = 0.5 * (line[i] + line[i - 1])
    n = int(1.4 * RATE)
    pick = int(0.003 * RATE)  # the first cycles of noise start from silence, not a jump
    frames = []
    for i in range(n):
        v = line[i % (delay + 1)]
        frames.append(v * half_sine(i, pick) * min(1.0, (n - i) / (0.08 * RATE)))
        line[i % (delay + 1)] = 0.4975 * (v + line[(i + 1) % (delay + 1)])
    f0 = RATE / (delay + 0.5)
    return Sample("pluck", to_int16(frames), int(round(RATE * MIDDLE_C / f0)))


def brass():
    """A bright, brassy tone for fanfares: the high harmonics open up just after the attack."""
    period, length = c_period(20)
    settle = int(round(70 * period))
    frames = []
    for i in range(settle + length):
        t = i / RATE
        x = TAU * i / period
        v = 0.0
        for h in range(1, 15):
            opening = smooth_step(t / (0.012 + 0.007 * h))
            v += opening * math.sin(h * x) / h
        level = min(1.0, t / 0.02) * (0.9 + 0.2 * math.exp(-t / 0.05))
        if i >= settle:
            level = 0.9 + 0.2 * math.exp(-settle / RATE / 0.05)
        frames.append(level * v)
    loop = (settle, settle + length)
    return Sample("brass", to_int16(frames), speed_for_period(period), loop)


def kick():
    """A round kick drum: a falling sine with a soft click."""
    n = int(0.42 * RATE)
    noise = Noise(0xB00)
    phase = 0.0
    frames = []
    for i in range(n):
        t = i / RATE
        freq = 48.0 + 120.0 * math.exp(-t / 0.035)
        phase += freq / RATE
        body = math.sin(TAU * phase) * math.exp(-t / 0.17)
        click = noise.next() * math.exp(-t / 0.0015) * 0.35
        frames.append((body + click) * min(1.0, (n - i) / (0.02 * RATE)))
    return Sample("kick", to_int16(frames), RATE)


def snare():
    """A snare: a short drum tone under a burst of bright noise."""
    n = int(0.3 * RATE)
    noise = Noise(0x5AE)
    last = last_bright = 0.0
    frames = []
    for i in range(n):
        t = i / RATE
        tone = (math.sin(TAU * 185 * t) + 0.5 * math.sin(TAU * 330 * t)) * math.exp(-t / 0.045)
        raw = noise.next()
        bright = raw - 0.6 * last
        # averaged with the frame before: the sizzle thins out toward the top of the band
        hiss = 0.5 * (bright + last_bright) * math.exp(-t / 0.085)
        last, last_bright = raw, bright
        frames.append((0.8 * tone + hiss) * min(1.0, (n - i) / (0.02 * RATE)))
    return Sample("snare", to_int16(frames), RATE)


def hat(name="hat", seconds=0.09, decay=0.022, seed=0x4A7):
    """A hi-hat: noise filtered to a band round a quarter of the rate (11 kHz, 6 dB down at
    6 and 16 kHz), with a fast decay (longer for the open hat)."""
    n = int(seconds * RATE)
    noise = Noise(seed)
    prev = [0.0] * 4
    frames = []
    for i in range(n):
        t = i / RATE
        raw = noise.next()
        # (1 - z^-2)^2 / 4: a second difference that keeps the top end, averaged twice so
        # that it does not hiss on up to the edge of the band
        v = 0.25 * (raw - 2.0 * prev[1] + prev[3])
        prev = [raw] + prev[:3]
        frames.append(v * math.exp(-t / decay) * min(1.0, (n - i) / (0.01 * RATE)))
    return Sample(name, to_int16(frames, peak=0.8), RATE)


def open_hat():
    return hat("open hat", 0.4, 0.12, 0x0FE)


def block():
    """A wood block: two short, hollow tones."""
    n = int(0.12 * RATE)
    frames = []
    for i in range(n):
        t = i / RATE
        v = math.sin(TAU * 880 * t) * math.exp(-t / 0.025) + 0.4 * math.sin(
            TAU * 1960 * t) * math.exp(-t / 0.012)
        frames.append(v * min(1.0, i / 20.0))
    return Sample("wood block", to_int16(frames), RATE)


BANK = {
    "lead": lead,
    "whistle": whistle,
    "reed": reed,
    "organ": organ,
    "ocarina": ocarina,
    "accordion": accordion,
    "square": square,
    "pad": pad,
    "bass": bass,
    "mallet": mallet,
    "bell": bell,
    "pluck": pluck,
    "brass": brass,
    "kick": kick,
    "snare": snare,
    "hat": hat,
    "ohat": open_hat,
    "block": block,
}


def make(name):
    """The sample of a named instrument; KeyError for a name the bank does not hold."""
    return BANK[name]()
