"""Reads the game's compact text scores and turns them into modules.

A score is a list of lines; a word starting with '#' starts a comment. Song settings:

    title  TEXT            the module's title
    tempo  BPM             beats per minute
    rows   N               rows per beat (4: a row is a sixteenth note in 4/4)
    meter  N               beats per bar
    speed  N               ticks per row (default 24 / rows, which makes the tracker's
                           tempo equal to BPM)
    volume N               global volume 0..128, the loudness trim of the whole tune
    voice  NAME INSTRUMENT [vol=0..64] [pan=-32..32] [octave=N] [note=NOTE]
                           one voice per channel, at most 8

Sections are the song's patterns:

    section NAME BARS [like OTHER]   starts a section; "like" copies another section first
    chords  C Am:2 F:2 G7 %          one chord per bar, or :BEATS; % repeats the last one
    VOICE   e5:4 g5:2 r c6:8 |       a melody: NOTE or r (rest), :ROWS sets the length and
                                     stays until changed, @VOL sets one note's volume,
                                     | checks that a bar ends here
    VOICE   grid 1...5...8.5.3...    a step grid, one character per row, repeated over the
                                     section: 1-9 chord degrees in the voice's octave
                                     (0 is the fifth below), x X o hits of the voice's note
                                     (normal, accent, ghost), . holds, - stops
    VOICE@BAR grid ....x...x.xxXXXX  a grid for that bar only (bars count from 1)
    VOICE   silent                   nothing on this voice in this section

    order  NAME NAME ...             the song, section by section
    loop   N                         order position to return to at the end (default 0)

Notes are written as in a tracker: letter, optional # or b, octave; c5 is middle C.
A note lasts until the next note or rest of its voice; a rest cuts it with a short fade.
"""

import os

import it_format
import instruments

MAX_VOICES = 8
NOTE_NAMES = {"c": 0, "d": 2, "e": 4, "f": 5, "g": 7, "a": 9, "b": 11}
CHORD_KINDS = {
    "": (0, 4, 7), "m": (0, 3, 7), "7": (0, 4, 7, 10), "maj7": (0, 4, 7, 11),
    "m7": (0, 3, 7, 10), "6": (0, 4, 7, 9), "m6": (0, 3, 7, 9), "dim": (0, 3, 6),
    "dim7": (0, 3, 6, 9), "m7b5": (0, 3, 6, 10), "aug": (0, 4, 8), "sus4": (0, 5, 7),
    "sus2": (0, 2, 7), "add9": (0, 4, 7, 14), "9": (0, 4, 7, 10, 14),
}
HIT_LEVELS = {"X": 1.0, "x": 0.75, "o": 0.45}
FADE_BEFORE_CUT = 95 + 9  # volume column: slide down by 9 each tick


class ScoreError(Exception):
    def __init__(self, line, message):
        super().__init__("line %d: %s" % (line, message) if line else message)


class Voice:
    def __init__(self, name, instrument, volume, pan, octave, note):
        self.name = name
        self.instrument = instrument
        self.volume = volume
        self.pan = pan
        self.octave = octave
        self.note = note


class Section:
    def __init__(self, name, bars):
        self.name = name
        self.bars = bars
        self.chords = None  # list of (beats, root pitch class, intervals)
        self.parts = {}  # voice -> ("melody", tokens) | ("grid", text) | ("silent",)
        self.bar_grids = {}  # (voice, bar) -> grid text
        self.touched = set()

    def copy(self, name, bars):
        other = Section(name, bars)
        other.chords = self.chords
        other.parts = dict(self.parts)
        other.bar_grids = dict(self.bar_grids)
        return other


def parse_note(text, line):
    """'c#5' -> 61; None when text is not a note."""
    text = text.lower()
    if not text or text[0] not in NOTE_NAMES:
        return None
    pitch = NOTE_NAMES[text[0]]
    rest = text[1:]
    if rest[:1] == "#":
        pitch += 1
        rest = rest[1:]
    elif rest[:1] == "b" and rest[1:2].isdigit():
        pitch -= 1
        rest = rest[1:]
    if not rest.isdigit():
        return None
    note = pitch + 12 * int(rest)
    if not 0 <= note <= 119:
        raise ScoreError(line, "note %s out of range" % text)
    return note


