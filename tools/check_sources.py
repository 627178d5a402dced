#!/usr/bin/env python3
"""Refuses data sources that break the text rules: a carriage return or a byte-order mark.

Usage: check_sources.py STAMP_FILE FOLDER...

Every file under the folders is a text source. On success the stamp file is written, so the
build checks again only when a source changes.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import datalib  # noqa: E402
from datalib import fail  # noqa: E402


def main(arguments):
    if len(arguments) < 2:
        fail("usage: check_sources.py STAMP_FILE FOLDER...")
    stamp, folders = arguments[0], arguments[1:]
    checked = 0
    for top in folders:
        for folder, folders_below, files in os.walk(top):
            folders_below.sort()
            for file_name in sorted(files):
                path = os.path.join(folder, file_name)
                with open(path, "rb") as source:
                    datalib.check_text(source.read(), path)
                checked += 1
    with open(stamp, "w") as out:
        out.write(f"{checked} sources checked\n")


if __name__ == "__main__":
    datalib.main_guard(main)
