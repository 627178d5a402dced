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


def vignette(colour, strength, inner=0.56):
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


# In play the screen shows the picture within about 420 px of its middle (the HUD hides the
# rest), and the board covers the middle: details go in the ring between.
RING = (250, 405)


def ring_spots(rng, count, inner=RING[0], outer=RING[1]):
    """Places spread evenly round the seen ring, each nudged a little."""
    start = rng.uniform(0, 2 * math.pi)
    for i in range(count):
        a = start + 2 * math.pi * (i + rng.uniform(-0.3, 0.3)) / count
        d = rng.uniform(inner, outer)
        yield C + d * math.cos(a), C + d * math.sin(a), a


def splat(rng, x, y, size, fill, opacity):
    """An irregular splash: a lumpy blob with a few droplets thrown off it."""
    points = []
    lobes = rng.randrange(7, 11)
    for i in range(lobes * 2):
        a = 2 * math.pi * i / (lobes * 2)
        r = size * (rng.uniform(0.75, 1.15) if i % 2 else rng.uniform(0.45, 0.7))
        points.append((x + r * math.cos(a), y + r * math.sin(a)))
    path = f"M{points[0][0]:.1f},{points[0][1]:.1f}"
    for i in range(1, len(points) + 1, 2):
        c = points[i % len(points)]
        e = points[(i + 1) % len(points)]
        path += f" Q{c[0]:.1f},{c[1]:.1f} {e[0]:.1f},{e[1]:.1f}"
    body = f'<path d="{path} Z" fill="{fill}" opacity="{opacity}"/>'
    for _ in range(rng.randrange(3, 6)):
        a, d = rng.uniform(0, 2 * math.pi), size * rng.uniform(1.3, 2.0)
        body += (f'<circle cx="{x + d * math.cos(a):.1f}" cy="{y + d * math.sin(a):.1f}" '
                 f'r="{size * rng.uniform(0.08, 0.18):.1f}" fill="{fill}" opacity="{opacity}"/>')
    return body


