#include "media/render/software/software_renderer.hpp"

#include "core/log_channel.hpp"
#include "core/settings.hpp"
#include "media/bitmap.hpp"
#include "media/render/software/screen_buffer.hpp"
#include "platform/x11_window.hpp"

#include <allegro.h>

#include <algorithm>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Allegro's itofix shifts left, which is undefined for the negative positions of pictures
// larger than the screen (play's background); a product is not.
fixed toFixed(int value) {
    return fixed(value * 65536);
}

// Some X11 full-screen drivers report the asked size while the window they show is smaller.
bool showsTheAskedSize() {
    int shownW = 0;
    int shownH = 0;
    if (!platform::shownWindowSize("Quorbel", shownW, shownH))
        return true;
    return shownW >= settings.screenWidth && shownH >= settings.screenHeight;
}

// Allegro's 32-bit alpha blend, inlined: every blended software sprite goes through it.
unsigned long blendRgba32(unsigned long x, unsigned long y, unsigned long n) {
    unsigned long alpha = (((x >> unsigned(_rgb_a_shift_32)) & 0xFF) * (n + 1)) >> 8;
    if (alpha)
        ++alpha;
    const unsigned long redBlue = (((x & 0xFF00FF) - (y & 0xFF00FF)) * alpha / 256 + y) & 0xFF00FF;
    const unsigned long green =
        (((x & 0xFF00) - (y & 0xFF00)) * alpha / 256 + (y & 0xFF00)) & 0xFF00;
    return redBlue | green;
}

#if defined(__SSE2__)
// ((x & mask) - (y & mask)) * alpha / 256 + addend of blendRgba32, on four 32-bit lanes with
// alpha in both 16-bit halves of each. Only the low 24 bits of the product reach a pixel, so
// 32-bit lanes, multiplied by halves, give exactly what its 64-bit arithmetic gives.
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
            to[done] = std::uint32_t(blendRgba32(c, to[done], n));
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

// Two colours of one screen depth mixed channel by channel, x over y with `alpha` of 0..255.
// Only screens of less than 32 bits come here, so clarity beats speed.
unsigned long mixAtDepth(int depth, unsigned long x, unsigned long y, unsigned long alpha) {
    const auto mix = [alpha](int from, int to) { return to + (from - to) * int(alpha) / 255; };
    const int cx = int(x);
    const int cy = int(y);
    return unsigned(makecol_depth(depth, mix(getr_depth(depth, cx), getr_depth(depth, cy)),
                                  mix(getg_depth(depth, cx), getg_depth(depth, cy)),
                                  mix(getb_depth(depth, cx), getb_depth(depth, cy))));
}

// A 32-bit picture over a screen of another depth, by its alpha times the colour's.
template <int depth> unsigned long blendRgbaAt(unsigned long x, unsigned long y, unsigned long n) {
    const int picture = int(x);
    const unsigned long alpha = (unsigned(geta32(picture)) * (n + 1)) >> 8;
    const int source = makecol_depth(depth, getr32(picture), getg32(picture), getb32(picture));
    return mixAtDepth(depth, unsigned(source), y, alpha);
}

// A picture without alpha, by the colour's alpha alone.
template <int depth> unsigned long blendTransAt(unsigned long x, unsigned long y, unsigned long n) {
    return mixAtDepth(depth, x, y, n);
}

// Pictures with an alpha channel blend by it, times the colour's alpha; others by the
// colour's alpha alone.
void setAlphaTimesColorBlender(int alpha) {
    set_blender_mode_ex(blendTransAt<15>, blendTransAt<16>, blendTransAt<24>, blendRgba32,
                        blendRgbaAt<15>, blendRgbaAt<16>, blendRgbaAt<24>, 0, 0, 0, alpha);
}

// Allegro's own turning routine, with the positions in fixed point.
void pivotScaled(BITMAP* sprite, fixed x, fixed y, fixed pivotX, fixed pivotY, fixed angle,
                 fixed scale) {
    drawTarget->vtable->pivot_scaled_sprite_flip(drawTarget, sprite, x, y, pivotX, pivotY, angle,
                                                 scale, FALSE);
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
    // The picture itself is drawn; it stays its owner's.
    entry.soft = picture;
    entry.w = picture->w;
    entry.h = picture->h;
}

void SoftwareRenderer::rebuildTexture(TextureEntry&) {
    // Nothing was made that a change of display could lose.
}

void SoftwareRenderer::releaseTexture(TextureEntry&) {
    // The picture is its owner's: there is nothing of ours to free.
}

void SoftwareRenderer::drawSprite(const Bitmap* bmp, double fx, double fy, const Color& c,
                                  bool opaque) {
    BITMAP* soft = bmp->allegroBitmap();
    if (!soft || !drawTarget)
        return;
    const int x = int(fx);
    const int y = int(fy);
    if (opaque) {
        draw_sprite(drawTarget, soft, x, y);
        return;
    }
    const int r = colorByte(c.r);
    const int g = colorByte(c.g);
    const int b = colorByte(c.b);
    const int a = colorByte(c.a);
    if (c.a < 1.0f) {
        if (blendRgbaSprite32(drawTarget, soft, x, y, a))
            return;
        setAlphaTimesColorBlender(a);
        draw_trans_sprite(drawTarget, soft, x, y);
        return;
    }
    set_trans_blender(r, g, b, a);
    draw_lit_sprite(drawTarget, soft, x, y, 255 - std::min({r, g, b}));
}

