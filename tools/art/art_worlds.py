"""The six worlds' backgrounds, seen from above and turning with the board about their middle,
and the slices of them that the level list shows. Calm in the middle where the board lies,
busier toward the edges that show when the board turns."""

import math

from art_core import OUTLINE, Picture, darker, lighter, mix, seeded, svg

SIZE = 1064  # covers the 640x480 screen at every angle about (320, 60)
C = SIZE / 2
SLICE = (112, 67)
SLICE_SOURCE = (C - 224, C + 250, 448, 268)  # the part of the picture a slice shows, 4:1

NAMES = {1: "kitchen", 2: "pantry", 3: "cellar", 4: "orchard", 5: "market", 6: "rooftops"}


def vignette(colour, strength, inner=0.45):
    return (f'<radialGradient id="v" cx="0.5" cy="0.5" r="0.72">'
            f'<stop offset="{inner}" stop-color="{colour}" stop-opacity="0"/>'
            f'<stop offset="1" stop-color="{colour}" stop-opacity="{strength}"/>'
            f'</radialGradient>', f'<rect width="{SIZE}" height="{SIZE}" fill="url(#v)"/>')


def glow(colour, strength, radius=0.5):
    return (f'<radialGradient id="l" cx="0.5" cy="0.5" r="{radius}">'
            f'<stop offset="0" stop-color="{colour}" stop-opacity="{strength}"/>'
            f'<stop offset="1" stop-color="{colour}" stop-opacity="0"/></radialGradient>',
            f'<rect width="{SIZE}" height="{SIZE}" fill="url(#l)"/>')


def far(x, y, minimum):
    return math.hypot(x - C, y - C) >= minimum


