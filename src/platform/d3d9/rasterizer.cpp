#include "platform/d3d9/rasterizer.hpp"

#include "platform/d3d9/rgb565.hpp"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define QUORBEL_AVX2_SPANS 1
#endif

namespace d3d9 {
namespace {

// Vertex positions are snapped to 1/256 pixel, so edges are walked exactly in integers.
using Fixed = std::int64_t;
constexpr Fixed subpixelOne = 256;
constexpr Fixed subpixelHalf = subpixelOne / 2;
// Farther out than any screen; keeps the edge products within 64 bits.
constexpr double coordinateLimit = 1 << 20;

// Attributes step along a span in 32.32 fixed point, in unsigned words so that absurd
// inputs wrap instead of overflowing.
using Step = std::uint64_t;
constexpr double fractionOne = 4294967296.0;
constexpr double attributeLimit = 1 << 28;
// Texel coordinates are rounded to 1/256 texel before the texel is picked, so a centre that
// falls on a texel boundary picks the same texel whatever the float error.
constexpr double texelBias = 1.0 / 512;

struct Point {
    Fixed x;
    Fixed y;
};

// std::llround without the library call, for finite values: the difference from the truncated
// value is exact, so halves round away from zero as there.
inline std::int64_t roundHalfAway(double value) {
    const std::int64_t whole = std::int64_t(value);
    const double rest = value - double(whole);
    return whole + (rest >= 0.5) - (rest <= -0.5);
}

Fixed snap(float value) {
    return roundHalfAway(std::clamp(double(value), -coordinateLimit, coordinateLimit) *
                         double(subpixelOne));
}

Fixed ceilDiv(Fixed numerator, Fixed denominator) {
    Fixed quotient = numerator / denominator;
    if (quotient * denominator < numerator)
        ++quotient;
    return quotient;
}

// Walks an edge from a down to b (a.y < b.y) row by row, giving on each row the first column
// whose pixel centre lies at or right of the edge: left edges start there, right edges end
// there, so a centre exactly on an edge goes to the triangle on its right. Exact: the edge's
// x on a row is kept as a whole part and a remainder over a common denominator.
class Edge {
public:
    Edge(const Point& a, const Point& b, Fixed firstRow) {
        const Fixed dy = b.y - a.y, dx = b.x - a.x;
        denominator = subpixelOne * dy;
        // Column c is at or right of the edge on the row whose centre is at y when
        // c * 256 * dy >= a.x * dy + (y - a.y) * dx - 128 * dy.
        const Fixed centre = firstRow * subpixelOne + subpixelHalf;
        divide(a.x * dy + (centre - a.y) * dx - subpixelHalf * dy, column, remainder);
        divide(subpixelOne * dx, stepColumn, stepRemainder);
    }

    Fixed first() const { return remainder > 0 ? column + 1 : column; }

    void nextRow() {
        column += stepColumn;
        remainder += stepRemainder;
        if (remainder >= denominator) {
            remainder -= denominator;
            ++column;
        }
    }

private:
    // Rounds the quotient down, leaving 0 <= rest < denominator.
    void divide(Fixed numerator, Fixed& quotient, Fixed& rest) const {
        quotient = numerator / denominator;
        rest = numerator % denominator;
        if (rest < 0) {
            rest += denominator;
            --quotient;
        }
    }

    Fixed denominator;
    Fixed column;
    Fixed remainder;
    Fixed stepColumn;
    Fixed stepRemainder;
};

Step toStep(double value) {
    if (!std::isfinite(value))
        return 0;
    const double limited = std::clamp(value, -attributeLimit, attributeLimit);
    return Step(roundHalfAway(limited * fractionOne));
}

int wholePart(Step value) {
    return int(std::int64_t(value) >> 32);
}

int channel(Step value) {
    return std::clamp(wholePart(value), 0, 255);
}

// n / 255 rounded to nearest, for 0 <= n <= 255 * 255 * 2.
inline int div255(int n) {
    n += 128;
    return (n + (n >> 8)) >> 8;
}

inline int mul255(int a, int b) {
    return div255(a * b);
}

struct Axis {
    int size;
    bool wrap;
    bool powerOfTwo;

    bool contains(int texel) const { return texel >= 0 && texel < size; }

