"""Shared pieces of the picture generators: the palette, SVG helpers, rendering through
rsvg-convert and ImageMagick, the alpha rules, TGA files and the manifest.

Every picture is described as SVG text; the same text always gives the same bytes, so the
output is reproducible. A cache keyed by the SVG text skips rendering what did not change.
"""

import hashlib
import math
import os
import random
import shlex
import shutil
import struct
import subprocess
import sys
import threading

# The one palette -------------------------------------------------------------------------

OUTLINE = "#302018"  # the dark warm outline of every shape, the font's too
OUTLINE_RGB = (48, 32, 24)
STROKE = 2  # outline width in pixels

CREAM = "#fff4d6"
CHEESE = "#ffc94a"
CHEESE_DARK = "#e89a1c"
WOOD = "#b8733a"
WOOD_DARK = "#8a4f24"
WOOD_LIGHT = "#d9955a"
RED = "#e8412f"
ORANGE = "#ff8a2a"
LEAF = "#5cbf3a"
SKY = "#5aa9e6"
NIGHT = "#23305a"
PINK = "#f6a0b0"
MOUSE_GREY = "#a9a2a8"
MOUSE_LIGHT = "#d6d0d4"
WHITE = "#ffffff"

# Ball colours: base, and the symbol drawn on the marble for colour-blind players.
BALLS = {
    # Chosen with art_colour: every pair at least 13 apart (CIEDE2000) in normal vision and in
    # the simulations of protanopia, deuteranopia and tritanopia, over 20 grey levels apart in
    # greyscale, and at least 17 from the colours that cover the worlds' plates.
    "BLACK": "#2c2a39",
    "BLUE": "#1065f1",
    "CYAN": "#21eafb",
    "GREEN": "#61c755",
    "PURPLE": "#5820ae",
    "RED": "#d54931",
    "WHITE": "#fdfcfb",
    "YELLOW": "#ffec3a",
}


def rgb(colour):
    colour = colour.lstrip("#")
    return tuple(int(colour[i:i + 2], 16) for i in (0, 2, 4))


def hexof(r, g, b):
    return "#%02x%02x%02x" % tuple(max(0, min(255, int(round(v)))) for v in (r, g, b))


def mix(a, b, t):
    """Colour between a and b (t = 0 gives a)."""
    ra, rb = rgb(a), rgb(b)
    return hexof(*(x + (y - x) * t for x, y in zip(ra, rb)))


def lighter(colour, t):
    return mix(colour, "#ffffff", t)


def darker(colour, t):
    return mix(colour, "#1a0e08", t)


# SVG helpers --------------------------------------------------------------------------------

FONT = "DejaVu Sans"


def svg(width, height, body, defs=""):
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
            f'viewBox="0 0 {width} {height}"><defs>{defs}</defs>{body}</svg>')


def ball_gradient(gid, base, cx=0.36, cy=0.32):
    """A marble lit from the top left: light, base colour, dark rim."""
    return (f'<radialGradient id="{gid}" cx="{cx}" cy="{cy}" r="0.78" fx="{cx}" fy="{cy}">'
            f'<stop offset="0" stop-color="{lighter(base, 0.45)}"/>'
            f'<stop offset="0.5" stop-color="{base}"/>'
            f'<stop offset="1" stop-color="{darker(base, 0.35)}"/></radialGradient>')


def vertical_gradient(gid, top, bottom, mid=None):
    stops = f'<stop offset="0" stop-color="{top}"/>'
    if mid:
        stops += f'<stop offset="0.5" stop-color="{mid}"/>'
    stops += f'<stop offset="1" stop-color="{bottom}"/>'
    return f'<linearGradient id="{gid}" x1="0" y1="0" x2="0" y2="1">{stops}</linearGradient>'


def diagonal_gradient(gid, light, dark):
    """Light from the top left."""
    return (f'<linearGradient id="{gid}" x1="0" y1="0" x2="1" y2="1">'
            f'<stop offset="0" stop-color="{light}"/><stop offset="1" stop-color="{dark}"/>'
            f'</linearGradient>')


def radial_alpha(gid, colour, inner=1.0, outer=0.0, mid=None):
    """A glow: one colour whose opacity fades outward (soft edges keep their colour)."""
    stops = f'<stop offset="0" stop-color="{colour}" stop-opacity="{inner}"/>'
    if mid is not None:
        stops += f'<stop offset="{mid[0]}" stop-color="{colour}" stop-opacity="{mid[1]}"/>'
    stops += f'<stop offset="1" stop-color="{colour}" stop-opacity="{outer}"/>'
    return f'<radialGradient id="{gid}" cx="0.5" cy="0.5" r="0.5">{stops}</radialGradient>'


def outlined(shape_attrs, fill, tag="path", width=STROKE, extra=""):
    return (f'<{tag} {shape_attrs} fill="{fill}" stroke="{OUTLINE}" stroke-width="{width}" '
            f'stroke-linejoin="round" stroke-linecap="round" {extra}/>')


