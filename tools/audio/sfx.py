"""Sound effects from recipes: sox synthesis (and festival for speech).

A recipe is a few lines; '#' starts a comment:

    name   gameplay::ball launched           the effect's lookup name
    layer  synth 0.2 sine 300-1200 fade ...  a sox effect chain that makes one layer
    speech TEXT VOICE SPEED [sox effects...]
                                             words spoken by festival in one of its HTS
                                             voices (its intonation, a speaking speed
                                             factor: 1 is its own), then shaped by sox
    post   reverb 20 ...                     effects on the mixed layers
    level  -6                                the final peak in dBFS (default and highest
                                             -1.2), to balance quiet and busy effects

Every layer is made at 44100 Hz, the game's mixing rate, in floating point; the layers are
mixed, the post effects applied with headroom (sox clips inside its chain), and the result
folded to mono and normalised to its level in 16-bit. sox runs in its repeatable mode (-R),
so noise and dither are the same on every run.
"""

import os
import re
import shlex
import subprocess
import tempfile

RATE = "44100"
HIGHEST_PEAK_DB = -1.2
FLOAT = ["-r", RATE, "-c", "1", "-e", "floating-point", "-b", "32"]


class RecipeError(Exception):
    pass


def parse(text):
    recipe = {"name": None, "layers": [], "post": [], "level": HIGHEST_PEAK_DB}
    for number, raw in enumerate(text.splitlines(), 1):
        line = raw.split("#", 1)[0].strip()
        if not line:
            continue
        key, _, rest = line.partition(" ")
        rest = rest.strip()
        if key == "name":
            recipe["name"] = rest
        elif key == "layer":
            recipe["layers"].append(("layer", shlex.split(rest)))
        elif key == "speech":
            words = shlex.split(rest)
            if len(words) < 3:
                raise RecipeError("line %d: speech TEXT VOICE SPEED [effects]" % number)
            if not re.fullmatch(r"[a-z0-9_]+", words[1]):
                raise RecipeError("line %d: no festival voice %s" % (number, words[1]))
            try:
                speed = float(words[2])
            except ValueError:
                speed = 0.0
            if not 0.5 <= speed <= 2.0:
                raise RecipeError("line %d: the speed is 0.5 to 2" % number)
            recipe["layers"].append(("speech", words))
        elif key == "post":
            recipe["post"] += shlex.split(rest)
        elif key == "level":
            try:
                recipe["level"] = float(rest)
            except ValueError:
                raise RecipeError("line %d: level takes a number of dB" % number)
            if not -40.0 <= recipe["level"] <= HIGHEST_PEAK_DB:
                raise RecipeError("line %d: the level is -40 to %s dB" % (number, HIGHEST_PEAK_DB))
        else:
            raise RecipeError("line %d: unknown line %s" % (number, key))
    if not recipe["name"]:
        raise RecipeError("the recipe has no name")
    if not recipe["layers"]:
        raise RecipeError("the recipe has no layer")
    return recipe


def run(command):
    result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    errors = result.stderr.decode(errors="replace")
    # festival's scripts end with 0 after an error of their own, such as an unknown voice
    if result.returncode != 0 or "SIOD ERROR" in errors:
        raise RecipeError("%s failed: %s" % (command[0], errors))


def sox(*args):
    run(["sox", "-R", "-V1"] + list(args))


def make(recipe, target, work):
    layers = []
    for i, (kind, words) in enumerate(recipe["layers"]):
        path = os.path.join(work, "layer%d.wav" % i)
        if kind == "layer":
            sox("-n", *FLOAT, path, *words)
        else:
            text, voice, speed = words[:3]
            script = os.path.join(work, "text%d.txt" % i)
            with open(script, "w", encoding="utf-8") as f:
                f.write(text + "\n")
            spoken = os.path.join(work, "spoken%d.wav" % i)
            run(["text2wave", "-eval", "(voice_%s)" % voice, "-eval",
                 '(set! hts_engine_params (cons (list "-r" %g) hts_engine_params))' % float(speed),
                 script, "-o", spoken])
            sox(spoken, *FLOAT, path, *words[3:])
        layers.append(path)
    mixed = layers[0]
    if len(layers) > 1:
        mixed = os.path.join(work, "mixed.wav")
        sox("-m", *layers, mixed)
    part = target + ".part"
    sox("-D", mixed, "-r", RATE, "-c", "1", "-e", "signed-integer", "-b", "16", "-t", "wav",
        part, "gain", "-6", *recipe["post"], "channels", "1", "norm",
        "%g" % recipe["level"])
    os.replace(part, target)


def make_file(source, target):
    """Reads a recipe file and writes its effect; RecipeError or OSError on failure."""
    with open(source, encoding="utf-8") as f:
        recipe = parse(f.read())
    with tempfile.TemporaryDirectory(prefix="make_sfx.") as work:
        make(recipe, target, work)