    int index(int texel) const {
        if (wrap) {
            if (powerOfTwo)
                return texel & (size - 1);
            const int rest = texel % size;
            return rest < 0 ? rest + size : rest;
        }
        return texel < 0 ? 0 : (texel >= size ? size - 1 : texel);
    }
};

enum class Blend { replace, alpha, add, general };

// The attributes, in the order r, g, b, a, u, v.
constexpr int attributeCount = 6;
using Attributes = Step[attributeCount];

struct SpanSetup {
    const std::uint32_t* texels;
    int textureWidth;
    Axis u;
    Axis v;
    // The colour of flat triangles.
    int r, g, b, a;
    BlendFactor source;
    BlendFactor destination;
    Attributes step;
};

int factor(BlendFactor f, int alpha) {
    switch (f) {
    case BlendFactor::zero:
        return 0;
    case BlendFactor::one:
        return 255;
    case BlendFactor::sourceAlpha:
        return alpha;
    case BlendFactor::inverseSourceAlpha:
        return 255 - alpha;
    }
    return 0;
}

// Three colour channels in the 16-bit lanes of one word (blue, green, red from the bottom), so
// that one multiplication scales all three and one rounding rounds them.
using Lanes = std::uint64_t;
constexpr Lanes laneBytes = 0x000000FF00FF00FFull;
constexpr Lanes laneHalves = 0x0000008000800080ull;
constexpr Lanes laneNinthBits = 0x0000000100010001ull;

constexpr Lanes toLanes(int r, int g, int b) {
    return Lanes(b) | Lanes(g) << 16 | Lanes(r) << 32;
}

// The colour bytes of an ARGB texel.
inline Lanes texelLanes(std::uint32_t texel) {
    const Lanes t = texel;
    return (t & 0xFF) | (t & 0xFF00) << 8 | (t & 0xFF0000) << 16;
}

// div255 of each lane, for lanes up to 255 * 255: no carry reaches the next lane.
inline Lanes div255Lanes(Lanes n) {
    n += laneHalves;
    return ((n + ((n >> 8) & laneBytes)) >> 8) & laneBytes;
}

// mul255 of each lane by one factor 0..255.
inline Lanes scaleLanes(Lanes lanes, int f) {
    return div255Lanes(lanes * Lanes(f));
}

inline int redLane(Lanes c) {
    return int(c >> 32 & 0xFF);
}
inline int greenLane(Lanes c) {
    return int(c >> 16 & 0xFF);
}
inline int blueLane(Lanes c) {
    return int(c & 0xFF);
}

inline std::uint16_t packLanes(Lanes c) {
    return packRgb565(redLane(c), greenLane(c), blueLane(c));
}

inline Lanes lanes565(std::uint16_t p) {
    return toLanes(red565(p), green565(p), blue565(p));
}

// Where the colour before blending comes from: the texel alone, the texel with its alpha
// times one alpha (a white tint), the texel or nothing times one colour, or the texel or
// nothing times the interpolated colour.
enum class Colour { texel, fade, flat, gouraud };
// How texels are found: no texture; a span whose texels all lie inside the picture; a span
// that needs wrapping or clamping.
enum class Sampling { none, inside, addressed };

#if defined(__SSE2__)
// Eight pixels side by side, one 16-bit lane each.
using Eight = __m128i;

// div255 of each lane, for lanes up to 255 * 255: (x + (x >> 8)) >> 8 is (x * 257) >> 16.
inline Eight div255Eight(Eight n) {
    return _mm_mulhi_epu16(_mm_add_epi16(n, _mm_set1_epi16(128)), _mm_set1_epi16(257));
}

// The nearest 5-bit (levels 31) or 6-bit (63) value of each 8-bit lane, as the tables give it.
inline Eight quantiseEight(Eight c, int levels) {
    const Eight m =
        _mm_add_epi16(_mm_mullo_epi16(c, _mm_set1_epi16(short(levels))), _mm_set1_epi16(128));
    return _mm_mulhi_epu16(m, _mm_set1_epi16(257));
}

inline Eight expandEight(Eight value, int up, int down) {
    return _mm_or_si128(_mm_slli_epi16(value, up), _mm_srli_epi16(value, down));
}

#if defined(QUORBEL_AVX2_SPANS)
// The same span arithmetic sixteen pixels at a time, where the processor has the wide lanes.
#define WIDE_LANES __attribute__((target("avx2"), always_inline)) inline
using Sixteen = __m256i;

bool hasWideLanes() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

WIDE_LANES Sixteen div255Sixteen(Sixteen n) {
    return _mm256_mulhi_epu16(_mm256_add_epi16(n, _mm256_set1_epi16(128)), _mm256_set1_epi16(257));
}

WIDE_LANES Sixteen quantiseSixteen(Sixteen c, short levels) {
    const Sixteen m =
        _mm256_add_epi16(_mm256_mullo_epi16(c, _mm256_set1_epi16(levels)), _mm256_set1_epi16(128));
    return _mm256_mulhi_epu16(m, _mm256_set1_epi16(257));
}

// One byte of sixteen ARGB texels, eight in each half, as sixteen lanes in texel order: the
// pack works within each 128-bit half, so the quarters are put back in order after it.
WIDE_LANES Sixteen texelByteSixteen(Sixteen low, Sixteen high, int shift) {
    const Sixteen byteMask = _mm256_set1_epi32(0xFF);
    const Sixteen packed =
        _mm256_packs_epi32(_mm256_and_si256(_mm256_srli_epi32(low, shift), byteMask),
                           _mm256_and_si256(_mm256_srli_epi32(high, shift), byteMask));
    return _mm256_permute4x64_epi64(packed, 0xD8);
}

WIDE_LANES Sixteen blendSixteen(Sixteen source, Sixteen destination, Sixteen alpha, Sixteen rest,
                                bool add) {
    const Sixteen scaled = div255Sixteen(_mm256_mullo_epi16(source, alpha));
    if (add)
        return _mm256_min_epi16(_mm256_add_epi16(scaled, destination), _mm256_set1_epi16(255));
    return _mm256_add_epi16(scaled, div255Sixteen(_mm256_mullo_epi16(destination, rest)));
}

WIDE_LANES Sixteen packSixteen(Sixteen r, Sixteen g, Sixteen b) {
    return _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi16(quantiseSixteen(r, 31), 11),
                                           _mm256_slli_epi16(quantiseSixteen(g, 63), 5)),
                           quantiseSixteen(b, 31));
}

