"""The idle hints (a computer mouse, arrows, PRESS and SLIDE), the score screen's heading and
stars, and the machine-best badge."""

from art_core import (CHEESE, CHEESE_DARK, LEAF, OUTLINE, RED, Picture, diagonal_gradient,
                      lighter, outlined, star_points, svg, text, vertical_gradient)


def computer_mouse(lit):
    """A computer mouse, 32 wide; lit is None, "left" or "right"."""
    defs = (diagonal_gradient("m", "#ffffff", "#b9bcc6") +
            vertical_gradient("l", "#fff3a0", CHEESE_DARK))
    body = outlined('d="M16,2 C26,2 30,10 30,20 L30,30 C30,40 24,45 16,45 C8,45 2,40 2,30 '
                    'L2,20 C2,10 6,2 16,2 Z"', "url(#m)")
    left = "M16,3 C7,3 3,9 3,18 L16,18 Z"
    right = "M16,3 C25,3 29,9 29,18 L16,18 Z"
    if lit == "left":
        body += f'<path d="{left}" fill="url(#l)"/>'
    if lit == "right":
        body += f'<path d="{right}" fill="url(#l)"/>'
    body += f'<path d="M3,18 L29,18 M16,2 L16,18" stroke="{OUTLINE}" stroke-width="2"/>'
    body += outlined('x="13.5" y="7" width="5" height="8" rx="2.5"', "#8a8e9a", tag="rect",
                     width=1.5)
    body += '<path d="M7,24 C7,30 9,36 13,39" fill="none" stroke="#ffffff" stroke-width="2" ' \
            'stroke-linecap="round" opacity="0.8"/>'
    return svg(32, 48, body, defs)


def arrow(direction):
    defs = vertical_gradient("a", "#fff1a8", CHEESE_DARK)
    shape = "M2,10 L11,2 L11,6.5 L22,6.5 L22,13.5 L11,13.5 L11,18 Z"
    transform = ' transform="translate(24,0) scale(-1,1)"' if direction == "RIGHT" else ""
    body = f'<g{transform}>{outlined(f"d={chr(34)}{shape}{chr(34)}", "url(#a)")}</g>'
    return svg(24, 20, body, defs)


def word(content, width, fill):
    return svg(width, 22, text(width / 2, 17, content, 15, fill=fill, outline_width=2))


def good():
    defs = vertical_gradient("g", "#b6f08a", LEAF)
    body = outlined('x="2" y="3" width="76" height="30" rx="12"', "url(#g)", tag="rect")
    body += text(40, 25, "GOOD!", 19, fill="#ffffff", outline_width=2)
    return svg(80, 36, body, defs)


def swap_arrow():
    body = ""
    for turn in (0, 180):
        body += (f'<g transform="rotate({turn} 16 16)">'
                 f'<path d="M6,14 A10,10 0 0 1 24,10" fill="none" stroke="{OUTLINE}" '
                 f'stroke-width="6" stroke-linecap="round"/>'
                 f'<path d="M6,14 A10,10 0 0 1 24,10" fill="none" stroke="{CHEESE}" '
                 f'stroke-width="3" stroke-linecap="round"/>'
                 + outlined('d="M19.5,4.5 L28.5,8.5 L23,16 Z"', CHEESE, width=1.5) + '</g>')
    return svg(32, 32, body)


def tab_key(lit):
    top, bottom = ("#fff3a0", CHEESE_DARK) if lit else ("#f4f4f6", "#a6a9b2")
    defs = vertical_gradient("k", top, bottom)
    body = outlined('x="2" y="3" width="44" height="27" rx="6"', "url(#k)", tag="rect")
    body += '<rect x="6" y="6" width="36" height="5" rx="2.5" fill="#ffffff" opacity="0.5"/>'
    body += text(24, 24, "TAB", 13, fill="#ffffff" if lit else "#f0f0f0", outline_width=2)
    return svg(48, 32, body, defs)


