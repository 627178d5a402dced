"""The menus: the scrolling background tile, the window's walls, corner and title bar, the
widgets (buttons, mini buttons, check marks, slider, text field, scrollbar), the cursors and
the logo of the first page."""

import math

from art_core import (BALLS, CHEESE, CHEESE_DARK, OUTLINE, RED, WOOD, WOOD_DARK, WOOD_LIGHT,
                      Picture, ball_gradient, darker, diagonal_gradient, lighter, outlined, paw,
                      star_points, svg, text, vertical_gradient)

# Button faces by look: top and bottom of the face, and the lip under it.
LOOKS = {
    "INACTIVE": ("#ff9a48", "#e0601e", "#a8400f"),
    "HOVER": ("#ffd060", "#ff9020", "#b8561a"),
    # Pressed: a darker face lit from below, as if pushed into the panel.
    "ACTIVE": ("#a83c0c", "#e06a28", "#6a2806"),
}


def background_tile():
    """A seamless 128x128 tile: warm cheese with paw prints and holes, repeated at the edges."""
    size = 128
    body = f'<rect width="{size}" height="{size}" fill="#f7d67c"/>'
    shapes = ""
    for (x, y, turn) in ((32, 36, -20), (96, 100, 25)):
        shapes += f'<g transform="rotate({turn} {x} {y})">{paw(x, y, 11, "#eec062", False)}</g>'
    for (x, y, r) in ((96, 30, 9), (30, 98, 7), (70, 66, 4), (118, 70, 3.5), (8, 8, 4)):
        shapes += (f'<circle cx="{x}" cy="{y}" r="{r}" fill="#e8b656"/>'
                   f'<path d="M{x - r * 0.7:.1f},{y + r * 0.7:.1f} A{r},{r} 0 0 0 '
                   f'{x + r * 0.7:.1f},{y + r * 0.7:.1f}" fill="none" stroke="#fbe7a8" '
                   f'stroke-width="1.5"/>')
    for dx in (-size, 0, size):
        for dy in (-size, 0, size):
            body += f'<g transform="translate({dx},{dy})">{shapes}</g>'
    return svg(size, size, body)


def wall(horizontal):
    """A rounded cheese-coloured rail, the same on both faces so top and bottom walls match."""
    w, h = (64, 16) if horizontal else (16, 64)
    x2, y2 = ("0", "1") if horizontal else ("1", "0")
    defs = (f'<linearGradient id="r" x1="0" y1="0" x2="{x2}" y2="{y2}">'
            f'<stop offset="0" stop-color="{CHEESE_DARK}"/>'
            f'<stop offset="0.45" stop-color="#ffe692"/>'
            f'<stop offset="1" stop-color="{CHEESE_DARK}"/></linearGradient>')
    if horizontal:
        body = f'<rect x="0" y="1" width="64" height="14" fill="url(#r)"/>'
        body += f'<path d="M0,1 L64,1 M0,15 L64,15" stroke="{OUTLINE}" stroke-width="2"/>'
        holes = ((12, 8, 2.2), (34, 6, 1.5), (50, 9, 2.5))
    else:
        body = f'<rect x="1" y="0" width="14" height="64" fill="url(#r)"/>'
        body += f'<path d="M1,0 L1,64 M15,0 L15,64" stroke="{OUTLINE}" stroke-width="2"/>'
        holes = ((8, 12, 2.2), (6, 34, 1.5), (9, 50, 2.5))
    for x, y, r in holes:
        body += f'<circle cx="{x}" cy="{y}" r="{r}" fill="{CHEESE_DARK}"/>'
    return svg(w, h, body, defs)


def corner():
    """The top-left corner piece; the frame's corner is at (44, 44) and the walls meet at
    (52, 52). The window turns it for the other corners, so it is round."""
    defs = ball_gradient("k", CHEESE, 0.4, 0.36)
    body = outlined('cx="50" cy="50" r="13"', "url(#k)", tag="circle")
    body += f'<circle cx="50" cy="50" r="8" fill="none" stroke="{CHEESE_DARK}" stroke-width="2"/>'
    body += outlined('cx="50" cy="50" r="3.2"', WOOD_DARK, tag="circle", width=1.5)
    return svg(64, 64, body, defs)