// A row of texels one per pixel, sixteen pixels at a time; returns how many it filled, a
// multiple of sixteen. Lane by lane the arithmetic of fillTexelsByEight.
template <Colour C, Blend Mode>
__attribute__((target("avx2"))) int fillTexelRowBySixteen(std::uint16_t* out, int count,
                                                          const std::uint32_t* from,
                                                          const SpanSetup& s) {
    const int whole = count & ~15;
    const Sixteen tintAlpha = _mm256_set1_epi16(short(s.a));
    const Sixteen tintRed = _mm256_set1_epi16(short(s.r));
    const Sixteen tintGreen = _mm256_set1_epi16(short(s.g));
    const Sixteen tintBlue = _mm256_set1_epi16(short(s.b));
    const Sixteen full = _mm256_set1_epi16(255);
    for (int done = 0; done < whole; done += 16) {
        const Sixteen low = _mm256_loadu_si256(reinterpret_cast<const Sixteen*>(from + done));
        const Sixteen high = _mm256_loadu_si256(reinterpret_cast<const Sixteen*>(from + done + 8));
        Sixteen sb = texelByteSixteen(low, high, 0);
        Sixteen sg = texelByteSixteen(low, high, 8);
        Sixteen sr = texelByteSixteen(low, high, 16);
        auto* const at = reinterpret_cast<Sixteen*>(out + done);
        if constexpr (Mode == Blend::replace) {
            _mm256_storeu_si256(at, packSixteen(sr, sg, sb));
            continue;
        }
        // The top byte needs no mask.
        Sixteen sa = _mm256_permute4x64_epi64(
            _mm256_packs_epi32(_mm256_srli_epi32(low, 24), _mm256_srli_epi32(high, 24)), 0xD8);
        if constexpr (C != Colour::texel)
            sa = div255Sixteen(_mm256_mullo_epi16(sa, tintAlpha));
        if constexpr (C == Colour::flat) {
            sr = div255Sixteen(_mm256_mullo_epi16(sr, tintRed));
            sg = div255Sixteen(_mm256_mullo_epi16(sg, tintGreen));
            sb = div255Sixteen(_mm256_mullo_epi16(sb, tintBlue));
        }
        const Sixteen dst = _mm256_loadu_si256(at);
        const Sixteen dr5 = _mm256_srli_epi16(dst, 11);
        const Sixteen dg6 = _mm256_and_si256(_mm256_srli_epi16(dst, 5), _mm256_set1_epi16(63));
        const Sixteen db5 = _mm256_and_si256(dst, _mm256_set1_epi16(31));
        const Sixteen dr = _mm256_or_si256(_mm256_slli_epi16(dr5, 3), _mm256_srli_epi16(dr5, 2));
        const Sixteen dg = _mm256_or_si256(_mm256_slli_epi16(dg6, 2), _mm256_srli_epi16(dg6, 4));
        const Sixteen db = _mm256_or_si256(_mm256_slli_epi16(db5, 3), _mm256_srli_epi16(db5, 2));
        const Sixteen rest = _mm256_sub_epi16(full, sa);
        constexpr bool add = Mode == Blend::add;
        _mm256_storeu_si256(at, packSixteen(blendSixteen(sr, dr, sa, rest, add),
                                            blendSixteen(sg, dg, sa, rest, add),
                                            blendSixteen(sb, db, sa, rest, add)));
    }
    return whole;
}
#undef WIDE_LANES
#endif

// Spans of a picture inside its texture, eight pixels at a time: alpha blended (the
// commonest), copied opaque (backgrounds) or added under a tint (particles). Lane by lane the
// same arithmetic as one pixel at a time; a pixel of alpha 0 comes out as it was because
// expanding and quantising round-trip. Returns how many pixels it filled, a multiple of eight.
template <Colour C, Blend Mode>
inline __attribute__((always_inline)) int fillTexelsByEight(std::uint16_t* out, int count, Step& u,
                                                            Step& v, const SpanSetup& s) {
    const Eight byteMask = _mm_set1_epi32(0xFF);
    const Eight tintAlpha = _mm_set1_epi16(short(s.a));
    const Eight tintRed = _mm_set1_epi16(short(s.r));
    const Eight tintGreen = _mm_set1_epi16(short(s.g));
    const Eight tintBlue = _mm_set1_epi16(short(s.b));
    const Eight full = _mm_set1_epi16(255);
    auto group = [&](const std::uint32_t* from, std::uint16_t* at) __attribute__((always_inline)) {
        const Eight low = _mm_loadu_si128(reinterpret_cast<const Eight*>(from));
        const Eight high = _mm_loadu_si128(reinterpret_cast<const Eight*>(from + 4));
        auto channel = [&](int shift) {
            return _mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(low, shift), byteMask),
                                   _mm_and_si128(_mm_srli_epi32(high, shift), byteMask));
        };
        // The top byte needs no mask.
        auto alpha = [&] {
            return _mm_packs_epi32(_mm_srli_epi32(low, 24), _mm_srli_epi32(high, 24));
        };
        Eight sb = channel(0), sg = channel(8), sr = channel(16);
        if constexpr (Mode == Blend::replace) {
            const Eight packed =
                _mm_or_si128(_mm_or_si128(_mm_slli_epi16(quantiseEight(sr, 31), 11),
                                          _mm_slli_epi16(quantiseEight(sg, 63), 5)),
                             quantiseEight(sb, 31));
            _mm_storeu_si128(reinterpret_cast<Eight*>(at), packed);
            return;
        }
        Eight sa = alpha();
        if constexpr (C != Colour::texel)
            sa = div255Eight(_mm_mullo_epi16(sa, tintAlpha));
        if constexpr (C == Colour::flat) {
            sr = div255Eight(_mm_mullo_epi16(sr, tintRed));
            sg = div255Eight(_mm_mullo_epi16(sg, tintGreen));
            sb = div255Eight(_mm_mullo_epi16(sb, tintBlue));
        }
        const Eight dst = _mm_loadu_si128(reinterpret_cast<const Eight*>(at));
        const Eight dr = expandEight(_mm_srli_epi16(dst, 11), 3, 2);
        const Eight dg =
            expandEight(_mm_and_si128(_mm_srli_epi16(dst, 5), _mm_set1_epi16(63)), 2, 4);
        const Eight db = expandEight(_mm_and_si128(dst, _mm_set1_epi16(31)), 3, 2);
        const Eight rest = _mm_sub_epi16(full, sa);
        auto blend = [&](Eight source, Eight destination) {
            const Eight scaled = div255Eight(_mm_mullo_epi16(source, sa));
            if constexpr (Mode == Blend::add)
                return _mm_min_epi16(_mm_add_epi16(scaled, destination), full);
            else
                return _mm_add_epi16(scaled, div255Eight(_mm_mullo_epi16(destination, rest)));
        };
        const Eight packed =
            _mm_or_si128(_mm_or_si128(_mm_slli_epi16(quantiseEight(blend(sr, dr), 31), 11),
                                      _mm_slli_epi16(quantiseEight(blend(sg, dg), 63), 5)),
                         quantiseEight(blend(sb, db), 31));
        _mm_storeu_si128(reinterpret_cast<Eight*>(at), packed);
    };
    const int whole = count & ~7;
    if (s.step[4] == Step(1) << 32 && s.step[5] == 0) {
        // A sprite drawn at its own size steps one texel per pixel along a row: its texels are
        // read straight from the row instead of gathered one by one.
        const std::uint32_t* from = s.texels + wholePart(v) * s.textureWidth + wholePart(u);
        int done = 0;
#if defined(QUORBEL_AVX2_SPANS)
        if (whole >= 16 && hasWideLanes())
            done = fillTexelRowBySixteen<C, Mode>(out, whole, from, s);
#endif
        for (; done < whole; done += 8)
            group(from + done, out + done);
        u += Step(whole) << 32;
        return whole;
    }
    alignas(16) std::uint32_t texels[8];
    for (int done = 0; done < whole; done += 8) {
        for (std::uint32_t& texel : texels) {
            texel = s.texels[wholePart(v) * s.textureWidth + wholePart(u)];
            u += s.step[4];
            v += s.step[5];
        }
        group(texels, out + done);
    }
    return whole;
}

