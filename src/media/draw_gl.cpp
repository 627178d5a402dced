/*
 * Draws each operation in OpenGL immediate mode in the current context, expecting texturing on and
 * blending with source alpha over one minus source alpha. Every textured call holds a TexturedDraw
 * for its whole body. Its constructor sets the tint, the blend and the bound texture, and its
 * destructor restores the blend when the function returns. Positions go to glVertex unchanged, so
 * the projection in use sets their space. Only setClipRectGl and saveScreenshotGl convert to
 * window pixels.
 */
#include "media/draw_gl.hpp"

#include "media/bitmap.hpp"

#include <allegro.h>
#include <alleggl.h>

#include <cmath>
#include <vector>

namespace {

// The tint, the blending of one textured draw, and the texture; undone by the destructor.
class TexturedDraw {
public:
    TexturedDraw(const Bitmap* bmp, const Color& c, bool opaque)
        : opaque(opaque), additive(c.additive) {
        // The colour stays current after the draw; every call sets its own before its vertices.
        glColor4f(c.r, c.g, c.b, c.a);
        if (opaque)
            glDisable(GL_BLEND);
        if (additive)
            glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        // The binding is not undone; the next textured draw binds its own.
        glBindTexture(GL_TEXTURE_2D, bmp->glName);
    }
    // Undoes only what the constructor changed, returning to blending on with the normal alpha
    // mix.
    ~TexturedDraw() {
        if (opaque)
            glEnable(GL_BLEND);
        if (additive)
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
    // A copy would run the restore twice.
    TexturedDraw(const TexturedDraw&) = delete;
    TexturedDraw& operator=(const TexturedDraw&) = delete;

private:
    bool opaque;
    bool additive;
};

// The picture occupies s 0..umax and t 1-vmax..1, its top row at t = 1.
template <typename T> void spriteQuad(const Bitmap* bmp, T x, T y, T w, T h) {
    const float top = 1.0f;
    const float bottom = 1.0f - bmp->vmax;
    glBegin(GL_QUADS);
    glTexCoord2f(0, top);
    glVertex2d(x, y);
    glTexCoord2f(bmp->umax, top);
    glVertex2d(x + w, y);
    glTexCoord2f(bmp->umax, bottom);
    glVertex2d(x + w, y + h);
    glTexCoord2f(0, bottom);
    glVertex2d(x, y + h);
    glEnd();
}

} // namespace

void drawSpriteGl(const Bitmap* bmp, int x, int y, const Color& c, bool opaque) {
    TexturedDraw draw(bmp, c, opaque);
    spriteQuad<int>(bmp, x, y, bmp->w, bmp->h);
}

void drawSpriteGl(const Bitmap* bmp, double x, double y, const Color& c, bool opaque) {
    TexturedDraw draw(bmp, c, opaque);
    spriteQuad<double>(bmp, x, y, bmp->w, bmp->h);
}

void drawRotatedGl(const Bitmap* bmp, double x, double y, float scaleX, float scaleY,
                   float rotation, const Color& c, bool opaque) {
    TexturedDraw draw(bmp, c, opaque);
    // Half the scaled size, so the quad can be drawn around the origin.
    const double hw = bmp->w * scaleX * 0.5;
    const double hh = bmp->h * scaleY * 0.5;
    // Moves the box's centre to the origin, turns by rotation times 360 degrees and draws the box
    // around it. The push and pop leave the matrix as it was for the next draw.
    glPushMatrix();
    glTranslated(x + hw, y + hh, 0);
    glRotatef(rotation * 360.0f, 0, 0, 1);
    spriteQuad<double>(bmp, -hw, -hh, 2 * hw, 2 * hh);
    glPopMatrix();
}

void drawPivotedScaledGl(const Bitmap* bmp, int x, int y, int pivotX, int pivotY, float scaleX,
                         float scaleY, float rotation, const Color& c, bool opaque) {
    TexturedDraw draw(bmp, c, opaque);
    glPushMatrix();
    glTranslated(x, y, 0);
    glRotatef(rotation * 360.0f, 0, 0, 1);
    // The pivot offset is not scaled, only the size. Example: pivot (8, 4) starts the quad at (-8,
    // -4) before the turn and the move to (x, y).
    spriteQuad<double>(bmp, -pivotX, -pivotY, bmp->w * double(scaleX), bmp->h * double(scaleY));
    glPopMatrix();
}

void drawTiledGl(const Bitmap* bmp, int x, int y, float w, float h, float u, float v,
                 const Color& c, bool opaque) {
    TexturedDraw draw(bmp, c, opaque);
    // Repeat applies to the texture just bound by TexturedDraw, and only until the clamp below, so
    // later sprites stay clamped.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    const float across = w / float(bmp->w);
    const float down = h / float(bmp->h);
    glBegin(GL_QUADS);
    // Texture coordinates run from (u, v) at the bottom-left corner to (u + across, v + down) at
    // the top-right, with t rising upward as in spriteQuad. Example: w = 64, a 32-pixel picture
    // and u = 0.25 make s run from 0.25 to 2.25.
    glTexCoord2f(u, v);
    glVertex2f(float(x), float(y) + h);
    glTexCoord2f(u, down + v);
    glVertex2f(float(x), float(y));
    glTexCoord2f(across + u, down + v);
    glVertex2f(float(x) + w, float(y));
    glTexCoord2f(across + u, v);
    glVertex2f(float(x) + w, float(y) + h);
    glEnd();
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

void drawPieGl(const Bitmap* bmp, int x, int y, int radius, float startAngle, float endAngle,
               const Color& c, bool opaque) {
    // An empty or reversed range draws nothing. A NaN angle fails the comparison and is also
    // caught, and an infinite one would never end the loop.
    if (!(startAngle < endAngle) || !std::isfinite(startAngle) || !std::isfinite(endAngle))
        return;
    TexturedDraw draw(bmp, c, opaque);
    glBegin(GL_TRIANGLE_FAN);
    // The fan's first vertex is the centre.
    glTexCoord2f(0.5f, 0.5f);
    glVertex2i(x, y);
    // One vertex per degree of arc.
    const double step = M_PI / 180.0;
    for (double a = endAngle; a > startAngle; a -= step) {
        const double s = std::sin(a);
        const double co = std::cos(a);
        glTexCoord2d((bmp->umax - 0.5) * (1 + s), (bmp->vmax - 0.5) * (1 + co));
        // sin gives x and cos gives y, so angle 0 lies straight below the centre, y downward.
        glVertex2d(x + s * radius, y + co * radius);
    }
    glEnd();
}

void drawGradientRectGl(int x, int y, int w, int h, const Color& topLeft, const Color& topRight,
                        const Color& bottomRight, const Color& bottomLeft) {
    // Untextured, so only the corner colours show; texturing is switched back on after.
    glDisable(GL_TEXTURE_2D);
    glBegin(GL_QUADS);
    glColor4f(topLeft.r, topLeft.g, topLeft.b, topLeft.a);
    glVertex2i(x, y);
    glColor4f(topRight.r, topRight.g, topRight.b, topRight.a);
    glVertex2i(x + w, y);
    glColor4f(bottomRight.r, bottomRight.g, bottomRight.b, bottomRight.a);
    glVertex2i(x + w, y + h);
    glColor4f(bottomLeft.r, bottomLeft.g, bottomLeft.b, bottomLeft.a);
    glVertex2i(x, y + h);
    glEnd();
    glEnable(GL_TEXTURE_2D);
}

void drawLineGl(int x1, int y1, int x2, int y2, int width, const Color& from, const Color& to) {
    const bool additive = from.additive || to.additive;
    glDisable(GL_TEXTURE_2D);
    if (additive)
        glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    // The width stays set after the call.
    glLineWidth(float(width));
    glBegin(GL_LINES);
    glColor4f(from.r, from.g, from.b, from.a);
    glVertex2i(x1, y1);
    glColor4f(to.r, to.g, to.b, to.a);
    glVertex2i(x2, y2);
    glEnd();
    if (additive)
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_TEXTURE_2D);
}

void setClipRectGl(int x, int y, int w, int h) {
    // Without a graphics driver both sizes are 0 and the scissor box is empty.
    const int modeW = gfx_driver ? gfx_driver->w : 0;
    const int modeH = gfx_driver ? gfx_driver->h : 0;
    glEnable(GL_SCISSOR_TEST);
    // Converts the 640x480 design space to window pixels and flips y, because glScissor counts
    // from the bottom. Example: at 1280x960, y = 0 and h = 100 give a bottom of (480 - 0 - 100) *
    // 960 / 480 = 760 and a height of 200.
    glScissor(x * modeW / 640, (480 - y - h) * modeH / 480, w * modeW / 640, h * modeH / 480);
}

void clearClipRectGl() {
    glDisable(GL_SCISSOR_TEST);
}

void saveScreenshotGl(const std::string& fileName) {
    const int w = gfx_driver ? gfx_driver->w : 0;
    const int h = gfx_driver ? gfx_driver->h : 0;
    // 32 bits whatever the screen depth, so nothing of the frame is lost.
    BITMAP* shot = create_bitmap_ex(32, w, h);
    // Throws a C string literal, not an exception object.
    if (!shot)
        throw "Out of memory.";
    std::vector<unsigned char> pixels(std::size_t(w) * std::size_t(h) * 4);
    // Alignment 1 keeps rows packed at exactly w * 4 bytes, matching the indexing below.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    for (int row = 0; row < h; ++row) {
        // glReadPixels returns the bottom row first, so row 0 of the bitmap reads the last row of
        // the buffer.
        const unsigned char* from = &pixels[std::size_t(h - 1 - row) * std::size_t(w) * 4];
        for (int col = 0; col < w; ++col, from += 4)
            _putpixel32(shot, col, row, makeacol32(from[0], from[1], from[2], from[3]));
    }
    // Allegro picks the file format from the extension; a 32-bit bitmap needs no palette.
    save_bitmap(fileName.c_str(), shot, nullptr);
    destroy_bitmap(shot);
}
