"""Where each score and recipe lands in the staging folder, and the manifest that tells the
datafile build which object each file becomes.

The manifest follows the datafile build's format (tools/README.md): modules become
"music/" + name + ".it" of type IT; effects are named "sfx/" of type SAMP, which the assembler
numbers without gaps, with the effect's name in their "SOND" property.
"""

import os
import shlex

import sfx

MANIFEST = "manifest"
MANIFEST_HEADER = """\
# Generated audio for the datafile: NAME TYPE FILE [KEY=VALUE ...], quoted as a shell would.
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


def quoted(field):
    """A manifest field, in double quotes when it holds blanks."""
    return '"%s"' % field if " " in field else field


def manifest(score_paths, recipe_paths):
    lines = [MANIFEST_HEADER]
    for path in sorted(score_paths, key=stem):
        lines.append("%s IT %s\n" % (quoted("music/%s.it" % stem(path)), module_file(path)))
    for path in sorted(recipe_paths, key=stem):
        with open(path, encoding="utf-8") as f:
            name = sfx.parse(f.read())["name"]
        lines.append("sfx/ SAMP %s %s\n" % (effect_file(path), quoted("SOND=" + name)))
    return "".join(lines)


def read_manifest(staging_dir):
    """The manifest's entries as (name, type, file, properties) tuples."""
    entries = []
    with open(os.path.join(staging_dir, MANIFEST), encoding="utf-8") as f:
        for line in f:
            fields = shlex.split(line, comments=True)
            if fields:
                entries.append((fields[0], fields[1], fields[2], fields[3:]))
    return entries