def title_piece(part):
    defs = vertical_gradient("t", "#ff8a5a", "#c8381c")
    if part == "left":
        shape = "M33,36 L33,2 L18,2 Q4,2 4,16 L4,36"
        edge = "M33,36 L33,2"
    elif part == "right":
        shape = "M-1,36 L-1,2 L14,2 Q28,2 28,16 L28,36"
        edge = ""
    else:
        shape = "M-1,36 L-1,2 L33,2 L33,36"
    fill_shape = shape + " Z"
    body = f'<path d="{fill_shape}" fill="url(#t)"/>'
    body += f'<path d="{shape}" fill="none" stroke="{OUTLINE}" stroke-width="2" ' \
            f'stroke-linejoin="round"/>'
    if part == "left":
        body += f'<path d="{edge}" stroke="url(#t)" stroke-width="2"/>'
        body += '<path d="M8,16 Q8,6 18,6 L33,6" fill="none" stroke="#ffc0a0" stroke-width="2"/>'
    elif part == "right":
        body += '<path d="M-1,6 L14,6 Q24,6 24,16" fill="none" stroke="#ffc0a0" ' \
                'stroke-width="2"/>'
    else:
        body += '<path d="M-1,6 L33,6" stroke="#ffc0a0" stroke-width="2"/>'
    return svg(32, 36, body, defs)


def button_piece(look, part):
    """A pill-shaped button 64 high, its face centred on row 32 like the label."""
    top, bottom, lip = LOOKS[look]
    pressed = look == "ACTIVE"
    dy = 2 if pressed else 0
    defs = vertical_gradient("f", top, bottom)
    face_top, face_bottom = 12 + dy, 52 + dy
    lip_bottom = 56
    w = 24 if part != "CENTER" else 32
    if part == "LEFT":
        lip_shape = f"M25,{face_top} L22,{face_top} A20,20 0 0 0 22,{lip_bottom} L25,{lip_bottom} Z"
        face = f"M25,{face_top} L22,{face_top} A20,20 0 0 0 22,{face_bottom} L25,{face_bottom}"
        cx, r = 22, 20
        body = ""
        body += f'<path d="M25,{face_top + 2} L22,{face_top + 2} A20,21 0 0 0 22,{lip_bottom} ' \
                f'L25,{lip_bottom}" fill="{lip}" stroke="{OUTLINE}" stroke-width="2"/>'
        body += f'<path d="{face} Z" fill="url(#f)"/>'
        body += f'<path d="{face}" fill="none" stroke="{OUTLINE}" stroke-width="2"/>'
        body += (f'<path d="M25,{face_top + 4} L22,{face_top + 4} A16,16 0 0 0 7,{face_top + 16}" '
                 f'fill="none" stroke="#ffffff" stroke-width="2.5" stroke-linecap="round" '
                 f'opacity="0.6"/>')
        del lip_shape, cx, r
    elif part == "RIGHT":
        face = f"M-1,{face_top} L2,{face_top} A20,20 0 0 1 2,{face_bottom} L-1,{face_bottom}"
        body = f'<path d="M-1,{face_top + 2} L2,{face_top + 2} A20,21 0 0 1 2,{lip_bottom} ' \
               f'L-1,{lip_bottom}" fill="{lip}" stroke="{OUTLINE}" stroke-width="2"/>'
        body += f'<path d="{face} Z" fill="url(#f)"/>'
        body += f'<path d="{face}" fill="none" stroke="{OUTLINE}" stroke-width="2"/>'
        body += (f'<path d="M-1,{face_top + 4} L3,{face_top + 4}" fill="none" stroke="#ffffff" '
                 f'stroke-width="2.5" opacity="0.6"/>')
    else:
        body = f'<rect x="-1" y="{face_top + 2}" width="34" height="{lip_bottom - face_top - 2}" ' \
               f'fill="{lip}" stroke="{OUTLINE}" stroke-width="2"/>'
        body += f'<rect x="-1" y="{face_top}" width="34" height="{face_bottom - face_top}" ' \
                f'fill="url(#f)" stroke="{OUTLINE}" stroke-width="2"/>'
        body += (f'<path d="M-1,{face_top + 4} L33,{face_top + 4}" stroke="#ffffff" '
                 f'stroke-width="2.5" opacity="0.6"/>')
    if pressed:  # no highlight: a shadow under the top edge
        body = body.replace('stroke="#ffffff" stroke-width="2.5"',
                            f'stroke="{OUTLINE}" stroke-width="3"')
    return svg(w, 64, body, defs)


def mini_button(look):
    top, bottom, lip = LOOKS[look]
    dy = 2 if look == "ACTIVE" else 0
    defs = vertical_gradient("f", top, bottom)
    body = outlined(f'x="2" y="{4 + dy}" width="28" height="{26 - dy}" rx="8"', lip, tag="rect")
    body += outlined(f'x="2" y="{2 + dy}" width="28" height="24" rx="8"', "url(#f)", tag="rect")
    body += (f'<path d="M8,{6 + dy} L24,{6 + dy}" stroke="#ffffff" stroke-width="2.5" '
             f'stroke-linecap="round" opacity="0.6"/>')
    return svg(32, 32, body, defs)


