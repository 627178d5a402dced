"""The mice: running, jumping and caught, seen from above with the head down the screen; the
standing mouse of the tally, seen from the front; the hole they come out of."""

import math

from art_core import (MOUSE_GREY, MOUSE_LIGHT, OUTLINE, PINK, RED, Picture, darker,
                      diagonal_gradient, lighter, outlined, star_points, svg)

M = 44  # mouse canvas (at most 47)
FUR = MOUSE_GREY
PINK_DARK = "#e07a90"


def fur_defs():
    return (diagonal_gradient("fur", lighter(FUR, 0.35), darker(FUR, 0.15)) +
            diagonal_gradient("ear", "#ffc4cf", PINK_DARK))


def tail(sway, length=13, top=9):
    """A curling tail from the back of the body (top of the picture)."""
    x0, y0 = 22, top
    c1 = (22 + sway * 6, top - length * 0.35)
    c2 = (22 - sway * 7, top - length * 0.7)
    end = (22 + sway * 3, max(1.5, top - length))
    d = f"M{x0},{y0} C{c1[0]:.1f},{c1[1]:.1f} {c2[0]:.1f},{c2[1]:.1f} {end[0]:.1f},{end[1]:.1f}"
    return (f'<path d="{d}" fill="none" stroke="{OUTLINE}" stroke-width="4" '
            f'stroke-linecap="round"/>'
            f'<path d="{d}" fill="none" stroke="{PINK}" stroke-width="2" stroke-linecap="round"/>')


def foot(x, y, r=2.6):
    return outlined(f'cx="{x:.1f}" cy="{y:.1f}" rx="{r}" ry="{r * 0.85:.2f}"', PINK, tag="ellipse",
                    width=1.5)


def top_mouse(front=(0.0, 0.0), back=(0.0, 0.0), stretch=1.0, sway=0.0, spread=0.0, eyes="dot",
              tail_length=13):
    """A mouse seen from above, head down. front/back move the paws (left, right) along the
    body; spread pushes them outward (a jump); stretch lengthens the body (a stride)."""
    cx = 22
    body_ry = 11 * stretch
    body_cy = 19
    head_cy = body_cy + body_ry - 1
    parts = [tail(sway, tail_length, body_cy - body_ry + 2)]
    sx = 8.5 + spread
    # Paws first, so the body overlaps their inner half.
    parts.append(foot(cx - sx, body_cy - 6 + back[0] - spread * 0.6))
    parts.append(foot(cx + sx, body_cy - 6 + back[1] - spread * 0.6))
    parts.append(foot(cx - sx + 0.5, head_cy - 4 + front[0] + spread * 0.4))
    parts.append(foot(cx + sx - 0.5, head_cy - 4 + front[1] + spread * 0.4))
    parts.append(outlined(f'cx="{cx}" cy="{body_cy}" rx="9.5" ry="{body_ry:.2f}"', "url(#fur)",
                          tag="ellipse"))
    # Ears, then the head with a pointed snout toward the bottom.
    for side in (-1, 1):
        ex = cx + side * 7.2
        parts.append(outlined(f'cx="{ex}" cy="{head_cy - 1}" r="5"', "url(#fur)", tag="circle"))
        parts.append(f'<circle cx="{ex + side * 0.3}" cy="{head_cy - 0.6}" r="3" fill="url(#ear)"/>')
    hy = head_cy
    head = (f"M{cx - 6.5},{hy - 1} C{cx - 7},{hy + 5} {cx - 2.5},{hy + 9} {cx},{hy + 10.5} "
            f"C{cx + 2.5},{hy + 9} {cx + 7},{hy + 5} {cx + 6.5},{hy - 1} "
            f"C{cx + 4},{hy - 4} {cx - 4},{hy - 4} {cx - 6.5},{hy - 1} Z")
    parts.append(outlined(f'd="{head}"', "url(#fur)"))
    parts.append(f'<circle cx="{cx}" cy="{hy + 10}" r="1.8" fill="{PINK_DARK}" '
                 f'stroke="{OUTLINE}" stroke-width="1"/>')
    if eyes == "dot":
        for side in (-1, 1):
            parts.append(f'<circle cx="{cx + side * 2.8}" cy="{hy + 4}" r="1.4" fill="{OUTLINE}"/>')
            parts.append(f'<circle cx="{cx + side * 2.8 - 0.5}" cy="{hy + 3.5}" r="0.5" '
                         f'fill="#ffffff"/>')
    elif eyes == "wide":  # falling: round startled eyes
        for side in (-1, 1):
            parts.append(f'<circle cx="{cx + side * 2.9}" cy="{hy + 4}" r="2" fill="#ffffff" '
                         f'stroke="{OUTLINE}" stroke-width="1"/>'
                         f'<circle cx="{cx + side * 2.9}" cy="{hy + 4.3}" r="0.8" '
                         f'fill="{OUTLINE}"/>')
    else:  # caught: crossed eyes
        for side in (-1, 1):
            x, y = cx + side * 2.9, hy + 4
            parts.append(f'<path d="M{x - 1.4},{y - 1.4} L{x + 1.4},{y + 1.4} M{x + 1.4},'
                         f'{y - 1.4} L{x - 1.4},{y + 1.4}" stroke="{OUTLINE}" stroke-width="1.2" '
                         f'stroke-linecap="round"/>')
    # Whiskers.
    for side in (-1, 1):
        for k in (-1, 1):
            parts.append(f'<path d="M{cx + side * 2},{hy + 8} l{side * 6},{k * 1.6 + 1}" '
                         f'stroke="{OUTLINE}" stroke-width="0.7" opacity="0.7"/>')
    # A light stripe along the back, lit from the top left.
    parts.append(f'<ellipse cx="{cx - 2.5}" cy="{body_cy - 2}" rx="3" ry="{body_ry * 0.55:.2f}" '
                 f'fill="{MOUSE_LIGHT}" opacity="0.6"/>')
    return svg(M, M, "".join(parts), fur_defs())


