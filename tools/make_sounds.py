#!/usr/bin/env python3
"""Makes sound effects from sox recipes.

Usage: make_sounds.py LIST OUTPUT_FOLDER

Each line of LIST: SOND_NAME SOX_EFFECT..., e.g.
    "ui::accept"  synth 0.12 sine 660:990 fade 0 0.12 0.06 gain -6
The effects follow `sox -R -n -r 22050 -c 1 -b 16 OUT.wav`: they synthesise a 16-bit mono
sound at 22050 Hz. `-R` seeds sox's random numbers, so noise sounds the same on every build.
sox is run with an argument vector, never through a shell.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import datalib  # noqa: E402
from datalib import fail  # noqa: E402


def main(arguments):
    if len(arguments) != 2:
        fail("usage: make_sounds.py LIST OUTPUT_FOLDER")
    listing, output = arguments
    os.makedirs(output, exist_ok=True)
    manifest = []
    for number, line in enumerate(datalib.read_lines(listing), 1):
        origin = f"{listing}:{number}"
        fields = datalib.split_line(line, origin)
        if not fields:
            continue
        if len(fields) < 2:
            fail(f"{origin}: expected SOND_NAME SOX_EFFECT...")
        name, effects = fields[0], fields[1:]
        staged = f"{number}.wav"
        path = os.path.join(output, staged)
        datalib.run_tool(["sox", "-R", "-n", "-r", "22050", "-c", "1", "-b", "16",
                          "-e", "signed-integer", path] + effects, f"sox ({origin})")
        datalib.check_wav(path)
        manifest.append((datalib.SOUND_FOLDER, "SAMP", staged, {"SOND": name}))
    datalib.write_manifest(os.path.join(output, "manifest"), manifest)


if __name__ == "__main__":
    datalib.main_guard(main)