def check_mark(on):
    """A box pressed into the panel, lit from the top left; ON adds the tick."""
    defs = vertical_gradient("b", "#2a1a10", "#6a4a34")
    body = outlined('x="6" y="6" width="20" height="20" rx="5"', "url(#b)", tag="rect")
    body += ('<path d="M9,23.5 L23,23.5 Q24,23.5 24,22.5 L24,10" fill="none" stroke="#c89870" '
             'stroke-width="1.5" stroke-linecap="round"/>')
    body += ('<path d="M9,22 L9,10 Q9,9 10,9 L22,9" fill="none" stroke="#140a06" '
             'stroke-width="2" stroke-linecap="round"/>')
    if on:
        for width, colour in ((7, OUTLINE), (3.5, "#ffffff")):
            body += (f'<path d="M9,15 L14,20 L24,7" fill="none" stroke="{colour}" '
                     f'stroke-width="{width}" stroke-linecap="round" stroke-linejoin="round"/>')
    return svg(32, 32, body, defs)


def slider_piece(part):
    """A sunken groove between two wooden end blocks, and a meter that fills it like a level
    of honey: the right end stays put whatever the value, so it must not look like a knob."""
    wood = vertical_gradient("w", WOOD_LIGHT, WOOD_DARK)
    groove = vertical_gradient("g", "#1e140e", "#4a3222")
    if part in ("LEFT", "RIGHT"):
        width = 16 if part == "LEFT" else 19
        # The end block, with the groove running into it from the track's side.
        x0 = 2 if part == "LEFT" else 0
        body = outlined(f'x="{x0}" y="6" width="{width - 2}" height="20" rx="4"', "url(#w)",
                        tag="rect")
        inner = ('M17,10 L11,10 L11,22 L17,22' if part == "LEFT" else 'M-1,10 L5,10 L5,22 L-1,22')
        body += f'<path d="{inner} Z" fill="url(#g)" stroke="{OUTLINE}" stroke-width="2"/>'
        screw_x = 6.5 if part == "LEFT" else 11.5
        body += outlined(f'cx="{screw_x}" cy="16" r="2.4"', "#e8c890", tag="circle", width=1.2)
        body += (f'<path d="M{screw_x - 1.6},16 L{screw_x + 1.6},16" stroke="{OUTLINE}" '
                 f'stroke-width="1"/>')
        return svg(width, 32, body, wood + groove)
    if part == "CENTER":
        body = ('<rect x="-1" y="10" width="18" height="12" fill="url(#g)"/>'
                f'<path d="M-1,10 L17,10 M-1,22 L17,22" stroke="{OUTLINE}" stroke-width="2"/>'
                '<path d="M-1,20.5 L17,20.5" stroke="#6a4a32" stroke-width="1"/>')
        return svg(16, 32, body, groove)
    # METER: drawn 1.4 times as high from row 5 of the track: its rows 4 to 12 fill the
    # groove (rows 10 to 22). A bright top edge and a deeper bottom read as a level.
    defs = vertical_gradient("m", "#ffe890", CHEESE_DARK)
    body = ('<rect x="0" y="3.6" width="16" height="8.8" fill="url(#m)"/>'
            '<rect x="0" y="3.6" width="16" height="1.4" fill="#fffbe0"/>')
    return svg(16, 16, body, defs)


def input_piece(part):
    defs = vertical_gradient("i", "#2e2018", "#4a3426")
    if part == "LEFT":
        shape = "M33,2 L10,2 Q2,2 2,10 L2,22 Q2,30 10,30 L33,30"
    elif part == "RIGHT":
        shape = "M-1,2 L22,2 Q30,2 30,10 L30,22 Q30,30 22,30 L-1,30"
    else:
        shape = "M-1,2 L33,2 M-1,30 L33,30"
    fill = {"LEFT": shape + " Z", "RIGHT": shape + " Z", "CENTER": "M-1,2 L33,2 L33,30 L-1,30 Z"}
    body = f'<path d="{fill[part]}" fill="url(#i)"/>'
    body += f'<path d="{shape}" fill="none" stroke="{OUTLINE}" stroke-width="2"/>'
    inner = {"LEFT": "M33,5 L11,5 Q5,5 5,11", "CENTER": "M-1,5 L33,5", "RIGHT": "M-1,5 L22,5"}
    body += f'<path d="{inner[part]}" fill="none" stroke="#1a100a" stroke-width="2"/>'
    return svg(32, 32, body, defs)


