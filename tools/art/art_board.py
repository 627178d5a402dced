"""The board's pieces: marbles, the glint drawn over them, bonuses, markers and the pits."""

import math

from art_core import (BALLS, CHEESE, CHEESE_DARK, LEAF, OUTLINE, RED, STROKE, WHITE, Picture,
                      ball_gradient, darker, diagonal_gradient, heart_path, mirrored_vertically,
                      lighter, outlined, paw, radial_alpha, star_points, svg)

S = 32


def symbol(colour, base):
    """The mark each colour carries, so colours can be told apart without colour: a light
    shape about 14 px across with a dark outline. The board turns every sprite its own way,
    so each mark means the same whichever way it points: a ring, a dot, three dots, a
    triangle, a diamond, a star, a cross and a crescent."""
    ink = lighter(base, 0.8) if colour != "WHITE" else "#ffffff"
    c = 16
    shapes = {
        "RED": f'<circle cx="{c}" cy="{c}" r="5.6"/>',
        "BLUE": "".join(f'<circle cx="{c + 4.6 * math.sin(math.radians(a)):.2f}" '
                        f'cy="{c - 4.6 * math.cos(math.radians(a)):.2f}" r="2.7"/>'
                        for a in (0, 120, 240)),
        "GREEN": f'<polygon points="{star_points(c, c + 1.2, 7.6, 3.8, points=3)}" '
                 f'stroke-linejoin="round"/>',
        "YELLOW": f'<polygon points="{star_points(c, c + 0.6, 7.6, 3.3)}"/>',
        "PURPLE": '<path d="M18.5,9.2 A7.2,7.2 0 1 0 23.2,20.2 A5.8,5.8 0 1 1 18.5,9.2 Z"/>',
        "CYAN": '<polygon points="16,8.6 23.4,16 16,23.4 8.6,16"/>',
        "WHITE": '<path d="M14,8.8 h4 v5.2 h5.2 v4 h-5.2 v5.2 h-4 v-5.2 h-5.2 v-4 h5.2 Z"/>',
    }
    if colour == "BLACK":  # a ring: outline under a light band
        return (f'<circle cx="16" cy="16" r="5.6" fill="none" stroke="{OUTLINE}" '
                f'stroke-width="5.6"/>'
                f'<circle cx="16" cy="16" r="5.6" fill="none" stroke="{ink}" stroke-width="2.8"/>')
    shape = shapes[colour]
    # The outline stays about 1.4 px outside the shape.
    return (f'<g fill="{OUTLINE}" stroke="{OUTLINE}" stroke-width="2.8" '
            f'stroke-linejoin="round">{shape}</g><g fill="{ink}">{shape}</g>')


def rim(body_fill):
    """A disc whose silhouette is hard at any angle: the dark outline is a full disc of the
    sprite's reach and the body lies inside it, so every rim pixel is outline, opaque."""
    return (f'<circle cx="16" cy="16" r="15.3" fill="{OUTLINE}"/>'
            f'<circle cx="16" cy="16" r="13.6" fill="{body_fill}"/>')


def marble(colour):
    """Shaded the same all round (the board turns each sprite its own way; the glint drawn
    over it unturned gives the light), so the glass reads as one colour."""
    base = BALLS[colour]
    defs = (f'<radialGradient id="g" cx="0.5" cy="0.5" r="0.5">'
            f'<stop offset="0" stop-color="{lighter(base, 0.3)}"/>'
            f'<stop offset="0.5" stop-color="{base}"/>'
            f'<stop offset="0.92" stop-color="{base}"/>'
            f'<stop offset="1" stop-color="{darker(base, 0.25)}"/></radialGradient>')
    return svg(S, S, rim("url(#g)") + symbol(colour, base), defs)


def lighting():
    """A crisp glint of opaque pixels: the software renderer ignores per-pixel alpha."""
    body = ('<path d="M7.5,16 A8.5,8.5 0 0 1 16,7.5" fill="none" stroke="#ffffff" '
            'stroke-width="3" stroke-linecap="round"/>'
            '<rect x="19" y="7" width="2" height="2" fill="#ffffff"/>')
    return svg(S, S, body)