// Spans of one colour blended over the back buffer (shades over the board, untextured
// particles), eight pixels at a time. The colour's share of each pixel is the same all along,
// so only the back buffer's share is worked out per pixel.
template <Blend Mode> int fillColourByEight(std::uint16_t* out, int count, const SpanSetup& s) {
    const int whole = count & ~7;
    const Eight full = _mm_set1_epi16(255);
    const Eight sr = _mm_set1_epi16(short(mul255(s.r, s.a)));
    const Eight sg = _mm_set1_epi16(short(mul255(s.g, s.a)));
    const Eight sb = _mm_set1_epi16(short(mul255(s.b, s.a)));
    const Eight rest = _mm_set1_epi16(short(255 - s.a));
    for (int done = 0; done < whole; done += 8) {
        std::uint16_t* const at = out + done;
        const Eight dst = _mm_loadu_si128(reinterpret_cast<const Eight*>(at));
        const Eight dr = expandEight(_mm_srli_epi16(dst, 11), 3, 2);
        const Eight dg =
            expandEight(_mm_and_si128(_mm_srli_epi16(dst, 5), _mm_set1_epi16(63)), 2, 4);
        const Eight db = expandEight(_mm_and_si128(dst, _mm_set1_epi16(31)), 3, 2);
        auto blend = [&](Eight source, Eight destination) {
            if constexpr (Mode == Blend::add)
                return _mm_min_epi16(_mm_add_epi16(source, destination), full);
            else
                return _mm_add_epi16(source, div255Eight(_mm_mullo_epi16(destination, rest)));
        };
        const Eight packed =
            _mm_or_si128(_mm_or_si128(_mm_slli_epi16(quantiseEight(blend(sr, dr), 31), 11),
                                      _mm_slli_epi16(quantiseEight(blend(sg, dg), 63), 5)),
                         quantiseEight(blend(sb, db), 31));
        _mm_storeu_si128(reinterpret_cast<Eight*>(at), packed);
    }
    return whole;
}
#endif

