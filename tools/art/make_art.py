#!/usr/bin/env python3
"""Makes the game's pictures into a staging folder, one sub-folder and manifest per group.

Usage: make_art.py OUTPUT [--group NAME]... [--combine] [--no-cache] [--jobs N]

Without --group every group is made and the groups' manifests are combined into
OUTPUT/manifest (object name, type BMP, file relative to OUTPUT, properties such as TIME).
--combine alone only combines. A cache of rendered SVG under OUTPUT/.cache skips pictures
whose SVG did not change; --no-cache renders everything afresh.
"""

import concurrent.futures
import importlib
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import art_core  # noqa: E402

# Group name -> module that describes its pictures (a function pictures()).
GROUPS = {
    "board": "art_board",
    "mice": "art_mice",
    "play": "art_play",
    "hints": "art_hints",
    "particles": "art_particles",
    "menus": "art_menus",
    "menus2": "art_lists",
    "world1": "art_worlds",
    "world2": "art_worlds",
    "world3": "art_worlds",
    "world4": "art_worlds",
    "world5": "art_worlds",
    "world6": "art_worlds",
}


def group_pictures(group):
    module = importlib.import_module(GROUPS[group])
    if group.startswith("world"):
        return module.pictures(int(group[5:]))
    return module.pictures()


def make_group(group, output, renderer, jobs):
    folder = os.path.join(output, group)
    os.makedirs(folder, exist_ok=True)
    pictures = group_pictures(group)
    names = set()
    for picture in pictures:
        if picture.name.lower() in names:
            raise SystemExit(f"{group}: object {picture.name!r} made twice")
        names.add(picture.name.lower())

    def make(picture):
        if picture.pixels is not None:
            rgba = picture.pixels(renderer)
        else:
            rgba = renderer.rgba(picture.svg, picture.width, picture.height)
        rgba = art_core.finish(bytearray(rgba), picture.mode)
        file_ = art_core.file_name(picture.name)
        art_core.write_tga(os.path.join(folder, file_), picture.width, picture.height, rgba)
        return picture.name, file_, picture.properties

    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        entries = list(pool.map(make, pictures))
    keep = {file_ for _, file_, _ in entries}
    for stale in os.listdir(folder):
        if stale.endswith(".tga") and stale not in keep:
            os.remove(os.path.join(folder, stale))
    art_core.write_manifest(os.path.join(folder, "manifest"), entries)


def combine(output):
    entries = []
    for group in GROUPS:
        path = os.path.join(output, group, "manifest")
        if not os.path.exists(path):
            raise SystemExit(f"group {group} has not been made: no {path}")
        for name, file_, properties in art_core.read_manifest(path):
            entries.append((name, f"{group}/{file_}", properties))
    entries.sort(key=lambda e: e[0])
    art_core.write_manifest(os.path.join(output, "manifest"), entries)


def main(arguments):
    output, groups, only_combine, cache, jobs = None, [], False, True, 4
    iterator = iter(arguments)
    for argument in iterator:
        if argument == "--group":
            groups.append(next(iterator, ""))
        elif argument == "--combine":
            only_combine = True
        elif argument == "--no-cache":
            cache = False
        elif argument == "--jobs":
            jobs = int(next(iterator, "4"))
        elif output is None:
            output = argument
        else:
            raise SystemExit(__doc__)
    if output is None:
        raise SystemExit(__doc__)
    for group in groups:
        if group not in GROUPS:
            raise SystemExit(f"unknown group {group!r} (known: {', '.join(GROUPS)})")
    renderer = art_core.Renderer(os.path.join(output, ".cache") if cache else None)
    if not groups and not only_combine:
        groups = list(GROUPS)
        only_combine = True
    for group in groups:
        make_group(group, output, renderer, jobs)
    if only_combine:
        combine(output)


if __name__ == "__main__":
    main(sys.argv[1:])
