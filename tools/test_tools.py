#!/usr/bin/env python3
"""Tests of the data build's rules: what the tools refuse, and the bytes they write."""

import os
import subprocess
import sys
import tempfile
import unittest

TOOLS = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, TOOLS)
import datalib  # noqa: E402


def run(tool, *arguments):
    return subprocess.run([sys.executable, os.path.join(TOOLS, tool), *arguments],
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as out:
        out.write(data if isinstance(data, bytes) else data.encode("utf-8"))


class TextRules(unittest.TestCase):
    def test_sources_with_a_carriage_return_or_a_byte_order_mark_are_refused(self):
        cases = [
            (b"gui/entry\nlevels/set1\n", True),
            (b"", True),
            (b"line one\r\nline two\n", False),
            (b"a lone\rcarriage return", False),
            (b"\xef\xbb\xbfWindow title=Quorbel\n", False),
            (b"\xff\xfe not UTF-8", False),
        ]
        for data, accepted in cases:
            with self.subTest(data=data), tempfile.TemporaryDirectory() as folder:
                write(os.path.join(folder, "sources", "deep", "page.txt"), data)
                result = run("check_sources.py", os.path.join(folder, "stamp"),
                             os.path.join(folder, "sources"))
                self.assertEqual(result.returncode == 0, accepted, result.stdout)
                self.assertEqual(os.path.exists(os.path.join(folder, "stamp")), accepted)


class Assembly(unittest.TestCase):
    def assemble(self, folder, manifest):
        write(os.path.join(folder, "manifest"), manifest)
        return run("assemble_datafile.py", "--output", os.path.join(folder, "out.dat"),
                   "--work", os.path.join(folder, "work"), os.path.join(folder, "manifest"))

    def test_manifests_that_break_a_rule_stop_the_build(self):
        # What breaks the rule, the manifest, and a word of the message that names it.
        cases = {
            "names differing in case": ("a/Page TEXT t.txt\nA/page TEXT t.txt\n", "letter case"),
            "an object and a folder": ("a TEXT t.txt\na/b TEXT t.txt\n", "both an object"),
            "a numbered sound": ("sfx/0 SAMP s.wav SOND=x\n", "numbers them"),
            "a sound without SOND": ("sfx/ SAMP s.wav\n", "with a SOND"),
            "two sounds of one SOND": ("sfx/ SAMP s.wav SOND=x\nsfx/ SAMP s.wav SOND=x\n",
                                       "also at"),
            "a wildcard in a name": ("a/b* TEXT t.txt\n", "holds one of"),
            "an empty folder name": ("a//b TEXT t.txt\n", "empty part"),
            "a text with CR": ("a TEXT crlf.txt\n", "carriage return"),
            "a picture that is no TGA": ("a/0 BMP t.txt\n", "TGA"),
            "a clear pixel not in the mask colour": ("a/0 BMP black.tga\n", "(255, 0, 255, 0)"),
            "a missing file": ("a TEXT none.txt\n", "no file"),
            "an unknown type": ("a WAVE t.txt\n", "unknown type"),
        }
        for what, (manifest, message) in cases.items():
            with self.subTest(what), tempfile.TemporaryDirectory() as folder:
                write(os.path.join(folder, "t.txt"), "text\n")
                write(os.path.join(folder, "crlf.txt"), "text\r\n")
                with open(os.path.join(folder, "black.tga"), "wb") as out:
                    # A 1x1 picture whose clear pixel is black instead of (255, 0, 255, 0).
                    out.write(bytes([0, 0, 2] + [0] * 9 + [1, 0, 1, 0, 32, 0x28, 0, 0, 0, 0]))
                subprocess.run(["sox", "-n", "-r", "22050", "-c", "1", "-b", "16",
                                os.path.join(folder, "s.wav"), "synth", "0.01", "sine", "440"],
                               check=True)
                result = self.assemble(folder, manifest)
                self.assertNotEqual(result.returncode, 0, result.stdout)
                self.assertIn(message, result.stdout)
                self.assertFalse(os.path.exists(os.path.join(folder, "out.dat")))

    def test_tga_pictures_are_written_top_row_first_with_clear_pixels_masked(self):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "p.tga")
            datalib.write_tga(path, 2, 1, bytes([10, 20, 30, 255, 1, 2, 3, 0]))
            with open(path, "rb") as source:
                data = source.read()
            self.assertEqual(data[17], 0x28)
            self.assertEqual(data[18:], bytes([30, 20, 10, 255, 255, 0, 255, 0]))
            self.assertEqual(datalib.check_tga(path), (2, 1))