def centre():
    """The board's middle: a dark wooden boss with a cheese wedge, unlike any marble."""
    wood = "#6e3c1c"
    defs = ball_gradient("g", wood)
    body = outlined('cx="16" cy="16" r="15"', "url(#g)", tag="circle")
    for i in range(8):
        body += (f'<rect x="14.5" y="1.8" width="3" height="4" rx="1" fill="{CHEESE}" '
                 f'stroke="{OUTLINE}" stroke-width="1" transform="rotate({i * 45} 16 16)"/>')
    body += outlined('d="M8.5,20.5 L22.5,10 L23.5,11.8 L23.5,21.5 L8.5,21.5 Z"', CHEESE, width=1.6)
    body += f'<circle cx="19" cy="17.5" r="1.6" fill="{CHEESE_DARK}"/>'
    body += f'<circle cx="14" cy="19.6" r="1.1" fill="{CHEESE_DARK}"/>'
    return svg(S, S, body, defs)


def erase():
    defs = ball_gradient("g", "#f05a4a")
    body = outlined('cx="16" cy="16" r="15"', "url(#g)", tag="circle")
    body += (f'<path d="M10.5,10.5 L21.5,21.5 M21.5,10.5 L10.5,21.5" stroke="{OUTLINE}" '
             f'stroke-width="6" stroke-linecap="round"/>'
             f'<path d="M10.5,10.5 L21.5,21.5 M21.5,10.5 L10.5,21.5" stroke="#ffffff" '
             f'stroke-width="3" stroke-linecap="round"/>')
    return svg(S, S, body, defs)


def selected():
    body = (f'<circle cx="16" cy="16" r="14" fill="none" stroke="{OUTLINE}" stroke-width="5"/>'
            f'<circle cx="16" cy="16" r="14" fill="none" stroke="#ffe45c" stroke-width="2.5" '
            f'stroke-dasharray="5.5 3.3"/>')
    return svg(S, S, body)


def reserved():
    body = (f'<circle cx="16" cy="16" r="13" fill="none" '
            f'stroke="{OUTLINE}" stroke-width="4.5"/>'
            f'<circle cx="16" cy="16" r="13" fill="none" stroke="#ffffff" stroke-width="2" '
            f'stroke-dasharray="4.1 2.7"/>'
            f'<circle cx="16" cy="16" r="3.2" fill="#ffffff" stroke="{OUTLINE}" '
            f'stroke-width="2"/>')
    return svg(S, S, body)


# Bonuses -------------------------------------------------------------------------------------


def shine(cx, cy, rx, ry, angle=-35):
    return (f'<ellipse cx="{cx}" cy="{cy}" rx="{rx}" ry="{ry}" fill="#ffffff" opacity="0.75" '
            f'transform="rotate({angle} {cx} {cy})"/>')


def bananas():
    yellow, dark = "#ffd93b", "#e0a81c"
    defs = ('<linearGradient id="b" x1="0" y1="0" x2="1" y2="1">'
            f'<stop offset="0" stop-color="{lighter(yellow, 0.3)}"/>'
            f'<stop offset="1" stop-color="{dark}"/></linearGradient>')
    one = ('M6,9 C7,19 14,26 25,25 C27,24.5 27.5,22.5 26,22 C17,22 11.5,17 10,9 '
           'C9.6,7.2 6.2,7.2 6,9 Z')
    body = ""
    for angle in (-16, 0, 14):
        peel = outlined(f'd="{one}"', "url(#b)")
        body += (f'<g transform="rotate({angle} 8 8)">{peel}'
                 f'<path d="M9,11 C11,18 15,21.5 22,22.5" fill="none" stroke="#fff1a0" '
                 f'stroke-width="1.3" stroke-linecap="round" opacity="0.8"/></g>')
    body += outlined('d="M4.5,5.5 L8.5,4 L10,8.5 L6,10 Z"', "#7a5a2a")
    return svg(S, S, body, defs)


