#!/usr/bin/env python3
"""Plays every level as a person over many seeds and says how the clocks and boards hold.

Usage: tools/level_seeds.py LEVEL_BOT OUT_FOLDER [--seeds S,S,...] [--tries N] [--jobs N]
                            [--datafile FILE] [--designs FILE] [--relaxed-only] [LEVEL...]

The paced person (level_bot --person) plays each level TRIES times on each seed, at
difficulty 1, where the clock only counts, and at difficulty 2, where it ends the level, with
the seeds' runs spread over the machine's cores. Per level it prints the tries won in time at
difficulty 2 and how often they earned the half-time star, and at difficulty 1 the median, 90th
percentile and longest time and shots; then the totals and every level that misses what a
person should meet:
- won in time in at least 80% of the tries, all levels together in at least 93%, and a time
  limit of at least 1.3 times the person's median time;
- no try stuck: the 90th-percentile time at most 2.5 times the median, and no try lost to a full
  board after more than three times the median;
- the person's median shots rising with the level number in every world (Spearman of at least
  0.6), each set's levels 58-60 among its ten hardest;
- past each set's first world, the half-time star in 15% to 85% of the tries.
OUT_FOLDER gets every try (seeds_d1.txt, seeds_d2.txt: level_bot --each lines) and the table
(levels_seeds.txt). The default seeds are 24 that no test plays, 96 tries a level: with fewer, a
level's 90th percentile is a matter of luck. The level data is set from this run.

--designs plays the levels of a table of level designs (expanded into OUT_FOLDER/levels) in
place of the datafile's, to try a change before building it. --relaxed-only plays difficulty 1
alone and counts a try won in time when it was won within the level's time there: the same
play up to the limit, at half the cost.
"""

import argparse
import math
import os
import statistics
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import ranking  # noqa: E402

SEEDS = (1009, 2039, 3083, 4099, 5113, 6151, 7187, 8209, 101, 211, 307, 401, 503, 601, 701, 809,
         907, 1103, 1201, 1301, 1409, 1511, 1601, 1709)
TRIES = 4
LEVELS_PER_SET = 60

LEAST_WINS = 0.80
LEAST_WINS_OVERALL = 0.93
LEAST_LIMIT_OVER_MEDIAN = 1.3
MOST_SPREAD = 2.5
MOST_LOSS_OVER_MEDIAN = 3.0
LEAST_SPEARMAN = 0.6
FINALES = (58, 59, 60)
HARDEST = 10
STAR_RANGE = (0.15, 0.85)


def all_levels():
    return [f"levels/{s}/{n:02d}" for s in (1, 2, 3) for n in range(1, LEVELS_PER_SET + 1)]


def set_and_number(level):
    _, s, n = level.split("/")
    return int(s), int(n)


class Try:
    """One try as level_bot --each reports it."""

    def __init__(self, line):
        _, self.level, seed, self.end, shots, seconds, limit = line.split()
        self.seed, self.shots = int(seed), int(shots)
        self.seconds, self.limit = float(seconds), float(limit)

    def timed(self):
        """The same try where the clock ends play."""
        if self.seconds > self.limit and self.end in ("won", "out-of-room", "open"):
            self.end, self.seconds = "time-up", self.limit
        return self

    @property
    def won(self):
        return self.end == "won"

    @property
    def half_time_star(self):
        # As the game counts it: whole seconds against the limit's half in whole seconds.
        return self.won and int(self.seconds) < int(self.limit * 1000) // 2000


def play(bot, sources, difficulty, seed, tries, levels):
    command = [bot, "--person", "--each", "--difficulty", str(difficulty), "--seed", str(seed),
               "--tries", str(tries)] + sources
    done = subprocess.run(command + levels, capture_output=True, text=True)
    if done.returncode != 0:
        sys.exit(f"level_bot failed ({done.returncode}): {done.stderr.strip()}")
    return [line for line in done.stdout.splitlines() if line.startswith("try ")]


