"""Helpers of the review tools: PNG files, the software renderer's view of a picture, and
pages composed as SVG around the staged pictures and rendered with rsvg-convert."""

import base64
import os
import struct
import zlib

import art_core


def png_bytes(width, height, rgba):
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    row = width * 4
    raw = b"".join(b"\x00" + bytes(rgba[y * row:(y + 1) * row]) for y in range(height))
    return (b"\x89PNG\r\n\x1a\n" +
            chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b""))


def software_view(rgba):
    """What the software renderer shows: every pixel that is not the mask colour is opaque."""
    data = bytearray(rgba)
    alpha = data[3::4]
    data[3::4] = alpha.translate(bytes([0] + [255] * 255))
    return data


def data_uri(png):
    return "data:image/png;base64," + base64.b64encode(png).decode("ascii")


def image(x, y, width, height, png, opacity=1.0, transform=""):
    return (f'<image x="{x}" y="{y}" width="{width}" height="{height}" '
            f'preserveAspectRatio="none" style="image-rendering:optimizeSpeed" '
            f'opacity="{opacity}" {transform} href="{data_uri(png)}"/>')


CHECKER = ('<pattern id="checker" width="16" height="16" patternUnits="userSpaceOnUse">'
           '<rect width="16" height="16" fill="#bdbdbd"/><rect width="8" height="8" fill="#8f8f8f"/>'
           '<rect x="8" y="8" width="8" height="8" fill="#8f8f8f"/></pattern>')


def label(x, y, content, size=12, fill="#1a1a1a", anchor="start"):
    content = content.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")
    return (f'<text x="{x}" y="{y}" font-family="DejaVu Sans" font-size="{size}" '
            f'fill="{fill}" text-anchor="{anchor}">{content}</text>')


def render_to_file(svg_text, path):
    png = art_core.render_png(svg_text)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as out:
        out.write(png)


class Staged:
    """The staged pictures: object name -> (path, properties), and folders of frames."""

    def __init__(self, art_folder):
        self.folder = art_folder
        self.objects = {}
        for name, file_, properties in art_core.read_manifest(os.path.join(art_folder,
                                                                           "manifest")):
            self.objects[name] = (os.path.join(art_folder, file_), properties)
        self._cache = {}

    def pixels(self, name):
        if name not in self._cache:
            path, _ = self.objects[name]
            self._cache[name] = art_core.read_tga(path)
        return self._cache[name]

    def folders(self):
        """Animation folders in name order: prefix -> [frame names in frame order]."""
        result = {}
        for name in self.objects:
            prefix, _, number = name.rpartition("/")
            if number.isdigit():
                result.setdefault(prefix + "/", []).append(int(number))
        return {prefix: [f"{prefix}{n}" for n in sorted(numbers)]
                for prefix, numbers in sorted(result.items())}

    def group_of(self, name):
        path, _ = self.objects[name]
        return os.path.basename(os.path.dirname(path))
