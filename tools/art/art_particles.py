"""Particle pictures: square power-of-two sprites drawn from 4 to 128 pixels, often added onto
the screen. Glows keep one colour and fade by alpha, so adding them only brightens."""

import math

from art_core import OUTLINE, Picture, radial_alpha, seeded, star_points, svg

RAINBOW = ("#ff5a4a", "#ff9a2a", "#ffe23a", "#6ee04a", "#3ad6c8", "#4a9aff", "#a86aff", "#ff6ad0")


def glow(size, colour, core=None):
    defs = radial_alpha("g", colour, 1.0, 0.0, mid=(0.35, 0.75))
    c = size / 2
    body = f'<circle cx="{c}" cy="{c}" r="{c}" fill="url(#g)"/>'
    if core:
        defs += radial_alpha("k", core, 1.0, 0.0)
        body += f'<circle cx="{c}" cy="{c}" r="{c * 0.45}" fill="url(#k)"/>'
    return svg(size, size, body, defs)


def shard_cloud():
    """Glass shards flying apart. Added onto the screen under OpenGL, drawn whole by the
    software renderer: bright warm faces that add up to near white on every world's plate,
    each with a dark edge that outlines it where nothing is added, and no haze."""
    rng = seeded("shardcloud")
    body = ""
    for _ in range(16):
        a = rng.uniform(0, 2 * math.pi)
        d = rng.uniform(9, 25)
        x, y = 32 + d * math.cos(a), 32 + d * math.sin(a)
        s = rng.uniform(4.0, 6.0)
        turn = math.degrees(a)
        face = rng.choice(("#fff6c8", "#ffe27a", "#ffffff"))
        body += (f'<polygon points="{x - s:.2f},{y:.2f} {x:.2f},{y - s * 0.55:.2f} '
                 f'{x + s:.2f},{y:.2f} {x:.2f},{y + s * 0.55:.2f}" fill="{face}" '
                 f'stroke="{OUTLINE}" stroke-width="1.2" stroke-linejoin="round" '
                 f'transform="rotate({turn:.1f} {x:.1f} {y:.1f})"/>')
    return svg(64, 64, body)


def sparkle(colour):
    defs = radial_alpha("g", colour, 0.55, 0.0)
    body = '<circle cx="16" cy="16" r="16" fill="url(#g)"/>'
    body += f'<polygon points="{star_points(16, 16, 14, 3.2, points=4, turn=-90)}" fill="{colour}"/>'
    body += f'<polygon points="{star_points(16, 16, 6, 2.4, points=4, turn=-45)}" fill="#ffffff"/>'
    return svg(32, 32, body, defs)


def wave():
    """A crisp ring with a fainter inner echo and a few glints: it reads as a ring even where
    the renderer shows every kept pixel at full strength."""
    body = ('<circle cx="32" cy="32" r="27" fill="none" stroke="#ffffff" stroke-width="4"/>'
            '<circle cx="32" cy="32" r="20.5" fill="none" stroke="#ffffff" stroke-width="1.6" '
            'opacity="0.6" stroke-dasharray="6 4"/>')
    for i in range(6):
        a = math.radians(i * 60 + 15)
        glint = star_points(32 + 27 * math.cos(a), 32 + 27 * math.sin(a), 4.5, 1.4, points=4)
        body += f'<polygon points="{glint}" fill="#ffffff"/>'
    return svg(64, 64, body)


def star():
    defs = radial_alpha("g", "#fff2a0", 0.8, 0.0)
    body = '<circle cx="16" cy="16" r="12" fill="url(#g)"/>'
    body += f'<polygon points="{star_points(16, 16.5, 14, 6)}" fill="#ffe45c"/>'
    body += f'<polygon points="{star_points(16, 16.5, 7, 3)}" fill="#ffffff"/>'
    return svg(32, 32, body, defs)


def puff():
    """A small cloud of round lobes with shade on their lower right and a dark rim, so it
    shows on light plates as on dark ones (puffs are blended, not added)."""
    body = ""
    lobes = ((11, 18, 7), (21, 18, 7.5), (16, 12, 7.5), (9, 12.5, 4.5), (23.5, 11.5, 4.5))
    for x, y, r in lobes:
        body += f'<circle cx="{x}" cy="{y}" r="{r + 1.3}" fill="{OUTLINE}"/>'
    for x, y, r in lobes:
        body += f'<circle cx="{x}" cy="{y}" r="{r}" fill="#fff8ec"/>'
    for x, y, r in lobes:
        body += (f'<path d="M{x + r * 0.95:.1f},{y + r * 0.3:.1f} A{r},{r} 0 0 1 '
                 f'{x - r * 0.3:.1f},{y + r * 0.95:.1f}" fill="none" stroke="#c8bcae" '
                 f'stroke-width="1.6"/>')
    body += '<circle cx="13" cy="10" r="2.2" fill="#ffffff"/>'
    return svg(32, 32, body)


def pictures():
    result = [
        Picture("particles/blue/0", 64, 64, glow(64, "#58a8ff", core="#d8ecff"), mode="particle"),
        Picture("particles/shardcloud/0", 64, 64, shard_cloud(), mode="crisp"),
        Picture("particles/wave/0", 64, 64, wave(), mode="particle"),
        Picture("particles/star/0", 32, 32, star(), mode="particle"),
        Picture("particles/newpuff/0", 32, 32, puff(), mode="crisp"),
    ]
    for i, colour in enumerate(RAINBOW, 1):
        result.append(Picture(f"particles/rainbow{i}/0", 32, 32, sparkle(colour), mode="particle"))
    return result
