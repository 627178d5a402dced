#!/usr/bin/env python3
"""Assembles an Allegro datafile from staged files and their manifests with Allegro's `dat`.

Usage: assemble_datafile.py [--password P] --output FILE --work FOLDER MANIFEST...

Every manifest line names one object (see tools/README.md). Names are paths: "GUI/BUTTON/0" is
the object "0" of the nested datafile "BUTTON" of the nested datafile "GUI". The same sources
always give the same bytes: `dat` sorts every datafile by name and is told to strip its time
stamps and original file names.
"""

import os
import re
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import datalib  # noqa: E402
from datalib import fail  # noqa: E402

# Staged copies get names no object may have, so renaming them can never touch a real object.
STAGED = re.compile(r"^_[SC]\d+(_|$)", re.IGNORECASE)
# Characters `dat` reads as wildcards or assignments, or Allegro as path separators.
FORBIDDEN = set("*?[]=#\\")


class Folder:
    def __init__(self, name):
        self.name = name
        self.objects = []  # entries stored directly in this folder
        self.folders = {}  # lower-case name -> Folder


def parse_arguments(arguments):
    password, output, work, manifests = None, None, None, []
    iterator = iter(arguments)
    for argument in iterator:
        if argument == "--password":
            password = next(iterator, None)
        elif argument == "--output":
            output = next(iterator, None)
        elif argument == "--work":
            work = next(iterator, None)
        else:
            manifests.append(argument)
    if not output or not work or not manifests:
        fail("usage: assemble_datafile.py [--password P] --output FILE --work FOLDER MANIFEST...")
    return password, output, work, manifests


def number_sounds(entries):
    """Sound effects are read as "sfx/0", "sfx/1", ... until the first gap, so the assembler
    numbers them, in the order of their "SOND" names."""
    sounds = [e for e in entries if e.name == datalib.SOUND_FOLDER]
    for entry in entries:
        if entry.name.lower().startswith(datalib.SOUND_FOLDER) and entry.name != datalib.SOUND_FOLDER:
            fail(f"{entry.origin}: name sound effects just \"sfx/\"; the assembler numbers them")
    for entry in sounds:
        if entry.kind != "SAMP" or not entry.properties.get("SOND"):
            fail(f"{entry.origin}: a sound effect is a SAMP with a SOND name")
    sounds.sort(key=lambda e: e.properties["SOND"])
    for previous, entry in zip(sounds, sounds[1:]):
        if previous.properties["SOND"] == entry.properties["SOND"]:
            fail(f"{entry.origin}: SOND {entry.properties['SOND']!r} also at {previous.origin}")
    for number, entry in enumerate(sounds):
        entry.name = f"{datalib.SOUND_FOLDER}{number}"


def check_entry(entry):
    parts = entry.name.split("/")
    if any(not part or part != part.strip() for part in parts):
        fail(f"{entry.origin}: bad object name {entry.name!r} (empty part or blanks at an end)")
    if FORBIDDEN & set(entry.name):
        fail(f"{entry.origin}: object name {entry.name!r} holds one of * ? [ ] = # \\")
    if any(STAGED.match(part) for part in parts):
        fail(f"{entry.origin}: object names like {parts[-1]!r} are kept for the build itself")
    if not os.path.isfile(entry.path):
        fail(f"{entry.origin}: no file {entry.path}")
    if entry.kind == "BMP":
        datalib.check_tga(entry.path)
    elif entry.kind == "SAMP":
        datalib.check_wav(entry.path)
    elif entry.kind == "TEXT":
        with open(entry.path, "rb") as source:
            datalib.check_text(source.read(), entry.path)
    elif entry.kind == "IT":
        with open(entry.path, "rb") as source:
            if source.read(4) != b"IMPM":
                fail(f"{entry.path}: not an Impulse Tracker module")
    entry.leaf = parts[-1]


def build_tree(entries):
    root = Folder("")
    where = {}  # lower-case full name -> entry, to find clashes
    for entry in sorted(entries, key=lambda e: e.name):
        key = entry.name.lower()
        if key in where:
            fail(f"{entry.origin}: {entry.name!r} is also named at {where[key].origin} "
                 f"(names ignore letter case)")
        where[key] = entry
        folder = root
        path = ""
        for part in entry.name.split("/")[:-1]:
            path += part + "/"
            if path[:-1].lower() in where:
                fail(f"{entry.origin}: {path[:-1]!r} is both an object and a folder")
            folder = folder.folders.setdefault(part.lower(), Folder(part))
        if entry.leaf.lower() in folder.folders:
            fail(f"{entry.origin}: {entry.name!r} is both an object and a folder")
        folder.objects.append(entry)
    return root


class Dat:
    """Runs `dat` on one datafile of the tree, in the folder that holds it and its staged
    files: `dat` matches a NAME= given with an added file against the file name as written."""

    def __init__(self, path, password):
        self.path = path
        self.password = password

    def run(self, *arguments, compress=False):
        command = ["dat", "-s1", "-c1" if compress else "-c0"]
        if self.password:
            command += ["-007", self.password]
        folder = os.path.dirname(self.path)
        arguments = [os.path.relpath(a, folder) if os.path.isabs(a) else a for a in arguments]
        datalib.run_tool(command + [os.path.basename(self.path)] + arguments, "dat", folder)

    def add(self, kind, files, *extra, keep_names=False):
        if files:
            options = ["-a", "-t", kind] + (["-k"] if keep_names else [])
            options += ["-bpp", "32"] if kind == "BMP " else []
            self.run(*options, *files, *extra)


