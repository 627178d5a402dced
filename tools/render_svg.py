#!/usr/bin/env python3
"""Renders pictures and animation folders from SVG with rsvg-convert and ImageMagick.

Usage: render_svg.py LIST OUTPUT_FOLDER

Each line of LIST: FOLDER SVG FRAME_SIZE [KEY=VALUE ...], e.g.
    "BONUS/COIN1/"  art/coin1.svg  32x32  TIME=70
The SVG is a strip of frames from left to right, each FRAME_SIZE big, rendered at the SVG's
own size: a 256x32 strip of 32x32 frames gives the objects "BONUS/COIN1/0" to "BONUS/COIN1/7".
A property given as a comma list ("TIME=80,80,120") gives one value per frame; one value
is given to every frame. The staged pictures and their manifest go to OUTPUT_FOLDER.
"""

import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import datalib  # noqa: E402
from datalib import fail  # noqa: E402


def parse_size(text, origin):
    width, x, height = text.partition("x")
    if not x or not width.isdigit() or not height.isdigit() or int(width) < 1 or int(height) < 1:
        fail(f"{origin}: frame size is WIDTHxHEIGHT, not {text!r}")
    return int(width), int(height)


def render(svg, temporary):
    png = os.path.join(temporary, "render.png")
    datalib.run_tool(["rsvg-convert", "--format", "png", "--output", png, svg], "rsvg-convert")
    return datalib.image_rgba(png)


def frame_properties(fields, count, origin):
    per_frame = [dict() for _ in range(count)]
    for field in fields:
        key, equals, value = field.partition("=")
        if not equals:
            fail(f"{origin}: expected KEY=VALUE, not {field!r}")
        values = value.split(",")
        if len(values) == 1:
            values *= count
        if len(values) != count:
            fail(f"{origin}: {key} has {len(values)} values for {count} frames")
        for properties, one in zip(per_frame, values):
            properties[key] = one
    return per_frame


def main(arguments):
    if len(arguments) != 2:
        fail("usage: render_svg.py LIST OUTPUT_FOLDER")
    listing, output = arguments
    os.makedirs(output, exist_ok=True)
    base = os.path.dirname(os.path.abspath(listing))
    manifest = []
    with tempfile.TemporaryDirectory() as temporary:
        for number, line in enumerate(datalib.read_lines(listing), 1):
            origin = f"{listing}:{number}"
            fields = datalib.split_line(line, origin)
            if not fields:
                continue
            if len(fields) < 3 or not fields[0].endswith("/"):
                fail(f"{origin}: expected FOLDER/ SVG WIDTHxHEIGHT [KEY=VALUE ...]")
            folder, svg, size = fields[:3]
            frame_width, frame_height = parse_size(size, origin)
            width, height, rgba = render(os.path.join(base, svg), temporary)
            if height != frame_height or width % frame_width:
                fail(f"{origin}: {svg} is {width}x{height}, not a strip of {size} frames")
            count = width // frame_width
            properties = frame_properties(fields[3:], count, origin)
            for frame in range(count):
                pixels = bytearray()
                for y in range(height):
                    start = (y * width + frame * frame_width) * 4
                    pixels += rgba[start:start + frame_width * 4]
                staged = f"{number}_{frame}.tga"
                datalib.write_tga(os.path.join(output, staged), frame_width, frame_height, pixels)
                manifest.append((f"{folder}{frame}", "BMP", staged, properties[frame]))
    datalib.write_manifest(os.path.join(output, "manifest"), manifest)


if __name__ == "__main__":
    datalib.main_guard(main)