template <Colour C, Sampling S, Blend Mode>
inline __attribute__((always_inline)) void fillSpan(std::uint16_t* out, int count,
                                                    const Attributes& start, const SpanSetup& s) {
    Step r = start[0], g = start[1], b = start[2], a = start[3], u = start[4], v = start[5];
#if defined(__SSE2__)
    if constexpr (S == Sampling::inside && (((C == Colour::texel || C == Colour::fade) &&
                                             (Mode == Blend::alpha || Mode == Blend::replace)) ||
                                            (C != Colour::gouraud && Mode == Blend::add))) {
        const int done = fillTexelsByEight<C, Mode>(out, count, u, v, s);
        out += done;
        count -= done;
    }
    if constexpr (S == Sampling::none && C == Colour::flat &&
                  (Mode == Blend::alpha || Mode == Blend::add)) {
        // Nothing to add, or a plain fill: the pixel loop below is quick enough.
        if (s.a != 0 && !(Mode == Blend::alpha && s.a == 255)) {
            const int done = fillColourByEight<Mode>(out, count, s);
            out += done;
            count -= done;
        }
    }
#endif
    const Lanes flat = toLanes(s.r, s.g, s.b);
    for (std::uint16_t* const end = out + count; out != end; ++out) {
        Lanes colour = flat;
        int cr = s.r, cg = s.g, cb = s.b, sa = s.a;
        if constexpr (C == Colour::gouraud) {
            cr = channel(r);
            cg = channel(g);
            cb = channel(b);
            sa = channel(a);
            colour = toLanes(cr, cg, cb);
            r += s.step[0];
            g += s.step[1];
            b += s.step[2];
            a += s.step[3];
        }
        if constexpr (S != Sampling::none) {
            const int column = S == Sampling::inside ? wholePart(u) : s.u.index(wholePart(u));
            const int row = S == Sampling::inside ? wholePart(v) : s.v.index(wholePart(v));
            const std::uint32_t texel = s.texels[row * s.textureWidth + column];
            u += s.step[4];
            v += s.step[5];
            if constexpr (C == Colour::texel) {
                colour = texelLanes(texel);
                sa = int(texel >> 24);
            } else if constexpr (C == Colour::fade) {
                colour = texelLanes(texel);
                sa = mul255(sa, int(texel >> 24));
            } else {
                colour = div255Lanes(Lanes(cr * int((texel >> 16) & 0xFF)) << 32 |
                                     Lanes(cg * int((texel >> 8) & 0xFF)) << 16 |
                                     Lanes(cb * int(texel & 0xFF)));
                sa = mul255(sa, int(texel >> 24));
            }
        }
        if constexpr (Mode == Blend::replace) {
            *out = packLanes(colour);
        } else {
            if constexpr (Mode != Blend::general) {
                if (sa == 0)
                    continue;
            }
            if constexpr (Mode == Blend::alpha) {
                if (sa == 255) {
                    *out = packLanes(colour);
                    continue;
                }
            }
            const Lanes dst = lanes565(*out);
            if constexpr (Mode == Blend::alpha) {
                // Never above 255: each term is at most its share of 255.
                *out = packLanes(scaleLanes(colour, sa) + scaleLanes(dst, 255 - sa));
            } else if constexpr (Mode == Blend::add) {
                // Sums up to 510: a ninth bit marks the lanes to saturate.
                const Lanes sum = scaleLanes(colour, sa) + dst;
                const Lanes over = (sum >> 8) & laneNinthBits;
                *out = packLanes((sum | over * 0xFF) & laneBytes);
            } else {
                const int fs = factor(s.source, sa), fd = factor(s.destination, sa);
                *out =
                    packRgb565(std::min(255, div255(redLane(colour) * fs + redLane(dst) * fd)),
                               std::min(255, div255(greenLane(colour) * fs + greenLane(dst) * fd)),
                               std::min(255, div255(blueLane(colour) * fs + blueLane(dst) * fd)));
            }
        }
    }
}

using SpanFunction = void (*)(std::uint16_t*, int, const Attributes&, const SpanSetup&);

// A block of rows, each one span of count pixels below the last, start holding the first
// row's attributes at its first pixel: the span's set-up is paid once for the block.
template <Colour C, Sampling S, Blend Mode>
void fillRows(std::uint16_t* out, int stride, int rows, int count, const Attributes& first,
              const Attributes& perRow, const SpanSetup& s) {
    Attributes start;
    for (int k = 0; k < attributeCount; ++k)
        start[k] = first[k];
    for (int row = 0; row < rows; ++row, out += stride) {
        fillSpan<C, S, Mode>(out, count, start, s);
        for (int k = 0; k < attributeCount; ++k)
            start[k] += perRow[k];
    }
}

using RowsFunction = void (*)(std::uint16_t*, int, int, int, const Attributes&, const Attributes&,
                              const SpanSetup&);

struct Spans {
    using Function = SpanFunction;
    template <Colour C, Sampling S, Blend Mode> static Function of() {
        return fillSpan<C, S, Mode>;
    }
};

struct Rows {
    using Function = RowsFunction;
    template <Colour C, Sampling S, Blend Mode> static Function of() {
        return fillRows<C, S, Mode>;
    }
};

template <class Kind, Colour C, Sampling S> typename Kind::Function pick(Blend mode) {
    switch (mode) {
    case Blend::replace:
        return Kind::template of<C, S, Blend::replace>();
    case Blend::alpha:
        return Kind::template of<C, S, Blend::alpha>();
    case Blend::add:
        return Kind::template of<C, S, Blend::add>();
    case Blend::general:
        return Kind::template of<C, S, Blend::general>();
    }
    return nullptr;
}

template <class Kind, Sampling S> typename Kind::Function pick(Colour colour, Blend mode) {
    switch (colour) {
    case Colour::texel:
        return pick<Kind, Colour::texel, S>(mode);
    case Colour::fade:
        return pick<Kind, Colour::fade, S>(mode);
    case Colour::flat:
        return pick<Kind, Colour::flat, S>(mode);
    case Colour::gouraud:
        return pick<Kind, Colour::gouraud, S>(mode);
    }
    return nullptr;
}

SpanFunction spanFor(Colour colour, Sampling sampling, Blend mode) {
    switch (sampling) {
    case Sampling::none:
        return pick<Spans, Sampling::none>(
            colour == Colour::texel || colour == Colour::fade ? Colour::flat : colour, mode);
    case Sampling::inside:
        return pick<Spans, Sampling::inside>(colour, mode);
    case Sampling::addressed:
        return pick<Spans, Sampling::addressed>(colour, mode);
    }
    return nullptr;
}

// Blocks of rows whose texels all lie inside the picture, or that have no texture.
RowsFunction plainRowsFor(Colour colour, bool textured, Blend mode) {
    if (!textured)
        return pick<Rows, Sampling::none>(
            colour == Colour::texel || colour == Colour::fade ? Colour::flat : colour, mode);
    return pick<Rows, Sampling::inside>(colour, mode);
}

Blend blendOf(const RasterState& state) {
    using F = BlendFactor;
    if (!state.blend || (state.source == F::one && state.destination == F::zero))
        return Blend::replace;
    if (state.source == F::sourceAlpha && state.destination == F::inverseSourceAlpha)
        return Blend::alpha;
    if (state.source == F::sourceAlpha && state.destination == F::one)
        return Blend::add;
    return Blend::general;
}