class Levels(unittest.TestCase):
    HEADER = ("v3\nbackground=bg/01/\nuiMode=1\nrotationSpeed=0\naiLevel=1\n"
              "reproductionTimeMin=1000\nreproductionTimeMax=2000\ntime=45000\nchanceOfFruit=0\n"
              "chanceOfPit=0\nindex=7\ntitle=Seven\nmusic=level_1\npitMask=3\n"
              "holeMaskDiameter=32\npitMaskDiameter=32\n\n")

    def convert(self, text):
        with tempfile.TemporaryDirectory() as folder:
            write(os.path.join(folder, "src", "1", "07.level"), text)
            result = run("make_levels.py", os.path.join(folder, "src"), "levels/",
                         os.path.join(folder, "out"))
            if result.returncode:
                return None, result.stdout
            manifest = datalib.read_manifest(os.path.join(folder, "out", "manifest"))
            self.assertEqual([e.name for e in manifest], ["levels/1/07"])
            with open(manifest[0].path, "rb") as level:
                return level.read(), result.stdout

    def test_cells_become_big_endian_records_in_index_order_after_the_header(self):
        data, output = self.convert(self.HEADER + "# a pit and a red ball\n1260 11\n1 6\n")
        self.assertIsNotNone(data, output)
        self.assertEqual(data, self.HEADER.encode() + bytes([0x00, 0x26, 0x9D, 0x8B]))

    def test_levels_the_game_would_misread_are_refused(self):
        cases = {
            "a header without index": (self.HEADER.replace("index=7\n", ""), "lacks index"),
            "an unknown key": (self.HEADER.replace("title=", "titel="), "unknown header"),
            "an empty value": (self.HEADER.replace("title=Seven", "title="), "no value"),
            "an index beyond 16 bits": (self.HEADER.replace("index=7", "index=70000"),
                                        "0 to 65535"),
            "a cell the reader drops": (self.HEADER + "1261 6\n", "cells are 1 to 1260"),
            "the centre": (self.HEADER + "0 6\n", "cells are 1 to 1260"),
            "a type that is no piece": (self.HEADER + "5 9\n", "types 1-8"),
            "one cell twice": (self.HEADER + "5 1\n5 2\n", "given twice"),
            "another version": (self.HEADER.replace("v3", "v2"), "\"v3\""),
        }
        for what, (text, message) in cases.items():
            with self.subTest(what):
                data, output = self.convert(text)
                self.assertIsNone(data, what)
                self.assertIn(message, output)


class LevelDesigns(unittest.TestCase):
    CURVE = "curve 1 1 ai=0..3 throw=10..1 time=120..30 fruit=8 pit=0 turn=0\n"

    def expand(self, table):
        with tempfile.TemporaryDirectory() as folder:
            write(os.path.join(folder, "designs.txt"), table)
            result = run("make_levels.py", os.path.join(folder, "designs.txt"), "levels/",
                         os.path.join(folder, "out"))
            if result.returncode:
                return None, result.stdout
            manifest = datalib.read_manifest(os.path.join(folder, "out", "manifest"))
            levels = {}
            for entry in manifest:
                source = os.path.join(folder, "out", "sources", entry.name[len("levels/"):])
                with open(source + ".level") as text:
                    header, _, cells = text.read().partition("\n\n")
                levels[entry.name] = (dict(line.split("=", 1) for line in header.split("\n")[1:]),
                                      [tuple(map(int, line.split())) for line in cells.split("\n")
                                       if line and not line.startswith("#")])
            return levels, result.stdout

    def test_a_line_becomes_its_level_with_the_curve_at_its_place_in_the_world(self):
        levels, output = self.expand(self.CURVE +
                                     "1/10 | Last | ring:1:RB*1 dots:3:6:c | time=100\n"
                                     "1/01 | First | at:2:0:Y lane:1-3:0:1:. |\n")
        self.assertIsNotNone(levels, output)
        self.assertEqual(sorted(levels), ["levels/1/01", "levels/1/10"])
        header, cells = levels["levels/1/10"]
        self.assertEqual((header["index"], header["title"], header["background"],
                          header["music"]), ("10", "Last", "bg/01/", "level_1"))
        # The curve's end, with the level's own time.
        self.assertEqual((header["aiLevel"], header["time"]), ("3", "100000"))
        self.assertEqual((header["reproductionTimeMin"], header["reproductionTimeMax"]),
                         ("800", "1200"))
        self.assertEqual(sorted(t for _, t in cells), [2, 2, 2, 6, 6, 6] + [14] * 6)
        # Ring 1 alternates all the way round; the six coins stand 60 degrees apart in ring 3.
        ring1 = dict(c for c in cells if c[0] <= 6)
        self.assertEqual([ring1[i] for i in (1, 2, 3, 4, 5, 6)], [2, 6, 2, 6, 2, 6])
        coins = sorted(i for i, t in cells if t == 14)
        self.assertEqual(len(coins), 6)
        self.assertTrue(all(19 <= i <= 36 for i in coins))
        # A later piece paints over an earlier one: the lane empties the yellow ball.
        header, cells = levels["levels/1/01"]
        self.assertEqual((header["aiLevel"], header["uiMode"], cells), ("0", "1", []))

    def test_tables_with_a_broken_line_are_refused_with_its_number(self):
        cases = {
            "an unknown shape": ("1/01 | A | blob:2:R |", ":2: ", "unknown shape"),
            "a piece letter the game lacks": ("1/01 | A | ring:2:RX |", ":2: ", "piece letters"),
            "rings past the edge": ("1/01 | A | ring:2-21:R |", ":2: ", "within 1-20"),
            "a world without a curve": ("1/11 | A | ring:2:R |", ":2: ", "no curve"),
            "a level past the set": ("1/61 | A | ring:2:R |", ":2: ", "1/01 to 3/60"),
            "an unknown setting": ("1/01 | A | ring:2:R | speed=3", ":2: ", "unknown setting"),
            "a missing field": ("1/01 | A | ring:2:R", ":2: ", "S/NN | TITLE"),
        }
        for what, (line, where, message) in cases.items():
            with self.subTest(what):
                levels, output = self.expand(self.CURVE + line + "\n")
                self.assertIsNone(levels, what)
                self.assertIn(where, output)
                self.assertIn(message, output)