def parse_chord(text, line):
    root = text[:1].lower()
    if root not in NOTE_NAMES:
        raise ScoreError(line, "bad chord %s" % text)
    pitch = NOTE_NAMES[root]
    kind = text[1:]
    if kind[:1] == "#":
        pitch += 1
        kind = kind[1:]
    elif kind[:1] == "b":
        pitch -= 1
        kind = kind[1:]
    if kind not in CHORD_KINDS:
        raise ScoreError(line, "unknown chord kind in %s" % text)
    return pitch % 12, CHORD_KINDS[kind]


def degree_interval(degree, intervals):
    third, fifth = intervals[1], intervals[2]
    seventh = intervals[3] if len(intervals) > 3 else 12
    return {"0": fifth - 12, "1": 0, "2": 2, "3": third, "4": 5, "5": fifth, "6": 9,
            "7": seventh, "8": 12, "9": 14}[degree]


class Score:
    def __init__(self):
        self.title = ""
        self.tempo = 120
        self.rows = 4
        self.meter = 4
        self.speed = None
        self.volume = 128
        self.voices = []
        self.sections = {}
        self.order = []
        self.loop = 0

    @property
    def bar_rows(self):
        return self.rows * self.meter

    def voice(self, name):
        for v in self.voices:
            if v.name == name:
                return v
        return None


def parse(text):
    score = Score()
    section = None
    for number, raw in enumerate(text.splitlines(), 1):
        words = raw.split()
        for i, word in enumerate(words):
            if word.startswith("#"):
                words = words[:i]
                break
        if not words:
            continue
        key, args = words[0], words[1:]
        try:
            if key == "title":
                score.title = " ".join(args)
            elif key in ("tempo", "rows", "meter", "speed", "volume", "loop"):
                if len(args) != 1:
                    raise ScoreError(number, "%s takes one number" % key)
                setattr(score, key, int(args[0]))
            elif key == "voice":
                parse_voice(score, args, number)
            elif key == "section":
                section = parse_section(score, args, number)
            elif key == "order":
                for name in args:
                    if name not in score.sections:
                        raise ScoreError(number, "no section %s" % name)
                score.order += args
            elif key == "chords":
                need_section(section, number)
                section.chords = parse_chords(score, section, args, number)
            else:
                need_section(section, number)
                parse_part(score, section, key, args, number)
        except ValueError as error:
            raise ScoreError(number, str(error))
    for key, low, high in (("tempo", 20, 400), ("rows", 1, 24), ("meter", 1, 16),
                           ("volume", 0, 128)):
        if not low <= getattr(score, key) <= high:
            raise ScoreError(None, "%s is %d to %d" % (key, low, high))
    if not score.order:
        raise ScoreError(None, "the score has no order")
    if not 0 <= score.loop < len(score.order):
        raise ScoreError(None, "loop position %d is not in the order" % score.loop)
    return score


def need_section(section, number):
    if section is None:
        raise ScoreError(number, "this line belongs inside a section")


def parse_voice(score, args, number):
    if len(args) < 2:
        raise ScoreError(number, "voice NAME INSTRUMENT [options]")
    if len(score.voices) == MAX_VOICES:
        raise ScoreError(number, "at most %d voices" % MAX_VOICES)
    name, instrument = args[0], args[1]
    if instrument not in instruments.BANK:
        raise ScoreError(number, "no instrument %s" % instrument)
    options = {"vol": "48", "pan": "0", "octave": "4", "note": "c5"}
    for arg in args[2:]:
        k, _, v = arg.partition("=")
        if k not in options:
            raise ScoreError(number, "unknown voice option %s" % k)
        options[k] = v
    note = parse_note(options["note"], number)
    if note is None:
        raise ScoreError(number, "bad note %s" % options["note"])
    volume, pan = int(options["vol"]), int(options["pan"])
    if not 0 <= volume <= 64 or not -32 <= pan <= 32:
        raise ScoreError(number, "vol is 0..64 and pan -32..32")
    score.voices.append(Voice(name, instrument, volume, pan, int(options["octave"]), note))


