/*
 * Free drawing functions that hand each call to the current renderer, shifting drawn positions by
 * a shared draw offset. Each call does nothing when currentRenderer() returns null. setDrawOffset
 * and getDrawOffset manage the offset, and every later drawing call adds it to its positions. The
 * clip calls and saveScreenshot pass their arguments on without it.
 */
#include "media/draw.hpp"

#include "media/render/renderer.hpp"

// Shared by every drawing function and changed only through setDrawOffset. For example, an offset
// of (10, 5) sends drawSprite at (2, 3) to the renderer at (12, 8).
int drawOffsetX = 0;
int drawOffsetY = 0;

void drawSprite(const Bitmap* bmp, int x, int y, const Color& c, bool opaque) {
    if (Renderer* r = currentRenderer())
        r->drawSprite(bmp, x + drawOffsetX, y + drawOffsetY, c, opaque);
}

void drawSprite(const Bitmap* bmp, double x, double y, const Color& c, bool opaque) {
    if (Renderer* r = currentRenderer())
        r->drawSprite(bmp, x + drawOffsetX, y + drawOffsetY, c, opaque);
}

void drawRotated(const Bitmap* bmp, int x, int y, float scaleX, float scaleY, float rotation,
                 const Color& c, bool opaque) {
    if (Renderer* r = currentRenderer())
        r->drawRotated(bmp, x + drawOffsetX, y + drawOffsetY, scaleX, scaleY, rotation, c, opaque);
}

void drawRotated(const Bitmap* bmp, double x, double y, float scaleX, float scaleY, float rotation,
                 const Color& c, bool opaque) {
    if (Renderer* r = currentRenderer())
        r->drawRotated(bmp, x + drawOffsetX, y + drawOffsetY, scaleX, scaleY, rotation, c, opaque);
}

void drawPivotedScaled(const Bitmap* bmp, int x, int y, int pivotX, int pivotY, float scaleX,
                       float scaleY, float rotation, const Color& c, bool opaque) {
    if (Renderer* r = currentRenderer())
        r->drawPivotedScaled(bmp, x + drawOffsetX, y + drawOffsetY, pivotX, pivotY, scaleX, scaleY,
                             rotation, c, opaque);
}

// Forwards with a scale of 1 on both axes, so the offset is added once, inside drawPivotedScaled.
void drawPivoted(const Bitmap* bmp, int x, int y, int pivotX, int pivotY, float rotation,
                 const Color& c, bool opaque) {
    drawPivotedScaled(bmp, x, y, pivotX, pivotY, 1.0f, 1.0f, rotation, c, opaque);
}

void drawTiled(const Bitmap* bmp, int x, int y, float w, float h, float u, float v, const Color& c,
               bool opaque) {
    if (Renderer* r = currentRenderer())
        r->drawTiled(bmp, x + drawOffsetX, y + drawOffsetY, w, h, u, v, c, opaque);
}

void drawPie(const Bitmap* bmp, int x, int y, int radius, float startAngle, float endAngle,
             const Color& c, bool opaque) {
    if (Renderer* r = currentRenderer())
        r->drawPie(bmp, x + drawOffsetX, y + drawOffsetY, radius, startAngle, endAngle, c, opaque);
}

void drawGradientRect(int x, int y, int w, int h, const Color& topLeft, const Color& topRight,
                      const Color& bottomRight, const Color& bottomLeft) {
    if (Renderer* r = currentRenderer())
        r->drawGradientRect(x + drawOffsetX, y + drawOffsetY, w, h, topLeft, topRight, bottomRight,
                            bottomLeft);
}

// A gradient with the same colour at all four corners; drawGradientRect adds the offset.
void fillRect(int x, int y, int w, int h, const Color& c) {
    drawGradientRect(x, y, w, h, c, c, c, c);
}

void drawLine(int x1, int y1, int x2, int y2, int width, const Color& from, const Color& to) {
    // Both ends of the line are shifted by the same offset.
    if (Renderer* r = currentRenderer())
        r->drawLine(x1 + drawOffsetX, y1 + drawOffsetY, x2 + drawOffsetX, y2 + drawOffsetY, width,
                    from, to);
}

void setClipRect(int x, int y, int w, int h) {
    // Unlike the drawing calls, the clip rectangle gets no offset: a clip meant to follow the
    // offset must have it added by the caller.
    if (Renderer* r = currentRenderer())
        r->setClipRect(x, y, w, h);
}

void clearClipRect() {
    if (Renderer* r = currentRenderer())
        r->clearClipRect();
}

void setDrawOffset(int x, int y) {
    drawOffsetX = x;
    drawOffsetY = y;
}

// Either pointer may be null, which leaves that coordinate unread.
void getDrawOffset(int* x, int* y) {
    if (x)
        *x = drawOffsetX;
    if (y)
        *y = drawOffsetY;
}

void saveScreenshot(const std::string& fileName) {
    if (Renderer* r = currentRenderer())
        r->saveScreenshot(fileName);
}