def cheese():
    defs = ('<linearGradient id="c" x1="0" y1="0" x2="1" y2="1">'
            f'<stop offset="0" stop-color="#ffe585"/><stop offset="1" stop-color="{CHEESE}"/>'
            '</linearGradient>')
    body = outlined('d="M3,23 L27.5,6.5 L29,9 L29,25.5 L3,25.5 Z"', "url(#c)")
    body += f'<path d="M3.5,23 L28,23" stroke="{CHEESE_DARK}" stroke-width="1.2"/>'
    body += '<path d="M6,21 L25.5,8.5" stroke="#fff4c0" stroke-width="1.4" ' \
            'stroke-linecap="round"/>'
    for cx, cy, r in ((22, 15.5, 2.6), (14, 20.5, 1.8), (24.5, 21, 1.4), (19.5, 22.5, 1.0),
                      (26.5, 11.5, 0.9)):
        body += (f'<circle cx="{cx}" cy="{cy}" r="{r}" fill="{CHEESE_DARK}"/>'
                 f'<path d="M{cx - r * 0.7:.1f},{cy + r * 0.7:.1f} A{r},{r} 0 0 0 '
                 f'{cx + r * 0.7:.1f},{cy + r * 0.7:.1f}" fill="none" stroke="#fff0b0" '
                 f'stroke-width="0.8"/>')
    return svg(S, S, body, defs)


def coin(value):
    """The 1 is a copper coin with a milled edge, the 5 a gold one with a red middle."""
    if value == 1:
        metal, dark, label_fill = "#e08848", "#8e4618", "#fff0d8"
    else:
        metal, dark, label_fill = "#ffe066", "#c77710", "#fff4c4"
    defs = ball_gradient("g", metal, 0.35, 0.3)
    if value == 1:
        teeth = " ".join(f"{16 + (15.2 if i % 2 else 13.6) * math.cos(math.pi * i / 14):.2f},"
                         f"{16 + (15.2 if i % 2 else 13.6) * math.sin(math.pi * i / 14):.2f}"
                         for i in range(28))
        body = outlined(f'points="{teeth}"', "url(#g)", tag="polygon", width=1.6)
    else:
        body = outlined('cx="16" cy="16" r="14.5"', "url(#g)", tag="circle")
    body += f'<circle cx="16" cy="16" r="10.5" fill="none" stroke="{dark}" stroke-width="1.6"/>'
    if value == 5:
        for i in range(10):
            body += (f'<circle cx="16" cy="3.9" r="1.1" fill="#fff5c0" '
                     f'transform="rotate({i * 36} 16 16)"/>')
        body += (f'<circle cx="16" cy="16" r="8.8" fill="{RED}" stroke="{dark}" '
                 f'stroke-width="1.2"/>')
    else:
        body += f'<circle cx="16" cy="16" r="9" fill="{dark}"/>'
    body += (f'<text x="16.6" y="22.2" font-family="DejaVu Sans" font-weight="bold" '
             f'font-size="16" text-anchor="middle" fill="{OUTLINE}">{value}</text>'
             f'<text x="16" y="21.6" font-family="DejaVu Sans" font-weight="bold" '
             f'font-size="16" text-anchor="middle" fill="{label_fill}">{value}</text>')
    body += shine(10, 8.5, 3.2, 1.6)
    return svg(S, S, body, defs)


def grapes():
    purple = "#8a45c8"
    defs = ball_gradient("g", purple, 0.35, 0.3)
    body = outlined('d="M16,7 C17,4 19,3 21,2.5"', "none")
    body += outlined('d="M16,8 C19,3.5 25,4 27,7 C23,9.5 19,9.5 16,8 Z"', LEAF)
    spots = ((9.8, 11.5), (16, 11), (22.2, 11.8), (12.8, 17), (19.4, 17.2), (16, 23),
             (10, 22), (22, 22.4), (16, 28.3))
    for cx, cy in sorted(spots, key=lambda p: -p[1]):
        r = 4.4 if cy < 25 else 3.8
        body += outlined(f'cx="{cx}" cy="{cy}" r="{r}"', "url(#g)", tag="circle")
        body += f'<circle cx="{cx - 1.4}" cy="{cy - 1.5}" r="1.1" fill="#e8d0ff"/>'
    return svg(S, S, body, defs)


