#!/usr/bin/env python3
"""Expands the table of level designs into level sources, one "S/NN.level" per level.

Usage: make_levels_designs.py DESIGNS OUTPUT_FOLDER

The table (data/levels/designs.txt) is written by hand; this only expands its recipes, the same
table always giving the same levels. "#" starts a comment. Two kinds of lines:

  curve SET WORLD KEY=FROM..TO ...
      The settings of a world's ten levels, each KEY going in even steps from its first level
      to its tenth (whole numbers rounded half up). A value without ".." holds for all ten.
  S/NN | TITLE | SHAPES | SETTINGS
      One level. SETTINGS (KEY=VALUE, blank-separated, may be empty) override the curve.

Settings keys: ai (0-3), throw (seconds between two throws of the opponent, on average),
time (seconds), fruit and pit (odds of 1 in N; 0 never), turn (turns per tick that the board
turns by itself; 0: the player turns it).

SHAPES is a list of pieces separated by blanks, later ones painted over earlier ones:

  ring:R                 every cell of rings R (a ring "4" or a range "2-5")
  arcs:R:N:F[@A]         N arcs evenly spaced round the rings, each filling F of its share
  spokes:R:N:W[@A]       N spokes, W cells wide
  spiral:R:N:T:W[@A]     N arms, W cells wide, turning T times from the inner ring to the outer
  dots:R:N[@A]           N single cells evenly spaced on each ring
  lane:R:A:W             a straight band W cells wide at the angle A across rings R
  at:R:A                 the one cell of ring R nearest the angle A

each followed by ":PAINT". Angles are degrees, 0 straight below the centre (where the cannon
stands), growing clockwise. PAINT is a run of piece letters:

  K black  B blue  C cyan  G green  P purple  R red  W white  Y yellow  (the colours)
  o pit  n bananas  h cheese  c coin  v five coins  g grapes  p paw  s strawberry
  .  empty (clears the cells)

A plain run gives its letters in turn to the pieces of the shape (arc, spoke, arm, dot) and,
for ring and lane, to the rings from the inside out. "~RGB" gives them to equal sectors of the
circle instead, and "RB*3" to runs of three cells along each ring; both step one letter on
from each ring to the next.
"""

import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import datalib  # noqa: E402
from datalib import fail  # noqa: E402

CELLS = 1261
CENTRE = (320, 45)
DIRECTIONS = ((0, 32), (27, 16), (27, -16), (0, -32), (-27, -16), (-27, 16))
PIECES = {"K": 1, "B": 2, "C": 3, "G": 4, "P": 5, "R": 6, "W": 7, "Y": 8, "o": 11, "n": 12,
          "h": 13, "c": 14, "v": 15, "g": 16, "p": 17, "s": 18, ".": -1}
SETTING_KEYS = ("ai", "throw", "time", "fruit", "pit", "turn")
WORLD_NAMES = ("kitchen", "pantry", "cellar", "orchard", "market", "rooftops")


def build_grid():
    """Grid points in the game's cell order: the centre, then breadth first by direction."""
    points = [CENTRE]
    seen = {CENTRE: 0}
    j = 0
    while len(points) < CELLS:
        x, y = points[j]
        for dx, dy in DIRECTIONS:
            p = (x + dx, y + dy)
            if p not in seen and len(points) < CELLS:
                seen[p] = len(points)
                points.append(p)
        j += 1
    return points


def ring_of(index):
    ring = 0
    while index > 3 * ring * (ring + 1):
        ring += 1
    return ring


class Cell:
    def __init__(self, index, point):
        self.index = index
        self.x, self.y = point
        self.ring = ring_of(index)
        dx, dy = self.x - CENTRE[0], self.y - CENTRE[1]
        # Clockwise on the screen from straight down.
        self.angle = math.degrees(math.atan2(-dx, dy)) % 360.0 if self.ring else 0.0
        self.slot = 0


GRID = build_grid()
BOARD = [Cell(i, p) for i, p in enumerate(GRID)]
RINGS = {}
for cell in BOARD[1:]:
    RINGS.setdefault(cell.ring, []).append(cell)
for members in RINGS.values():
    members.sort(key=lambda c: (round(c.angle, 3), c.index))
    for slot, cell in enumerate(members):
        cell.slot = slot


def angle_between(a, b):
    d = (a - b) % 360.0
    return min(d, 360.0 - d)


def parse_rings(text, where):
    low, _, high = text.partition("-")
    try:
        low, high = int(low), int(high or low)
    except ValueError:
        fail(f"{where}: rings {text!r} are not R or R-S")
    if not 1 <= low <= high <= 20:
        fail(f"{where}: rings {text!r} are not within 1-20")
    return low, high


