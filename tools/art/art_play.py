"""The play screen: the cannon, the bottom panel with its two round screens and the timer,
the score panels, the cue banners and the opponent's mood faces."""

import math

from art_core import (CHEESE, CHEESE_DARK, CREAM, LEAF, OUTLINE, RED, WOOD, WOOD_DARK,
                      WOOD_LIGHT, Picture, ball_gradient, darker, diagonal_gradient, lighter,
                      mirrored_vertically, outlined, star_points, svg, text,
                      vertical_gradient)

BRASS = "#d9a441"
STEEL = "#c9ccd3"


# The cannon ----------------------------------------------------------------------------------


def gear_path(cx, cy, teeth, outer, inner):
    points = []
    for i in range(teeth):
        for k, (r, da) in enumerate(((inner, -0.5), (outer, -0.32), (outer, 0.32), (inner, 0.5))):
            a = 2 * math.pi * (i + da * 0.5 + 0.25) / teeth
            points.append(f"{cx + r * math.cos(a):.2f},{cy + r * math.sin(a):.2f}")
    return "M" + " L".join(points) + " Z"


def rotor():
    defs = diagonal_gradient("b", lighter(BRASS, 0.35), darker(BRASS, 0.3))
    body = outlined(f'd="{gear_path(44, 44, 14, 42.5, 36)}"', "url(#b)")
    body += f'<circle cx="44" cy="44" r="30" fill="none" stroke="{darker(BRASS, 0.25)}" ' \
            f'stroke-width="2"/>'
    for i in range(6):
        a = math.radians(i * 60 + 30)
        x, y = 44 + 25 * math.cos(a), 44 + 25 * math.sin(a)
        body += outlined(f'cx="{x:.1f}" cy="{y:.1f}" r="3.2"', darker(BRASS, 0.45), tag="circle",
                         width=1.5)
    body += outlined('cx="44" cy="44" r="20"', darker(BRASS, 0.2), tag="circle")
    return svg(88, 88, body, defs)


def base():
    defs = (diagonal_gradient("w", WOOD_LIGHT, WOOD_DARK) +
            diagonal_gradient("s", lighter(STEEL, 0.4), darker(STEEL, 0.25)))
    # A cradle under the gear: a thick arc around the lower half, with two bolted feet.
    arc = ("M6,52 A44,44 0 0 0 94,52 L80,52 A30,30 0 0 1 20,52 Z")
    body = outlined(f'd="{arc}"', "url(#w)")
    body += f'<path d="M10,58 A41,41 0 0 0 90,58" fill="none" stroke="{WOOD_LIGHT}" ' \
            f'stroke-width="1.5" opacity="0.7"/>'
    for x in (13, 87):
        body += outlined(f'cx="{x}" cy="55" r="5"', "url(#s)", tag="circle", width=1.5)
    # The socket that holds the ball: a steel ring with a dark well.
    body += outlined('cx="50" cy="50" r="21"', "url(#s)", tag="circle")
    body += outlined('cx="50" cy="50" r="17"', "#3a2a20", tag="circle", width=1.5)
    # Mouse ears on the cradle's rim, for a friendly face of the machine.
    for side in (-1, 1):
        ex = 50 + side * 33
        body += outlined(f'cx="{ex}" cy="86" r="7"', "url(#w)", tag="circle")
        body += f'<circle cx="{ex}" cy="86" r="3.8" fill="#f6a0b0"/>'
    return svg(100, 100, body, defs)


def target():
    body = ""
    # Dots leading up from the cannon, growing toward the tip; pivot (14, 122) is the cannon.
    for i, y in enumerate((92, 74, 57, 41)):
        r = 2.6 + i * 0.5
        body += outlined(f'cx="14" cy="{y}" r="{r:.1f}"', "#fff4c8", tag="circle")
    body += outlined('d="M14,3 L24,20 L17.5,18.5 L14,27 L10.5,18.5 L4,20 Z"', CHEESE)
    return svg(28, 128, body)


# The bottom panel ----------------------------------------------------------------------------


