#include "media/render/software/span_fill.hpp"

#include <allegro.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace spans {
namespace {

// Texel positions with 32 fractional bits.
using Fixed = std::int64_t;
constexpr double fixedOne = 4294967296.0;
// Colour channels with 16 fractional bits.
constexpr double shadeOne = 65536.0;

// Steps larger than this many texels a pixel squash the picture below a millionth of a pixel;
// nothing sensible is drawn, and the fixed-point steps would overflow.
constexpr double largestStep = 1048576.0;

constexpr double infinity = std::numeric_limits<double>::infinity();

// Far more than the steps of a row can lose, far less than any position a picture shows.
constexpr double edgeBias = -1.0 / 65536.0;

// The target's clip rectangle, right and bottom exclusive.
struct Clip {
    int left;
    int top;
    int right;
    int bottom;
};

Clip clipOf(const BITMAP* target) {
    if (target->clip)
        return {target->cl, target->ct, target->cr, target->cb};
    return {0, 0, target->w, target->h};
}

// The first whole pixel whose centre lies at or past `v`, kept within low..high.
int firstCentreFrom(double v, int low, int high) {
    const double first = std::ceil(v - 0.5);
    if (!(first > low))
        return low;
    return first < high ? int(first) : high;
}

// The first whole pixel whose centre lies past `v`, kept within low..high.
int firstCentrePast(double v, int low, int high) {
    const double first = std::floor(v - 0.5) + 1.0;
    if (!(first > low))
        return low;
    return first < high ? int(first) : high;
}

// Corners on the 1/256-pixel grid a hardware rasteriser snaps them to, so that a corner a
// rounding error off a pixel edge covers what the edge itself would.
Point snapped(Point p) {
    return {std::nearbyint(p.x * 256.0) / 256.0, std::nearbyint(p.y * 256.0) / 256.0};
}

// Where the rows go: straight into a 32-bit memory bitmap, else through a 32-bit row that is
// read from the target, drawn on and written back, converting to the target's depth.
class Canvas {
public:
    explicit Canvas(BITMAP* target)
        : target(target), clip(clipOf(target)),
          direct(bitmap_color_depth(target) == 32 && is_memory_bitmap(target)) {
        if (!direct && clip.left < clip.right)
            stage = create_bitmap_ex(32, target->w, 1);
    }
    ~Canvas() {
        if (stage)
            destroy_bitmap(stage);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    bool usable() const {
        return clip.left < clip.right && clip.top < clip.bottom && (direct || stage);
    }
    const Clip& bounds() const { return clip; }

    // fill(pixels, count) on the pixels left..right - 1 of row y, all within the clip.
    template <class Fill> void row(int y, int left, int right, Fill&& fill) {
        const int count = right - left;
        if (direct) {
            fill(reinterpret_cast<std::uint32_t*>(target->line[y]) + left, count);
            return;
        }
        blit(target, stage, left, y, 0, 0, count, 1);
        fill(reinterpret_cast<std::uint32_t*>(stage->line[0]), count);
        blit(stage, target, 0, 0, left, y, count, 1);
    }

private:
    BITMAP* target;
    Clip clip;
    bool direct;
    BITMAP* stage = nullptr;
};

struct Edge {
    double topX;
    double topY;
    double bottomY;
    double slope;
};

// span(y, left, right) for each row of the convex polygon inside the clip: the pixels whose
// centres lie inside, a centre on a left or top edge counting as inside and one on a right or
// bottom edge as outside, so polygons sharing an edge neither overlap nor leave a gap.
template <class Span>
void scanPolygon(const Point* corners, int count, const Clip& clip, Span&& span) {
    if (count < 3 || count > 8)
        return;
    Edge edges[8];
    int edgeCount = 0;
    double top = infinity;
    double bottom = -infinity;
    for (int i = 0; i < count; ++i) {
        Point a = snapped(corners[i]);
        Point b = snapped(corners[(i + 1) % count]);
        if (!std::isfinite(a.x) || !std::isfinite(a.y))
            return;
        top = std::min(top, a.y);
        bottom = std::max(bottom, a.y);
        if (a.y == b.y)
            continue;
        // Each edge from its upper end, whichever polygon it belongs to: a shared edge then
        // gives both the same crossings to the last bit.
        if (b.y < a.y || (b.y == a.y && b.x < a.x))
            std::swap(a, b);
        edges[edgeCount++] = {a.x, a.y, b.y, (b.x - a.x) / (b.y - a.y)};
    }
    const int firstRow = firstCentreFrom(top, clip.top, clip.bottom);
    const int endRow = firstCentreFrom(bottom, clip.top, clip.bottom);
    for (int y = firstRow; y < endRow; ++y) {
        const double centre = y + 0.5;
        double left = infinity;
        double right = -infinity;
        for (int e = 0; e < edgeCount; ++e) {
            const Edge& edge = edges[e];
            if (centre < edge.topY || centre > edge.bottomY)
                continue;
            const double x = edge.topX + (centre - edge.topY) * edge.slope;
            left = std::min(left, x);
            right = std::max(right, x);
        }
        if (!(left <= right))
            continue;
        const int from = firstCentreFrom(left, clip.left, clip.right);
        const int to = firstCentreFrom(right, clip.left, clip.right);
        if (from < to)
            span(y, from, to);
    }
}

// y plus x times alpha of 0..256, each channel held at 255.
inline std::uint32_t add(std::uint32_t x, std::uint32_t y, std::uint32_t alpha) {
    std::uint32_t redBlue = (y & 0xFF00FFu) + (((x & 0xFF00FFu) * alpha >> 8) & 0xFF00FFu);
    std::uint32_t green = (y & 0xFF00u) + (((x & 0xFF00u) * alpha >> 8) & 0xFF00u);
    redBlue |= ((redBlue & 0x1000100u) >> 8) * 0xFFu;
    green |= ((green & 0x10000u) >> 8) * 0xFFu;
    return (redBlue & 0xFF00FFu) | (green & 0xFF00u);
}

// Allegro's channel positions in a 32-bit pixel; alpha is the top byte.
struct Channels {
    int red = _rgb_r_shift_32;
    int green = _rgb_g_shift_32;
    int blue = _rgb_b_shift_32;