def parse_angle(text, where):
    try:
        return float(text)
    except ValueError:
        fail(f"{where}: {text!r} is not an angle in degrees")


def split_phase(text, where):
    value, at, phase = text.partition("@")
    return value, parse_angle(phase, where) if at else 0.0


def number(text, kind, where):
    try:
        return kind(text)
    except ValueError:
        fail(f"{where}: {text!r} is not a number")


def within_width(cell, centre_angle, width):
    """The cell lies within a band `width` cells wide about the ray at centre_angle."""
    if cell.ring == 0:
        return False
    radius = cell.ring * 32.0
    across = math.sin(math.radians(angle_between(cell.angle, centre_angle))) * radius
    ahead = angle_between(cell.angle, centre_angle) < 90
    return ahead and abs(across) <= width * 16.0 + 0.5


def shape_cells(kind, args, where):
    """The cells of one shape, each with the number of the part it belongs to."""
    def need(count):
        if len(args) != count:
            fail(f"{where}: {kind} takes {count} values, not {len(args)}")
    low, high = parse_rings(args[0], where) if args else fail(f"{where}: {kind} without rings")
    cells = [c for r in range(low, high + 1) for c in RINGS[r]]
    if kind == "ring":
        need(1)
        return [(c, c.ring - low) for c in cells]
    if kind == "arcs":
        need(3)
        count = number(args[1], int, where)
        fill, phase = split_phase(args[2], where)
        fill = number(fill, float, where)
        share = 360.0 / count
        out = []
        for c in cells:
            offset = (c.angle - phase + share * fill / 2) % 360.0
            part, within = divmod(offset, share)
            if within < share * fill:
                out.append((c, int(part)))
        return out
    if kind == "spokes":
        need(3)
        count = number(args[1], int, where)
        width, phase = split_phase(args[2], where)
        width = number(width, float, where)
        return [(c, k) for c in cells for k in range(count)
                if within_width(c, phase + k * 360.0 / count, width)]
    if kind == "spiral":
        need(4)
        count = number(args[1], int, where)
        turns = number(args[2], float, where)
        width, phase = split_phase(args[3], where)
        width = number(width, float, where)
        out = []
        for c in cells:
            progress = (c.ring - low) / max(1, high - low)
            for k in range(count):
                arm = phase + k * 360.0 / count + 360.0 * turns * progress
                limit = math.degrees(width * 16.0 / (c.ring * 32.0)) + 0.01
                if angle_between(c.angle, arm) <= limit:
                    out.append((c, k))
                    break
        return out
    if kind == "dots":
        need(2)
        count, phase = split_phase(args[1], where)
        count = number(count, int, where)
        out = []
        for r in range(low, high + 1):
            for k in range(count):
                target = phase + k * 360.0 / count
                best = min(RINGS[r], key=lambda c: (angle_between(c.angle, target), c.index))
                out.append((best, k))
        return out
    if kind == "lane":
        need(3)
        angle = parse_angle(args[1], where)
        width = number(args[2], float, where)
        return [(c, c.ring - low) for c in cells if within_width(c, angle, width)]
    if kind == "at":
        need(2)
        target = parse_angle(args[1], where)
        return [(min(RINGS[r], key=lambda c: (angle_between(c.angle, target), c.index)), 0)
                for r in range(low, high + 1)]
    fail(f"{where}: unknown shape {kind!r}")