def text(x, y, content, size, fill=WHITE, anchor="middle", weight="bold", outline=True,
         outline_width=None, family=FONT, extra=""):
    """Chunky outlined text: the stroke is painted first so the letters keep their weight."""
    ow = outline_width if outline_width is not None else max(2.0, size / 7.0)
    common = (f'x="{x}" y="{y}" font-family="{family}" font-size="{size}" '
              f'font-weight="{weight}" text-anchor="{anchor}" {extra}')
    body = ""
    if outline:
        body += (f'<text {common} fill="{OUTLINE}" stroke="{OUTLINE}" stroke-width="{ow * 2}" '
                 f'stroke-linejoin="round">{content}</text>')
    body += f'<text {common} fill="{fill}">{content}</text>'
    return body


def star_points(cx, cy, outer, inner, points=5, turn=-90.0):
    coords = []
    for i in range(points * 2):
        r = outer if i % 2 == 0 else inner
        a = math.radians(turn + i * 180.0 / points)
        coords.append(f"{cx + r * math.cos(a):.2f},{cy + r * math.sin(a):.2f}")
    return " ".join(coords)


def heart_path(cx, cy, s):
    """A heart about 2s wide centred on (cx, cy)."""
    return (f"M{cx:.2f},{cy + s * 0.9:.2f} "
            f"C{cx - s * 1.4:.2f},{cy - s * 0.1:.2f} {cx - s * 0.9:.2f},{cy - s * 1.2:.2f} "
            f"{cx:.2f},{cy - s * 0.45:.2f} "
            f"C{cx + s * 0.9:.2f},{cy - s * 1.2:.2f} {cx + s * 1.4:.2f},{cy - s * 0.1:.2f} "
            f"{cx:.2f},{cy + s * 0.9:.2f} Z")


def paw(cx, cy, s, fill, outline=True):
    """A paw print: one pad and four toes, about 2s wide."""
    stroke = f'stroke="{OUTLINE}" stroke-width="{STROKE}"' if outline else ""
    body = (f'<ellipse cx="{cx:.2f}" cy="{cy + s * 0.35:.2f}" rx="{s * 0.62:.2f}" '
            f'ry="{s * 0.52:.2f}" fill="{fill}" {stroke}/>')
    for dx, dy, r in ((-0.78, -0.22, 0.26), (-0.3, -0.68, 0.27), (0.3, -0.68, 0.27),
                      (0.78, -0.22, 0.26)):
        body += (f'<ellipse cx="{cx + dx * s:.2f}" cy="{cy + dy * s:.2f}" rx="{r * s:.2f}" '
                 f'ry="{r * s * 1.2:.2f}" fill="{fill}" {stroke}/>')
    return body


def seeded(name):
    """A random generator seeded by a name, so every picture has its own fixed noise."""
    return random.Random(int(hashlib.sha256(name.encode()).hexdigest()[:16], 16))


# Rendering -----------------------------------------------------------------------------------


def find_convert():
    # Debian's ImageMagick, by its real path when it is there.
    for candidate in ("/usr/bin/convert", shutil.which("convert")):
        if candidate and os.path.exists(candidate):
            return candidate
    raise SystemExit("ImageMagick's convert is missing (package imagemagick)")


CONVERT = None


def run(arguments, data=None):
    result = subprocess.run(arguments, input=data, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE)
    if result.returncode != 0:
        raise SystemExit(f"{' '.join(shlex.quote(a) for a in arguments)} failed:\n"
                         f"{result.stderr.decode('utf-8', 'replace')}")
    return result.stdout


def render_png(svg_text):
    return run(["rsvg-convert", "--format", "png"], svg_text.encode("utf-8"))


def png_to_rgba(png, width, height):
    global CONVERT
    if CONVERT is None:
        CONVERT = find_convert()
    raw = run([CONVERT, "png:-", "-alpha", "on", "-depth", "8", "rgba:-"], png)
    if len(raw) != width * height * 4:
        raise SystemExit(f"rendered {len(raw)} bytes, expected {width}x{height} RGBA")
    return bytearray(raw)


class Renderer:
    """Turns SVG text into RGBA pixels, with a cache folder keyed by the text."""

    def __init__(self, cache=None):
        self.cache = cache
        if cache:
            os.makedirs(cache, exist_ok=True)

    def rgba(self, svg_text, width, height):
        key = hashlib.sha256(f"{width}x{height}\n{svg_text}".encode()).hexdigest()
        path = os.path.join(self.cache, key + ".rgba") if self.cache else None
        if path and os.path.exists(path):
            with open(path, "rb") as cached:
                data = bytearray(cached.read())
            if len(data) == width * height * 4:
                return data
        data = png_to_rgba(render_png(svg_text), width, height)
        if path:
            temporary = path + ".part%d.%d" % (os.getpid(), threading.get_ident())
            with open(temporary, "wb") as out:
                out.write(data)
            os.replace(temporary, path)
        return data


# The alpha rules -----------------------------------------------------------------------------

