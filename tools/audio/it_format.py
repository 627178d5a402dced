"""Writes Impulse Tracker modules in sample mode with uncompressed 16-bit samples.

Layout: the 192-byte song header, the order list, the sample and pattern offset tables,
the 80-byte sample headers, the packed patterns, then the sample frames.
"""

import struct

NOTE_CUT = 254
MAX_CHANNELS = 64
MIN_ROWS, MAX_ROWS = 32, 200
CREATED_WITH = 0x0214  # the format revision whose playback rules the modules follow

FLAG_STEREO = 0x01
FLAG_LINEAR_SLIDES = 0x08
SPECIAL_HIGHLIGHTS = 0x04

SAMPLE_HAS_DATA = 0x01
SAMPLE_16BIT = 0x02
SAMPLE_LOOP = 0x10
CONVERT_SIGNED = 0x01


class Cell:
    """One channel of one row: note (0..119 or NOTE_CUT), sample number, volume column,
    effect letter and value; None leaves a field empty."""

    __slots__ = ("note", "sample", "volume", "effect", "value")

    def __init__(self, note=None, sample=None, volume=None, effect=None, value=0):
        self.note = note
        self.sample = sample
        self.volume = volume
        self.effect = effect
        self.value = value


class Pattern:
    def __init__(self, rows):
        if not MIN_ROWS <= rows <= MAX_ROWS:
            raise ValueError("a pattern holds %d to %d rows, not %d" % (MIN_ROWS, MAX_ROWS, rows))
        self.rows = rows
        self.cells = {}  # (row, channel) -> Cell

    def cell(self, row, channel):
        key = (row, channel)
        if key not in self.cells:
            self.cells[key] = Cell()
        return self.cells[key]

    def pack(self):
        out = bytearray()
        for row in range(self.rows):
            for channel in sorted(c for r, c in self.cells if r == row):
                cell = self.cells[(row, channel)]
                mask = 0
                body = bytearray()
                if cell.note is not None:
                    mask |= 1
                    body.append(cell.note)
                if cell.sample is not None:
                    mask |= 2
                    body.append(cell.sample)
                if cell.volume is not None:
                    mask |= 4
                    body.append(cell.volume)
                if cell.effect is not None:
                    mask |= 8
                    body += bytes([ord(cell.effect) - ord("A") + 1, cell.value])
                if mask:
                    out += bytes([(channel + 1) | 0x80, mask]) + body
            out.append(0)
        return bytes(out)


class Module:
    def __init__(self, title, speed, tempo, channels):
        if not 1 <= channels <= MAX_CHANNELS:
            raise ValueError("bad channel count %d" % channels)
        if not 32 <= tempo <= 255 or not 1 <= speed <= 255:
            raise ValueError("tempo %d or speed %d out of range" % (tempo, speed))
        self.title = title
        self.speed = speed
        self.tempo = tempo
        self.channels = channels
        self.global_volume = 128
        self.mix_volume = 48
        self.highlight = (4, 16)
        self.pans = [32] * channels  # 0 left .. 64 right
        self.samples = []
        self.patterns = []
        self.orders = []

    def write(self):
        if not self.orders:
            raise ValueError("a module needs at least one order")
        orders = bytes(self.orders) + b"\xff"
        header = bytearray(0xC0)
        header[0:4] = b"IMPM"
        header[4:30] = _text(self.title, 26)
        header[0x1E] = self.highlight[0]
        header[0x1F] = self.highlight[1]
        struct.pack_into("<8H", header, 0x20, len(orders), 0, len(self.samples),
                         len(self.patterns), CREATED_WITH, CREATED_WITH,
                         FLAG_STEREO | FLAG_LINEAR_SLIDES, SPECIAL_HIGHLIGHTS)
        struct.pack_into("<6B", header, 0x30, self.global_volume, self.mix_volume, self.speed,
                         self.tempo, 128, 0)
        for channel in range(64):
            if channel < self.channels:
                header[0x40 + channel] = self.pans[channel]
            else:
                header[0x40 + channel] = 32 | 0x80  # unused channels are switched off
            header[0x80 + channel] = 64

        tables = 4 * (len(self.samples) + len(self.patterns))
        sample_headers_at = len(header) + len(orders) + tables
        patterns_at = sample_headers_at + 80 * len(self.samples)
        packed = []
        pattern_offsets = []
        cursor = patterns_at
        for pattern in self.patterns:
            data = pattern.pack()
            blob = struct.pack("<HH4x", len(data), pattern.rows) + data
            pattern_offsets.append(cursor)
            packed.append(blob)
            cursor += len(blob)
        data_offsets = []
        for sample in self.samples:
            data_offsets.append(cursor)
            cursor += 2 * len(sample.frames)

        out = bytearray(header) + orders
        for i in range(len(self.samples)):
            out += struct.pack("<I", sample_headers_at + 80 * i)
        for offset in pattern_offsets:
            out += struct.pack("<I", offset)
        for sample, offset in zip(self.samples, data_offsets):
            out += _sample_header(sample, offset)
        for blob in packed:
            out += blob
        for sample in self.samples:
            out += struct.pack("<%dh" % len(sample.frames), *sample.frames)
        assert len(out) == cursor
        return bytes(out)


def _text(text, size):
    raw = text.encode("ascii", "replace")[: size - 1]
    return raw + b"\0" * (size - len(raw))


def _sample_header(sample, data_offset):
    flags = SAMPLE_HAS_DATA | SAMPLE_16BIT
    loop_begin = loop_end = 0
    if sample.loop:
        flags |= SAMPLE_LOOP
        loop_begin, loop_end = sample.loop
    head = bytearray(80)
    head[0:4] = b"IMPS"
    head[4:16] = _text(sample.name.replace(" ", "")[:8] + ".raw", 13)[:12]
    head[0x11] = 64  # sample global volume
    head[0x12] = flags
    head[0x13] = 64  # default volume
    head[0x14:0x2E] = _text(sample.name, 26)
    head[0x2E] = CONVERT_SIGNED
    head[0x2F] = 32  # default pan, not used
    struct.pack_into("<IIII", head, 0x30, len(sample.frames), loop_begin, loop_end,
                     sample.c5speed)
    struct.pack_into("<I", head, 0x48, data_offset)
    # The player's own vibrato: speed, depth, sweep (how fast it fades in) and waveform.
    head[0x4C:0x50] = bytes(getattr(sample, "vibrato", None) or (0, 0, 0, 0))
    return bytes(head)
