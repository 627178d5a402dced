#include "media/draw.hpp"

#include "app/conf.hpp"
#include "media/draw_d3d.hpp"
#include "media/draw_gl.hpp"
#include "media/draw_soft.hpp"

#include <cmath>

int drawOffsetX = 0;
int drawOffsetY = 0;

void drawSprite(const Bitmap* bmp, int x, int y, const Color& c, bool opaque) {
    x += drawOffsetX;
    y += drawOffsetY;
    switch (currentDriverKind()) {
    case DRIVER_OPENGL:
        drawSpriteGl(bmp, x, y, c, opaque);
        break;
    case DRIVER_DIRECT3D:
        drawSpriteD3d(bmp, x, y, c, opaque);
        break;
    case DRIVER_SOFTWARE:
        drawSpriteSoftware(bmp, x, y, c, opaque);
        break;
    }
}

void drawSprite(const Bitmap* bmp, double x, double y, const Color& c, bool opaque) {
    x += drawOffsetX;
    y += drawOffsetY;
    switch (currentDriverKind()) {
    case DRIVER_OPENGL:
        drawSpriteGl(bmp, x, y, c, opaque);
        break;
    case DRIVER_DIRECT3D:
        drawSpriteD3d(bmp, x, y, c, opaque);
        break;
    case DRIVER_SOFTWARE:
        drawSpriteSoftware(bmp, int(x), int(y), c, opaque);
        break;
    }
}

void drawRotated(const Bitmap* bmp, int x, int y, float scaleX, float scaleY, float rotation,
                 const Color& c, bool opaque) {
    x += drawOffsetX;
    y += drawOffsetY;
    switch (currentDriverKind()) {
    case DRIVER_OPENGL:
        drawRotatedGl(bmp, double(x), double(y), scaleX, scaleY, rotation, c, opaque);
        break;
    case DRIVER_DIRECT3D:
        drawRotatedD3d(bmp, x, y, scaleX, scaleY, rotation, c, opaque);
        break;
    case DRIVER_SOFTWARE:
        drawRotatedSoftware(bmp, x, y, scaleX, scaleY, rotation, c, opaque);
        break;
    }
}

void drawRotated(const Bitmap* bmp, double x, double y, float scaleX, float scaleY, float rotation,
                 const Color& c, bool opaque) {
    x += drawOffsetX;
    y += drawOffsetY;
    switch (currentDriverKind()) {
    case DRIVER_OPENGL:
        drawRotatedGl(bmp, x, y, scaleX, scaleY, rotation, c, opaque);
        break;
    case DRIVER_DIRECT3D:
        drawRotatedD3d(bmp, int(x), int(y), scaleX, scaleY, rotation, c, opaque);
        break;
    case DRIVER_SOFTWARE:
        drawRotatedSoftware(bmp, int(x), int(y), scaleX, scaleY, rotation, c, opaque);
        break;
    }
}

void drawPivotedScaled(const Bitmap* bmp, int x, int y, int pivotX, int pivotY, float scaleX,
                       float scaleY, float rotation, const Color& c, bool opaque) {
    x += drawOffsetX;
    y += drawOffsetY;
    switch (currentDriverKind()) {
    case DRIVER_OPENGL:
        drawPivotedScaledGl(bmp, x, y, pivotX, pivotY, scaleX, scaleY, rotation, c, opaque);
        break;
    case DRIVER_DIRECT3D:
        drawPivotedScaledD3d(bmp, x, y, pivotX, pivotY, scaleX, scaleY, rotation, c, opaque);
        break;
    case DRIVER_SOFTWARE:
        drawPivotedSoftware(bmp, x, y, pivotX, pivotY, rotation, c, opaque);
        break;
    }
}