Axis axisOf(int size, bool wrap) {
    return {size, wrap, (size & (size - 1)) == 0};
}

} // namespace

namespace {

// What filling one triangle needs once its corners and attributes are worked out.
struct TrianglePlan {
    Point p[3];
    Fixed cross;
    Fixed firstRow;
    Fixed endRow;
    Fixed originColumn;
    SpanSetup setup;
    Colour colour;
    // The attributes at the centre of (originColumn, firstRow), and their steps per row.
    Attributes rowStart;
    Attributes perRow;
    SpanFunction plainSpan;
    SpanFunction addressedSpan;
    RowsFunction plainRows;
};

// False when the triangle draws nothing.
bool planTriangle(const RasterState& state, const PretransformedVertex& first,
                  const PretransformedVertex& second, const PretransformedVertex& third,
                  TrianglePlan& plan) {
    const PretransformedVertex* vertex[3] = {&first, &second, &third};
    for (const PretransformedVertex* corner : vertex)
        if (!std::isfinite(corner->x) || !std::isfinite(corner->y))
            return false;
    Point* p = plan.p;
    for (int i = 0; i < 3; ++i)
        p[i] = {snap(vertex[i]->x), snap(vertex[i]->y)};
    // Top to bottom.
    if (p[1].y < p[0].y) {
        std::swap(p[0], p[1]);
        std::swap(vertex[0], vertex[1]);
    }
    if (p[2].y < p[1].y) {
        std::swap(p[1], p[2]);
        std::swap(vertex[1], vertex[2]);
    }
    if (p[1].y < p[0].y) {
        std::swap(p[0], p[1]);
        std::swap(vertex[0], vertex[1]);
    }
    // Positive when the middle corner lies right of the long edge from top to bottom.
    plan.cross = (p[1].x - p[0].x) * (p[2].y - p[0].y) - (p[2].x - p[0].x) * (p[1].y - p[0].y);
    if (plan.cross == 0)
        return false;
    plan.firstRow = std::max<Fixed>(ceilDiv(p[0].y - subpixelHalf, subpixelOne), state.clipTop);
    plan.endRow = std::min<Fixed>(ceilDiv(p[2].y - subpixelHalf, subpixelOne), state.clipBottom);
    if (plan.firstRow >= plan.endRow || state.clipLeft >= state.clipRight)
        return false;

    const IDirect3DTexture9* texture = state.texture;
    SpanSetup& setup = plan.setup;
    setup = SpanSetup{};
    double values[3][attributeCount] = {};
    for (int i = 0; i < 3; ++i) {
        const D3DCOLOR diffuse = vertex[i]->diffuse;
        values[i][0] = (diffuse >> 16) & 0xFF;
        values[i][1] = (diffuse >> 8) & 0xFF;
        values[i][2] = diffuse & 0xFF;
        values[i][3] = (texture && !state.modulateAlpha) ? 255 : diffuse >> 24;
        if (texture) {
            values[i][4] = double(vertex[i]->u) * texture->width() + texelBias;
            values[i][5] = double(vertex[i]->v) * texture->height() + texelBias;
        }
    }
    bool gouraud = false;
    for (int i = 1; i < 3; ++i)
        for (int k = 0; k < 4; ++k)
            gouraud = gouraud || values[i][k] != values[0][k];
    const bool white =
        values[0][0] == 255 && values[0][1] == 255 && values[0][2] == 255 && values[0][3] == 255;
    const bool whiteTint = values[0][0] == 255 && values[0][1] == 255 && values[0][2] == 255;
    plan.colour = gouraud     ? Colour::gouraud
                  : white     ? Colour::texel
                  : whiteTint ? Colour::fade
                              : Colour::flat;
    setup.r = int(values[0][0]);
    setup.g = int(values[0][1]);
    setup.b = int(values[0][2]);
    setup.a = int(values[0][3]);
    if (texture) {
        setup.texels = texture->texels();
        setup.textureWidth = int(texture->width());
        setup.u = axisOf(int(texture->width()), state.wrapU);
        setup.v = axisOf(int(texture->height()), state.wrapV);
    }
    setup.source = state.source;
    setup.destination = state.destination;

    // Plane of each attribute over the screen, from the snapped corners, as its value at the
    // centre of one pixel near the triangle and its steps per column and per row.
    const double x0 = double(p[0].x) / subpixelOne, y0 = double(p[0].y) / subpixelOne;
    const double x1 = double(p[1].x) / subpixelOne - x0, y1 = double(p[1].y) / subpixelOne - y0;
    const double x2 = double(p[2].x) / subpixelOne - x0, y2 = double(p[2].y) / subpixelOne - y0;
    const double area = x1 * y2 - x2 * y1;
    plan.originColumn = std::clamp<Fixed>(Fixed(std::floor(x0)), state.clipLeft, state.clipRight);
    // Colours round to nearest.
    const double bias[attributeCount] = {0.5, 0.5, 0.5, 0.5, 0, 0};
    // A usable area makes an attribute that is the same at every corner come out level: its
    // steps are zero and it starts at its corners' value.
    const bool levelsExact = area != 0 && std::isfinite(area);
    for (int k = 0; k < attributeCount; ++k) {
        const double d1 = values[1][k] - values[0][k], d2 = values[2][k] - values[0][k];
        if (levelsExact && d1 == 0 && d2 == 0) {
            setup.step[k] = 0;
            plan.perRow[k] = 0;
            plan.rowStart[k] = toStep(values[0][k] + bias[k]);
            continue;
        }
        const double column = (d1 * y2 - d2 * y1) / area, row = (d2 * x1 - d1 * x2) / area;
        setup.step[k] = toStep(column);
        plan.perRow[k] = toStep(row);
        plan.rowStart[k] =
            toStep(values[0][k] + bias[k] + column * (double(plan.originColumn) + 0.5 - x0) +
                   row * (double(plan.firstRow) + 0.5 - y0));
    }

    const Blend blend = blendOf(state);
    plan.plainSpan = spanFor(plan.colour, texture ? Sampling::inside : Sampling::none, blend);
    plan.addressedSpan = spanFor(plan.colour, Sampling::addressed, blend);
    plan.plainRows = plainRowsFor(plan.colour, texture != nullptr, blend);
    return true;
}

// Fills count columns of one row from column left, start holding the attributes there.
inline void fillSpanFrom(const ColorBuffer& buffer, const TrianglePlan& plan,
                         const Attributes& start, Fixed row, Fixed left, int count) {
    const SpanSetup& setup = plan.setup;
    // The texel coordinates change evenly along a span, so its ends tell whether every texel
    // of it lies inside the picture.
    const Step last = Step(count - 1);
    const bool inside =
        !setup.texels || (setup.u.contains(wholePart(start[4])) &&
                          setup.u.contains(wholePart(start[4] + setup.step[4] * last)) &&
                          setup.v.contains(wholePart(start[5])) &&
                          setup.v.contains(wholePart(start[5] + setup.step[5] * last)));
    (inside ? plan.plainSpan : plan.addressedSpan)(buffer.pixels + row * buffer.width + left, count,
                                                   start, setup);
}

// Fills columns left..right-1 of one row, rowStart holding the attributes of the row at the
// plan's origin column.
void fillRow(const ColorBuffer& buffer, const TrianglePlan& plan, const Attributes& rowStart,
             Fixed row, Fixed left, Fixed right) {
    const SpanSetup& setup = plan.setup;
    Attributes start;
    for (int k = 0; k < attributeCount; ++k)
        start[k] = rowStart[k] + setup.step[k] * Step(left - plan.originColumn);
    fillSpanFrom(buffer, plan, start, row, left, int(right - left));
}

// Calls span(row, left, right) for each row of the triangle, top to bottom, with the columns
// it fills there after clipping (left >= right when none).
template <class Span> void walkRows(const RasterState& state, const TrianglePlan& plan, Span span) {
    const Point* p = plan.p;
    const bool middleOnRight = plan.cross > 0;
    const Fixed middleRow =
        std::clamp(ceilDiv(p[1].y - subpixelHalf, subpixelOne), plan.firstRow, plan.endRow);
    Edge longEdge(p[0], p[2], plan.firstRow);
    for (int half = 0; half < 2; ++half) {
        const bool upper = half == 0;
        const Fixed begin = upper ? plan.firstRow : middleRow,
                    end = upper ? middleRow : plan.endRow;
        if (begin == end)
            continue;
        Edge shortEdge = upper ? Edge(p[0], p[1], begin) : Edge(p[1], p[2], begin);
        Edge& leftEdge = middleOnRight ? longEdge : shortEdge;
        Edge& rightEdge = middleOnRight ? shortEdge : longEdge;
        for (Fixed row = begin; row < end; ++row) {
            span(row, std::max<Fixed>(leftEdge.first(), state.clipLeft),
                 std::min<Fixed>(rightEdge.first(), state.clipRight));
            leftEdge.nextRow();
            rightEdge.nextRow();
        }
    }
}

void fillPlanned(const ColorBuffer& buffer, const RasterState& state, TrianglePlan& plan) {
    walkRows(state, plan, [&](Fixed row, Fixed left, Fixed right) {
        if (left < right)
            fillRow(buffer, plan, plan.rowStart, row, left, right);
        for (int k = 0; k < attributeCount; ++k)
            plan.rowStart[k] += plan.perRow[k];
    });
}

// The attributes of both triangles agree on every pixel: same steps, and the same value at
// one pixel (the steps are exact, so one pixel settles all).
bool samePlane(const TrianglePlan& a, const TrianglePlan& b) {
    if (a.colour != b.colour || a.plainSpan != b.plainSpan || a.setup.r != b.setup.r ||
        a.setup.g != b.setup.g || a.setup.b != b.setup.b || a.setup.a != b.setup.a)
        return false;
    for (int k = 0; k < attributeCount; ++k) {
        const Step atOrigin = b.rowStart[k] + b.perRow[k] * Step(a.firstRow - b.firstRow) +
                              b.setup.step[k] * Step(a.originColumn - b.originColumn);
        if (a.setup.step[k] != b.setup.step[k] || a.perRow[k] != b.perRow[k] ||
            a.rowStart[k] != atOrigin)
            return false;
    }
    return true;
}

// Whether every texel of a block of rows, each count pixels long, lies inside the picture,
// start holding the first row's attributes at its first pixel. The texel coordinates change
// evenly across the block, so its corners settle it, as long as steps this small cannot carry
// a coordinate round; false when unsure.
bool texelsAllInside(const SpanSetup& setup, const Attributes& start, const Attributes& perRow,
                     int count, int rows) {
    if (!setup.texels)
        return true;
    constexpr std::int64_t smallStep = std::int64_t(1) << 48;
    for (const Step step : {setup.step[4], setup.step[5], perRow[4], perRow[5]})
        if (std::int64_t(step) >= smallStep || std::int64_t(step) <= -smallStep)
            return false;
    const Step across = Step(count - 1), down = Step(rows - 1);
    auto within = [&](const Axis& axis, int k) {
        const Step first = start[k], last = start[k] + setup.step[k] * across;
        return axis.contains(wholePart(first)) && axis.contains(wholePart(last)) &&
               axis.contains(wholePart(first + perRow[k] * down)) &&
               axis.contains(wholePart(last + perRow[k] * down));
    };
    return within(setup.u, 4) && within(setup.v, 5);
}

// First column (row) whose pixel centre lies at or after the snapped coordinate.
Fixed firstCentreFrom(Fixed value) {
    return ceilDiv(value - subpixelHalf, subpixelOne);
}

} // namespace