def hud_background():
    defs = (vertical_gradient("w", WOOD_LIGHT, WOOD_DARK, WOOD) +
            vertical_gradient("t", "#ffe9a8", CHEESE_DARK))
    # Left and right pods rise under the two round screens; a low shelf joins them.
    shape = ("M-4,181 L-4,52 C-4,28 18,22 40,22 L112,22 C140,22 154,40 156,66 "
             "C158,100 176,124 214,130 L426,130 C464,124 476,98 470,60 "
             "C466,26 482,4 514,4 L644,4 L644,181 Z")
    body = outlined(f'd="{shape}"', "url(#w)", width=2)
    # A cheese-coloured trim along the top edge, lit from above.
    trim = ("M-4,56 C-4,34 18,28 40,28 L112,28 C136,28 148,44 150,66 "
            "C152,104 172,134 214,136 L426,136 C468,134 482,104 476,60 "
            "C472,30 486,10 514,10 L644,10")
    body += f'<path d="{trim}" fill="none" stroke="url(#t)" stroke-width="5" opacity="0.9"/>'
    # Planks.
    for y in (152, 166):
        body += f'<path d="M0,{y} L640,{y}" stroke="{WOOD_DARK}" stroke-width="1.5" opacity="0.6"/>'
    for x in (60, 190, 300, 410, 545):
        body += f'<path d="M{x},144 L{x},177" stroke="{WOOD_DARK}" stroke-width="1.5" ' \
                f'opacity="0.5"/>'
    # A dark nest behind the cannon.
    body += f'<ellipse cx="320" cy="112" rx="62" ry="58" fill="{darker(WOOD, 0.45)}" ' \
            f'stroke="{OUTLINE}" stroke-width="2"/>'
    body += f'<ellipse cx="320" cy="116" rx="54" ry="50" fill="{darker(WOOD, 0.6)}"/>'
    return svg(640, 177, body, defs)


def slot_left():
    """The round screen of the minimap, centred on its middle (65, 57)."""
    defs = (diagonal_gradient("b", lighter(BRASS, 0.4), darker(BRASS, 0.35)) +
            '<radialGradient id="s" cx="0.42" cy="0.38" r="0.7">'
            '<stop offset="0" stop-color="#fbf6e6"/><stop offset="1" stop-color="#d8ceb2"/>'
            '</radialGradient>')
    body = outlined('cx="65" cy="57" r="56"', "url(#b)", tag="circle")
    body += outlined('cx="65" cy="57" r="50"', "url(#s)", tag="circle")
    for r in (16, 32):
        body += f'<circle cx="65" cy="57" r="{r}" fill="none" stroke="#c8bb98" stroke-width="1"/>'
    body += '<path d="M65,9 L65,105 M17,57 L113,57" stroke="#c8bb98" stroke-width="1"/>'
    for i in range(8):
        a = math.radians(i * 45 + 22.5)
        x, y = 65 + 53 * math.cos(a), 57 + 53 * math.sin(a)
        body += f'<circle cx="{x:.1f}" cy="{y:.1f}" r="1.6" fill="{darker(BRASS, 0.5)}"/>'
    return svg(130, 114, body, defs)


