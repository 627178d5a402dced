#include "media/render/software/software_renderer.hpp"

#include "core/log_channel.hpp"
#include "core/settings.hpp"
#include "media/bitmap.hpp"
#include "media/render/pie_rim.hpp"
#include "media/render/software/screen_buffer.hpp"
#include "media/render/software/span_fill.hpp"
#include "platform/x11_window.hpp"

#include <allegro.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Some X11 full-screen drivers report the asked size while the window they show is smaller.
bool showsTheAskedSize() {
    int shownW = 0;
    int shownH = 0;
    if (!platform::shownWindowSize("Quorbel", shownW, shownH))
        return true;
    return shownW >= settings.screenWidth && shownH >= settings.screenHeight;
}

// Allegro's 32-bit alpha blend, inlined: every blended software sprite goes through it.
std::uint32_t blendRgba32(std::uint32_t x, std::uint32_t y, std::uint32_t n) {
    std::uint32_t alpha = (((x >> unsigned(_rgb_a_shift_32)) & 0xFFu) * (n + 1)) >> 8;
    if (alpha)
        ++alpha;
    return spans::mix(x, y, alpha);
}

#if defined(__SSE2__)
// ((x & mask) - (y & mask)) * alpha / 256 + addend of spans::mix, on four 32-bit lanes with
// alpha in both 16-bit halves of each. Only the low 24 bits of the product reach a pixel, so
// 32-bit lanes, multiplied by halves, give exactly what Allegro's 64-bit arithmetic gives.
inline __m128i mixLanes(__m128i x, __m128i y, __m128i mask, __m128i alphaTwice, __m128i addend) {
    const __m128i difference = _mm_sub_epi32(_mm_and_si128(x, mask), _mm_and_si128(y, mask));
    const __m128i product =
        _mm_add_epi32(_mm_mullo_epi16(difference, alphaTwice),
                      _mm_slli_epi32(_mm_mulhi_epu16(difference, alphaTwice), 16));
    return _mm_add_epi32(_mm_srli_epi32(product, 8), addend);
}

// blendRgba32 on four pixels, one 32-bit lane each.
inline __m128i blendFour(__m128i x, __m128i y, __m128i nPlusOne) {
    __m128i alpha = _mm_srli_epi32(
        _mm_mullo_epi16(_mm_and_si128(_mm_srli_epi32(x, 24), _mm_set1_epi32(0xFF)), nPlusOne), 8);
    alpha = _mm_add_epi32(
        alpha, _mm_andnot_si128(_mm_cmpeq_epi32(alpha, _mm_setzero_si128()), _mm_set1_epi32(1)));
    const __m128i alphaTwice = _mm_or_si128(alpha, _mm_slli_epi32(alpha, 16));
    const __m128i redBlueMask = _mm_set1_epi32(0xFF00FF), greenMask = _mm_set1_epi32(0xFF00);
    const __m128i redBlue = _mm_and_si128(mixLanes(x, y, redBlueMask, alphaTwice, y), redBlueMask);
    const __m128i green = _mm_and_si128(
        mixLanes(x, y, greenMask, alphaTwice, _mm_and_si128(y, greenMask)), greenMask);
    return _mm_or_si128(redBlue, green);
}
#endif

// One row of blendRgbaSprite32, eight pixels at a time where it can.
void blendRow32(const std::uint32_t* from, std::uint32_t* to, int count, unsigned long n) {
    int done = 0;
#if defined(__SSE2__)
    if (_rgb_a_shift_32 == 24) {
        const __m128i nPlusOne = _mm_set1_epi32(int(n + 1));
        const __m128i mask = _mm_set1_epi32(int(MASK_COLOR_32));
        for (; done + 8 <= count; done += 8) {
            for (int half = 0; half < 8; half += 4) {
                const __m128i x =
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + done + half));
                __m128i* const at = reinterpret_cast<__m128i*>(to + done + half);
                const __m128i y = _mm_loadu_si128(at);
                // Mask pixels keep what is under them.
                const __m128i skip = _mm_cmpeq_epi32(x, mask);
                const __m128i blended = blendFour(x, y, nPlusOne);
                _mm_storeu_si128(
                    at, _mm_or_si128(_mm_and_si128(skip, y), _mm_andnot_si128(skip, blended)));
            }
        }
    }
#endif
    for (; done < count; ++done) {
        const std::uint32_t c = from[done];
        if (c != MASK_COLOR_32)
            to[done] = blendRgba32(c, to[done], std::uint32_t(n));
    }
}