def running():
    """Eight frames of a trot: each pair of paws swings with the stride (22 px a cycle)."""
    result = []
    for i in range(8):
        phase = 2 * math.pi * i / 8
        swing = 3.2 * math.sin(phase)
        stretch = 1.0 + 0.07 * abs(math.sin(phase))
        result.append(top_mouse(front=(swing, -swing), back=(-swing, swing), stretch=stretch,
                                sway=math.sin(phase + 1.2)))
    return result


def posed(mouse, rotate=0.0, scale=1.0, under="", over=""):
    """The mouse picture turned and scaled about its middle, with drawing under and over it."""
    head, rest = mouse.split("</defs>", 1)
    body = rest[:rest.rindex("</svg>")]
    c = M / 2
    return (f'{head}</defs>{under}<g transform="translate({c} {c}) rotate({rotate:.1f}) '
            f'scale({scale:.3f}) translate({-c} {-c})">{body}</g>{over}</svg>')


def motion_lines(sway):
    """Speed lines trailing behind a leaping mouse (the back is up the picture)."""
    lines = ""
    for x, top, length in ((9, 2, 9), (35, 2, 9), (14, 1, 6), (30, 1, 6)):
        lines += (f'<path d="M{x + sway:.1f},{top} L{x + sway:.1f},{top + length}" '
                  f'stroke="#ffffff" stroke-width="2.2" stroke-linecap="round" opacity="0.9"/>'
                  f'<path d="M{x + sway:.1f},{top} L{x + sway:.1f},{top + length}" '
                  f'stroke="{OUTLINE}" stroke-width="0.8" stroke-linecap="round" '
                  f'opacity="0.5"/>')
    return lines


def flying():
    """Leaping out: legs flung wide, body stretched, speed lines behind."""
    return [posed(top_mouse(spread=4.5, stretch=1.1, sway=0.8, tail_length=10), scale=0.92,
                  under=motion_lines(0.0)),
            posed(top_mouse(spread=5.0, stretch=1.12, sway=-0.6, tail_length=10), scale=0.92,
                  under=motion_lines(0.8))]


def falling():
    """Tumbling into a pit: curled up, turning a quarter a frame and getting smaller."""
    return [posed(top_mouse(spread=-3.5, front=(-3, -3), back=(3, 3), sway=0.3, eyes="wide",
                            tail_length=8),
                  rotate=90 * i, scale=0.86 - 0.08 * i) for i in range(4)]


def killed(frame):
    """Dazed: flat on the floor at a slant, limbs limp, stars circling the head."""
    stars = ""
    for i in range(3):
        a = math.radians(frame * 40 + i * 120)
        x, y = 22 + 13 * math.cos(a), 35 + 4.5 * math.sin(a)
        stars += outlined(f'points="{star_points(x, y, 3.8, 1.7)}"', "#ffe14a", tag="polygon",
                          width=1)
    mouse = top_mouse(eyes="cross", sway=0.0, spread=4.0, stretch=0.92, tail_length=11,
                      front=(3, -2), back=(-2, 3))
    return posed(mouse, rotate=-28, scale=0.95, over=stars)


