"""Shared pieces of the data build: manifests, the text rules, TGA pictures and WAV checks."""

import os
import shlex
import struct
import subprocess
import sys

# Object types a manifest may name, and the datafile type each becomes.
TYPES = {
    "BMP": "BMP ",  # 32-bit RGBA TGA picture
    "SAMP": "SAMP",  # WAV sound, 8 or 16 bits, mono, 22050 or 44100 Hz
    "TEXT": "DATA",  # text kept byte for byte: LF line ends, no byte-order mark
    "DATA": "DATA",  # any bytes kept as they are (levels)
    "IT": "IT  ",  # Impulse Tracker module
}

# A manifest entry named exactly this is a sound effect; the assembler numbers them.
SOUND_FOLDER = "sfx/"


class BuildError(Exception):
    pass


def fail(message):
    raise BuildError(message)


def run_tool(arguments, what=None, folder=None):
    """Runs a program with an argument vector (never a shell); its output is shown on failure."""
    result = subprocess.run(arguments, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, cwd=folder)
    if result.returncode != 0:
        output = result.stdout.decode("utf-8", "replace")
        fail(f"{what or arguments[0]} failed ({result.returncode}): "
             f"{' '.join(shlex.quote(a) for a in arguments)}\n{output}")
    return result.stdout


class Entry:
    """One object of a manifest: full datafile name, type, staged file and properties."""

    def __init__(self, name, kind, path, properties, origin):
        self.name = name
        self.kind = kind
        self.path = path
        self.properties = properties
        self.origin = origin

    def __repr__(self):
        return f"{self.name} ({self.origin})"


def split_line(line, origin):
    try:
        return shlex.split(line, comments=True)
    except ValueError as error:
        fail(f"{origin}: {error}")


def read_lines(path):
    """The lines of a text source, after the text rules are checked."""
    with open(path, "rb") as source:
        data = source.read()
    check_text(data, path)
    return data.decode("utf-8").split("\n")


def read_manifest(path):
    """Reads a manifest: per line NAME TYPE FILE [KEY=VALUE ...], FILE relative to the manifest."""
    folder = os.path.dirname(os.path.abspath(path))
    entries = []
    for number, line in enumerate(read_lines(path), 1):
        origin = f"{path}:{number}"
        fields = split_line(line, origin)
        if not fields:
            continue
        if len(fields) < 3:
            fail(f"{origin}: expected NAME TYPE FILE [KEY=VALUE ...]")
        name, kind, file_name = fields[:3]
        if kind not in TYPES:
            fail(f"{origin}: unknown type {kind!r} (known: {', '.join(TYPES)})")
        properties = {}
        for field in fields[3:]:
            key, equals, value = field.partition("=")
            if not equals or len(key) != 4 or not key.isupper() or key == "NAME":
                fail(f"{origin}: a property is KEY=VALUE with a four-letter key other "
                     f"than NAME, not {field!r}")
            properties[key] = value
        entries.append(Entry(name, kind, os.path.join(folder, file_name), properties, origin))
    return entries


def write_manifest(path, entries):
    """Writes a manifest of (name, type, file relative to the manifest, {key: value})."""
    lines = []
    for name, kind, file_name, properties in entries:
        fields = [name, kind, file_name] + [f"{k}={v}" for k, v in sorted(properties.items())]
        lines.append(" ".join(shlex.quote(field) for field in fields))
    write_file(path, ("\n".join(lines) + "\n").encode("utf-8"))


def write_file(path, data):
    with open(path, "wb") as out:
        out.write(data)


def check_text(data, origin):
    """Text sources and text objects use LF line ends only and have no byte-order mark."""
    if data.startswith(b"\xef\xbb\xbf"):
        fail(f"{origin}: starts with a byte-order mark; save it without one")
    position = data.find(b"\r")
    if position >= 0:
        line = data.count(b"\n", 0, position) + 1
        fail(f"{origin}:{line}: carriage return; text uses LF line ends only")
    try:
        data.decode("utf-8")
    except UnicodeDecodeError as error:
        fail(f"{origin}: not UTF-8 text ({error})")


