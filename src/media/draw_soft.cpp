/*
 * Draws the operations onto the Allegro bitmap drawTarget with each picture's software copy, and
 * does nothing when either is missing. Blended sprites go through Allegro's blender callbacks,
 * which setAlphaTimesColorBlender fills so that the picture's alpha is multiplied by the colour's
 * alpha. Turned sprites go through the target's pivot_scaled_sprite_flip in fixed point. Drawing
 * mode and clip state changed for one call are put back before it returns.
 */
#include "media/draw_soft.hpp"

#include "media/bitmap.hpp"
#include "media/screen_buffer.hpp"

#include <allegro.h>
#include <allegro/internal/aintern.h>

#include <algorithm>

namespace {

// A 32-bit picture's own alpha, scaled by the colour's alpha `n`.
unsigned long withGlobalAlpha(unsigned long x, unsigned long n) {
    const unsigned long shift = unsigned(_rgb_a_shift_32);
    // Example: picture alpha 200 and n = 127 give (200 * 128) >> 8 = 100, half.
    const unsigned long alpha = (((x >> shift) & 0xFF) * (n + 1)) >> 8;
    // Keeps the colour bits and replaces only the alpha byte.
    return (x & ~(0xFFul << shift)) | (alpha << shift);
}

// Allegro's 32-bit alpha blend, inlined: every blended software sprite goes through it.
unsigned long blendRgba32(unsigned long x, unsigned long y, unsigned long n) {
    unsigned long alpha = (((x >> unsigned(_rgb_a_shift_32)) & 0xFF) * (n + 1)) >> 8;
    // Adding one to a nonzero alpha turns 255 into 256, so the division by 256 leaves a fully
    // opaque source unchanged.
    if (alpha)
        ++alpha;
    // Red and blue are mixed in one operation and masked back to their bytes; the result carries
    // no alpha byte.
    const unsigned long redBlue = (((x & 0xFF00FF) - (y & 0xFF00FF)) * alpha / 256 + y) & 0xFF00FF;
    const unsigned long green =
        (((x & 0xFF00) - (y & 0xFF00)) * alpha / 256 + (y & 0xFF00)) & 0xFF00;
    return redBlue | green;
}
unsigned long blendRgba24(unsigned long x, unsigned long y, unsigned long n) {
    // The other depths scale the alpha first, then hand over to Allegro's own alpha blenders.
    return _blender_alpha24(withGlobalAlpha(x, n), y, n);
}
unsigned long blendRgba16(unsigned long x, unsigned long y, unsigned long n) {
    return _blender_alpha16(withGlobalAlpha(x, n), y, n);
}
unsigned long blendRgba15(unsigned long x, unsigned long y, unsigned long n) {
    return _blender_alpha15(withGlobalAlpha(x, n), y, n);
}

// Pictures with an alpha channel blend by it, times the colour's alpha; others by the
// colour's alpha alone.
void setAlphaTimesColorBlender(int alpha) {
    // The last argument is the n every blender receives; red, green and blue stay 0.
    set_blender_mode_ex(_blender_trans15, _blender_trans16, _blender_trans24, blendRgba32,
                        blendRgba15, blendRgba16, blendRgba24, 0, 0, 0, alpha);
}

// Allegro's own turning routine, with the positions in fixed point.
void pivotScaled(BITMAP* sprite, fixed x, fixed y, fixed pivotX, fixed pivotY, fixed angle,
                 fixed scale) {
    // Calls the target's vtable entry directly, with no flip.
    drawTarget->vtable->pivot_scaled_sprite_flip(drawTarget, sprite, x, y, pivotX, pivotY, angle,
                                                 scale, FALSE);
}

} // namespace

void drawSpriteSoftware(const Bitmap* bmp, int x, int y, const Color& c, bool opaque) {
    BITMAP* soft = bmp->soft;
    if (!soft || !drawTarget)
        return;
    if (opaque) {
        // Opaque skips the tint and blending; draw_sprite still leaves out the mask colour.
        draw_sprite(drawTarget, soft, x, y);
        return;
    }
    const int r = colorByte(c.r);
    const int g = colorByte(c.g);
    const int b = colorByte(c.b);
    const int a = colorByte(c.a);
    // Translucent colours blend by alpha without the tint; only a fully opaque colour tints.
    if (c.a < 1.0f) {
        setAlphaTimesColorBlender(a);
        draw_trans_sprite(drawTarget, soft, x, y);
        return;
    }
    set_trans_blender(r, g, b, a);
    // The lit amount is 255 minus the smallest component: white gives 0, no change, and (255, 128,
    // 0) gives 255, the full tint.
    draw_lit_sprite(drawTarget, soft, x, y, 255 - std::min({r, g, b}));
}