def slot_right():
    """A stopwatch around the level timer, whose middle is (123, 123)."""
    defs = (diagonal_gradient("m", "#f4f4f6", "#a6a9b2") +
            '<radialGradient id="f" cx="0.42" cy="0.38" r="0.7">'
            '<stop offset="0" stop-color="#ffffff"/><stop offset="1" stop-color="#e6e0cf"/>'
            '</radialGradient>')
    c = 123
    body = ""
    # Crown on top and a button at the upper left.
    body += outlined(f'x="{c - 9}" y="{c - 78}" width="18" height="14" rx="3"', "url(#m)",
                     tag="rect")
    body += outlined(f'x="{c - 14}" y="{c - 86}" width="28" height="10" rx="4"', RED, tag="rect")
    body += (f'<g transform="rotate(-45 {c} {c})">'
             + outlined(f'x="{c - 7}" y="{c - 76}" width="14" height="12" rx="3"', "url(#m)",
                        tag="rect") + '</g>')
    body += outlined(f'cx="{c}" cy="{c}" r="68"', "url(#m)", tag="circle")
    body += outlined(f'cx="{c}" cy="{c}" r="58"', "url(#f)", tag="circle")
    for i in range(60):
        a = math.radians(i * 6)
        long_tick = i % 5 == 0
        r1 = 46 if long_tick else 50
        body += (f'<line x1="{c + r1 * math.sin(a):.1f}" y1="{c - r1 * math.cos(a):.1f}" '
                 f'x2="{c + 55 * math.sin(a):.1f}" y2="{c - 55 * math.cos(a):.1f}" '
                 f'stroke="{OUTLINE}" stroke-width="{2 if long_tick else 1}" '
                 f'stroke-linecap="round" opacity="{1 if long_tick else 0.5}"/>')
    body += f'<circle cx="{c}" cy="{c}" r="34" fill="#e9e2cc" stroke="#c8bb98" stroke-width="1.5"/>'
    return svg(198, 198, body, defs)


def light():
    """The glass glare over both round screens: crisp opaque pixels."""
    body = ('<path d="M16,64 A48,48 0 0 1 64,16" fill="none" stroke="#ffffff" stroke-width="4" '
            'stroke-linecap="round"/>'
            '<path d="M24,82 A44,44 0 0 1 19,67" fill="none" stroke="#ffffff" stroke-width="2.5" '
            'stroke-linecap="round"/>'
            '<path d="M104,92 A48,48 0 0 1 92,104" fill="none" stroke="#ffffff" stroke-width="2" '
            'stroke-linecap="round"/>')
    return svg(128, 128, body)


def timer():
    defs = ('<radialGradient id="t" cx="0.5" cy="0.5" r="0.5">'
            f'<stop offset="0" stop-color="#b4f08a"/><stop offset="0.75" stop-color="{LEAF}"/>'
            f'<stop offset="1" stop-color="{darker(LEAF, 0.3)}"/></radialGradient>')
    body = outlined('cx="32" cy="32" r="31"', "url(#t)", tag="circle")
    body += '<circle cx="32" cy="32" r="22" fill="none" stroke="#ffffff" stroke-width="1.5" ' \
            'opacity="0.5"/>'
    return svg(64, 64, body, defs)


# Score panels and banners -------------------------------------------------------------------


def panel(width, height, title):
    defs = vertical_gradient("p", "#fff8e2", "#f0d9a0")
    body = outlined(f'x="1" y="1" width="{width - 2}" height="{height - 2}" rx="10"', "url(#p)",
                    tag="rect")
    body += (f'<rect x="12" y="19" width="{width - 24}" height="23" rx="4" fill="#3b2a20" '
             f'stroke="{OUTLINE}" stroke-width="2"/>')
    body += text(width / 2, 15, title, 11, fill="#b4652c", outline=False)
    return svg(width, height, body, defs)


def banner_text(width, height, words, size, fill, y=None, outline_width=4):
    defs = ""
    shadow = text(width / 2 + 3, (y or height * 0.72) + 3, words, size, fill=OUTLINE,
                  outline_width=outline_width)
    body = shadow + text(width / 2, y or height * 0.72, words, size, fill=fill,
                         outline_width=outline_width)
    return svg(width, height, body, defs)


def ready():
    return banner_text(256, 80, "READY?", 50, CHEESE)


def go():
    return banner_text(256, 80, "GO!", 60, "#7ee05a")


def paused():
    defs = vertical_gradient("p", "#5a8fe6", "#2d55a8")
    body = outlined('x="6" y="10" width="238" height="76" rx="18"', "url(#p)", tag="rect")
    body += '<rect x="14" y="16" width="222" height="8" rx="4" fill="#ffffff" opacity="0.3"/>'
    for x in (26, 40):
        body += outlined(f'x="{x}" y="30" width="10" height="36" rx="3"', "#ffffff", tag="rect")
    body += text(145, 64, "PAUSED", 38, fill="#ffffff", outline_width=3)
    return svg(250, 96, body, defs)