// A 32-bit picture over a 32-bit memory screen through blendRgba32, a row at a time: the
// blender is inlined instead of called through Allegro once a pixel. Same clipping and
// same skipped mask pixels as Allegro's own translucent sprite. False when it does not apply.
bool blendRgbaSprite32(BITMAP* target, BITMAP* picture, int x, int y, int alpha) {
    if (bitmap_color_depth(target) != 32 || bitmap_color_depth(picture) != 32 ||
        !is_memory_bitmap(target) || !is_memory_bitmap(picture) || !target->clip)
        return false;
    const int left = std::max(x, target->cl), top = std::max(y, target->ct);
    const int right = std::min(x + picture->w, target->cr);
    const int bottom = std::min(y + picture->h, target->cb);
    const unsigned long n = unsigned(alpha);
    for (int row = top; row < bottom; ++row) {
        const auto* from = reinterpret_cast<const std::uint32_t*>(picture->line[row - y]);
        auto* to = reinterpret_cast<std::uint32_t*>(target->line[row]);
        if (left < right)
            blendRow32(from + (left - x), to + left, right - left, n);
    }
    return true;
}

spans::Tint tintOf(const Color& c) {
    return {colorByte(c.r), colorByte(c.g), colorByte(c.b), colorByte(c.a)};
}

spans::Blend blendOf(const Color& c, bool opaque) {
    return opaque       ? spans::Blend::opaque
           : c.additive ? spans::Blend::additive
                        : spans::Blend::normal;
}

// A colour on the byte scale, components limited to 0..1 first.
spans::Rgba bytesOf(const Color& c) {
    const auto byte = [](float v) { return double(std::clamp(v, 0.0f, 1.0f)) * 255.0; };
    return {byte(c.r), byte(c.g), byte(c.b), byte(c.a)};
}

// The picture drawn for a Bitmap: the source itself, or the 32-bit copy made of a source of
// another kind.
const BITMAP* pictureOf(const Bitmap* bmp) {
    const TextureEntry* entry = bmp->texture();
    if (!entry)
        return nullptr;
    return entry->pixels ? entry->pixels : entry->soft;
}

// The picture scaled to (w x scaleX) x (h x scaleY), its scaled point (offsetX, offsetY) on
// (aboutX, aboutY), turned there by `turn` turns, clockwise on the screen.
void drawTurned(const Bitmap* bmp, double aboutX, double aboutY, double offsetX, double offsetY,
                double scaleX, double scaleY, double turn, const Color& c, bool opaque) {
    const BITMAP* picture = pictureOf(bmp);
    if (!picture || !drawTarget || scaleX == 0.0 || scaleY == 0.0)
        return;
    double cosine = 1.0;
    double sine = 0.0;
    if (turn != 0.0) {
        cosine = std::cos(turn * 2.0 * M_PI);
        sine = std::sin(turn * 2.0 * M_PI);
    }
    const double w = bmp->w * scaleX;
    const double h = bmp->h * scaleY;
    spans::Point corners[4];
    const double box[4][2] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
    for (int i = 0; i < 4; ++i) {
        const double x = box[i][0] - offsetX;
        const double y = box[i][1] - offsetY;
        corners[i] = {aboutX + x * cosine - y * sine, aboutY + x * sine + y * cosine};
    }
    // The turn undone, then the scale.
    const spans::Texture texture{picture,
                                 (offsetX - cosine * aboutX - sine * aboutY) / scaleX,
                                 cosine / scaleX,
                                 sine / scaleX,
                                 (offsetY + sine * aboutX - cosine * aboutY) / scaleY,
                                 -sine / scaleY,
                                 cosine / scaleY,
                                 false};
    spans::fillTextured(drawTarget, corners, 4, texture, tintOf(c), blendOf(c, opaque));
}

} // namespace

void SoftwareRenderer::setUp(const ScreenRequest& request) {
    gameLog << "Trying to load software renderer.\n";
    set_color_depth(settings.colorDepth);

    const int w = settings.screenWidth;
    const int h = settings.screenHeight;
    bool ready = false;
    if (request.fullScreen) {
        // X11 offers no second video page: a back buffer is the usual outcome.
        ready =
            screenBuffer.init(GFX_AUTODETECT_FULLSCREEN, w, h, BUFFER_PAGES | BUFFER_DOUBLE) == 0 &&
            screenBuffer.width() == w && screenBuffer.height() == h && showsTheAskedSize();
        if (!ready)
            errorLog << "Warning: Unable to set full screen software mode, trying a window.  "
                     << allegro_error << "\n";
    }
    if (!ready && screenBuffer.init(GFX_AUTODETECT_WINDOWED, w, h, BUFFER_DOUBLE) != 0)
        throw "Unable to set software graphics mode.";

    if (request.modeSet)
        request.modeSet();
    gameLog << "Software Renderer loaded successfully.\n" << screenBuffer.modeName();
}