void fillTriangle(const ColorBuffer& buffer, const RasterState& state,
                  const PretransformedVertex& first, const PretransformedVertex& second,
                  const PretransformedVertex& third) {
    TrianglePlan plan;
    if (planTriangle(state, first, second, third, plan))
        fillPlanned(buffer, state, plan);
}

// The two triangles of a fan of four corners that share one plane: on each row where their
// spans meet, one span, so a turned sprite's rows are not cut in two at the diagonal. False,
// having drawn nothing, when the planes differ.
bool fillJoinedFan(const ColorBuffer& buffer, const RasterState& state,
                   const PretransformedVertex (&corner)[4]) {
    TrianglePlan first, second;
    if (!planTriangle(state, corner[0], corner[1], corner[2], first) ||
        !planTriangle(state, corner[0], corner[2], corner[3], second) || !samePlane(first, second))
        return false;
    const Fixed top = std::min(first.firstRow, second.firstRow);
    const Fixed bottom = std::max(first.endRow, second.endRow);
    thread_local std::vector<std::pair<Fixed, Fixed>> secondSpans;
    secondSpans.assign(std::size_t(bottom - top), {0, 0});
    walkRows(state, second, [&](Fixed row, Fixed left, Fixed right) {
        secondSpans[std::size_t(row - top)] = {left, right};
    });
    // Both are drawn with the first's plane, which is the second's too.
    auto draw = [&](Fixed row, Fixed left, Fixed right) {
        Attributes rowStart;
        for (int k = 0; k < attributeCount; ++k)
            rowStart[k] = first.rowStart[k] + first.perRow[k] * Step(row - first.firstRow);
        fillRow(buffer, first, rowStart, row, left, right);
    };
    walkRows(state, first, [&](Fixed row, Fixed left, Fixed right) {
        if (left >= right)
            return;
        std::pair<Fixed, Fixed>& other = secondSpans[std::size_t(row - top)];
        if (other.first < other.second && (other.second == left || right == other.first)) {
            left = std::min(left, other.first);
            right = std::max(right, other.second);
            other = {0, 0};
        }
        draw(row, left, right);
    });
    for (Fixed row = top; row < bottom; ++row) {
        const std::pair<Fixed, Fixed>& other = secondSpans[std::size_t(row - top)];
        if (other.first < other.second)
            draw(row, other.first, other.second);
    }
    return true;
}