def pawicon():
    """A pink rounded badge with a white paw: square where the marbles are round."""
    pink = "#f06aa8"
    defs = diagonal_gradient("g", lighter(pink, 0.4), darker(pink, 0.3))
    body = outlined('x="2" y="2" width="28" height="28" rx="7"', "url(#g)", tag="rect")
    body += paw(16, 17.5, 7.6, "#ffffff")
    return svg(S, S, body, defs)


def strawberry():
    defs = ball_gradient("g", "#ee3b3b", 0.35, 0.3)
    body = outlined('d="M16,29.5 C7,24 3.5,16 6,11 C8,7.5 12.5,8 16,9.5 '
                    'C19.5,8 24,7.5 26,11 C28.5,16 25,24 16,29.5 Z"', "url(#g)")
    for cx, cy in ((11, 14), (16, 13.5), (21, 14), (9.5, 18.5), (14, 18.5), (18.5, 18.5),
                   (22.5, 18.5), (12.5, 23), (17, 23), (20.5, 22.5), (15.5, 27)):
        body += f'<ellipse cx="{cx}" cy="{cy}" rx="0.9" ry="1.3" fill="#ffe680"/>'
    body += outlined('d="M16,10.5 L10.5,6 L14.5,7.5 L16,3 L17.5,7.5 L21.5,6 Z"', LEAF)
    body += shine(10.5, 13, 2.4, 1.2)
    return svg(S, S, body, defs)


# Pits, one per world, and the centre's hole --------------------------------------------------


def pit(world):
    """The hole a ball falls into, in the material of its world."""
    hole = ('<radialGradient id="h" cx="0.5" cy="0.42" r="0.6">'
            '<stop offset="0" stop-color="#0b0604"/><stop offset="0.7" stop-color="#1d120c"/>'
            '<stop offset="1" stop-color="#3a2618"/></radialGradient>')
    body = ""
    if world == 1:  # kitchen: a steel drain
        defs = hole + ball_gradient("m", "#c7ccd4", 0.35, 0.3)
        body += outlined('cx="16" cy="16" r="14.5"', "url(#m)", tag="circle")
        body += outlined('cx="16" cy="16" r="10"', "url(#h)", tag="circle", width=1.5)
        for dy in (-5, 0, 5):
            half = (81 - dy * dy) ** 0.5 * 0.8
            body += (f'<line x1="{16 - half:.1f}" y1="{16 + dy}" x2="{16 + half:.1f}" '
                     f'y2="{16 + dy}" stroke="#8d96a3" stroke-width="2" stroke-linecap="round"/>')
    elif world == 2:  # pantry: a knot hole in the floor boards
        defs = hole
        body += outlined('cx="16" cy="16" rx="14.5" ry="13.5"', "#c98a4b", tag="ellipse")
        body += '<ellipse cx="16" cy="16" rx="12" ry="11" fill="none" stroke="#9c6331" ' \
                'stroke-width="1.5"/>'
        body += outlined('cx="16" cy="16.5" rx="9.5" ry="8.5"', "url(#h)", tag="ellipse",
                         width=1.5)
    elif world == 3:  # cheese cellar: a well of stones
        defs = hole
        for i in range(8):
            stone = outlined('x="12" y="1.5" width="8" height="7" rx="2.5"', "#a39a8e",
                             tag="rect", width=1.5)
            body += f'<g transform="rotate({i * 45 + 10} 16 16)">{stone}</g>'
        body += outlined('cx="16" cy="16" r="9.5"', "url(#h)", tag="circle", width=1.5)
    elif world == 4:  # orchard: a burrow in the earth
        defs = hole
        body += outlined('cx="16" cy="16.5" r="14.5"', "#8a5a32", tag="circle")
        body += '<circle cx="16" cy="16.5" r="12.5" fill="#a06a3c"/>'
        body += outlined('cx="16" cy="17" r="9.5"', "url(#h)", tag="circle", width=1.5)
        for x, y, a in ((5, 7, -30), (25, 6, 25), (28, 21, 70)):
            body += (f'<path d="M{x},{y + 3} l-1.5,-5 l2.5,3 l1,-5 l1,5 l2.5,-3 l-1.5,5 Z" '
                     f'fill="{LEAF}" stroke="{OUTLINE}" stroke-width="1" '
                     f'transform="rotate({a} {x} {y})"/>')
    elif world == 5:  # market: an open barrel
        defs = hole + ball_gradient("w", "#c0803f", 0.35, 0.3)
        body += outlined('cx="16" cy="16" r="14.5"', "url(#w)", tag="circle")
        for i in range(12):
            body += (f'<line x1="16" y1="1.5" x2="16" y2="5.5" stroke="#7d4a20" stroke-width="1" '
                     f'transform="rotate({i * 30} 16 16)"/>')
        body += '<circle cx="16" cy="16" r="11.3" fill="none" stroke="#6b6b73" stroke-width="2"/>'
        body += outlined('cx="16" cy="16" r="9.5"', "url(#h)", tag="circle", width=1.5)
    else:  # rooftops: a chimney pot
        defs = hole
        body += outlined('cx="16" cy="16" r="14.5"', "#b8563c", tag="circle")
        for i in range(10):
            body += (f'<line x1="16" y1="1.5" x2="16" y2="6" stroke="#7e3424" stroke-width="1.2" '
                     f'transform="rotate({i * 36 + 18} 16 16)"/>')
        body += '<circle cx="16" cy="16" r="10.5" fill="none" stroke="#e08a66" stroke-width="1.5"/>'
        body += outlined('cx="16" cy="16" r="9"', "url(#h)", tag="circle", width=1.5)
    return svg(S, S, body, defs)