    std::uint32_t pack(std::uint32_t r, std::uint32_t g, std::uint32_t b) const {
        return r << red | g << green | b << blue;
    }
};

// What a textured row reads: the picture, the step from pixel to pixel, and the tint as
// multipliers of 1..256 (256 leaves a channel as it is).
struct Sampler {
    unsigned char* const* rows;
    Fixed lastU;
    Fixed lastV;
    Fixed wrapU;
    Fixed wrapV;
    Fixed du;
    Fixed dv;
    Channels channels;
    std::uint32_t red;
    std::uint32_t green;
    std::uint32_t blue;
    std::uint32_t alpha;

    std::uint32_t tinted(std::uint32_t x) const {
        const Channels& c = channels;
        return (x & 0xFF000000u) |
               c.pack((((x >> c.red) & 0xFFu) * red) >> 8, (((x >> c.green) & 0xFFu) * green) >> 8,
                      (((x >> c.blue) & 0xFFu) * blue) >> 8);
    }
};

// How a row finds its texels: repeating the picture, held to its edges, or known to stay
// inside it from the first pixel to the last.
enum class Reach { wrap, clamp, inside };

template <Blend blend, bool tinted, Reach reach>
void texturedRow(std::uint32_t* out, int count, const Sampler& s, Fixed u, Fixed v) {
    constexpr bool wrap = reach == Reach::wrap;
    for (int i = 0; i < count; ++i) {
        Fixed atU = u;
        Fixed atV = v;
        if constexpr (reach == Reach::clamp) {
            atU = std::clamp<Fixed>(atU, 0, s.lastU);
            atV = std::clamp<Fixed>(atV, 0, s.lastV);
        }
        std::uint32_t x =
            reinterpret_cast<const std::uint32_t*>(s.rows[atV >> 32])[std::size_t(atU >> 32)];
        u += s.du;
        v += s.dv;
        if constexpr (wrap) {
            if (u >= s.wrapU)
                u -= s.wrapU;
            if (v >= s.wrapV)
                v -= s.wrapV;
        }
        if constexpr (blend == Blend::opaque) {
            if (x != std::uint32_t(MASK_COLOR_32))
                out[i] = tinted ? s.tinted(x) : x;
        } else {
            // Allegro's alpha rounding: any alpha left at all counts one more.
            std::uint32_t alpha = ((x >> 24) * s.alpha) >> 8;
            if (!alpha)
                continue;
            ++alpha;
            if constexpr (tinted)
                x = s.tinted(x);
            out[i] = blend == Blend::normal ? mix(x, out[i], alpha) : add(x, out[i], alpha);
        }
    }
}

using TexturedRow = void (*)(std::uint32_t*, int, const Sampler&, Fixed, Fixed);

template <Blend blend, bool tinted> TexturedRow texturedRowFor(Reach reach) {
    switch (reach) {
    case Reach::wrap:
        return texturedRow<blend, tinted, Reach::wrap>;
    case Reach::inside:
        return texturedRow<blend, tinted, Reach::inside>;
    case Reach::clamp:
        break;
    }
    return texturedRow<blend, tinted, Reach::clamp>;
}

template <Blend blend> TexturedRow texturedRowFor(bool tinted, Reach reach) {
    return tinted ? texturedRowFor<blend, true>(reach) : texturedRowFor<blend, false>(reach);
}

TexturedRow texturedRowFor(Blend blend, bool tinted, Reach reach) {
    switch (blend) {
    case Blend::opaque:
        return texturedRowFor<Blend::opaque>(tinted, reach);
    case Blend::additive:
        return texturedRowFor<Blend::additive>(tinted, reach);
    case Blend::normal:
        break;
    }
    return texturedRowFor<Blend::normal>(tinted, reach);
}

// Whether the texel positions from `first` to `last` lie inside 0..size with room to spare
// for the rounding of the steps between them.
bool staysInside(double first, double last, double size) {
    constexpr double margin = 1.0 / 1024.0;
    return std::min(first, last) >= margin && std::max(first, last) <= size - margin;
}

// `value` brought into 0..period, for a repeating picture.
double wrapped(double value, double period) {
    value -= std::floor(value / period) * period;
    return value >= period ? value - period : value;
}

// A texel position as fixed point, kept well inside what it can hold.
Fixed toFixed(double value) {
    return Fixed(std::clamp(value, -largestStep, largestStep) * fixedOne);
}

// A colour on the byte scale with 16 fractional bits.
struct Shade {
    std::int64_t r;
    std::int64_t g;
    std::int64_t b;
    std::int64_t a;
};

Shade toShade(const Rgba& c) {
    const auto channel = [](double v) {
        return std::int64_t(std::clamp(v, 0.0, 255.0) * shadeOne);
    };
    return {channel(c.r), channel(c.g), channel(c.b), channel(c.a)};
}

std::uint32_t roundedByte(std::int64_t v) {
    return std::uint32_t((v + 0x8000) >> 16);
}

template <Blend blend>
void put(std::uint32_t& pixel, std::uint32_t source, std::uint32_t alphaByte) {
    if constexpr (blend == Blend::opaque) {
        pixel = source;
    } else {
        if (!alphaByte)
            return;
        pixel = blend == Blend::normal ? mix(source, pixel, alphaByte + 1)
                                       : add(source, pixel, alphaByte + 1);
    }
}

// One colour over the row.
template <Blend blend> void solidRow(std::uint32_t* out, int count, const Shade& c) {
    const Channels channels;
    const std::uint32_t source =
        channels.pack(roundedByte(c.r), roundedByte(c.g), roundedByte(c.b));
    const std::uint32_t alpha = roundedByte(c.a);
    if (blend != Blend::opaque && !alpha)
        return;
    for (int i = 0; i < count; ++i)
        put<blend>(out[i], source, alpha);
}

// The colour stepping from `from` along the row.
template <Blend blend>
void shadedRow(std::uint32_t* out, int count, Shade from, const Shade& step) {
    const Channels channels;
    for (int i = 0; i < count; ++i) {
        put<blend>(out[i],
                   channels.pack(roundedByte(from.r), roundedByte(from.g), roundedByte(from.b)),
                   roundedByte(from.a));
        from.r += step.r;
        from.g += step.g;
        from.b += step.b;
        from.a += step.a;
    }
}

void solidRow(Blend blend, std::uint32_t* out, int count, const Shade& c) {
    if (blend == Blend::opaque)
        solidRow<Blend::opaque>(out, count, c);
    else if (blend == Blend::additive)
        solidRow<Blend::additive>(out, count, c);
    else
        solidRow<Blend::normal>(out, count, c);
}

void shadedRow(Blend blend, std::uint32_t* out, int count, const Shade& from, const Shade& step) {
    if (blend == Blend::opaque)
        shadedRow<Blend::opaque>(out, count, from, step);
    else if (blend == Blend::additive)
        shadedRow<Blend::additive>(out, count, from, step);
    else
        shadedRow<Blend::normal>(out, count, from, step);
}

// The colours at the first and last pixel of a row of `count`, as a start and a step.
void shadeAlong(const Rgba& first, const Rgba& last, int count, Shade& from, Shade& step) {
    from = toShade(first);
    const Shade to = toShade(last);
    const std::int64_t steps = std::max(count - 1, 1);
    step = {(to.r - from.r) / steps, (to.g - from.g) / steps, (to.b - from.b) / steps,
            (to.a - from.a) / steps};
}

Rgba blendOf(const Rgba& from, const Rgba& to, double t) {
    return {from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t,
            from.b + (to.b - from.b) * t, from.a + (to.a - from.a) * t};
}

} // namespace

void fillTextured(BITMAP* target, const Point* corners, int count, const Texture& texture,
                  const Tint& tint, Blend blend) {
    const BITMAP* picture = texture.picture;
    if (!target || !picture || picture->w <= 0 || picture->h <= 0 ||
        bitmap_color_depth(const_cast<BITMAP*>(picture)) != 32)
        return;
    for (const double step :
         {texture.ux, texture.uy, texture.vx, texture.vy, texture.u0, texture.v0})
        if (!std::isfinite(step))
            return;
    if (std::abs(texture.ux) > largestStep || std::abs(texture.vx) > largestStep)
        return;
    Canvas canvas(target);
    if (!canvas.usable())
        return;
    const auto multiplier = [](int byte) { return std::uint32_t(std::clamp(byte, 0, 255) + 1); };
    const double w = picture->w;
    const double h = picture->h;
    Sampler s{};
    s.rows = picture->line;
    s.lastU = (Fixed(picture->w) << 32) - 1;
    s.lastV = (Fixed(picture->h) << 32) - 1;
    s.wrapU = Fixed(picture->w) << 32;
    s.wrapV = Fixed(picture->h) << 32;
    s.du = toFixed(texture.wrap ? wrapped(texture.ux, w) : texture.ux);
    s.dv = toFixed(texture.wrap ? wrapped(texture.vx, h) : texture.vx);
    s.red = multiplier(tint.r);
    s.green = multiplier(tint.g);
    s.blue = multiplier(tint.b);
    s.alpha = multiplier(tint.a);
    const bool tinted = !tint.white();
    const TexturedRow wrapRow = texturedRowFor(blend, tinted, Reach::wrap);
    const TexturedRow clampRow = texturedRowFor(blend, tinted, Reach::clamp);
    const TexturedRow insideRow = texturedRowFor(blend, tinted, Reach::inside);
    scanPolygon(corners, count, canvas.bounds(), [&](int y, int left, int right) {
        const double centreX = left + 0.5;
        const double centreY = y + 0.5;
        // A centre that falls exactly on a texel edge takes the texel before it, however the
        // steps along the row round, as Mesa's sampling mostly does.
        double u = texture.u0 + texture.ux * centreX + texture.uy * centreY + edgeBias;
        double v = texture.v0 + texture.vx * centreX + texture.vy * centreY + edgeBias;
        TexturedRow drawRow = wrapRow;
        if (texture.wrap) {
            u = wrapped(u, w);
            v = wrapped(v, h);
        } else {
            // A row whose ends sample inside the picture samples inside it all along.
            const double across = right - left - 1;
            drawRow = staysInside(u, u + texture.ux * across, w) &&
                              staysInside(v, v + texture.vx * across, h)
                          ? insideRow
                          : clampRow;
        }
        const Fixed fu = toFixed(u);
        const Fixed fv = toFixed(v);
        canvas.row(y, left, right, [&](std::uint32_t* out, int n) { drawRow(out, n, s, fu, fv); });
    });
}

void fillShaded(BITMAP* target, const Point (&corners)[3], const Rgba (&colours)[3], Blend blend) {
    if (!target)
        return;
    const Point& p0 = corners[0];
    const Point& p1 = corners[1];
    const Point& p2 = corners[2];
    const double area = (p1.x - p0.x) * (p2.y - p0.y) - (p2.x - p0.x) * (p1.y - p0.y);
    if (!(std::abs(area) > 0.0) || !std::isfinite(area))
        return;
    Canvas canvas(target);
    if (!canvas.usable())
        return;
    // Each channel is a plane over the triangle.
    struct Plane {
        double c;
        double dx;
        double dy;
        double at(double x, double y) const { return c + dx * x + dy * y; }
    };
    const auto plane = [&](double c0, double c1, double c2) {
        const double dx = ((c1 - c0) * (p2.y - p0.y) - (c2 - c0) * (p1.y - p0.y)) / area;
        const double dy = ((c2 - c0) * (p1.x - p0.x) - (c1 - c0) * (p2.x - p0.x)) / area;
        return Plane{c0 - dx * p0.x - dy * p0.y, dx, dy};
    };
    const Plane r = plane(colours[0].r, colours[1].r, colours[2].r);
    const Plane g = plane(colours[0].g, colours[1].g, colours[2].g);
    const Plane b = plane(colours[0].b, colours[1].b, colours[2].b);
    const Plane a = plane(colours[0].a, colours[1].a, colours[2].a);
    const auto at = [&](double x, double y) {
        return Rgba{r.at(x, y), g.at(x, y), b.at(x, y), a.at(x, y)};
    };
    scanPolygon(corners, 3, canvas.bounds(), [&](int y, int left, int right) {
        Shade from{};
        Shade step{};
        shadeAlong(at(left + 0.5, y + 0.5), at(right - 0.5, y + 0.5), right - left, from, step);
        canvas.row(y, left, right,
                   [&](std::uint32_t* out, int n) { shadedRow(blend, out, n, from, step); });
    });
}

void fillSolid(BITMAP* target, const Point* corners, int count, const Rgba& colour, Blend blend) {
    if (!target)
        return;
    Canvas canvas(target);
    if (!canvas.usable())
        return;
    const Shade shade = toShade(colour);
    scanPolygon(corners, count, canvas.bounds(), [&](int y, int left, int right) {
        canvas.row(y, left, right,
                   [&](std::uint32_t* out, int n) { solidRow(blend, out, n, shade); });
    });
}

void fillWideLine(BITMAP* target, Point from, Point to, double width, const Rgba& fromColour,
                  const Rgba& toColour, Blend blend) {
    const double dx = to.x - from.x;
    const double dy = to.y - from.y;
    if (!target || !(width > 0.0) || (dx == 0.0 && dy == 0.0) || !std::isfinite(dx) ||
        !std::isfinite(dy) || !std::isfinite(width))
        return;
    Canvas canvas(target);
    if (!canvas.usable())
        return;
    const Clip& clip = canvas.bounds();
    const double half = width * 0.5;
    const auto draw = [&](int y, int left, int right, const Rgba& first, const Rgba& last) {
        Shade start{};
        Shade step{};
        shadeAlong(first, last, right - left, start, step);
        canvas.row(y, left, right,
                   [&](std::uint32_t* out, int n) { shadedRow(blend, out, n, start, step); });
    };
    if (std::abs(dx) > std::abs(dy)) {
        // Along x: the columns whose centres lie from the left end up to the right one; in
        // each, the rows whose centres lie above the line by less than half the width or below
        // it by half the width or less. Row by row, the line must pass from half the width
        // above the row's centre up to, not including, half the width below it.
        const int firstColumn = firstCentreFrom(std::min(from.x, to.x), clip.left, clip.right);
        const int endColumn = firstCentreFrom(std::max(from.x, to.x), clip.left, clip.right);
        const double slope = dy / dx;
        const int firstRow =
            firstCentreFrom(std::min(from.y, to.y) - half - 1.0, clip.top, clip.bottom);
        const int endRow =
            firstCentreFrom(std::max(from.y, to.y) + half + 1.0, clip.top, clip.bottom);
        for (int y = firstRow; y < endRow; ++y) {
            const double centre = y + 0.5;
            int left = firstColumn;
            int right = endColumn;
            if (slope == 0.0) {
                if (!(from.y >= centre - half && from.y < centre + half))
                    continue;
            } else {
                // Where the line is half the width above and below the row's centre.
                const double above = from.x + (centre - half - from.y) / slope;
                const double below = from.x + (centre + half - from.y) / slope;
                if (slope > 0.0) {
                    left = std::max(left, firstCentreFrom(above, clip.left, clip.right));
                    right = std::min(right, firstCentreFrom(below, clip.left, clip.right));
                } else {
                    left = std::max(left, firstCentrePast(below, clip.left, clip.right));
                    right = std::min(right, firstCentrePast(above, clip.left, clip.right));
                }
            }
            if (left >= right)
                continue;
            draw(y, left, right, blendOf(fromColour, toColour, (left + 0.5 - from.x) / dx),
                 blendOf(fromColour, toColour, (right - 0.5 - from.x) / dx));
        }
        return;
    }
    // Along y: the rows whose centres lie from the upper end up to the lower one; in each, the
    // columns whose centres lie from half the width left of the line up to half right of it.
    const int firstRow = firstCentreFrom(std::min(from.y, to.y), clip.top, clip.bottom);
    const int endRow = firstCentreFrom(std::max(from.y, to.y), clip.top, clip.bottom);
    for (int y = firstRow; y < endRow; ++y) {
        const double t = (y + 0.5 - from.y) / dy;
        const double x = from.x + dx * t;
        const int left = firstCentreFrom(x - half, clip.left, clip.right);
        const int right = firstCentreFrom(x + half, clip.left, clip.right);
        if (left >= right)
            continue;
        const Rgba colour = blendOf(fromColour, toColour, t);
        draw(y, left, right, colour, colour);
    }
}

} // namespace spans
