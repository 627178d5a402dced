"""The entries of the menus' lists (levels, profiles, the bonus chart) and the thumbnail's
frame. Level entries leave a clear window for the level's slice, drawn under them."""

import re

import art_board
from art_core import (CHEESE, CHEESE_DARK, OUTLINE, WOOD, WOOD_DARK, WOOD_LIGHT, Picture,
                      diagonal_gradient, lighter, outlined, svg, text, vertical_gradient)

# Where the level list puts the slice, in the entry picture's own pixels.
WINDOW = (150, 8, 112, 67)


def card_colours(active):
    if active:
        return "#f59a4a", "#c8561c", "#ffd040"
    return "#a8744a", "#744424", WOOD_LIGHT


def rounded(x0, y0, x1, y1, r):
    return (f"M{x0 + r},{y0} L{x1 - r},{y0} Q{x1},{y0} {x1},{y0 + r} L{x1},{y1 - r} "
            f"Q{x1},{y1} {x1 - r},{y1} L{x0 + r},{y1} Q{x0},{y1} {x0},{y1 - r} L{x0},{y0 + r} "
            f"Q{x0},{y0} {x0 + r},{y0} Z")


def bevel(width, height, inset=5, r=10):
    """A raised edge lit from the top left: light on the top and left, shade on the others."""
    edge = rounded(inset, inset, width - inset, height - inset, r)
    return (f'<linearGradient id="bv" gradientUnits="userSpaceOnUse" x1="0" y1="0" '
            f'x2="{min(width, height) * 0.9:.0f}" y2="{min(width, height):.0f}">'
            f'<stop offset="0" stop-color="#ffffff" stop-opacity="0.7"/>'
            f'<stop offset="0.45" stop-color="#ffffff" stop-opacity="0.15"/>'
            f'<stop offset="0.55" stop-color="{OUTLINE}" stop-opacity="0.15"/>'
            f'<stop offset="1" stop-color="{OUTLINE}" stop-opacity="0.55"/></linearGradient>'
            f'<path d="{edge}" fill="none" stroke="url(#bv)" stroke-width="3"/>')


def card(width, height, active, hole=None, band=None):
    top, bottom, border = card_colours(active)
    defs = vertical_gradient("c", top, bottom)
    outer = f"M14,2 L{width - 14},2 Q{width - 2},2 {width - 2},14 L{width - 2},{height - 14} " \
            f"Q{width - 2},{height - 2} {width - 14},{height - 2} L14,{height - 2} " \
            f"Q2,{height - 2} 2,{height - 14} L2,14 Q2,2 14,2 Z"
    shape = outer
    if hole:
        x, y, w, h = hole
        shape += f" M{x},{y} L{x},{y + h} L{x + w},{y + h} L{x + w},{y} Z"
    body = f'<path d="{shape}" fill="url(#c)" fill-rule="evenodd"/>'
    body += f'<path d="{outer}" fill="none" stroke="{OUTLINE}" stroke-width="2"/>'
    if band:
        body += (f'<path d="M3,{band} L{width - 3},{band} L{width - 3},{height - 14} '
                 f'Q{width - 3},{height - 3} {width - 14},{height - 3} L14,{height - 3} '
                 f'Q3,{height - 3} 3,{height - 14} Z" fill="{OUTLINE}" '
                 f'opacity="0.18"/>')
    body += bevel(width, height)
    if active:
        body += (f'<path d="{outer}" fill="none" stroke="{border}" stroke-width="3" '
                 f'transform="translate(0,0)" opacity="0.9"/>'
                 f'<path d="{outer}" fill="none" stroke="{OUTLINE}" stroke-width="1"/>')
    if hole:
        x, y, w, h = hole
        frame_defs = diagonal_gradient("w", WOOD_LIGHT, WOOD_DARK)
        defs += frame_defs
        ring = (f"M{x - 4},{y - 4} L{x + w + 4},{y - 4} L{x + w + 4},{y + h + 4} "
                f"L{x - 4},{y + h + 4} Z M{x},{y} L{x},{y + h} L{x + w},{y + h} L{x + w},{y} Z")
        body += f'<path d="{ring}" fill="url(#w)" fill-rule="evenodd"/>'
        body += (f'<rect x="{x - 4}" y="{y - 4}" width="{w + 8}" height="{h + 8}" fill="none" '
                 f'stroke="{OUTLINE}" stroke-width="2"/>'
                 f'<rect x="{x - 1}" y="{y - 1}" width="{w + 2}" height="{h + 2}" fill="none" '
                 f'stroke="{OUTLINE}" stroke-width="2"/>')
    return svg(width, height, body, defs)