def centre_hole_svg():
    """The mouse hole over the board's centre, a pie texture: radially symmetric, so it is the
    same upside down, as OpenGL draws pies."""
    defs = ('<radialGradient id="h" cx="0.5" cy="0.5" r="0.5">'
            '<stop offset="0" stop-color="#070403"/><stop offset="0.62" stop-color="#1b110b"/>'
            '<stop offset="0.8" stop-color="#4a3020"/><stop offset="0.9" stop-color="#8a6240"/>'
            '<stop offset="1" stop-color="#302018"/></radialGradient>')
    body = '<circle cx="16" cy="16" r="16" fill="url(#h)"/>'
    return svg(S, S, body, defs)


def pictures():
    # Everything the board turns is crisp: a half-clear rim pixel, sampled nearest at an
    # angle, turns into a speckled fringe.
    result = []
    for colour in BALLS:
        result.append(Picture(f"BALLS/{colour}/0", S, S, marble(colour), mode="crisp"))
    result.append(Picture("BALLS/CENTER/0", S, S, centre(), mode="crisp"))
    result.append(Picture("BALLS/ERASE/0", S, S, erase(), mode="crisp"))
    result.append(Picture("BALLS/SELECTED/0", S, S, selected(), mode="crisp"))
    result.append(Picture("BALLS/LIGHTING/0", S, S, lighting(), mode="crisp"))
    result.append(Picture("BONUS/BANANAS/0", S, S, bananas(), mode="crisp"))
    result.append(Picture("BONUS/CHEESE/0", S, S, cheese(), mode="crisp"))
    result.append(Picture("BONUS/COIN1/0", S, S, coin(1), mode="crisp"))
    result.append(Picture("BONUS/COIN5/0", S, S, coin(5), mode="crisp"))
    result.append(Picture("BONUS/GRAPES/0", S, S, grapes(), mode="crisp"))
    result.append(Picture("BONUS/PAWICON/0", S, S, pawicon(), mode="crisp"))
    result.append(Picture("BONUS/STRAWBERRY/0", S, S, strawberry(), mode="crisp"))
    result.append(Picture("MISC/RESERVED/0", S, S, reserved(), mode="crisp"))
    for world in range(1, 7):
        result.append(Picture(f"BONUS/PIT/{world - 1}", S, S, pit(world), mode="crisp"))
    mask = mirrored_vertically(S, S, centre_hole_svg())
    mask.name = "BONUS/PIT/6"
    result.append(mask)
    return result
