// Filling shapes into an Allegro bitmap a row span at a time, as a textured or shaded polygon
// rasteriser does: pixels whose centres lie inside, textures point sampled at those centres,
// tinted by multiplying each channel, blended by alpha or added. Every fill keeps to the
// target's clip rectangle. A 32-bit memory target is written in place; any other goes through
// a 32-bit copy of each row span.
#pragma once

#include <cstdint>

struct BITMAP;

namespace spans {

// x over y by alpha of 0..256, Allegro's own 32-bit blend: red and blue side by side, then
// green. The alpha byte of the result is 0, as Allegro leaves it.
inline std::uint32_t mix(std::uint32_t x, std::uint32_t y, std::uint32_t alpha) {
    const std::uint32_t redBlue =
        ((((x & 0xFF00FFu) - (y & 0xFF00FFu)) * alpha >> 8) + y) & 0xFF00FFu;
    const std::uint32_t green =
        ((((x & 0xFF00u) - (y & 0xFF00u)) * alpha >> 8) + (y & 0xFF00u)) & 0xFF00u;
    return redBlue | green;
}

enum class Blend { opaque, normal, additive };

struct Point {
    double x;
    double y;
};

// Colour channels on the byte scale, 0..255 each.
struct Rgba {
    double r;
    double g;
    double b;
    double a;
};

// A 32-bit memory picture and where it lies: the target point (x, y) shows the picture point
// (u0 + ux x + uy y, v0 + vx x + vy y), in picture pixels. Outside the picture it repeats
// (`wrap`) or gives its nearest edge texel.
struct Texture {
    const BITMAP* picture;
    double u0, ux, uy;
    double v0, vx, vy;
    bool wrap;
};

// Channels multiplied into every texel, on the byte scale: 255 leaves a channel as it is.
struct Tint {
    int r;
    int g;
    int b;
    int a;
    bool white() const { return r >= 255 && g >= 255 && b >= 255; }
};

// The convex polygon of up to eight corners, in order, textured. Opaque keeps the picture's
// mask colour transparent; normal blends by the texel's alpha times the tint's.
void fillTextured(BITMAP* target, const Point* corners, int count, const Texture& texture,
                  const Tint& tint, Blend blend);

// The triangle with one colour per corner, blended across it.
void fillShaded(BITMAP* target, const Point (&corners)[3], const Rgba (&colours)[3], Blend blend);

// The convex polygon of up to eight corners in one colour.
void fillSolid(BITMAP* target, const Point* corners, int count, const Rgba& colour, Blend blend);

// A line `width` pixels wide as OpenGL's wide lines are: a run of pixels across the line's
// minor axis at each pixel along its major one, from the first end up to the second, the
// colour blended from one end to the other along the major axis.
void fillWideLine(BITMAP* target, Point from, Point to, double width, const Rgba& fromColour,
                  const Rgba& toColour, Blend blend);

} // namespace spans