SOFT_CUT = 40  # below this a pixel is fully transparent: the software renderer shows no haze
PARTICLE_CUT = 110  # glows: the software renderer shows only their bright core


def finish(rgba, mode):
    """Applies a picture's alpha rule in place and returns it.

    "sprite": soft edges keep their colour and fade by alpha; faint haze is cut.
    "particle": the same with a higher cut, for glows.
    "crisp": every pixel fully opaque or fully transparent.
    "opaque": alpha 255 everywhere.
    """
    if mode == "opaque":
        rgba[3::4] = b"\xff" * (len(rgba) // 4)
        return rgba
    cut = {"crisp": 128, "particle": PARTICLE_CUT}.get(mode, SOFT_CUT)
    alpha = rgba[3::4]
    table = bytes(0 if a < cut else (255 if mode == "crisp" else a) for a in range(256))
    rgba[3::4] = alpha.translate(table)
    return rgba


MASK = b"\xff\x00\xff\x00"


def write_tga(path, width, height, rgba):
    """Uncompressed 32-bit TGA, top row first; fully transparent pixels become the mask colour
    (255, 0, 255, 0) as the game's readers expect."""
    data = bytearray(rgba)
    alpha = data[3::4]
    if 0 in alpha:
        for i in range(len(alpha)):
            if alpha[i] == 0:
                data[i * 4:i * 4 + 4] = MASK
    red = data[0::4]
    data[0::4] = data[2::4]
    data[2::4] = red
    header = struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, width, height, 32, 0x28)
    with open(path, "wb") as out:
        out.write(header + bytes(data))


def read_tga(path):
    """Returns (width, height, RGBA bytes) of a TGA written by write_tga."""
    with open(path, "rb") as source:
        data = source.read()
    width, height, depth, descriptor = struct.unpack("<HHBB", data[12:18])
    if data[2] != 2 or depth != 32:
        raise SystemExit(f"{path}: not an uncompressed 32-bit TGA")
    start = 18 + data[0]
    pixels = bytearray(data[start:start + width * height * 4])
    blue = pixels[0::4]
    pixels[0::4] = pixels[2::4]
    pixels[2::4] = blue
    if not descriptor & 0x20:  # bottom row first
        row = width * 4
        pixels = bytearray(b"".join(pixels[y * row:(y + 1) * row]
                                    for y in reversed(range(height))))
    return width, height, pixels


def file_name(object_name):
    """A staged file's name for a datafile object name."""
    safe = object_name.replace("/", "__").replace(" ", "_")
    return safe + ".tga"


def write_manifest(path, entries):
    """One line per object: NAME TYPE FILE [KEY=VALUE ...], FILE relative to the manifest."""
    lines = []
    for name, file_, properties in entries:
        fields = [name, "BMP", file_] + [f"{k}={v}" for k, v in sorted(properties.items())]
        lines.append(" ".join(shlex.quote(f) for f in fields))
    text = "\n".join(lines) + "\n"
    temporary = path + ".part"
    with open(temporary, "w", encoding="utf-8", newline="\n") as out:
        out.write(text)
    os.replace(temporary, path)


def read_manifest(path):
    entries = []
    with open(path, encoding="utf-8") as source:
        for line in source:
            fields = shlex.split(line)
            if not fields:
                continue
            properties = dict(f.split("=", 1) for f in fields[3:])
            entries.append((fields[0], fields[2], properties))
    return entries


# Pictures of a group ------------------------------------------------------------------------


class Picture:
    """One frame: its object name, its SVG (or pixels made by a function), its alpha rule and
    its properties ("TIME")."""

    def __init__(self, name, width, height, svg_text=None, mode="sprite", time=None,
                 pixels=None):
        self.name = name
        self.width = width
        self.height = height
        self.svg = svg_text
        self.mode = mode
        self.properties = {"TIME": str(time)} if time is not None else {}
        self.pixels = pixels  # a function (renderer) -> RGBA bytes, for derived pictures


def mirrored_vertically(width, height, svg_text, mode="sprite"):
    """Pixels for a pie texture: OpenGL draws pies upside down, so the picture is made
    symmetric about its middle row (the top half copied onto the bottom)."""

    def pixels(renderer):
        rgba = renderer.rgba(svg_text, width, height)
        row = width * 4
        for y in range(height // 2):
            rgba[(height - 1 - y) * row:(height - y) * row] = rgba[y * row:(y + 1) * row]
        return rgba

    picture = Picture(None, width, height, None, mode)
    picture.pixels = pixels
    return picture


def frames(folder, width, height, svgs, mode="sprite", time=None):
    """Pictures "folder0", "folder1", ... from a list of SVG texts; time is one value or a list."""
    result = []
    for i, text_ in enumerate(svgs):
        t = time[i] if isinstance(time, (list, tuple)) else time
        result.append(Picture(f"{folder}{i}", width, height, text_, mode, t))
    return result


def log(message):
    print(message, file=sys.stderr)