void drawRotatedSoftware(const Bitmap* bmp, int x, int y, float scaleX, float scaleY,
                         float rotation, const Color& c, bool opaque) {
    (void)c;
    (void)opaque;
    BITMAP* soft = bmp->soft;
    if (!soft || !drawTarget)
        return;
    const fixed scale = ftofix((scaleX + scaleY) * 0.5);
    const fixed angle = ftofix(rotation * 255.0);
    // The centre of the scaled box whose top-left corner is (x, y).
    const fixed centreX = itofix(x) + fixed((long long)bmp->w * scale / 2);
    const fixed centreY = itofix(y) + fixed((long long)bmp->h * scale / 2);
    // The pivot is the picture's centre in unscaled pixels.
    pivotScaled(soft, centreX, centreY, itofix(bmp->w) / 2, itofix(bmp->h) / 2, angle, scale);
}

void drawPivotedSoftware(const Bitmap* bmp, int x, int y, int pivotX, int pivotY, float rotation,
                         const Color& c, bool opaque) {
    (void)c;
    (void)opaque;
    BITMAP* soft = bmp->soft;
    if (!soft || !drawTarget)
        return;
    pivotScaled(soft, itofix(x), itofix(y), itofix(pivotX), itofix(pivotY),
                ftofix(rotation * 255.0), itofix(1));
}

void drawTiledSoftware(const Bitmap* bmp, int x, int y, float w, float h, float u, float v,
                       const Color& c, bool opaque) {
    (void)c;
    (void)opaque;
    BITMAP* soft = bmp->soft;
    if (!soft || !drawTarget || bmp->w <= 0 || bmp->h <= 0)
        return;
    const int bw = bmp->w;
    const int bh = bmp->h;
    // Only the fractional parts matter. A negative one is wrapped into 0..1: u = -0.25 gives 0.75.
    float fu = u - float(int(u));
    float fv = v - float(int(v));
    if (fu < 0)
        fu += 1;
    if (fv < 0)
        fv += 1;
    // Example: bw = 32 and fu = 0.25 give phaseX = 24, so the first tile starts 24 pixels left of
    // x.
    const int phaseX = int((1 - fu) * float(bw));
    const int phaseY = int((1 - fv) * float(bh));
    // One past the area, so the ends are exclusive.
    const int right = x + int(w) + 1;
    const int bottom = y + int(h) + 1;

    int oldX1 = 0, oldY1 = 0, oldX2 = 0, oldY2 = 0;
    get_clip_rect(drawTarget, &oldX1, &oldY1, &oldX2, &oldY2);
    const int oldClipping = get_clip_state(drawTarget);
    set_clip_state(drawTarget, TRUE);
    // add_clip_rect intersects with the clip already set, so the tiles stay inside both.
    add_clip_rect(drawTarget, x, y, right - 1, bottom - 1);
    // masked_blit needs matching depths; otherwise blit converts, mask colour included.
    const bool sameDepth = bitmap_color_depth(soft) == bitmap_color_depth(drawTarget);
    // fu = 0 gives a phase of a whole tile, and (phase / size) * size adds it back so the first
    // tile starts at x rather than a tile earlier.
    for (int row = y - phaseY + (phaseY / bh) * bh; row < bottom; row += bh)
        for (int col = x - phaseX + (phaseX / bw) * bw; col < right; col += bw) {
            if (sameDepth)
                masked_blit(soft, drawTarget, 0, 0, col, row, bw, bh);
            else
                blit(soft, drawTarget, 0, 0, col, row, bw, bh);
        }
    // Puts back the caller's clip rectangle and state.
    set_clip_rect(drawTarget, oldX1, oldY1, oldX2, oldY2);
    set_clip_state(drawTarget, oldClipping);
}

void drawGradientRectSoftware(int x, int y, int w, int h, const Color& topLeft,
                              const Color& topRight, const Color& bottomRight,
                              const Color& bottomLeft) {
    if (!drawTarget)
        return;
    const float r = (topLeft.r + topRight.r + bottomRight.r + bottomLeft.r) * 0.25f;
    const float g = (topLeft.g + topRight.g + bottomRight.g + bottomLeft.g) * 0.25f;
    const float b = (topLeft.b + topRight.b + bottomRight.b + bottomLeft.b) * 0.25f;
    const float a = (topLeft.a + topRight.a + bottomRight.a + bottomLeft.a) * 0.25f;
    // The blender's alpha comes from the mean alpha; DRAW_MODE_TRANS makes rectfill blend through
    // it.
    set_trans_blender(255, 255, 255, colorByte(a));
    drawing_mode(DRAW_MODE_TRANS, nullptr, 0, 0);
    const int colour = makeacol_depth(bitmap_color_depth(drawTarget), colorByte(r), colorByte(g),
                                      colorByte(b), colorByte(a));
    rectfill(drawTarget, x, y, x + w, y + h, colour);
    // Back to solid mode so later primitives are not translucent.
    solid_mode();
}