def caret(bright):
    colour = "#ffc94a" if bright else "#a8803a"
    return svg(4, 22, f'<rect x="0" y="0" width="4" height="22" rx="1" fill="{colour}"/>')


def input_arrow(direction):
    shape = "M26,2 L26,14 L14,8 Z" if direction == "LEFT" else "M6,2 L6,14 L18,8 Z"
    return svg(32, 16, outlined(f'd="{shape}"', CHEESE, width=2))


def scrollbar():
    defs = ('<linearGradient id="g" x1="0" y1="0" x2="1" y2="0">'
            '<stop offset="0" stop-color="#5a3a24"/><stop offset="1" stop-color="#8a5a34"/>'
            '</linearGradient>')
    body = (f'<rect x="3" y="-1" width="10" height="66" fill="url(#g)" stroke="{OUTLINE}" '
            f'stroke-width="2"/>')
    return svg(16, 64, body, defs)


def scrollpoint():
    defs = ball_gradient("k", CHEESE, 0.38, 0.32)
    body = outlined('cx="16" cy="16" r="10"', "url(#k)", tag="circle")
    body += f'<path d="M11,14 L21,14 M11,18 L21,18" stroke="{CHEESE_DARK}" stroke-width="1.5"/>'
    return svg(32, 32, body, defs)


# Cursors: the hot spot is the top-left pixel --------------------------------------------------

ARROW = "M1.5,1.5 L1.5,22 L6.5,17 L10.5,25.5 L14.5,23.5 L10.5,15.5 L17.5,15.5 Z"


def cursor_arrow(fill, sparkle=None):
    defs = vertical_gradient("c", "#fff6c0", fill)
    body = outlined(f'd="{ARROW}"', "url(#c)")
    body += '<path d="M4,6 L4,15" stroke="#ffffff" stroke-width="1.6" stroke-linecap="round"/>'
    if sparkle is not None:
        s = 3 + 2.5 * sparkle
        body += outlined(f'points="{star_points(24, 8, s, s * 0.4, points=4)}"', "#ffffff",
                         tag="polygon", width=1.5)
    return svg(32, 32, body, defs)


def cursor_text():
    body = ""
    for width, colour in ((4.5, OUTLINE), (2, "#ffffff")):
        body += (f'<path d="M1.5,1.5 Q5,1.5 5,4.5 Q5,1.5 8.5,1.5 M5,4.5 L5,19.5 M1.5,22.5 '
                 f'Q5,22.5 5,19.5 Q5,22.5 8.5,22.5" fill="none" stroke="{colour}" '
                 f'stroke-width="{width}" stroke-linecap="round"/>')
    return svg(12, 24, body)


def cursor_hourglass(frame):
    sand = CHEESE
    t = frame / 4.0
    defs = vertical_gradient("g", "#e8f4ff", "#a8c8e8")
    body = outlined('x="3" y="1.5" width="18" height="4" rx="1.5"', WOOD, tag="rect", width=1.5)
    body += outlined('x="3" y="24.5" width="18" height="4" rx="1.5"', WOOD, tag="rect",
                     width=1.5)
    glass = "M5.5,5.5 L18.5,5.5 Q18.5,12 12,15 Q18.5,18 18.5,24.5 L5.5,24.5 Q5.5,18 12,15 " \
            "Q5.5,12 5.5,5.5 Z"
    body += outlined(f'd="{glass}"', "url(#g)", width=1.5)
    top = 7 + 6 * t
    body += f'<path d="M{7 + (top - 7) * 0.4:.1f},{top:.1f} L{17 - (top - 7) * 0.4:.1f},' \
            f'{top:.1f} L12,14.5 Z" fill="{sand}"/>'
    pile = 23 - 6 * t
    body += f'<path d="M7,23.5 L17,23.5 L12,{pile:.1f} Z" fill="{sand}"/>'
    body += f'<path d="M12,15 L12,23" stroke="{sand}" stroke-width="1"/>'
    return svg(24, 30, body, defs)