def standing(frame):
    """The tally's mouse, sitting and facing the player."""
    cx = 22
    blink = frame == 1
    ear_lift = -1.5 if frame == 3 else 0.0
    tail_sway = (0, 1, 0, -1)[frame]
    parts = [f'<path d="M30,38 C39,40 41,31 36,27 C33,24 37,{19 + tail_sway} 40,{18 + tail_sway}" '
             f'fill="none" stroke="{OUTLINE}" stroke-width="4" stroke-linecap="round"/>'
             f'<path d="M30,38 C39,40 41,31 36,27 C33,24 37,{19 + tail_sway} 40,{18 + tail_sway}" '
             f'fill="none" stroke="{PINK}" stroke-width="2" stroke-linecap="round"/>']
    parts.append(outlined(f'd="M{cx - 11},42 C{cx - 13},30 {cx - 8},21 {cx},21 '
                          f'C{cx + 8},21 {cx + 13},30 {cx + 11},42 Z"', "url(#fur)"))
    parts.append(f'<ellipse cx="{cx}" cy="34" rx="6.5" ry="7" fill="{MOUSE_LIGHT}"/>')
    for side in (-1, 1):
        parts.append(outlined(f'cx="{cx + side * 4}" cy="42" rx="3.6" ry="1.8"', PINK,
                              tag="ellipse", width=1.5))
        parts.append(outlined(f'cx="{cx + side * 4.5}" cy="31.5" rx="2.2" ry="2.6"', PINK,
                              tag="ellipse", width=1.5))
    for side in (-1, 1):
        ex, ey = cx + side * 10, 9 + (ear_lift if side > 0 else 0)
        parts.append(outlined(f'cx="{ex}" cy="{ey}" r="7.5"', "url(#fur)", tag="circle"))
        parts.append(f'<circle cx="{ex}" cy="{ey + 0.5}" r="4.8" fill="url(#ear)"/>')
    parts.append(outlined(f'cx="{cx}" cy="17" rx="10" ry="8.5"', "url(#fur)", tag="ellipse"))
    for side in (-1, 1):
        x = cx + side * 4
        if blink:
            parts.append(f'<path d="M{x - 2},16 Q{x},18 {x + 2},16" fill="none" '
                         f'stroke="{OUTLINE}" stroke-width="1.4" stroke-linecap="round"/>')
        else:
            parts.append(f'<ellipse cx="{x}" cy="15.5" rx="1.8" ry="2.3" fill="{OUTLINE}"/>'
                         f'<circle cx="{x - 0.6}" cy="14.6" r="0.7" fill="#ffffff"/>')
        for k in (-1, 1):
            parts.append(f'<path d="M{cx + side * 3},21 l{side * 8},{k * 2}" stroke="{OUTLINE}" '
                         f'stroke-width="0.7" opacity="0.7"/>')
    parts.append(outlined(f'cx="{cx}" cy="20" r="2"', PINK_DARK, tag="circle", width=1))
    parts.append(f'<path d="M{cx - 2.5},22.8 Q{cx},24.6 {cx + 2.5},22.8" fill="none" '
                 f'stroke="{OUTLINE}" stroke-width="1" stroke-linecap="round"/>')
    return svg(M, M, "".join(parts), fur_defs())


def hole(frame, count):
    """The hole in the board's centre opening ahead of a mouse: a crack that grows into a
    hole, with crumbs thrown up in the last frames."""
    t = (frame + 1) / count
    size = 48
    c = 24
    r = 4 + 12 * t
    defs = ('<radialGradient id="h" cx="0.5" cy="0.45" r="0.55">'
            '<stop offset="0" stop-color="#060302"/><stop offset="0.75" stop-color="#1d120b"/>'
            '<stop offset="1" stop-color="#4a3020"/></radialGradient>')
    body = outlined(f'cx="{c}" cy="{c}" rx="{r + 3:.1f}" ry="{(r + 3) * 0.92:.1f}"', "#8a6240",
                    tag="ellipse")
    body += f'<ellipse cx="{c}" cy="{c + 0.5}" rx="{r:.1f}" ry="{r * 0.9:.1f}" fill="url(#h)"/>'
    crumbs = min(frame, count - 1) * 2
    for i in range(crumbs):
        a = math.radians(i * 67 + frame * 23)
        d = r + 5 + (i % 3) * 3 * t
        x, y = c + d * math.cos(a), c + d * math.sin(a) * 0.9
        body += outlined(f'cx="{x:.1f}" cy="{y:.1f}" r="{1.6 + (i % 2) * 0.6:.1f}"', "#a07048",
                         tag="circle", width=1)
    return svg(size, size, body, defs)


def tally_cross():
    body = ""
    for width, colour in ((11, OUTLINE), (6.5, RED)):
        body += (f'<path d="M7,6 L37,28 M37,6 L7,28" stroke="{colour}" stroke-width="{width}" '
                 f'stroke-linecap="round"/>')
    body += ('<path d="M8.5,6.5 L20,15" stroke="#ff9a88" stroke-width="1.6" '
             'stroke-linecap="round"/>')
    return svg(44, 34, body)


def pictures():
    result = []

    def folder(prefix, svgs, size, time=None, mode="crisp"):
        # Mice run on the turning board: crisp, like the balls, so no fringe shows.
        for i, text in enumerate(svgs):
            t = time[i] if isinstance(time, list) else time
            result.append(Picture(f"{prefix}{i}", size[0], size[1], text, mode, time=t))

    folder("GAMEPLAY/MOUSE_RUNNING/", running(), (M, M), 45)
    folder("GAMEPLAY/MOUSE_STANDING/", [standing(i) for i in range(4)], (M, M),
           [700, 110, 600, 250])
    folder("GAMEPLAY/MOUSE_FLYING/", flying(), (M, M), 90)
    folder("GAMEPLAY/MOUSE_FALLING/", falling(), (M, M), 90)
    folder("GAMEPLAY/MOUSE_KILLED/", [killed(i) for i in range(3)], (M, M), 120)
    count = 6
    folder("GAMEPLAY/MOUSE_HOLE/", [hole(i, count) for i in range(count)], (48, 48), 110)
    folder("GAMEPLAY/BONUS/TALLYCROSS/", [tally_cross()], (44, 34), mode="sprite")
    return result