def parse_section(score, args, number):
    if len(args) not in (2, 4) or (len(args) == 4 and args[2] != "like"):
        raise ScoreError(number, "section NAME BARS [like OTHER]")
    name, bars = args[0], int(args[1])
    if name in score.sections:
        raise ScoreError(number, "section %s twice" % name)
    rows = bars * score.bar_rows
    if not it_format.MIN_ROWS <= rows <= it_format.MAX_ROWS:
        raise ScoreError(number, "section %s has %d rows; a pattern holds %d to %d" % (
            name, rows, it_format.MIN_ROWS, it_format.MAX_ROWS))
    if len(args) == 4:
        if args[3] not in score.sections:
            raise ScoreError(number, "no section %s" % args[3])
        section = score.sections[args[3]].copy(name, bars)
    else:
        section = Section(name, bars)
    score.sections[name] = section
    return section


def parse_chords(score, section, args, number):
    chords = []
    for token in args:
        if token == "|":
            continue
        if token == "%":
            if not chords:
                raise ScoreError(number, "% with no chord before it")
            chords.append((score.meter, chords[-1][1], chords[-1][2]))
            continue
        name, _, beats = token.partition(":")
        root, intervals = parse_chord(name, number)
        chords.append((int(beats) if beats else score.meter, root, intervals))
    total = sum(c[0] for c in chords)
    if total != section.bars * score.meter:
        raise ScoreError(number, "chords fill %d beats of %d" % (total, section.bars * score.meter))
    return chords


def parse_part(score, section, key, args, number):
    name, _, bar = key.partition("@")
    if score.voice(name) is None:
        raise ScoreError(number, "no voice %s" % name)
    if bar:
        if not args or args[0] != "grid":
            raise ScoreError(number, "only a grid can be given for one bar")
        bar = int(bar)
        if not 1 <= bar <= section.bars:
            raise ScoreError(number, "bar %d is not in the section" % bar)
        section.bar_grids[(name, bar)] = check_grid("".join(args[1:]), number)
        return
    if args == ["silent"]:
        section.parts[name] = ("silent",)
    elif args and args[0] == "grid":
        section.parts[name] = ("grid", check_grid("".join(args[1:]), number))
    else:
        tokens = [(t, number) for t in args]
        old = section.parts.get(name)
        if name in section.touched and old and old[0] == "melody":
            tokens = old[1] + tokens
        section.parts[name] = ("melody", tokens)
    section.touched.add(name)


def check_grid(text, number):
    text = text.replace("|", "")
    if not text:
        raise ScoreError(number, "empty grid")
    for c in text:
        if c not in "0123456789xXo.-":
            raise ScoreError(number, "unknown grid step %r" % c)
    return text


class Event:
    """What a voice does at a row: a note with its volume, or a cut."""

    def __init__(self, row, note=None, volume=None):
        self.row = row
        self.note = note
        self.volume = volume


def melody_events(score, voice, tokens, rows):
    events = []
    pos = 0
    length = score.rows
    for token, number in tokens:
        if token == "|":
            if pos % score.bar_rows:
                raise ScoreError(number, "voice %s: a bar line at row %d falls inside a bar" % (
                    voice.name, pos))
            continue
        body, _, volume = token.partition("@")
        body, _, rows_text = body.partition(":")
        if rows_text:
            length = int(rows_text)
            if length < 1:
                raise ScoreError(number, "a length of %d rows" % length)
        if body == "r":
            events.append(Event(pos))
        else:
            note = parse_note(body, number)
            if note is None:
                raise ScoreError(number, "voice %s: bad note %s" % (voice.name, token))
            level = int(volume) if volume else voice.volume
            if not 0 <= level <= 64:
                raise ScoreError(number, "volume %d out of 0..64" % level)
            events.append(Event(pos, note, level))
        pos += length
        if pos > rows:
            raise ScoreError(number, "voice %s runs past its section (%d rows of %d)" % (
                voice.name, pos, rows))
    if events and events[-1].note is not None and pos < rows:
        events.append(Event(pos))
    return events


def chord_at(score, section, row):
    beat = row // score.rows
    for beats, root, intervals in section.chords:
        if beat < beats:
            return root, intervals
        beat -= beats
    raise AssertionError("row past the chords")