void SoftwareRenderer::drawRotated(const Bitmap* bmp, double fx, double fy, float scaleX,
                                   float scaleY, float rotation, const Color&, bool) {
    BITMAP* soft = bmp->allegroBitmap();
    if (!soft || !drawTarget)
        return;
    const int x = int(fx);
    const int y = int(fy);
    const fixed scale = ftofix((scaleX + scaleY) * 0.5);
    const fixed angle = ftofix(rotation * 255.0);
    // The centre of the scaled box whose top-left corner is (x, y).
    const fixed centreX = toFixed(x) + fixed((long long)bmp->w * scale / 2);
    const fixed centreY = toFixed(y) + fixed((long long)bmp->h * scale / 2);
    pivotScaled(soft, centreX, centreY, toFixed(bmp->w) / 2, toFixed(bmp->h) / 2, angle, scale);
}

void SoftwareRenderer::drawPivotedScaled(const Bitmap* bmp, int x, int y, int pivotX, int pivotY,
                                         float, float, float rotation, const Color&, bool) {
    BITMAP* soft = bmp->allegroBitmap();
    if (!soft || !drawTarget)
        return;
    pivotScaled(soft, toFixed(x), toFixed(y), toFixed(pivotX), toFixed(pivotY),
                ftofix(rotation * 255.0), toFixed(1));
}

void SoftwareRenderer::drawTiled(const Bitmap* bmp, int x, int y, float w, float h, float u,
                                 float v, const Color&, bool) {
    BITMAP* soft = bmp->allegroBitmap();
    if (!soft || !drawTarget || bmp->w <= 0 || bmp->h <= 0)
        return;
    const int bw = bmp->w;
    const int bh = bmp->h;
    float fu = u - float(int(u));
    float fv = v - float(int(v));
    if (fu < 0)
        fu += 1;
    if (fv < 0)
        fv += 1;
    const int phaseX = int((1 - fu) * float(bw));
    const int phaseY = int((1 - fv) * float(bh));
    const int right = x + int(w) + 1;
    const int bottom = y + int(h) + 1;

    int oldX1 = 0, oldY1 = 0, oldX2 = 0, oldY2 = 0;
    get_clip_rect(drawTarget, &oldX1, &oldY1, &oldX2, &oldY2);
    const int oldClipping = get_clip_state(drawTarget);
    set_clip_state(drawTarget, TRUE);
    add_clip_rect(drawTarget, x, y, right - 1, bottom - 1);
    const bool sameDepth = bitmap_color_depth(soft) == bitmap_color_depth(drawTarget);
    for (int row = y - phaseY + (phaseY / bh) * bh; row < bottom; row += bh)
        for (int col = x - phaseX + (phaseX / bw) * bw; col < right; col += bw) {
            if (sameDepth)
                masked_blit(soft, drawTarget, 0, 0, col, row, bw, bh);
            else
                blit(soft, drawTarget, 0, 0, col, row, bw, bh);
        }
    set_clip_rect(drawTarget, oldX1, oldY1, oldX2, oldY2);
    set_clip_state(drawTarget, oldClipping);
}

void SoftwareRenderer::drawPie(const Bitmap*, int, int, int, float, float, const Color&, bool) {
    // Allegro has no textured sector; the pie timers are not drawn here.
}

void SoftwareRenderer::drawGradientRect(int x, int y, int w, int h, const Color& topLeft,
                                        const Color& topRight, const Color& bottomRight,
                                        const Color& bottomLeft) {
    if (!drawTarget)
        return;
    const float r = (topLeft.r + topRight.r + bottomRight.r + bottomLeft.r) * 0.25f;
    const float g = (topLeft.g + topRight.g + bottomRight.g + bottomLeft.g) * 0.25f;
    const float b = (topLeft.b + topRight.b + bottomRight.b + bottomLeft.b) * 0.25f;
    const float a = (topLeft.a + topRight.a + bottomRight.a + bottomLeft.a) * 0.25f;
    set_trans_blender(255, 255, 255, colorByte(a));
    drawing_mode(DRAW_MODE_TRANS, nullptr, 0, 0);
    const int colour = makeacol_depth(bitmap_color_depth(drawTarget), colorByte(r), colorByte(g),
                                      colorByte(b), colorByte(a));
    rectfill(drawTarget, x, y, x + w, y + h, colour);
    solid_mode();
}

void SoftwareRenderer::drawLine(int, int, int, int, int, const Color&, const Color&) {
    // Lines are not drawn by this renderer: its frames never had them.
}

void SoftwareRenderer::setClipRect(int, int, int, int) {
    // No clipping here: what a clip would hide is drawn whole.
}

void SoftwareRenderer::clearClipRect() {
    // See setClipRect.
}

void SoftwareRenderer::saveScreenshot(const std::string&) {
    // Screenshots are taken of OpenGL frames only.
}