def level_entry(active):
    return card(276, 83, active, hole=WINDOW)


def thumbnail_frame():
    """A dark screen in a bevelled wooden frame; the level's picture covers all but the rim."""
    defs = (vertical_gradient("t", "#3a3048", "#1e1826") +
            diagonal_gradient("w", WOOD_LIGHT, WOOD_DARK))
    body = (f'<rect x="1" y="1" width="202" height="152" rx="4" fill="url(#w)" '
            f'stroke="{OUTLINE}" stroke-width="2"/>')
    body += (f'<path d="M3,150 L3,3 L200,3" fill="none" stroke="#ffe0b8" stroke-width="1.5"/>'
             f'<path d="M4,151 L201,151 L201,4" fill="none" stroke="{OUTLINE}" '
             f'stroke-width="1.5" opacity="0.6"/>')
    body += (f'<rect x="6" y="6" width="192" height="142" rx="2" fill="url(#t)" '
             f'stroke="{OUTLINE}" stroke-width="1.5"/>')
    body += ('<path d="M7,147 L7,7 L197,7" fill="none" stroke="#000000" stroke-width="2" '
             'opacity="0.5"/>')
    return svg(204, 154, body, defs)


def profile_entry(active):
    return card(276, 97, active, band=46)


def padlock():
    defs = vertical_gradient("l", "#fff0a0", CHEESE_DARK)
    body = (f'<path d="M7,13 L7,9 A5,5 0 0 1 17,9 L17,13" fill="none" stroke="{OUTLINE}" '
            f'stroke-width="5"/>'
            f'<path d="M7,13 L7,9 A5,5 0 0 1 17,9 L17,13" fill="none" stroke="#c9ccd3" '
            f'stroke-width="2.5"/>')
    body += outlined('x="3" y="12" width="18" height="14" rx="3"', "url(#l)", tag="rect")
    body += outlined('cx="12" cy="18" r="2"', OUTLINE, tag="circle", width=1)
    body += f'<path d="M12,19 L12,22.5" stroke="{OUTLINE}" stroke-width="2"/>'
    return svg(24, 28, body, defs)


def embedded(svg_text, prefix, x, y, size):
    """Another picture's SVG placed inside this one, its ids made unique."""
    inner = re.sub(r'id="', f'id="{prefix}', svg_text)
    inner = inner.replace("url(#", f"url(#{prefix}")
    inner = inner.replace('<svg xmlns="http://www.w3.org/2000/svg" ',
                          f'<svg x="{x}" y="{y}" ', 1)
    inner = re.sub(r'width="32" height="32"', f'width="{size}" height="{size}"', inner, count=1)
    return inner


BONUS_POINTS = (("BANANAS", 15, art_board.bananas), ("GRAPES", 14, art_board.grapes),
                ("COIN1", 10, lambda: art_board.coin(1)), ("CHEESE", 30, art_board.cheese),
                ("STRAWBERRY", 45, art_board.strawberry), ("COIN5", 50, lambda: art_board.coin(5)),
                ("PAWICON", 60, art_board.pawicon))


def bonus_entry(active):
    base = card(276, 83, active)
    body = text(138, 22, "BONUS POINTS", 13, fill=CHEESE, outline_width=2)
    for i, (name, points, make) in enumerate(BONUS_POINTS):
        x = 14 + i * 36
        body += embedded(make(), f"b{i}", x, 28, 30)
        body += text(x + 15, 74, str(points), 12, fill="#ffffff", outline_width=2)
    return base.replace("</svg>", body + "</svg>")


def pictures():
    return [
        Picture("GUI/LEVEL/ACTIVE/0", 276, 83, level_entry(True)),
        Picture("GUI/LEVEL/INACTIVE/0", 276, 83, level_entry(False)),
        Picture("GUI/LEVEL/THUMBNAIL/BG/0", 204, 154, thumbnail_frame()),
        Picture("GUI/PROFILE/ACTIVE/0", 276, 97, profile_entry(True)),
        Picture("GUI/PROFILE/INACTIVE/0", 276, 97, profile_entry(False)),
        Picture("GUI/PROFILE/LOCKED/0", 24, 28, padlock()),
        Picture("GUI/BONUS/ACTIVE/0", 276, 83, bonus_entry(True)),
        Picture("GUI/BONUS/INACTIVE/0", 276, 83, bonus_entry(False)),
    ]