void SoftwareRenderer::release() {
    screenBuffer.release();
}

void SoftwareRenderer::beginFrame() {
    // Allegro's bitmaps take drawing at any time.
}

void SoftwareRenderer::clearFrame() {
    if (drawTarget)
        clear_bitmap(drawTarget);
}

void SoftwareRenderer::present() {
    screenBuffer.present();
}

void SoftwareRenderer::createTexture(TextureEntry& entry, BITMAP* picture) {
    // The picture itself is drawn; it stays its owner's. Only 32-bit memory pictures can be
    // read a row at a time: any other is drawn from a 32-bit copy of its own, made once.
    entry.soft = picture;
    entry.w = picture->w;
    entry.h = picture->h;
    if (bitmap_color_depth(picture) == 32 && is_memory_bitmap(picture))
        return;
    BITMAP* copy = create_bitmap_ex(32, picture->w, picture->h);
    if (!copy)
        throw "Unable to make a 32-bit copy of an Allegro bitmap.";
    const int depth = bitmap_color_depth(picture);
    const int mask = bitmap_mask_color(picture);
    for (int y = 0; y < picture->h; ++y)
        for (int x = 0; x < picture->w; ++x) {
            const int c = getpixel(picture, x, y);
            _putpixel32(copy, x, y,
                        c == mask
                            ? MASK_COLOR_32
                            : makeacol32(getr_depth(depth, c), getg_depth(depth, c),
                                         getb_depth(depth, c), depth == 32 ? geta32(c) : 255));
        }
    entry.pixels = copy;
}

void SoftwareRenderer::rebuildTexture(TextureEntry&) {
    // Nothing was made that a change of display could lose.
}

void SoftwareRenderer::releaseTexture(TextureEntry&) {
    // The picture is its owner's, and a copy of it outlives a change of display.
}

void SoftwareRenderer::drawSprite(const Bitmap* bmp, double fx, double fy, const Color& c,
                                  bool opaque) {
    const BITMAP* picture = pictureOf(bmp);
    if (!picture || !drawTarget)
        return;
    const int x = int(fx);
    const int y = int(fy);
    // Untinted sprites, the most drawn, take Allegro's own sprite or the inlined blend.
    if (tintOf(c).white() && !c.additive) {
        BITMAP* source = const_cast<BITMAP*>(picture);
        if (opaque && bitmap_color_depth(source) == bitmap_color_depth(drawTarget)) {
            draw_sprite(drawTarget, source, x, y);
            return;
        }
        if (!opaque && blendRgbaSprite32(drawTarget, source, x, y, colorByte(c.a)))
            return;
    }
    drawTurned(bmp, x, y, 0.0, 0.0, 1.0, 1.0, 0.0, c, opaque);
}

void SoftwareRenderer::drawRotated(const Bitmap* bmp, double fx, double fy, float scaleX,
                                   float scaleY, float rotation, const Color& c, bool opaque) {
    const int x = int(fx);
    const int y = int(fy);
    if (rotation == 0.0f && scaleX == 1.0f && scaleY == 1.0f) {
        drawSprite(bmp, x, y, c, opaque);
        return;
    }
    const double halfW = bmp->w * double(scaleX) * 0.5;
    const double halfH = bmp->h * double(scaleY) * 0.5;
    drawTurned(bmp, x + halfW, y + halfH, halfW, halfH, scaleX, scaleY, rotation, c, opaque);
}

void SoftwareRenderer::drawPivotedScaled(const Bitmap* bmp, int x, int y, int pivotX, int pivotY,
                                         float scaleX, float scaleY, float rotation, const Color& c,
                                         bool opaque) {
    if (rotation == 0.0f && scaleX == 1.0f && scaleY == 1.0f) {
        drawSprite(bmp, double(x - pivotX), double(y - pivotY), c, opaque);
        return;
    }
    drawTurned(bmp, x, y, pivotX, pivotY, scaleX, scaleY, rotation, c, opaque);
}

void SoftwareRenderer::drawTiled(const Bitmap* bmp, int x, int y, float w, float h, float u,
                                 float v, const Color& c, bool opaque) {
    const BITMAP* picture = pictureOf(bmp);
    if (!picture || !drawTarget || bmp->w <= 0 || bmp->h <= 0)
        return;
    const double left = x;
    const double top = y;
    const spans::Point corners[4] = {
        {left, top}, {left + w, top}, {left + w, top + h}, {left, top + h}};
    // The pattern lies as OpenGL's repeating texture lays it: u picture widths to the left,
    // and from the bottom edge up, v picture heights down.
    const spans::Texture texture{picture,
                                 double(u) * bmp->w - left,
                                 1.0,
                                 0.0,
                                 -top - double(h) - double(v) * bmp->h,
                                 0.0,
                                 1.0,
                                 true};
    spans::fillTextured(drawTarget, corners, 4, texture, tintOf(c), blendOf(c, opaque));
}

