// The OpenGL back end of the drawing operations: immediate mode, one primitive per call.
#pragma once

#include "media/color.hpp"

#include <string>

class Bitmap;

void drawSpriteGl(const Bitmap* bmp, int x, int y, const Color& c, bool opaque);
void drawSpriteGl(const Bitmap* bmp, double x, double y, const Color& c, bool opaque);
// Takes only double positions; an int position converts.
void drawRotatedGl(const Bitmap* bmp, double x, double y, float scaleX, float scaleY,
                   float rotation, const Color& c, bool opaque);
// No unscaled form here: scales of 1 give it.
void drawPivotedScaledGl(const Bitmap* bmp, int x, int y, int pivotX, int pivotY, float scaleX,
                         float scaleY, float rotation, const Color& c, bool opaque);
// Repeat addressing lasts for this call only.
void drawTiledGl(const Bitmap* bmp, int x, int y, float w, float h, float u, float v,
                 const Color& c, bool opaque);
void drawPieGl(const Bitmap* bmp, int x, int y, int radius, float startAngle, float endAngle,
               const Color& c, bool opaque);
void drawGradientRectGl(int x, int y, int w, int h, const Color& topLeft, const Color& topRight,
                        const Color& bottomRight, const Color& bottomLeft);
void drawLineGl(int x1, int y1, int x2, int y2, int width, const Color& from, const Color& to);
// Takes the rectangle in the 640x480 design space and converts it to window pixels.
void setClipRectGl(int x, int y, int w, int h);
void clearClipRectGl();
// Reads the whole window at the graphics mode's size and throws a C string when the 32-bit bitmap
// cannot be made.
void saveScreenshotGl(const std::string& fileName);