# Pictures ----------------------------------------------------------------------------------

MASK_PIXEL = bytes((255, 0, 255, 0))  # what a fully transparent pixel must hold (R, G, B, A)


def write_tga(path, width, height, rgba):
    """Writes an uncompressed 32-bit TGA, top row first (Allegro and ImageMagick 6 agree only on
    that order); transparent pixels become the mask colour, as the game's readers expect."""
    if len(rgba) != width * height * 4:
        fail(f"{path}: {len(rgba)} bytes of pixels for {width}x{height}")
    header = struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, width, height, 32, 0x28)
    rows = []
    for y in range(height):
        row = bytearray(rgba[y * width * 4:(y + 1) * width * 4])
        for x in range(0, len(row), 4):
            if row[x + 3] == 0:
                row[x:x + 4] = MASK_PIXEL
        # RGBA to the BGRA order of the file.
        row[0::4], row[2::4] = row[2::4], row[0::4]
        rows.append(bytes(row))
    write_file(path, header + b"".join(rows))


def check_tga(path):
    """Returns (width, height) of a picture the assembler accepts: an uncompressed 32-bit TGA
    whose fully transparent pixels are the mask colour."""
    with open(path, "rb") as source:
        data = source.read()
    if len(data) < 18:
        fail(f"{path}: not a TGA picture")
    id_length, colour_map, image_type = data[0], data[1], data[2]
    width, height, depth, descriptor = struct.unpack("<HHBB", data[12:18])
    if colour_map != 0 or image_type != 2 or depth != 32 or descriptor & 0x0F != 8:
        fail(f"{path}: pictures are uncompressed 32-bit TGA with 8 alpha bits")
    start = 18 + id_length
    pixels = data[start:start + width * height * 4]
    if len(pixels) != width * height * 4 or width == 0 or height == 0:
        fail(f"{path}: truncated or empty picture")
    for offset in range(3, len(pixels), 4):
        if pixels[offset] == 0 and pixels[offset - 3:offset + 1] != b"\xff\x00\xff\x00":
            fail(f"{path}: a fully transparent pixel is not (255, 0, 255, 0)")
    return width, height


def image_rgba(path):
    """Reads any picture ImageMagick knows as (width, height, RGBA bytes)."""
    size = run_tool(["convert", path, "-format", "%w %h", "info:"], "ImageMagick").split()
    width, height = int(size[0]), int(size[1])
    rgba = run_tool(["convert", path, "-alpha", "on", "-depth", "8", "rgba:-"], "ImageMagick")
    return width, height, rgba


# Sounds ------------------------------------------------------------------------------------


def wav_format(path):
    """Returns (format tag, channels, rate, bits, data bytes) of a RIFF WAVE file."""
    with open(path, "rb") as source:
        data = source.read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        fail(f"{path}: not a WAV file")
    position, fmt, size = 12, None, None
    while position + 8 <= len(data):
        chunk, length = data[position:position + 4], struct.unpack("<I", data[position + 4:position + 8])[0]
        if chunk == b"fmt ":
            fmt = struct.unpack("<HHIIHH", data[position + 8:position + 24])
        elif chunk == b"data":
            size = min(length, len(data) - position - 8)
        position += 8 + length + (length & 1)
    if fmt is None or size is None:
        fail(f"{path}: WAV file without a format or data chunk")
    return fmt[0], fmt[1], fmt[2], fmt[5], size


def check_wav(path):
    tag, channels, rate, bits, size = wav_format(path)
    if tag != 1 or channels != 1 or rate not in (22050, 44100) or bits not in (8, 16) or size == 0:
        fail(f"{path}: sounds are PCM WAV, mono, 8 or 16 bits, 22050 or 44100 Hz, not empty "
             f"(found format {tag}, {channels} channels, {rate} Hz, {bits} bits, {size} bytes)")


def main_guard(function):
    """Runs a tool's main, turning build errors into one clear message and exit code 1."""
    try:
        function(sys.argv[1:])
    except BuildError as error:
        print(f"{os.path.basename(sys.argv[0])}: {error}", file=sys.stderr)
        sys.exit(1)