bool fillRectangleFan(const ColorBuffer& buffer, const RasterState& state,
                      const PretransformedVertex (&corner)[4]) {
    Point q[4];
    for (int i = 0; i < 4; ++i) {
        if (!std::isfinite(corner[i].x) || !std::isfinite(corner[i].y))
            return false;
        q[i] = {snap(corner[i].x), snap(corner[i].y)};
    }
    // Upright, whichever way round the fan goes: each side either level or plumb.
    const bool levelFirst =
        q[0].y == q[1].y && q[1].x == q[2].x && q[2].y == q[3].y && q[3].x == q[0].x;
    const bool plumbFirst =
        q[0].x == q[1].x && q[1].y == q[2].y && q[2].x == q[3].x && q[3].y == q[0].y;
    if (!levelFirst && !plumbFirst)
        return false;
    TrianglePlan upper, lower;
    if (!planTriangle(state, corner[0], corner[1], corner[2], upper) ||
        !planTriangle(state, corner[0], corner[2], corner[3], lower) || !samePlane(upper, lower))
        return false;
    // The two triangles share their diagonal and split every row between them: together they
    // cover the pixels whose centres lie inside, each row one span.
    const Fixed left = std::max<Fixed>(firstCentreFrom(std::min(q[0].x, q[2].x)), state.clipLeft);
    const Fixed right = std::min<Fixed>(firstCentreFrom(std::max(q[0].x, q[2].x)), state.clipRight);
    const Fixed endRow = std::min(upper.endRow, lower.endRow);
    if (upper.firstRow != lower.firstRow || upper.endRow != lower.endRow)
        return false;
    if (left >= right || upper.firstRow >= endRow)
        return true;
    // Every row starts at the same column: its attributes there step by one row's worth.
    Attributes start;
    for (int k = 0; k < attributeCount; ++k)
        start[k] = upper.rowStart[k] + upper.setup.step[k] * Step(left - upper.originColumn);
    const int count = int(right - left);
    const int rows = int(endRow - upper.firstRow);
    std::uint16_t* out = buffer.pixels + upper.firstRow * buffer.width + left;
    if (texelsAllInside(upper.setup, start, upper.perRow, count, rows)) {
        upper.plainRows(out, buffer.width, rows, count, start, upper.perRow, upper.setup);
        return true;
    }
    for (Fixed row = upper.firstRow; row < endRow; ++row) {
        fillSpanFrom(buffer, upper, start, row, left, count);
        for (int k = 0; k < attributeCount; ++k)
            start[k] += upper.perRow[k];
    }
    return true;
}

void clearColorBuffer(const ColorBuffer& buffer, D3DCOLOR color) {
    const std::uint16_t pixel =
        packRgb565(int((color >> 16) & 0xFF), int((color >> 8) & 0xFF), int(color & 0xFF));
    std::fill(buffer.pixels, buffer.pixels + std::size_t(buffer.width) * buffer.height, pixel);
}

} // namespace d3d9