def play_all(bot, sources, difficulty, seeds, tries, levels, jobs):
    # Small batches keep every core busy to the end: the late levels take longest.
    batches = [levels[k:k + 15] for k in range(0, len(levels), 15)]
    with ThreadPoolExecutor(max_workers=jobs) as pool:
        runs = [pool.submit(play, bot, sources, difficulty, seed, tries, batch)
                for seed in seeds for batch in batches]
        return [line for run in runs for line in run.result()]


def by_level(lines):
    tries = {}
    for line in lines:
        t = Try(line)
        tries.setdefault(t.level, []).append(t)
    return tries


def percentile(values, share):
    ordered = sorted(values)
    return ordered[max(0, math.ceil(share * len(ordered)) - 1)]


def spearman(values):
    """Of the values against their order; 0 when they have no spread."""
    return ranking.spearman(list(range(len(values))), values) or 0.0


class Level:
    """A level's figures over every seed."""

    def __init__(self, name, relaxed, timed):
        self.name = name
        self.set, self.number = set_and_number(name)
        self.limit = relaxed[0].limit
        seconds = [t.seconds for t in relaxed]
        shots = [t.shots for t in relaxed]
        self.median_seconds = statistics.median(seconds)
        self.p90_seconds = percentile(seconds, 0.9)
        self.most_seconds = max(seconds)
        self.median_shots = statistics.median(shots)
        self.p90_shots = percentile(shots, 0.9)
        self.most_shots = max(shots)
        self.won_relaxed = sum(t.won for t in relaxed) / len(relaxed)
        self.late_losses = [t for t in relaxed if t.end == "out-of-room"
                            and t.seconds > MOST_LOSS_OVER_MEDIAN * self.median_seconds]
        self.tries = len(timed)
        self.wins = sum(t.won for t in timed)
        self.stars = sum(t.half_time_star for t in timed)

    @property
    def win_rate(self):
        return self.wins / self.tries

    @property
    def star_rate(self):
        return self.stars / self.tries

    def row(self):
        return (f"{self.name}  {self.limit:4.0f}s  won {self.wins:2d}/{self.tries} "
                f"star {self.star_rate:4.0%}  time {self.median_seconds:5.0f} "
                f"{self.p90_seconds:5.0f} {self.most_seconds:5.0f}  shots {self.median_shots:5.1f} "
                f"{self.p90_shots:4.0f} {self.most_shots:4.0f}")


def misses(levels):
    """Every way the levels fall short, one line each."""
    out = []
    for level in levels:
        name = level.name
        if level.win_rate < LEAST_WINS:
            out.append(f"{name}: won in time in {level.win_rate:.0%} of the tries")
        if level.limit < LEAST_LIMIT_OVER_MEDIAN * level.median_seconds:
            out.append(f"{name}: limit {level.limit:g} s under 1.3 x the median "
                       f"{level.median_seconds:.0f} s")
        if level.p90_seconds > MOST_SPREAD * level.median_seconds:
            out.append(f"{name}: 90th-percentile try {level.p90_seconds:.0f} s over 2.5 x the "
                       f"median {level.median_seconds:.0f} s")
        for t in level.late_losses:
            out.append(f"{name}: lost to a full board after {t.seconds:.0f} s "
                       f"(median {level.median_seconds:.0f} s), seed {t.seed}")
        if level.number > 10 and not STAR_RANGE[0] <= level.star_rate <= STAR_RANGE[1]:
            out.append(f"{name}: half-time star in {level.star_rate:.0%} of the tries")
    overall = sum(level.wins for level in levels) / sum(level.tries for level in levels)
    if overall < LEAST_WINS_OVERALL:
        out.append(f"all levels: won in time in {overall:.1%} of the tries")
    for curve in curves(levels):
        if curve[2] < LEAST_SPEARMAN:
            out.append(f"set {curve[0]} world {curve[1]}: Spearman {curve[2]:.2f}")
    for s, n, place in finales(levels):
        if place > HARDEST:
            out.append(f"levels/{s}/{n:02d}: the {place}th hardest of its set")
    return out