def time_up():
    defs = vertical_gradient("p", "#ffb03a", "#e8412f")
    burst = star_points(160, 56, 60, 44, points=14, turn=0)
    body = outlined(f'points="{burst}"', "#ffe066", tag="polygon")
    body += outlined('x="20" y="26" width="280" height="60" rx="16"', "url(#p)", tag="rect")
    body += text(160, 72, "TIME UP!", 40, fill="#ffffff", outline_width=3)
    return svg(320, 112, body, defs)


def targetting():
    defs = vertical_gradient("a", "#fff1a8", CHEESE_DARK)
    body = outlined('d="M8,3 L20,3 L20,14 L26,14 L14,28 L2,14 L8,14 Z"', "url(#a)")
    body += '<path d="M10,6 L10,15" stroke="#ffffff" stroke-width="2" stroke-linecap="round"/>'
    return svg(28, 31, body, defs)


# The opponent's mood faces -------------------------------------------------------------------

RIVAL = "#b48a68"


def face(mood):
    defs = (ball_gradient("f", RIVAL, 0.38, 0.32) +
            diagonal_gradient("e", "#ffc4cf", "#e07a90"))
    body = ""
    for side in (-1, 1):
        ex = 32 + side * 19
        body += outlined(f'cx="{ex}" cy="16" r="13"', "url(#f)", tag="circle")
        body += f'<circle cx="{ex}" cy="17" r="8.5" fill="url(#e)"/>'
    body += outlined('cx="32" cy="36" rx="24" ry="22"', "url(#f)", tag="ellipse")
    body += f'<ellipse cx="32" cy="46" rx="13" ry="9" fill="{lighter(RIVAL, 0.45)}"/>'
    nose = outlined('cx="32" cy="41" rx="3.5" ry="2.8"', "#e07a90", tag="ellipse", width=1.5)
    whiskers = ""
    for side in (-1, 1):
        for k in (-1, 1):
            whiskers += (f'<path d="M{32 + side * 6},44 l{side * 15},{k * 3 - 1}" '
                         f'stroke="{OUTLINE}" stroke-width="1" opacity="0.6"/>')

    def eye(x, y, kind):
        if kind == "open":
            return (f'<ellipse cx="{x}" cy="{y}" rx="4.5" ry="5.5" fill="#ffffff" '
                    f'stroke="{OUTLINE}" stroke-width="1.5"/>'
                    f'<circle cx="{x + 0.5}" cy="{y + 1}" r="2.6" fill="{OUTLINE}"/>')
        if kind == "cross-left":
            return (f'<ellipse cx="{x}" cy="{y}" rx="4.5" ry="5.5" fill="#ffffff" '
                    f'stroke="{OUTLINE}" stroke-width="1.5"/>'
                    f'<circle cx="{x + 2.2}" cy="{y + 1.5}" r="2.4" fill="{OUTLINE}"/>')
        if kind == "cross-right":
            return (f'<ellipse cx="{x}" cy="{y}" rx="4.5" ry="5.5" fill="#ffffff" '
                    f'stroke="{OUTLINE}" stroke-width="1.5"/>'
                    f'<circle cx="{x - 2.2}" cy="{y + 1.5}" r="2.4" fill="{OUTLINE}"/>')
        if kind == "sly":
            return (f'<path d="M{x - 4.5},{y} A4.5,4 0 0 0 {x + 4.5},{y} Z" fill="#ffffff" '
                    f'stroke="{OUTLINE}" stroke-width="1.5"/>'
                    f'<circle cx="{x + 1}" cy="{y + 1.6}" r="1.9" fill="{OUTLINE}"/>')
        return ""

    def brow(x, y, tilt):
        return (f'<path d="M{x - 5},{y + tilt} L{x + 5},{y - tilt}" stroke="{OUTLINE}" '
                f'stroke-width="2.5" stroke-linecap="round"/>')

    features = ""
    if mood == "DUMB":
        features += eye(24, 31, "cross-left") + eye(40, 31, "cross-right")
        features += (f'<path d="M24,49 Q32,55 40,49" fill="none" stroke="{OUTLINE}" '
                     f'stroke-width="2" stroke-linecap="round"/>')
        features += outlined('d="M33,51 L37,51 L36.5,57 Q35,59 33.5,57 Z"', "#f27a8a", width=1.5)
        features += outlined('x="29" y="49.5" width="4" height="4" rx="1"', "#ffffff",
                             tag="rect", width=1)
    elif mood == "AVERAGE_OFFENSE":
        features += eye(24, 32, "open") + eye(40, 32, "open")
        features += brow(24, 24, -2) + brow(40, 24, 2)
        features += outlined('d="M23,48 Q32,56 41,48 Z"', "#ffffff", width=2)
    elif mood == "AVERAGE_DEFENSE":
        features += eye(24, 32, "open") + eye(40, 32, "open")
        features += brow(24, 23, 2) + brow(40, 23, -2)
        features += (f'<path d="M25,52 Q32,47 39,52" fill="none" stroke="{OUTLINE}" '
                     f'stroke-width="2" stroke-linecap="round"/>')
        features += outlined('d="M51,22 Q55,29 51,31 Q47,29 51,22 Z"', "#9ad8ff", width=1.5)
    elif mood == "SMART_OFFENSE":
        features += eye(24, 32, "sly") + eye(40, 32, "sly")
        features += brow(24, 26, -1) + brow(40, 23, 2.5)
        features += (f'<path d="M25,49 Q34,54 41,46" fill="none" stroke="{OUTLINE}" '
                     f'stroke-width="2.2" stroke-linecap="round"/>')
    else:  # SMART_DEFENSE: cool behind dark glasses
        features += outlined('d="M14,27 L50,27 L48,36 Q42,40 36,36 L34,31 L30,31 L28,36 '
                             'Q22,40 16,36 Z"', "#26262e", width=1.5)
        features += '<path d="M18,29 L23,29" stroke="#9aa0b8" stroke-width="1.5"/>'
        features += (f'<path d="M25,49 Q32,53 39,49" fill="none" stroke="{OUTLINE}" '
                     f'stroke-width="2" stroke-linecap="round"/>')
    body += whiskers + features + nose
    return svg(64, 64, body, defs)