def kitchen(rng):
    """Warm tan tiles round a small braided rug, crumbs and spoons in the ring. Mid-toned where
    the board lies, so white balls and the pops' bright shards show on it."""
    tile = 64
    body = f'<rect width="{SIZE}" height="{SIZE}" fill="#d9b48c"/>'
    for row in range(-1, SIZE // tile + 2):
        for col in range(-1, SIZE // tile + 2):
            x, y = col * tile - 20, row * tile - 20
            if (row + col) % 2:
                body += f'<rect x="{x}" y="{y}" width="{tile}" height="{tile}" fill="#c4a078"/>'
            body += f'<rect x="{x + 4}" y="{y + 4}" width="{tile - 8}" height="{tile - 8}" ' \
                    f'fill="#ffffff" opacity="0.14" rx="6"/>'
    for k in range(SIZE // tile + 2):
        body += f'<path d="M{k * tile - 20},0 L{k * tile - 20},{SIZE} M0,{k * tile - 20} ' \
                f'L{SIZE},{k * tile - 20}" stroke="#7a5a3c" stroke-width="3"/>'
    # A round braided rug under the board, its rim just inside the seen ring.
    for r, colour in ((236, "#8c6a4c"), (222, "#e0c8a0"), (208, "#8c6a4c"), (194, "#a8825e")):
        body += f'<circle cx="{C}" cy="{C}" r="{r}" fill="{colour}" stroke="{OUTLINE}" ' \
                f'stroke-width="2"/>'
    for i in range(60):
        a = math.radians(i * 6)
        body += (f'<circle cx="{C + 229 * math.cos(a):.1f}" cy="{C + 229 * math.sin(a):.1f}" '
                 f'r="3.5" fill="#6a4a34"/>')
    # Wooden spoons, peas and crumbs on the tiles.
    for x, y, a in ring_spots(rng, 5, 290, 380):
        turn = math.degrees(a) + rng.uniform(40, 140)
        body += (f'<g transform="translate({x:.0f},{y:.0f}) rotate({turn:.0f})">'
                 f'<rect x="-4" y="-2" width="70" height="8" rx="4" fill="#d9955a" '
                 f'stroke="{OUTLINE}" stroke-width="2"/>'
                 f'<ellipse cx="-14" cy="2" rx="18" ry="12" fill="#d9955a" stroke="{OUTLINE}" '
                 f'stroke-width="2"/><ellipse cx="-16" cy="0" rx="10" ry="6" fill="#b8733a"/>'
                 f'</g>')
    for x, y, _ in ring_spots(rng, 46, 255, 410):
        body += f'<circle cx="{x:.1f}" cy="{y:.1f}" r="{rng.uniform(3, 6):.1f}" ' \
                f'fill="#f0d8a8" stroke="{OUTLINE}" stroke-width="1.5"/>'
    return body


def pantry(rng):
    """Sage-painted boards with jars round the ring and splashes of spilt flour."""
    body = f'<rect width="{SIZE}" height="{SIZE}" fill="#7fa896"/>'
    plank = 58
    for i in range(SIZE // plank + 1):
        y = i * plank
        shade = mix("#8fb8a4", "#76a08c", rng.uniform(0, 1))
        body += f'<rect x="0" y="{y}" width="{SIZE}" height="{plank}" fill="{shade}"/>'
        body += f'<path d="M0,{y} L{SIZE},{y}" stroke="#3e5a4c" stroke-width="3"/>'
        offset = rng.uniform(0, 300)
        for x in range(int(-offset), SIZE, 300):
            body += f'<path d="M{x},{y} L{x},{y + plank}" stroke="#3e5a4c" stroke-width="3"/>'
            body += f'<circle cx="{x + 10}" cy="{y + 10}" r="3" fill="#34483e"/>'
        for _ in range(4):
            gx = rng.uniform(0, SIZE)
            body += (f'<path d="M{gx:.0f},{y + plank * 0.5:.0f} q60,{rng.uniform(-8, 8):.0f} '
                     f'140,0" fill="none" stroke="#5e8472" stroke-width="2" opacity="0.6"/>')
    # Spilt flour in irregular splashes, then jars seen from above.
    for x, y, _ in ring_spots(rng, 9, 240, 400):
        body += splat(rng, x, y, rng.uniform(16, 30), "#fffaf0", 0.8)
    for x, y, _ in ring_spots(rng, 8, 300, 390):
        r = rng.uniform(28, 38)
        lid = rng.choice(("#a87a4a", "#9aa4ac", "#8c6a4c"))
        body += f'<circle cx="{x:.0f}" cy="{y:.0f}" r="{r:.0f}" fill="#dfe9ec" ' \
                f'stroke="{OUTLINE}" stroke-width="2"/>'
        body += f'<circle cx="{x:.0f}" cy="{y:.0f}" r="{r * 0.7:.0f}" fill="{lid}" ' \
                f'stroke="{OUTLINE}" stroke-width="2"/>'
        body += f'<circle cx="{x - r * 0.25:.0f}" cy="{y - r * 0.25:.0f}" r="{r * 0.18:.0f}" ' \
                f'fill="#ffffff" opacity="0.5"/>'
    return body


def cellar(rng):
    """Brown brick with soft mortar, calm behind the board, with waxed cheese wheels stored
    round the ring (straw and rind: no ball's yellow)."""
    body = f'<rect width="{SIZE}" height="{SIZE}" fill="#4e2e22"/>'
    w, h = 64, 26
    for row in range(-2, SIZE // h + 3):
        for col in range(-2, SIZE // w + 3):
            x = col * w + (w / 2 if row % 2 else 0)
            y = row * h
            shade = mix("#7a4a34", "#6a3e2c", rng.uniform(0, 1))
            body += f'<rect x="{x + 2:.0f}" y="{y + 2:.0f}" width="{w - 4}" height="{h - 4}" ' \
                    f'rx="3" fill="{shade}"/>'
    for x, y, _ in ring_spots(rng, 7, 300, 385):
        r = rng.uniform(36, 46)
        body += f'<circle cx="{x:.0f}" cy="{y:.0f}" r="{r:.0f}" fill="#b8702c" ' \
                f'stroke="{OUTLINE}" stroke-width="2"/>'
        body += f'<circle cx="{x:.0f}" cy="{y:.0f}" r="{r * 0.82:.0f}" fill="#e8c890"/>'
        cut = rng.uniform(0, 360)
        body += (f'<path d="M{x:.0f},{y:.0f} l{r * math.cos(math.radians(cut)):.0f},'
                 f'{r * math.sin(math.radians(cut)):.0f} A{r:.0f},{r:.0f} 0 0 1 '
                 f'{x + r * math.cos(math.radians(cut + 40)):.0f},'
                 f'{y + r * math.sin(math.radians(cut + 40)):.0f} Z" fill="#4e2e22" '
                 f'stroke="{OUTLINE}" stroke-width="2"/>')
    for x, y, _ in ring_spots(rng, 6, 260, 300):
        body += (f'<rect x="{x - 12:.0f}" y="{y - 9:.0f}" width="24" height="18" rx="3" '
                 f'fill="#e8c890" stroke="{OUTLINE}" stroke-width="2" '
                 f'transform="rotate({rng.uniform(0, 90):.0f} {x:.0f} {y:.0f})"/>')
    return body


def orchard(rng):
    """Deep grass with tufts, and fallen pears, leaves and daisies in the ring."""
    body = f'<rect width="{SIZE}" height="{SIZE}" fill="#4a7a3c"/>'
    for _ in range(140):
        x, y = rng.uniform(0, SIZE), rng.uniform(0, SIZE)
        r = rng.uniform(30, 90)
        body += f'<ellipse cx="{x:.0f}" cy="{y:.0f}" rx="{r:.0f}" ry="{r * 0.7:.0f}" ' \
                f'fill="{rng.choice(("#548444", "#447236", "#507e40"))}" opacity="0.6"/>'
    for _ in range(500):
        x, y = rng.uniform(0, SIZE), rng.uniform(0, SIZE)
        body += (f'<path d="M{x:.0f},{y:.0f} l-3,-12 M{x:.0f},{y:.0f} l4,-11" '
                 f'stroke="#3a6a2c" stroke-width="2" stroke-linecap="round"/>')
    for x, y, _ in ring_spots(rng, 38, 255, 405):
        kind = rng.randrange(3)
        if kind == 0:
            turn = rng.uniform(0, 360)
            pear = ('M0,-16 C5,-16 6,-9 7,-4 C13,2 12,16 0,16 C-12,16 -13,2 -7,-4 '
                    'C-6,-9 -5,-16 0,-16 Z')
            body += (f'<g transform="translate({x:.0f},{y:.0f}) rotate({turn:.0f})">'
                     f'<path d="{pear}" fill="#c8a848" stroke="{OUTLINE}" stroke-width="2"/>'
                     f'<path d="M0,-15 l2,-7" stroke="{OUTLINE}" stroke-width="2.5"/></g>')
        elif kind == 1:
            turn = rng.uniform(0, 360)
            body += (f'<path d="M{x:.0f},{y:.0f} q14,-16 30,0 q-16,14 -30,0 Z" fill="#2e7a28" '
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
    """Lilac slate cobbles, with striped awnings and crates of fruit round the ring."""
    body = f'<rect width="{SIZE}" height="{SIZE}" fill="#5e4e76"/>'
    stone = 40
    for row in range(int(SIZE / (stone * 0.86)) + 2):
        for col in range(SIZE // stone + 2):
            x = col * stone + (stone / 2 if row % 2 else 0) + rng.uniform(-3, 3)
            y = row * stone * 0.86 + rng.uniform(-3, 3)
            shade = mix("#a892c4", "#8a76a8", rng.uniform(0, 1))
            body += f'<ellipse cx="{x:.0f}" cy="{y:.0f}" rx="17" ry="14" fill="{shade}"/>'
    for i, (x, y, a) in enumerate(ring_spots(rng, 8, 300, 380)):
        turn = math.degrees(a) + 90
        if i % 2:
            fruit = rng.choice(("#f08a30", "#e09a50", "#a87a4a"))
            crate = (f'<rect x="-40" y="-30" width="80" height="60" rx="4" fill="#c8884a" '
                     f'stroke="{OUTLINE}" stroke-width="2"/>'
                     f'<rect x="-34" y="-24" width="68" height="48" fill="#7a4a24"/>')
            for fx in range(-24, 30, 16):
                for fy in range(-14, 20, 14):
                    crate += f'<ellipse cx="{fx}" cy="{fy}" rx="9" ry="4.5" fill="{fruit}" ' \
                             f'stroke="{OUTLINE}" stroke-width="1.5"/>'
        else:
            stripe = rng.choice(("#e07a40", "#4e7a72", "#f0a020"))
            crate = (f'<rect x="-50" y="-26" width="100" height="52" rx="3" fill="#fff4d6" '
                     f'stroke="{OUTLINE}" stroke-width="2"/>')
            for sx in range(-50, 50, 20):
                crate += f'<rect x="{sx}" y="-26" width="10" height="52" fill="{stripe}"/>'
            crate += (f'<path d="M-50,26 q10,10 20,0 q10,10 20,0 q10,10 20,0 q10,10 20,0 '
                      f'q10,10 20,0" fill="#fff4d6" stroke="{OUTLINE}" stroke-width="2"/>'
                      f'<rect x="-50" y="-26" width="100" height="52" rx="3" fill="none" '
                      f'stroke="{OUTLINE}" stroke-width="2"/>')
        body += f'<g transform="translate({x:.0f},{y:.0f}) rotate({turn:.0f})">{crate}</g>'
    return body


def rooftops(rng):
    """Deep teal slate roof tiles at dusk, with chimneys, lit skylights and stars round the
    ring."""
    body = f'<rect width="{SIZE}" height="{SIZE}" fill="#24505a"/>'
    row_height = 34
    for row in range(SIZE // row_height + 2):
        y = row * row_height
        shade = mix("#3a6a74", "#2e5a64", (row % 3) / 2)
        offset = 24 if row % 2 else 0
        path = f"M-48,{y + row_height}"
        for x in range(-48 + offset, SIZE + 48, 48):
            path += f" L{x},{y + 8} Q{x + 24},{y + row_height + 10} {x + 48},{y + 8}"
        path += f" L{SIZE + 48},{y + row_height + 20} L-48,{y + row_height + 20} Z"
        body += f'<path d="{path}" fill="{shade}" stroke="#24505a" stroke-width="2"/>'
    for i, (x, y, _) in enumerate(ring_spots(rng, 8, 300, 385)):
        if i % 2:
            body += f'<rect x="{x - 26:.0f}" y="{y - 26:.0f}" width="52" height="52" rx="4" ' \
                    f'fill="#a8503a" stroke="{OUTLINE}" stroke-width="2"/>'
            body += f'<rect x="{x - 13:.0f}" y="{y - 13:.0f}" width="26" height="26" ' \
                    f'fill="#4a3020" stroke="#e08a66" stroke-width="3"/>'
        else:
            body += f'<rect x="{x - 32:.0f}" y="{y - 24:.0f}" width="64" height="48" rx="3" ' \
                    f'fill="#ffcf6a" stroke="{OUTLINE}" stroke-width="2"/>'
            body += f'<path d="M{x:.0f},{y - 24:.0f} L{x:.0f},{y + 24:.0f} M{x - 32:.0f},' \
                    f'{y:.0f} L{x + 32:.0f},{y:.0f}" stroke="{OUTLINE}" stroke-width="3"/>'
    for x, y, _ in ring_spots(rng, 40, 250, 410):
        body += f'<circle cx="{x:.0f}" cy="{y:.0f}" r="{rng.uniform(1.5, 3):.1f}" ' \
                f'fill="#fff6c8" opacity="0.8"/>'
    return body


WORLDS = {
    1: (kitchen, ("#3a2a20", 0.45), ("#ffffff", 0.0)),
    2: (pantry, ("#2a1408", 0.55), ("#ffe6b0", 0.18)),
    3: (cellar, ("#140a04", 0.7), ("#ffcf70", 0.3)),
    4: (orchard, ("#1a3008", 0.45), ("#fff8c0", 0.2)),
    5: (market, ("#2a2018", 0.5), ("#ffe0b0", 0.15)),
    6: (rooftops, ("#05080f", 0.4), ("#ffe0b0", 0.12)),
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