void SoftwareRenderer::drawPie(const Bitmap* bmp, int x, int y, int radius, float startAngle,
                               float endAngle, const Color& c, bool opaque) {
    const BITMAP* picture = pictureOf(bmp);
    const PieRim rim = pieRim(startAngle, endAngle);
    if (!picture || !drawTarget || rim.steps < 2 || radius == 0)
        return;
    // The picture spread over the disc's square, upside down as the other renderers map it:
    // the rim straight below the centre shows the picture's top row.
    const double r = radius;
    const double halfW = bmp->w * 0.5;
    const double halfH = bmp->h * 0.5;
    const spans::Texture texture{
        picture, halfW - halfW * x / r, halfW / r, 0.0, halfH + halfH * y / r, 0.0, -halfH / r,
        false};
    const spans::Tint tint = tintOf(c);
    const spans::Blend blend = blendOf(c, opaque);
    const auto rimPoint = [&](int i) {
        const double a = rim.angle(i);
        return spans::Point{x + std::sin(a) * r, y + std::cos(a) * r};
    };
    spans::Point triangle[3] = {{double(x), double(y)}, rimPoint(0), {}};
    for (int i = 1; i < rim.steps; ++i) {
        triangle[2] = rimPoint(i);
        spans::fillTextured(drawTarget, triangle, 3, texture, tint, blend);
        triangle[1] = triangle[2];
    }
}

void SoftwareRenderer::drawGradientRect(int x, int y, int w, int h, const Color& topLeft,
                                        const Color& topRight, const Color& bottomRight,
                                        const Color& bottomLeft) {
    if (!drawTarget)
        return;
    const double left = x;
    const double top = y;
    const double right = double(x) + w;
    const double bottom = double(y) + h;
    const spans::Rgba tl = bytesOf(topLeft);
    const spans::Rgba tr = bytesOf(topRight);
    const spans::Rgba br = bytesOf(bottomRight);
    const spans::Rgba bl = bytesOf(bottomLeft);
    const auto same = [](const spans::Rgba& a, const spans::Rgba& b) {
        return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
    };
    // Rectangles blend by alpha whatever their colours' additive flags.
    if (same(tl, tr) && same(tl, br) && same(tl, bl)) {
        const spans::Point corners[4] = {
            {left, top}, {right, top}, {right, bottom}, {left, bottom}};
        spans::fillSolid(drawTarget, corners, 4, tl, spans::Blend::normal);
        return;
    }
    // Two triangles split from the top-left corner to the bottom-right, as OpenGL splits the
    // quad: each blends its three corners' colours.
    spans::fillShaded(drawTarget, {{left, top}, {right, top}, {right, bottom}}, {tl, tr, br},
                      spans::Blend::normal);
    spans::fillShaded(drawTarget, {{left, top}, {right, bottom}, {left, bottom}}, {tl, br, bl},
                      spans::Blend::normal);
}

void SoftwareRenderer::drawLine(int x1, int y1, int x2, int y2, int width, const Color& from,
                                const Color& to) {
    if (!drawTarget)
        return;
    const spans::Blend blend =
        from.additive || to.additive ? spans::Blend::additive : spans::Blend::normal;
    spans::fillWideLine(drawTarget, {double(x1), double(y1)}, {double(x2), double(y2)}, width,
                        bytesOf(from), bytesOf(to), blend);
}

void SoftwareRenderer::setClipRect(int x, int y, int w, int h) {
    if (!drawTarget)
        return;
    // Allegro keeps a clip's corner on the bitmap, so one wholly off it would still let the
    // nearest edge through: an empty clip is said as one.
    const long long left = std::max<long long>(x, 0);
    const long long top = std::max<long long>(y, 0);
    const long long right = std::min<long long>((long long)x + w, drawTarget->w);
    const long long bottom = std::min<long long>((long long)y + h, drawTarget->h);
    set_clip_state(drawTarget, TRUE);
    if (left >= right || top >= bottom)
        set_clip_rect(drawTarget, 0, 0, -1, -1);
    else
        set_clip_rect(drawTarget, int(left), int(top), int(right) - 1, int(bottom) - 1);
}

void SoftwareRenderer::clearClipRect() {
    if (drawTarget)
        set_clip_rect(drawTarget, 0, 0, drawTarget->w - 1, drawTarget->h - 1);
}

void SoftwareRenderer::saveScreenshot(const std::string&) {
    // Screenshots are taken of OpenGL frames only.
}