def level_complete():
    defs = vertical_gradient("r", "#ff8a5a", "#d03a24") + vertical_gradient("t", "#fff6b8",
                                                                            CHEESE)
    # A ribbon banner with folded ends; the top 20 rows sit above the screen.
    body = ""
    for side in (-1, 1):
        x = 256 + side * 226
        tail = (f"M{x - side * 30},44 L{x + side * 24},44 L{x + side * 10},66 L{x + side * 24},"
                f"88 L{x - side * 30},88 Z")
        body += outlined(f'd="{tail}"', "#b02e1e")
    body += outlined('d="M40,34 Q256,20 472,34 L472,94 Q256,80 40,94 Z"', "url(#r)")
    body += '<path d="M48,40 Q256,27 464,40" fill="none" stroke="#ffc0a0" stroke-width="2.5" ' \
            'opacity="0.8"/>'
    body += text(256, 78, "LEVEL COMPLETE!", 36, fill="url(#t)", outline_width=3)
    for x in (28, 484):
        body += outlined(f'points="{star_points(x, 26, 13, 6)}"', CHEESE, tag="polygon")
    return svg(512, 112, body, defs)


def star(lit):
    if lit:
        defs = diagonal_gradient("s", "#fff6a8", CHEESE_DARK)
        body = outlined(f'points="{star_points(12, 12.8, 11, 4.8)}"', "url(#s)", tag="polygon")
        body += '<path d="M8,9.5 L11,6.5" stroke="#ffffff" stroke-width="1.6" ' \
                'stroke-linecap="round"/>'
    else:
        defs = diagonal_gradient("s", "#8b8680", "#55504b")
        body = outlined(f'points="{star_points(12, 12.8, 11, 4.8)}"', "url(#s)", tag="polygon")
    return svg(24, 24, body, defs)


def trophy():
    defs = diagonal_gradient("g", "#fff3a0", CHEESE_DARK)
    body = outlined('d="M7,4 L23,4 L22,13 C21,17 18,19 15,19 C12,19 9,17 8,13 Z"', "url(#g)")
    for side in (-1, 1):
        x = 15 + side * 8
        body += (f'<path d="M{x},{6} C{x + side * 6},6 {x + side * 6},13 {x + side * 1},14" '
                 f'fill="none" stroke="{OUTLINE}" stroke-width="3.5"/>'
                 f'<path d="M{x},{6} C{x + side * 6},6 {x + side * 6},13 {x + side * 1},14" '
                 f'fill="none" stroke="{CHEESE}" stroke-width="1.5"/>')
    body += outlined('x="12.5" y="18" width="5" height="4"', CHEESE_DARK, tag="rect", width=1.5)
    body += outlined('x="8" y="22" width="14" height="5" rx="1.5"', RED, tag="rect", width=1.5)
    body += '<path d="M11,7 L11,12" stroke="#ffffff" stroke-width="1.6" stroke-linecap="round"/>'
    return svg(30, 28, body, defs)


def pictures():
    return [
        Picture("MISC/MOUSE/0", 32, 48, computer_mouse(None)),
        Picture("MISC/MOUSE/LMB/0", 32, 48, computer_mouse("left")),
        Picture("MISC/MOUSE/RMB/0", 32, 48, computer_mouse("right")),
        Picture("MISC/ARROW/LEFT/0", 24, 20, arrow("LEFT")),
        Picture("MISC/ARROW/RIGHT/0", 24, 20, arrow("RIGHT")),
        Picture("HUD/PRESS/0", 64, 22, word("PRESS", 64, CHEESE)),
        Picture("HUD/SLIDE/0", 64, 22, word("SLIDE", 64, "#9ad8ff")),
        Picture("MISC/GOOD/0", 80, 36, good()),
        Picture("MISC/SWAPARROW/0", 32, 32, swap_arrow()),
        Picture("MISC/TAB/LIT/0", 48, 32, tab_key(True)),
        Picture("MISC/TAB/UNLIT/0", 48, 32, tab_key(False)),
        Picture("misc/level complete/0", 512, 112, level_complete()),
        Picture("misc/star/lit/0", 24, 24, star(True)),
        Picture("misc/star/dim/0", 24, 24, star(False)),
        Picture("misc/highscore/local/0", 30, 28, trophy()),
    ]