def paint(board, placed, text, where):
    sectors = text.startswith("~")
    letters, star, run = text.lstrip("~").partition("*")
    run = number(run, int, where) if star else 0
    if not letters or any(ch not in PIECES for ch in letters):
        fail(f"{where}: paint {text!r} is not a run of piece letters")
    for cell, part in placed:
        # Sectors and runs step one letter on from ring to ring, so that a colour never runs
        # straight from the outside to the centre as one group.
        if sectors:
            k = int(((cell.angle + 0.001) % 360.0) / (360.0 / len(letters))) + cell.ring
        elif run:
            # Runs centred on the cell below the centre, meeting again above it.
            size = len(RINGS[cell.ring])
            signed = cell.slot if cell.slot <= size // 2 else cell.slot - size
            k = (signed + run // 2) // run + cell.ring
        else:
            k = part
        board[cell.index] = PIECES[letters[k % len(letters)]]


def expand_shapes(text, where):
    board = [-1] * CELLS
    for piece in text.split():
        fields = piece.split(":")
        if len(fields) < 3:
            fail(f"{where}: {piece!r} is not SHAPE:RINGS:...:PAINT")
        placed = shape_cells(fields[0], fields[1:-1], f"{where}: {piece}")
        paint(board, placed, fields[-1], f"{where}: {piece}")
    board[0] = -1
    return board


def parse_settings(fields, where):
    out = {}
    for field in fields:
        key, equals, value = field.partition("=")
        if not equals or key not in SETTING_KEYS:
            fail(f"{where}: unknown setting {field!r}")
        out[key] = value
    return out


def value_at(text, step, where):
    """The value of a curve field at step 0..9 of its world."""
    first, dots, last = text.partition("..")
    a = number(first, float, where)
    b = number(last, float, where) if dots else a
    return a + (b - a) * step / 9.0


def whole(value):
    return int(math.floor(value + 0.5))


def level_settings(number_in_all, title, values):
    """The fifteen header values of level `number_in_all` (1-180)."""
    world = (number_in_all - 1) % 60 // 10 + 1
    throw_ms = whole(float(values["throw"]) * 10) * 100
    spread = whole(throw_ms / 600) * 100
    turn = float(values["turn"])
    return [
        ("background", f"bg/{world:02d}/"),
        ("uiMode", 2 if turn else 1),
        ("rotationSpeed", f"{turn:g}"),
        ("aiLevel", whole(float(values["ai"]))),
        ("reproductionTimeMin", throw_ms - spread),
        ("reproductionTimeMax", throw_ms + spread),
        ("time", whole(float(values["time"])) * 1000),
        ("chanceOfFruit", whole(float(values["fruit"]))),
        ("chanceOfPit", whole(float(values["pit"]))),
        ("index", number_in_all),
        ("title", title),
        ("music", f"level_{world}"),
        ("pitMask", 3),
        ("holeMaskDiameter", 48 if world == 6 else 32),
        ("pitMaskDiameter", 32),
    ]


class Level:
    def __init__(self, number_in_all, name, title, shapes, header, where):
        self.number = number_in_all
        self.name = name
        self.title = title
        self.shapes = shapes
        self.header = header
        self.cells = expand_shapes(shapes, where)

    def text(self):
        lines = ["v3"] + [f"{key}={value}" for key, value in self.header] + [""]
        lines.append(f"# {self.title}: {self.shapes}")
        lines += [f"{i} {t}" for i, t in enumerate(self.cells) if t > 0]
        return "\n".join(lines) + "\n"


def read_designs(path):
    curves = {}
    rows = []
    for line_number, raw in enumerate(datalib.read_lines(path), 1):
        where = f"{path}:{line_number}"
        line = raw.split("#", 1)[0].strip()
        if not line:
            continue
        if line.startswith("curve "):
            fields = line.split()
            if len(fields) < 3 or not fields[1].isdigit() or not fields[2].isdigit():
                fail(f"{where}: expected curve SET WORLD KEY=FROM..TO ...")
            key = (int(fields[1]), int(fields[2]))
            curves.setdefault(key, {}).update(parse_settings(fields[3:], where))
            continue
        parts = [part.strip() for part in line.split("|")]
        if len(parts) != 4:
            fail(f"{where}: expected S/NN | TITLE | SHAPES | SETTINGS")
        rows.append((where, parts))
    levels = []
    for where, (name, title, shapes, settings) in rows:
        set_text, slash, stage_text = name.partition("/")
        if not slash or not set_text.isdigit() or not stage_text.isdigit():
            fail(f"{where}: {name!r} is not S/NN")
        level_set, stage = int(set_text), int(stage_text)
        if not 1 <= level_set <= 3 or not 1 <= stage <= 60 or len(stage_text) != 2:
            fail(f"{where}: {name!r} is not a level 1/01 to 3/60")
        if not title:
            fail(f"{where}: {name} has no title")
        world, step = (stage - 1) // 10 + 1, (stage - 1) % 10
        curve = curves.get((level_set, world))
        if curve is None:
            fail(f"{where}: no curve for set {level_set} world {world}")
        values = {key: value_at(curve[key], step, where) for key in SETTING_KEYS
                  if key in curve}
        values.update(parse_settings(settings.split(), where))
        missing = [key for key in SETTING_KEYS if key not in values]
        if missing:
            fail(f"{where}: {name} has no {', '.join(missing)}")
        number_in_all = (level_set - 1) * 60 + stage
        header = level_settings(number_in_all, title, values)
        levels.append(Level(number_in_all, name, title, shapes, header, where))
    seen = {}
    for level in levels:
        if level.name in seen:
            fail(f"{path}: {level.name} designed twice")
        seen[level.name] = level
    return levels


def main(arguments):
    if len(arguments) != 2:
        fail("usage: make_levels_designs.py DESIGNS OUTPUT_FOLDER")
    designs, output = arguments
    for level in read_designs(designs):
        os.makedirs(os.path.join(output, os.path.dirname(level.name)), exist_ok=True)
        datalib.write_file(os.path.join(output, level.name + ".level"),
                           level.text().encode("utf-8"))


if __name__ == "__main__":
    datalib.main_guard(main)