def curves(levels):
    """(set, world, Spearman of level number against median shots) for every full world."""
    out = []
    for s in (1, 2, 3):
        for world in range(1, 7):
            shots = [level.median_shots for level in levels
                     if level.set == s and (level.number - 1) // 10 + 1 == world]
            if len(shots) == 10:
                out.append((s, world, spearman(shots)))
    return out


def finales(levels):
    """(set, number, place among the set's hardest by median shots) of every finale."""
    out = []
    for s in (1, 2, 3):
        members = [level for level in levels if level.set == s]
        if len(members) < LEVELS_PER_SET:
            continue
        for level in members:
            if level.number in FINALES:
                place = 1 + sum(other.median_shots > level.median_shots for other in members)
                out.append((s, level.number, place))
    return out


def report(levels, seeds, tries):
    tried = sum(level.tries for level in levels)
    won = sum(level.wins for level in levels)
    lines = [f"The paced person, {tries} tries on each of the seeds {', '.join(map(str, seeds))}"
             f" ({tries * len(seeds)} a level): won in time at difficulty 2 and half-time stars;"
             " time and shots at difficulty 1 (median, 90th percentile, longest).", ""]
    lines += [level.row() for level in levels]
    lines += ["", f"won in time: {won}/{tried} ({won / tried:.1%}); levels under 80%: "
              f"{sum(level.win_rate < LEAST_WINS for level in levels)}; lowest: "
              f"{min(level.win_rate for level in levels):.0%}"]
    worst = max(levels, key=lambda level: level.p90_seconds / level.median_seconds)
    lines.append(f"largest spread: {worst.name}, 90th percentile "
                 f"{worst.p90_seconds / worst.median_seconds:.2f} x the median")
    tight = min(levels, key=lambda level: level.limit / level.median_seconds)
    lines.append(f"tightest limit: {tight.name}, {tight.limit / tight.median_seconds:.2f} x the "
                 "median time")
    lines.append("Spearman per world: " + "  ".join(
        f"{s}/{w} {r:.2f}" for s, w, r in curves(levels)))
    lines.append("finales' places among their set's hardest: " + "  ".join(
        f"{s}/{n} {p}" for s, n, p in finales(levels)))
    starred = [level for level in levels if level.number > 10]
    if starred:
        lines.append(f"half-time star past the first worlds: from "
                     f"{min(level.star_rate for level in starred):.0%} to "
                     f"{max(level.star_rate for level in starred):.0%}")
    missed = misses(levels)
    lines += ["", f"misses: {len(missed)}"] + [f"  {line}" for line in missed]
    return lines


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("bot")
    parser.add_argument("out")
    parser.add_argument("levels", nargs="*")
    parser.add_argument("--seeds", default=",".join(map(str, SEEDS)))
    parser.add_argument("--tries", type=int, default=TRIES)
    parser.add_argument("--jobs", type=int, default=os.cpu_count())
    parser.add_argument("--datafile")
    parser.add_argument("--designs")
    parser.add_argument("--relaxed-only", action="store_true")
    args = parser.parse_intermixed_args()
    seeds = [int(s) for s in args.seeds.split(",")]
    names = args.levels or all_levels()
    os.makedirs(args.out, exist_ok=True)
    sources = ["--datafile", args.datafile] if args.datafile else []
    if args.designs:
        folder = os.path.join(args.out, "levels")
        subprocess.run([sys.executable, os.path.join(HERE, "make_levels.py"), args.designs,
                        "levels/", folder], check=True, stdout=subprocess.DEVNULL)
        sources += ["--levels-from", folder]
    runs = {}
    for difficulty in (1,) if args.relaxed_only else (1, 2):
        lines = play_all(args.bot, sources, difficulty, seeds, args.tries, names, args.jobs)
        with open(os.path.join(args.out, f"seeds_d{difficulty}.txt"), "w") as out:
            out.write("\n".join(lines) + "\n")
        runs[difficulty] = by_level(lines)
    if args.relaxed_only:
        runs[2] = {name: [t.timed() for t in tries] for name, tries in by_level(lines).items()}
    levels = [Level(name, runs[1][name], runs[2][name]) for name in names]
    lines = report(levels, seeds, args.tries)
    with open(os.path.join(args.out, "levels_seeds.txt"), "w") as out:
        out.write("\n".join(lines) + "\n")
    print("\n".join(lines))


if __name__ == "__main__":
    main()
