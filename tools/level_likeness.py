#!/usr/bin/env python3
"""How alike two level boards are: the share of their occupied cells that agree once one board
is turned or mirrored in any of the grid's twelve ways and its colours are relabelled.

Usage: level_likeness.py DESIGNS [THRESHOLD]
Prints every pair of levels at THRESHOLD (default 0.7) or above, most alike first, and exits 1
when there is one.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_levels_designs as designs  # noqa: E402

THRESHOLD = 0.7
COLOURS = range(1, 9)


def _lattice(cell):
    """The cell as i * (0, 32) + j * (27, 16) from the centre."""
    j = (cell.x - designs.CENTRE[0]) // 27
    i = (cell.y - designs.CENTRE[1] - 16 * j) // 32
    return i, j


def _symmetries():
    """The twelve maps of the grid onto itself, each as a list: cell index -> its image."""
    where = {_lattice(cell): cell.index for cell in designs.BOARD}
    maps = []
    for mirrored in (False, True):
        for turns in range(6):
            image = []
            for cell in designs.BOARD:
                i, j = _lattice(cell)
                if mirrored:  # x -> -x
                    i, j = i + j, -j
                for _ in range(turns):  # 60 degrees: (0,32) -> (27,16) -> (27,-16)
                    i, j = -j, i + j
                image.append(where[(i, j)])
            maps.append(image)
    return maps


SYMMETRIES = _symmetries()


class Board:
    """A level's cells (type per cell index, -1 empty) in every one of the twelve poses."""

    def __init__(self, cells):
        self.cells = cells
        self.count = sum(1 for t in cells if t > 0)
        self.poses = []
        for image in SYMMETRIES:
            posed = [-1] * len(cells)
            for index, kind in enumerate(cells):
                posed[image[index]] = kind
            mask = sum(1 << i for i, t in enumerate(posed) if t > 0)
            self.poses.append((posed, mask))
        self.mask = self.poses[0][1]


def _best_relabelling(together):
    """The most cells agreeing under a one-to-one relabelling of colours: together[a][b] counts
    the cells with colour a on one board and b on the other."""
    best = {0: 0}
    for a in COLOURS:
        step = dict(best)
        for used, total in best.items():
            for b in COLOURS:
                if not used >> b & 1 and together[a][b]:
                    key = used | 1 << b
                    value = total + together[a][b]
                    if value > step.get(key, -1):
                        step[key] = value
        best = step
    return max(best.values())


def likeness(first, second):
    """0 to 1: the agreeing cells of the best pose and relabelling over the larger board's
    occupied cells."""
    larger = max(first.count, second.count)
    if not larger:
        return 1.0
    best = 0
    for posed, mask in second.poses:
        # The outline bounds what any relabelling can reach.
        if (first.mask & mask).bit_count() <= best:
            continue
        together = [[0] * 9 for _ in range(9)]
        same = 0
        for index in _bits(first.mask & mask):
            a, b = first.cells[index], posed[index]
            if a in COLOURS and b in COLOURS:
                together[a][b] += 1
            elif a == b:
                same += 1  # pits and bonuses keep their kind
        best = max(best, same + _best_relabelling(together))
    return best / larger


def _bits(mask):
    while mask:
        low = mask & -mask
        yield low.bit_length() - 1
        mask ^= low


def alike_pairs(levels, threshold=THRESHOLD):
    """Pairs (likeness, name, name) of levels at the threshold or above, most alike first."""
    boards = [(level.name, Board(level.cells)) for level in levels]
    pairs = []
    for k, (name, board) in enumerate(boards):
        for other_name, other in boards[k + 1:]:
            larger = max(board.count, other.count)
            if larger and max((board.mask & mask).bit_count()
                              for _, mask in other.poses) < threshold * larger:
                continue
            value = likeness(board, other)
            if value >= threshold:
                pairs.append((value, name, other_name))
    return sorted(pairs, reverse=True)


def main(arguments):
    if len(arguments) not in (1, 2):
        designs.fail("usage: level_likeness.py DESIGNS [THRESHOLD]")
    threshold = float(arguments[1]) if len(arguments) == 2 else THRESHOLD
    pairs = alike_pairs(designs.read_designs(arguments[0]), threshold)
    for value, name, other in pairs:
        print(f"{name} {other} {value:.2f}")
    print(f"{len(pairs)} pairs of levels share {threshold:.0%} or more of their cells")
    if pairs:
        sys.exit(1)


if __name__ == "__main__":
    designs.datalib.main_guard(main)