class LevelLikeness(unittest.TestCase):
    """Two levels alike once turned, mirrored and recoloured are one board twice."""

    @staticmethod
    def moved(cells, degrees, mirrored, colours=None):
        """The board turned about its centre on the screen (and mirrored left to right first),
        the colours renamed: worked out from the cells' places, not the grid's steps."""
        import math
        import make_levels_designs as designs
        nearest = {(round(c.x), round(c.y)): c.index for c in designs.BOARD}
        out = [-1] * len(cells)
        cx, cy = designs.CENTRE
        for cell in designs.BOARD:
            dx, dy = cell.x - cx, cell.y - cy
            if mirrored:
                dx = -dx
            a = math.radians(degrees)
            x = cx + dx * math.cos(a) - dy * math.sin(a)
            y = cy + dx * math.sin(a) + dy * math.cos(a)
            k, m = round((x - cx) / 27), round((y - cy) / 16)
            near = [(cx + 27 * a, cy + 16 * b) for a in range(k - 2, k + 3)
                    for b in range(m - 3, m + 4) if (cx + 27 * a, cy + 16 * b) in nearest]
            target = min(near, key=lambda p: (p[0] - x) ** 2 + (p[1] - y) ** 2)
            kind = cells[cell.index]
            out[nearest[target]] = (colours or {}).get(kind, kind)
        return out

    def test_a_turned_mirrored_or_recoloured_copy_is_found_and_other_boards_are_not(self):
        import level_likeness
        import make_levels_designs as designs
        cells = designs.expand_shapes("ring:2-3:RB*2 arcs:5:3:0.5@60:RGB dots:4:6@10:c", "t")
        other = designs.expand_shapes("spokes:2-6:3:1:RGB ring:4:Y*4", "t")
        fewer = list(cells)
        for index in range(len(fewer)):
            if fewer[index] == 4:  # the green arc gone
                fewer[index] = -1
        cases = [
            ("the same", cells, 1.0),
            ("turned a sixth", self.moved(cells, 60, False), 1.0),
            ("turned a half and mirrored", self.moved(cells, 180, True), 1.0),
            ("recoloured", self.moved(cells, 0, False, {6: 8, 2: 6, 4: 1}), 1.0),
            ("turned, mirrored and recoloured", self.moved(cells, 240, True, {6: 2, 2: 6}), 1.0),
            ("coins made cheese: bonuses are no colours", self.moved(cells, 0, False, {14: 13}),
             (len([t for t in cells if t > 0]) - 6) / len([t for t in cells if t > 0])),
            ("a third of the outer ring gone", fewer, None),
            ("another outline", other, None),
        ]
        first = level_likeness.Board(cells)
        for what, table, expected in cases:
            with self.subTest(what):
                value = level_likeness.likeness(first, level_likeness.Board(table))
                if expected is None:
                    self.assertLess(value, 1.0)
                else:
                    self.assertAlmostEqual(value, expected)
        self.assertLess(level_likeness.likeness(first, level_likeness.Board(other)),
                        level_likeness.THRESHOLD)

    def test_no_two_levels_of_the_game_share_the_threshold_of_their_cells(self):
        import level_likeness
        levels = game_levels()
        self.assertEqual(len(levels), 180)
        pairs = level_likeness.alike_pairs(levels)
        self.assertEqual([], [f"{a} and {b}: {v:.0%}" for v, a, b in pairs])


class LevelBonuses(unittest.TestCase):
    def test_every_bonus_stands_in_three_levels_of_each_set_after_it_first_appears(self):
        import make_levels_designs as designs
        levels = game_levels()
        bonuses = {letter: kind for letter, kind in designs.PIECES.items() if kind >= 12}
        short = []
        for letter, kind in sorted(bonuses.items()):
            having = [level.number for level in levels if kind in level.cells]
            first = min(having, default=181)
            for level_set in (1, 2, 3):
                later = [n for n in having
                         if (level_set - 1) * 60 < n <= level_set * 60 and n > first]
                if len(later) < 3:
                    short.append(f"{letter} in set {level_set}: {len(later)}")
        self.assertEqual([], short)


def game_levels():
    import make_levels_designs
    return make_levels_designs.read_designs(
        os.path.join(TOOLS, "..", "data", "levels", "designs.txt"))


if __name__ == "__main__":
    unittest.main()