def kitchen(rng):
    tile = 76
    body = f'<rect width="{SIZE}" height="{SIZE}" fill="#f4efe4"/>'
    for row in range(-1, SIZE // tile + 2):
        for col in range(-1, SIZE // tile + 2):
            x, y = col * tile - 6, row * tile - 6
            if (row + col) % 2:
                body += f'<rect x="{x}" y="{y}" width="{tile}" height="{tile}" fill="#9cc6e0"/>'
            body += f'<rect x="{x + 3}" y="{y + 3}" width="{tile - 6}" height="{tile - 6}" ' \
                    f'fill="#ffffff" opacity="0.12" rx="6"/>'
    for k in range(SIZE // tile + 2):
        body += f'<path d="M{k * tile - 6},0 L{k * tile - 6},{SIZE} M0,{k * tile - 6} ' \
                f'L{SIZE},{k * tile - 6}" stroke="#c9c0b0" stroke-width="3"/>'
    # A round braided rug under the board.
    for r, colour in ((470, "#d9674a"), (455, "#f0c35a"), (440, "#d9674a"), (425, "#f6e7c6")):
        body += f'<circle cx="{C}" cy="{C}" r="{r}" fill="{colour}" stroke="{OUTLINE}" ' \
                f'stroke-width="2" opacity="0.9"/>'
    for i in range(72):
        a = math.radians(i * 5)
        body += (f'<circle cx="{C + 462 * math.cos(a):.1f}" cy="{C + 462 * math.sin(a):.1f}" '
                 f'r="4" fill="#b44a32"/>')
    # Crumbs and a few spilt peas on the tiles.
    for _ in range(60):
        x, y = rng.uniform(0, SIZE), rng.uniform(0, SIZE)
        if far(x, y, 490):
            body += f'<circle cx="{x:.1f}" cy="{y:.1f}" r="{rng.uniform(3, 6):.1f}" ' \
                    f'fill="#e0b070" stroke="{OUTLINE}" stroke-width="1.5"/>'
    return body


def pantry(rng):
    body = f'<rect width="{SIZE}" height="{SIZE}" fill="#b97a44"/>'
    plank = 70
    for i in range(SIZE // plank + 1):
        y = i * plank
        shade = mix("#c98a50", "#a86a38", rng.uniform(0, 1))
        body += f'<rect x="0" y="{y}" width="{SIZE}" height="{plank}" fill="{shade}"/>'
        body += f'<path d="M0,{y} L{SIZE},{y}" stroke="#6e4020" stroke-width="3"/>'
        offset = rng.uniform(0, 400)
        for x in range(int(-offset), SIZE, 400):
            body += f'<path d="M{x},{y} L{x},{y + plank}" stroke="#6e4020" stroke-width="3"/>'
            body += f'<circle cx="{x + 10}" cy="{y + 10}" r="3" fill="#5a3418"/>'
        for _ in range(4):
            gx = rng.uniform(0, SIZE)
            body += (f'<path d="M{gx:.0f},{y + plank * 0.5:.0f} q60,{rng.uniform(-8, 8):.0f} '
                     f'140,0" fill="none" stroke="#8e5a2e" stroke-width="2" opacity="0.6"/>')
    # Jars and sacks near the edges, seen from above.
    for _ in range(16):
        a = rng.uniform(0, 2 * math.pi)
        d = rng.uniform(480, 600)
        x, y = C + d * math.cos(a), C + d * math.sin(a)
        r = rng.uniform(34, 50)
        lid = rng.choice(("#d9453a", "#3a8ad9", "#e8b030", "#5aa840"))
        body += f'<circle cx="{x:.0f}" cy="{y:.0f}" r="{r:.0f}" fill="#dfe9ec" ' \
                f'stroke="{OUTLINE}" stroke-width="2"/>'
        body += f'<circle cx="{x:.0f}" cy="{y:.0f}" r="{r * 0.7:.0f}" fill="{lid}" ' \
                f'stroke="{OUTLINE}" stroke-width="2"/>'
        body += f'<circle cx="{x - r * 0.25:.0f}" cy="{y - r * 0.25:.0f}" r="{r * 0.18:.0f}" ' \
                f'fill="#ffffff" opacity="0.5"/>'
    # Spilt flour around the middle.
    for _ in range(24):
        a, d = rng.uniform(0, 2 * math.pi), rng.uniform(380, 470)
        body += (f'<circle cx="{C + d * math.cos(a):.0f}" cy="{C + d * math.sin(a):.0f}" '
                 f'r="{rng.uniform(10, 24):.0f}" fill="#fff6e8" opacity="0.35"/>')
    return body


def cellar(rng):
    body = f'<rect width="{SIZE}" height="{SIZE}" fill="#5e5248"/>'
    # Flagstones: a jittered grid of rounded slabs.
    step = 96
    for row in range(-1, SIZE // step + 2):
        for col in range(-1, SIZE // step + 2):
            x = col * step + (step / 2 if row % 2 else 0) + rng.uniform(-6, 6)
            y = row * step * 0.8 + rng.uniform(-6, 6)
            w, h = step - rng.uniform(8, 14), step * 0.8 - rng.uniform(8, 14)
            shade = mix("#9a8e80", "#7a6e62", rng.uniform(0, 1))
            body += f'<rect x="{x:.0f}" y="{y:.0f}" width="{w:.0f}" height="{h:.0f}" rx="12" ' \
                    f'fill="{shade}" stroke="#3e342c" stroke-width="2"/>'
    # Cheese wheels resting around the edges, some cut.
    for _ in range(12):
        a = rng.uniform(0, 2 * math.pi)
        d = rng.uniform(470, 620)
        x, y = C + d * math.cos(a), C + d * math.sin(a)
        r = rng.uniform(44, 62)
        body += f'<circle cx="{x:.0f}" cy="{y:.0f}" r="{r:.0f}" fill="#f0b43a" ' \
                f'stroke="{OUTLINE}" stroke-width="2"/>'
        body += f'<circle cx="{x:.0f}" cy="{y:.0f}" r="{r * 0.82:.0f}" fill="#ffd86a"/>'
        cut = rng.uniform(0, 360)
        body += (f'<path d="M{x:.0f},{y:.0f} l{r * math.cos(math.radians(cut)):.0f},'
                 f'{r * math.sin(math.radians(cut)):.0f} A{r:.0f},{r:.0f} 0 0 1 '
                 f'{x + r * math.cos(math.radians(cut + 40)):.0f},'
                 f'{y + r * math.sin(math.radians(cut + 40)):.0f} Z" fill="#5e5248" '
                 f'stroke="{OUTLINE}" stroke-width="2"/>')
    return body


def orchard(rng):
    body = f'<rect width="{SIZE}" height="{SIZE}" fill="#78b84c"/>'
    for _ in range(140):
        x, y = rng.uniform(0, SIZE), rng.uniform(0, SIZE)
        r = rng.uniform(30, 90)
        body += f'<ellipse cx="{x:.0f}" cy="{y:.0f}" rx="{r:.0f}" ry="{r * 0.7:.0f}" ' \
                f'fill="{rng.choice(("#86c456", "#6cac40", "#8ccc5a"))}" opacity="0.6"/>'
    for _ in range(500):
        x, y = rng.uniform(0, SIZE), rng.uniform(0, SIZE)
        body += (f'<path d="M{x:.0f},{y:.0f} l-3,-12 M{x:.0f},{y:.0f} l4,-11" '
                 f'stroke="#4e8e30" stroke-width="2" stroke-linecap="round"/>')
    # Fallen apples, leaves and daisies away from the middle.
    for _ in range(34):
        a, d = rng.uniform(0, 2 * math.pi), rng.uniform(440, 640)
        x, y = C + d * math.cos(a), C + d * math.sin(a)
        kind = rng.randrange(3)
        if kind == 0:
            colour = rng.choice(("#e23a2c", "#f2c230", "#8ad04a"))
            body += f'<circle cx="{x:.0f}" cy="{y:.0f}" r="15" fill="{colour}" ' \
                    f'stroke="{OUTLINE}" stroke-width="2"/>'
            body += f'<circle cx="{x - 5:.0f}" cy="{y - 5:.0f}" r="4" fill="#ffffff" opacity="0.5"/>'
            body += f'<path d="M{x:.0f},{y - 13:.0f} l3,-7" stroke="{OUTLINE}" stroke-width="2.5"/>'
        elif kind == 1:
            turn = rng.uniform(0, 360)
            body += (f'<path d="M{x:.0f},{y:.0f} q14,-16 30,0 q-16,14 -30,0 Z" fill="#3e9a34" '
                     f'stroke="{OUTLINE}" stroke-width="2" '
                     f'transform="rotate({turn:.0f} {x:.0f} {y:.0f})"/>')
        else:
            for p in range(6):
                pa = math.radians(p * 60)
                body += (f'<ellipse cx="{x + 8 * math.cos(pa):.1f}" cy="{y + 8 * math.sin(pa):.1f}" '
                         f'rx="6" ry="4" fill="#ffffff" stroke="{OUTLINE}" stroke-width="1.2" '
                         f'transform="rotate({p * 60} {x + 8 * math.cos(pa):.1f} '
                         f'{y + 8 * math.sin(pa):.1f})"/>')
            body += f'<circle cx="{x:.0f}" cy="{y:.0f}" r="5" fill="#ffd43a" ' \
                    f'stroke="{OUTLINE}" stroke-width="1.2"/>'
    return body


def market(rng):
    body = f'<rect width="{SIZE}" height="{SIZE}" fill="#8a7a6e"/>'
    stone = 44
    for row in range(SIZE // stone + 2):
        for col in range(SIZE // stone + 2):
            x = col * stone + (stone / 2 if row % 2 else 0) + rng.uniform(-3, 3)
            y = row * stone * 0.86 + rng.uniform(-3, 3)
            shade = mix("#b4a494", "#948474", rng.uniform(0, 1))
            body += f'<ellipse cx="{x:.0f}" cy="{y:.0f}" rx="19" ry="16" fill="{shade}" ' \
                    f'stroke="#5e5248" stroke-width="2"/>'
    # Striped awnings and crates of fruit around the edges.
    for _ in range(14):
        a, d = rng.uniform(0, 2 * math.pi), rng.uniform(470, 620)
        x, y = C + d * math.cos(a), C + d * math.sin(a)
        turn = rng.uniform(0, 360)
        fruit = rng.choice(("#e23a2c", "#ff9a2a", "#f6d23a", "#7ac83a", "#8a45c8"))
        crate = (f'<rect x="-46" y="-36" width="92" height="72" rx="4" fill="#c8884a" '
                 f'stroke="{OUTLINE}" stroke-width="2"/>'
                 f'<rect x="-40" y="-30" width="80" height="60" fill="#7a4a24"/>')
        for fx in range(-30, 40, 20):
            for fy in range(-20, 30, 20):
                crate += f'<circle cx="{fx}" cy="{fy}" r="9" fill="{fruit}" ' \
                         f'stroke="{OUTLINE}" stroke-width="1.5"/>'
        body += f'<g transform="translate({x:.0f},{y:.0f}) rotate({turn:.0f})">{crate}</g>'
    return body


def rooftops(rng):
    body = f'<rect width="{SIZE}" height="{SIZE}" fill="#1c2644"/>'
    row_height = 34
    for row in range(SIZE // row_height + 2):
        y = row * row_height
        shade = mix("#2e3c66", "#25305a", (row % 3) / 2)
        offset = 24 if row % 2 else 0
        path = f"M-48,{y + row_height}"
        for x in range(-48 + offset, SIZE + 48, 48):
            path += f" L{x},{y + 8} Q{x + 24},{y + row_height + 10} {x + 48},{y + 8}"
        path += f" L{SIZE + 48},{y + row_height + 20} L-48,{y + row_height + 20} Z"
        body += f'<path d="{path}" fill="{shade}" stroke="#141a30" stroke-width="2"/>'
    # Chimneys with warm glowing pots and lit skylights near the edges.
    for _ in range(12):
        a, d = rng.uniform(0, 2 * math.pi), rng.uniform(460, 620)
        x, y = C + d * math.cos(a), C + d * math.sin(a)
        if rng.randrange(2):
            body += f'<rect x="{x - 30:.0f}" y="{y - 30:.0f}" width="60" height="60" rx="4" ' \
                    f'fill="#a8503a" stroke="{OUTLINE}" stroke-width="2"/>'
            body += f'<circle cx="{x:.0f}" cy="{y:.0f}" r="16" fill="#2a1a14" ' \
                    f'stroke="#e08a66" stroke-width="3"/>'
        else:
            body += f'<rect x="{x - 36:.0f}" y="{y - 26:.0f}" width="72" height="52" rx="3" ' \
                    f'fill="#ffcf6a" stroke="{OUTLINE}" stroke-width="2"/>'
            body += f'<path d="M{x:.0f},{y - 26:.0f} L{x:.0f},{y + 26:.0f} M{x - 36:.0f},' \
                    f'{y:.0f} L{x + 36:.0f},{y:.0f}" stroke="{OUTLINE}" stroke-width="3"/>'
    # A few stars caught in puddles of moonlight.
    for _ in range(40):
        x, y = rng.uniform(0, SIZE), rng.uniform(0, SIZE)
        if far(x, y, 420):
            body += f'<circle cx="{x:.0f}" cy="{y:.0f}" r="{rng.uniform(1.5, 3):.1f}" ' \
                    f'fill="#fff6c8" opacity="0.8"/>'
    return body


WORLDS = {
    1: (kitchen, ("#3a2a20", 0.45), ("#ffffff", 0.0)),
    2: (pantry, ("#2a1408", 0.55), ("#ffe6b0", 0.18)),
    3: (cellar, ("#140a04", 0.7), ("#ffcf70", 0.3)),
    4: (orchard, ("#1a3008", 0.45), ("#fff8c0", 0.2)),
    5: (market, ("#2a2018", 0.5), ("#ffe0b0", 0.15)),
    6: (rooftops, ("#05080f", 0.7), ("#a8c0ff", 0.22)),
}


def background(world):
    draw, (dark, strength), (light, light_strength) = WORLDS[world]
    body = draw(seeded(f"world{world}"))
    defs = ""
    if light_strength:
        glow_defs, glow_body = glow(light, light_strength, 0.42)
        defs += glow_defs
        body += glow_body
    vignette_defs, vignette_body = vignette(dark, strength)
    defs += vignette_defs
    body += vignette_body
    return svg(SIZE, SIZE, body, defs)


def slice_of(world):
    """The level list's slice: a part of the background, four pixels averaged into one."""
    source = background(world)
    x0, y0, w, h = (int(v) for v in SLICE_SOURCE)
    sw, sh = SLICE
    factor = w // sw

    def pixels(renderer):
        rgba = renderer.rgba(source, SIZE, SIZE)
        out = bytearray(sw * sh * 4)
        row = SIZE * 4
        for y in range(sh):
            for x in range(sw):
                totals = [0, 0, 0]
                for dy in range(factor):
                    base = (y0 + y * factor + dy) * row + (x0 + x * factor) * 4
                    line = rgba[base:base + factor * 4]
                    for channel in range(3):
                        totals[channel] += sum(line[channel::4])
                i = (y * sw + x) * 4
                count = factor * factor
                out[i:i + 4] = bytes((totals[0] // count, totals[1] // count,
                                      totals[2] // count, 255))
        return out

    picture = Picture(f"bg/{world:02d}_slice/0", sw, sh, None, "opaque")
    picture.pixels = pixels
    return picture


def pictures(world):
    return [Picture(f"bg/{world:02d}/0", SIZE, SIZE, background(world), mode="opaque"),
            slice_of(world)]