def logo():
    """The first page's title: the game's name with a mouse peeking over it and marbles."""
    width, height = 420, 160
    defs = (vertical_gradient("t", "#fff3a8", CHEESE_DARK) +
            "".join(ball_gradient(f"b{i}", BALLS[c]) for i, c in
                    enumerate(("RED", "YELLOW", "GREEN", "BLUE", "PURPLE"))) +
            diagonal_gradient("fur", "#d6d0d4", "#8f8890") +
            diagonal_gradient("ear", "#ffc4cf", "#e07a90"))
    body = ""
    # The mouse behind the title, ears and eyes over the letters.
    for side in (-1, 1):
        ex = 300 + side * 22
        body += outlined(f'cx="{ex}" cy="26" r="15"', "url(#fur)", tag="circle")
        body += f'<circle cx="{ex}" cy="27" r="9.5" fill="url(#ear)"/>'
    body += outlined('cx="300" cy="50" rx="27" ry="24"', "url(#fur)", tag="ellipse")
    for side in (-1, 1):
        body += f'<ellipse cx="{300 + side * 9}" cy="44" rx="3.5" ry="4.5" fill="{OUTLINE}"/>'
        body += f'<circle cx="{300 + side * 9 - 1}" cy="42.5" r="1.3" fill="#ffffff"/>'
    body += outlined('cx="300" cy="55" rx="4" ry="3"', "#e07a90", tag="ellipse", width=1.5)
    for side in (-1, 1):
        for k in (-1, 1):
            body += (f'<path d="M{300 + side * 6},57 l{side * 18},{k * 3}" stroke="{OUTLINE}" '
                     f'stroke-width="1.2"/>')
    body += text(212, 118, "Quorbel", 82, fill="url(#t)", outline_width=5)
    for i in range(5):
        x = 130 + i * 40
        body += outlined(f'cx="{x}" cy="142" r="13"', f"url(#b{i})", tag="circle")
        body += (f'<path d="M{x - 8},{142 - 1} A8,8 0 0 1 {x - 1},{142 - 8}" fill="none" '
                 f'stroke="#ffffff" stroke-width="2.5" stroke-linecap="round"/>')
    return svg(width, height, body, defs)


def pictures():
    result = [
        Picture("gui/background/0", 128, 128, background_tile(), mode="opaque"),
        Picture("gui/borders/hwall/0", 64, 16, wall(True)),
        Picture("gui/borders/vwall/0", 16, 64, wall(False)),
        Picture("gui/borders/corner/0", 64, 64, corner()),
        Picture("gui/scrollbar/0", 16, 64, scrollbar()),
        Picture("gui/scrollpoint/0", 32, 32, scrollpoint()),
        Picture("gui/logo/0", 420, 160, logo()),
        Picture("GUI/CHECKBOX/ON/0", 32, 32, check_mark(True)),
        Picture("GUI/CHECKBOX/OFF/0", 32, 32, check_mark(False)),
        Picture("GUI/INPUTBOX/CARET/0", 4, 22, caret(True), time=530),
        Picture("GUI/INPUTBOX/CARET/1", 4, 22, caret(False), time=330),
        Picture("GUI/INPUTBOX/ARROW/LEFT/0", 32, 16, input_arrow("LEFT")),
        Picture("GUI/INPUTBOX/ARROW/RIGHT/0", 32, 16, input_arrow("RIGHT")),
        Picture("GUI/CURSOR/0", 32, 32, cursor_arrow(CHEESE), time=1000),
        Picture("GUI/CURSOR/TEXT/0", 12, 24, cursor_text(), time=1000),
    ]
    for part in ("left", "center", "right"):
        result.append(Picture(f"gui/titlebar/{part}/0", 32, 36, title_piece(part)))
    for look in LOOKS:
        for part in ("LEFT", "CENTER", "RIGHT"):
            width = 32 if part == "CENTER" else 24
            result.append(Picture(f"GUI/BUTTON/{look}/{part}/0", width, 64,
                                  button_piece(look, part)))
        result.append(Picture(f"GUI/MINIBUTTON/{look}/0", 32, 32, mini_button(look)))
    for part in ("LEFT", "CENTER", "RIGHT", "METER"):
        width = {"RIGHT": 19}.get(part, 16)
        height = 16 if part == "METER" else 32
        result.append(Picture(f"GUI/SLIDER/{part}/0", width, height, slider_piece(part)))
    for part in ("LEFT", "CENTER", "RIGHT"):
        result.append(Picture(f"GUI/INPUTBOX/{part}/0", 32, 32, input_piece(part)))
    for i, sparkle in enumerate((0.0, 0.5, 1.0, 0.5)):
        result.append(Picture(f"GUI/CURSOR/ROLLOVER/{i}", 32, 32, cursor_arrow(RED, sparkle),
                              time=120))
    for i in range(4):
        result.append(Picture(f"GUI/CURSOR/HOURGLASS/{i}", 24, 30, cursor_hourglass(i),
                              time=180))
    return result