def set_properties(path, changes):
    """Sets properties of the top-level objects of an uncompressed datafile without a password,
    as {current name: {key: value}}; "NAME" renames. One pass instead of a `dat` run each."""
    with open(path, "rb") as source:
        data = source.read()
    if data[:8] != b"slh.ALL.":
        fail(f"{path}: not an uncompressed datafile")
    count = int.from_bytes(data[8:12], "big")
    out, position = bytearray(data[:12]), 12
    changes = dict(changes)
    for _ in range(count):
        properties = {}
        while data[position:position + 4] == b"prop":
            key = data[position + 4:position + 8]
            size = int.from_bytes(data[position + 8:position + 12], "big")
            properties[key] = data[position + 12:position + 12 + size]
            position += 12 + size
        size = int.from_bytes(data[position + 4:position + 8], "big")
        if size >= 0x80000000:
            fail(f"{path}: compressed object")
        end = position + 12 + size
        name = properties.get(b"NAME", b"").decode("utf-8")
        for key, value in changes.pop(name, {}).items():
            properties[key.encode("ascii")] = value.encode("utf-8")
        for key, value in properties.items():
            out += b"prop" + key + len(value).to_bytes(4, "big") + value
        out += data[position:end]
        position = end
    if position != len(data) or changes:
        fail(f"{path}: cannot set properties of {', '.join(changes) or 'a damaged file'}")
    datalib.write_file(path, bytes(out))


def add_objects(dat, folder, work):
    """Adds the folder's own objects with one `dat` run per type and returns the name `dat`
    gave each. Objects whose type `dat` finds by the file's extension are staged as
    _S<n>.<ext>; the others under their own name, which `dat -k` keeps."""
    groups, staged_names = {}, {}
    for number, entry in enumerate(folder.objects):
        if entry.kind in ("BMP", "SAMP"):
            extension = "tga" if entry.kind == "BMP" else "wav"
            staged = os.path.join(work, f"_s{number}.{extension}")
            staged_names[id(entry)] = f"_S{number}_{extension.upper()}"
        else:
            staged = os.path.join(work, "kept", entry.leaf)
            staged_names[id(entry)] = entry.leaf
        os.makedirs(os.path.dirname(staged), exist_ok=True)
        shutil.copyfile(entry.path, staged)
        groups.setdefault(datalib.TYPES[entry.kind], []).append(staged)
    for kind, files in sorted(groups.items()):
        dat.add(kind, files, keep_names=kind in ("DATA", "IT  "))
    return staged_names


def assemble_inner(folder, work):
    """Builds a nested folder's datafile, uncompressed and without a password (`dat` reads
    nested datafiles without one), and returns its path."""
    os.makedirs(work, exist_ok=True)
    dat = Dat(os.path.join(work, "folder.dat"), None)
    staged_names = add_objects(dat, folder, work)
    changes = {}
    for entry in folder.objects:
        changes[staged_names[id(entry)]] = dict(entry.properties, NAME=entry.leaf)
    children = []
    for number, child in enumerate(sorted(folder.folders.values(), key=lambda f: f.name)):
        staged = os.path.join(work, f"_c{number}.dat")
        os.replace(assemble_inner(child, os.path.join(work, f"c{number}")), staged)
        children.append(staged)
        changes[f"_C{number}_DAT"] = {"NAME": child.name}
    dat.add("FILE", children)
    set_properties(dat.path, changes)
    return dat.path


def assemble(root, work, password):
    """Builds the top datafile, encrypted when a password is given, and returns its path."""
    os.makedirs(work, exist_ok=True)
    dat = Dat(os.path.join(work, "top.dat"), password)
    staged_names = add_objects(dat, root, work)
    # Few objects sit at the top: `dat` names them and sets their properties one by one.
    values = {}
    for entry in root.objects:
        name = staged_names[id(entry)]
        for key, value in entry.properties.items():
            values.setdefault((key, value), []).append(name)
    for (key, value), names in sorted(values.items()):
        dat.run(*names, f"{key}={value}")
    for entry in root.objects:
        if staged_names[id(entry)] != entry.leaf:
            dat.run(staged_names[id(entry)], f"NAME={entry.leaf}")
    # Each nested folder is added and named in one run, smallest first: every run rewrites the
    # whole file, so the big ones come last.
    children = []
    for number, child in enumerate(sorted(root.folders.values(), key=lambda f: f.name)):
        built = assemble_inner(child, os.path.join(work, f"c{number}"))
        staged = os.path.join(work, f"_c{number}.dat")
        os.replace(built, staged)
        children.append((os.path.getsize(staged), staged, child.name))
    for _, staged, name in sorted(children):
        dat.add("FILE", [staged], f"NAME={name}", keep_names=True)
    return dat.path


def main(arguments):
    password, output, work, manifests = parse_arguments(arguments)
    entries = []
    for manifest in manifests:
        entries += datalib.read_manifest(manifest)
    if not entries:
        fail("no objects in the manifests")
    number_sounds(entries)
    for entry in entries:
        check_entry(entry)
    root = build_tree(entries)

    shutil.rmtree(work, ignore_errors=True)
    built = assemble(root, work, password)
    # One last rewrite compresses every object.
    Dat(built, password).run(compress=True)
    temporary = output + ".part"
    shutil.copyfile(built, temporary)
    os.replace(temporary, output)
    shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    datalib.main_guard(main)