def pictures():
    result = [
        Picture("CANNON/ROTO/0", 88, 88, rotor()),
        Picture("CANNON/BASE/0", 100, 100, base()),
        Picture("CANNON/TARGET/0", 28, 128, target()),
        Picture("HUD/BACKGROUND/0", 640, 177, hud_background()),
        Picture("HUD/SLOT/BACKGROUNDL/0", 130, 114, slot_left()),
        Picture("HUD/SLOT/BACKGROUNDR/0", 198, 198, slot_right()),
        Picture("HUD/SLOT/LIGHT/0", 128, 128, light(), mode="crisp"),
        Picture("HUD/SCORE/0", 108, 50, panel(108, 50, "SCORE")),  # room for six digits
        Picture("HUD/COMBO/0", 67, 50, panel(67, 50, "COMBO")),
        Picture("HUD/READY/0", 256, 80, ready()),
        Picture("HUD/GO/0", 256, 80, go()),
        Picture("misc/paused/0", 250, 96, paused()),
        Picture("GAMEPLAY/TIME_UP/0", 320, 112, time_up()),
        Picture("GAMEPLAY/TARGETTING/0", 28, 31, targetting()),
    ]
    pie = mirrored_vertically(64, 64, timer())
    pie.name = "HUD/SLOT/TIMER/0"
    result.append(pie)
    for mood in ("DUMB", "AVERAGE_OFFENSE", "AVERAGE_DEFENSE", "SMART_OFFENSE", "SMART_DEFENSE"):
        result.append(Picture(f"SMILEYS/{mood}/0", 64, 64, face(mood)))
    return result
