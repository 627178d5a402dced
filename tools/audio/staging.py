"""Where each score and recipe lands in the staging folder, and the manifest that tells the
datafile build which object each file becomes.

Modules become "music/" + name + ".it" of type "IT  "; effects become "sfx/0", "sfx/1", ...
of type "SAMP" (numbered without gaps in the order of their recipe file names) with the
effect's name in their "SOND" property.
"""

import os

import sfx

MANIFEST = "manifest.txt"
MANIFEST_HEADER = """\
# Generated audio for the datafile: one object per line, fields separated by one tab:
# file (relative to this folder), object name, type (four characters), properties.
"""


def stem(path):
    return os.path.splitext(os.path.basename(path))[0]


def scores(data_dir):
    folder = os.path.join(data_dir, "music")
    return sorted(os.path.join(folder, f) for f in os.listdir(folder) if f.endswith(".score"))


def recipes(data_dir):
    folder = os.path.join(data_dir, "sounds")
    return sorted(os.path.join(folder, f) for f in os.listdir(folder) if f.endswith(".sfx"))


def module_file(score_path):
    return "music/%s.it" % stem(score_path)


def effect_file(recipe_path):
    return "sfx/%s.wav" % stem(recipe_path)


def manifest(score_paths, recipe_paths):
    lines = [MANIFEST_HEADER]
    for path in sorted(score_paths, key=stem):
        lines.append("%s\tmusic/%s.it\tIT  \t\n" % (module_file(path), stem(path)))
    for number, path in enumerate(sorted(recipe_paths, key=stem)):
        with open(path, encoding="utf-8") as f:
            name = sfx.parse(f.read())["name"]
        lines.append("%s\tsfx/%d\tSAMP\tSOND=%s\n" % (effect_file(path), number, name))
    return "".join(lines)