def grid_events(score, section, voice, rows):
    events = []
    for row in range(rows):
        bar = row // score.bar_rows + 1
        grid = section.bar_grids.get((voice.name, bar))
        if grid is not None:
            step = grid[(row % score.bar_rows) % len(grid)]
        else:
            part = section.parts.get(voice.name)
            if not part or part[0] != "grid":
                continue
            step = part[1][row % len(part[1])]
        if step == ".":
            continue
        if step == "-":
            events.append(Event(row))
        elif step in HIT_LEVELS:
            events.append(Event(row, voice.note, int(round(voice.volume * HIT_LEVELS[step]))))
        else:
            if section.chords is None:
                raise ScoreError(None, "section %s: voice %s needs chords" % (
                    section.name, voice.name))
            root, intervals = chord_at(score, section, row)
            note = root + 12 * voice.octave + degree_interval(step, intervals)
            if not 0 <= note <= 119:
                raise ScoreError(None, "section %s: voice %s leaves the note range" % (
                    section.name, voice.name))
            events.append(Event(row, note, voice.volume))
    return events


def section_events(score, section):
    rows = section.bars * score.bar_rows
    result = {}
    for voice in score.voices:
        part = section.parts.get(voice.name)
        has_bar_grid = any(v == voice.name for v, _ in section.bar_grids)
        if part and part[0] == "melody":
            result[voice.name] = melody_events(score, voice, part[1], rows)
        elif (part and part[0] == "grid") or has_bar_grid:
            result[voice.name] = grid_events(score, section, voice, rows)
        else:
            result[voice.name] = []
    return rows, result


def fill_pattern(score, section, sample_numbers):
    rows, events = section_events(score, section)
    pattern = it_format.Pattern(rows)
    for channel, voice in enumerate(score.voices):
        voice_events = events[voice.name]
        for i, event in enumerate(voice_events):
            cell = pattern.cell(event.row, channel)
            if event.note is None:
                cell.note = it_format.NOTE_CUT
                continue
            cell.note = event.note
            cell.sample = sample_numbers[voice.instrument]
            cell.volume = event.volume
            following = voice_events[i + 1] if i + 1 < len(voice_events) else None
            if following is not None and following.note is None and following.row - event.row > 1:
                pattern.cell(following.row - 1, channel).volume = FADE_BEFORE_CUT
    return pattern


def tracker_timing(score):
    """The module's speed (ticks per row) and tempo (a tick lasts 2.5 / tempo seconds)."""
    speed = score.speed or (24 // score.rows if 24 % score.rows == 0 else 6)
    return speed, round(speed * score.tempo * score.rows / 24)


def build(score):
    """The module of a parsed score."""
    speed, tempo = tracker_timing(score)
    module = it_format.Module(score.title, speed, tempo, max(1, len(score.voices)))
    module.global_volume = score.volume
    module.highlight = (score.rows, score.bar_rows)
    module.pans = [32 + v.pan for v in score.voices] or [32]

    sample_numbers = {}
    for voice in score.voices:
        if voice.instrument not in sample_numbers:
            module.samples.append(instruments.make(voice.instrument))
            sample_numbers[voice.instrument] = len(module.samples)

    # The last order entry gets a pattern of its own: it carries the jump back to the loop.
    pattern_of = {}
    for position, name in enumerate(score.order):
        last = position == len(score.order) - 1
        if name in pattern_of and not last:
            module.orders.append(pattern_of[name])
            continue
        pattern = fill_pattern(score, score.sections[name], sample_numbers)
        if last:
            pattern.cell(pattern.rows - 1, 0).effect = "B"
            pattern.cell(pattern.rows - 1, 0).value = score.loop
        module.patterns.append(pattern)
        index = len(module.patterns) - 1
        if not last:
            pattern_of[name] = index
        module.orders.append(index)
    return module


def make_file(source, target):
    """Reads a score file and writes its module; ScoreError, ValueError or OSError on failure."""
    with open(source, encoding="utf-8") as f:
        data = build(parse(f.read())).write()
    part = target + ".part"
    with open(part, "wb") as f:
        f.write(data)
    os.replace(part, target)
