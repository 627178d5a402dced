#!/usr/bin/env python3
"""Turns level sources into the game's version-3 level files.

Usage: make_levels.py SOURCE NAME_PREFIX OUTPUT_FOLDER

SOURCE is a folder of level sources, or the table of level designs (a file) that
make_levels_designs.py first expands into OUTPUT_FOLDER/sources. Every SOURCE/**/*.level
becomes the object NAME_PREFIX + its path without ".level" ("levels/" + "1/01.level" gives
"levels/1/01"). A source is the level file's text header as
the game writes it ("v3", all fifteen key=value lines, an empty line) followed by one line per
occupied cell, "INDEX TYPE" in decimal, "#" starting a comment. The header is kept byte for
byte; the cells become the big-endian two-byte records INDEX x 32 + TYPE, in index order.
"""

import os
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import datalib  # noqa: E402
import make_levels_designs  # noqa: E402
from datalib import fail  # noqa: E402

INTEGER_KEYS = ("uiMode", "aiLevel", "reproductionTimeMin", "reproductionTimeMax", "time",
                "chanceOfFruit", "chanceOfPit", "index", "pitMask", "holeMaskDiameter",
                "pitMaskDiameter")
KEYS = ("background", "rotationSpeed", "title", "music") + INTEGER_KEYS
# Unsigned fields; the other whole numbers are signed 32-bit.
RANGES = {"index": (0, 2**16 - 1), "pitMask": (0, 2**32 - 1)}
# The reader keeps cells 1 to 1260 (0 is the centre); colours 1-8, pit 11, bonuses 12-18.
LAST_CELL = 1260
PLACEABLE = set(range(1, 9)) | set(range(11, 19))


def check_header(lines, origin):
    if not lines or lines[0] != "v3":
        fail(f"{origin}:1: a level starts with the line \"v3\"")
    seen = {}
    for number, line in enumerate(lines[1:], 2):
        key, equals, value = line.partition("=")
        if not equals or key not in KEYS:
            fail(f"{origin}:{number}: unknown header line {line!r}")
        if key in seen:
            fail(f"{origin}:{number}: {key} already given on line {seen[key]}")
        if not value:
            fail(f"{origin}:{number}: {key} has no value (the game would keep the previous one)")
        if key in INTEGER_KEYS:
            low, high = RANGES.get(key, (-2**31, 2**31 - 1))
            if not value.lstrip("-").isdigit() or not low <= int(value) <= high:
                fail(f"{origin}:{number}: {key} is not a whole number from {low} to {high}")
        elif key == "rotationSpeed":
            try:
                float(value)
            except ValueError:
                fail(f"{origin}:{number}: rotationSpeed is not a number: {value!r}")
        seen[key] = number
    missing = [key for key in KEYS if key not in seen]
    if missing:
        fail(f"{origin}: header lacks {', '.join(missing)}: a level without them keeps the "
             f"previous level's values")


def convert(path):
    lines = datalib.read_lines(path)
    if "" not in lines:
        fail(f"{path}: the header must end with an empty line")
    end = lines.index("")
    check_header(lines[:end], path)
    header = ("\n".join(lines[:end]) + "\n\n").encode("utf-8")
    cells = {}
    for number, line in enumerate(lines[end + 1:], end + 2):
        fields = line.split("#", 1)[0].split()
        if not fields:
            continue
        if len(fields) != 2 or not all(f.isdigit() for f in fields):
            fail(f"{path}:{number}: expected INDEX TYPE, not {line!r}")
        index, kind = int(fields[0]), int(fields[1])
        if not 1 <= index <= LAST_CELL or kind not in PLACEABLE:
            fail(f"{path}:{number}: cell {index} type {kind}: cells are 1 to {LAST_CELL}, "
                 f"types 1-8 and 11-18")
        if index in cells:
            fail(f"{path}:{number}: cell {index} given twice")
        cells[index] = kind
    records = b"".join((index * 32 + cells[index]).to_bytes(2, "big") for index in sorted(cells))
    return header + records


def main(arguments):
    if len(arguments) != 3:
        fail("usage: make_levels.py SOURCE NAME_PREFIX OUTPUT_FOLDER")
    source, prefix, output = arguments
    os.makedirs(output, exist_ok=True)
    if os.path.isfile(source):
        designs, source = source, os.path.join(output, "sources")
        shutil.rmtree(source, ignore_errors=True)  # no level outlives its line in the table
        make_levels_designs.main([designs, source])
    manifest = []
    for folder, folders, files in os.walk(source):
        folders.sort()
        for file_name in sorted(files):
            if not file_name.endswith(".level"):
                continue
            path = os.path.join(folder, file_name)
            relative = os.path.relpath(path, source)[:-len(".level")]
            staged = f"{len(manifest)}.lvl"
            datalib.write_file(os.path.join(output, staged), convert(path))
            manifest.append((prefix + relative, "DATA", staged, {}))
    if not manifest:
        fail(f"no .level files in {source}")
    datalib.write_manifest(os.path.join(output, "manifest"), manifest)


if __name__ == "__main__":
    datalib.main_guard(main)