void drawPivoted(const Bitmap* bmp, int x, int y, int pivotX, int pivotY, float rotation,
                 const Color& c, bool opaque) {
    x += drawOffsetX;
    y += drawOffsetY;
    switch (currentDriverKind()) {
    case DRIVER_OPENGL:
        drawPivotedScaledGl(bmp, x, y, pivotX, pivotY, 1.0f, 1.0f, rotation, c, opaque);
        break;
    case DRIVER_DIRECT3D:
        drawPivotedD3d(bmp, x, y, pivotX, pivotY, rotation, c, opaque);
        break;
    case DRIVER_SOFTWARE:
        drawPivotedSoftware(bmp, x, y, pivotX, pivotY, rotation, c, opaque);
        break;
    }
}

void drawTiled(const Bitmap* bmp, int x, int y, float w, float h, float u, float v, const Color& c,
               bool opaque) {
    x += drawOffsetX;
    y += drawOffsetY;
    switch (currentDriverKind()) {
    case DRIVER_OPENGL:
        drawTiledGl(bmp, x, y, w, h, u, v, c, opaque);
        break;
    case DRIVER_DIRECT3D:
        drawTiledD3d(bmp, x, y, w, h, u, v, c, opaque);
        break;
    case DRIVER_SOFTWARE:
        drawTiledSoftware(bmp, x, y, w, h, u, v, c, opaque);
        break;
    }
}

void drawPie(const Bitmap* bmp, int x, int y, int radius, float startAngle, float endAngle,
             const Color& c, bool opaque) {
    x += drawOffsetX;
    y += drawOffsetY;
    switch (currentDriverKind()) {
    case DRIVER_OPENGL:
        drawPieGl(bmp, x, y, radius, startAngle, endAngle, c, opaque);
        break;
    case DRIVER_DIRECT3D:
        drawPieD3d(bmp, x, y, radius, startAngle, endAngle, c, opaque);
        break;
    }
}

void drawGradientRect(int x, int y, int w, int h, const Color& topLeft, const Color& topRight,
                      const Color& bottomRight, const Color& bottomLeft) {
    x += drawOffsetX;
    y += drawOffsetY;
    switch (currentDriverKind()) {
    case DRIVER_OPENGL:
        drawGradientRectGl(x, y, w, h, topLeft, topRight, bottomRight, bottomLeft);
        break;
    case DRIVER_DIRECT3D:
        drawGradientRectD3d(x, y, w, h, topLeft, topRight, bottomRight, bottomLeft);
        break;
    case DRIVER_SOFTWARE:
        drawGradientRectSoftware(x, y, w, h, topLeft, topRight, bottomRight, bottomLeft);
        break;
    }
}

void fillRect(int x, int y, int w, int h, const Color& c) {
    drawGradientRect(x, y, w, h, c, c, c, c);
}

void drawLine(int x1, int y1, int x2, int y2, int width, const Color& from, const Color& to) {
    x1 += drawOffsetX;
    y1 += drawOffsetY;
    x2 += drawOffsetX;
    y2 += drawOffsetY;
    switch (currentDriverKind()) {
    case DRIVER_OPENGL:
        drawLineGl(x1, y1, x2, y2, width, from, to);
        break;
    case DRIVER_DIRECT3D:
        drawLineD3d(x1, y1, x2, y2, width, from, to);
        break;
    }
}

void setClipRect(int x, int y, int w, int h) {
    switch (currentDriverKind()) {
    case DRIVER_OPENGL:
        setClipRectGl(x, y, w, h);
        break;
    case DRIVER_DIRECT3D:
        setClipRectD3d(x, y, w, h);
        break;
    }
}

void clearClipRect() {
    switch (currentDriverKind()) {
    case DRIVER_OPENGL:
        clearClipRectGl();
        break;
    case DRIVER_DIRECT3D:
        clearClipRectD3d();
        break;
    }
}

void setDrawOffset(int x, int y) {
    drawOffsetX = x;
    drawOffsetY = y;
}

void getDrawOffset(int* x, int* y) {
    if (x)
        *x = drawOffsetX;
    if (y)
        *y = drawOffsetY;
}

void saveScreenshot(const std::string& fileName) {
    if (currentDriverKind() == DRIVER_OPENGL)
        saveScreenshotGl(fileName);
}
