// The drawing operations: each adds the draw offset and hands its call to the renderer in use.
// Positions are in the 640x480 design space, y downward; rotations in turns, clockwise;
// the pie's angles in radians.
#pragma once

#include "media/color.hpp"

#include <string>

class Bitmap;

// Added to every position except the clip rectangle's.
extern int drawOffsetX;
extern int drawOffsetY;

void drawSprite(const Bitmap* bmp, int x, int y, const Color& c, bool opaque = false);
void drawSprite(const Bitmap* bmp, double x, double y, const Color& c, bool opaque = false);
// The picture scaled from its top-left corner (x, y), turned about the scaled box's centre.
void drawRotated(const Bitmap* bmp, int x, int y, float scaleX, float scaleY, float rotation,
                 const Color& c, bool opaque = false);
void drawRotated(const Bitmap* bmp, double x, double y, float scaleX, float scaleY, float rotation,
                 const Color& c, bool opaque = false);
// The picture's point (pivotX, pivotY), in scaled pixels, placed at (x, y) and turned about it.
void drawPivotedScaled(const Bitmap* bmp, int x, int y, int pivotX, int pivotY, float scaleX,
                       float scaleY, float rotation, const Color& c, bool opaque = false);
void drawPivoted(const Bitmap* bmp, int x, int y, int pivotX, int pivotY, float rotation,
                 const Color& c, bool opaque = false);
// The rectangle filled with the picture repeated, shifted by (u, v) picture sizes.
void drawTiled(const Bitmap* bmp, int x, int y, float w, float h, float u, float v, const Color& c,
               bool opaque = false);
// The sector between the angles of the disc around (x, y); angle 0 points down.
void drawPie(const Bitmap* bmp, int x, int y, int radius, float startAngle, float endAngle,
             const Color& c, bool opaque = false);
void drawGradientRect(int x, int y, int w, int h, const Color& topLeft, const Color& topRight,
                      const Color& bottomRight, const Color& bottomLeft);
void fillRect(int x, int y, int w, int h, const Color& c);
void drawLine(int x1, int y1, int x2, int y2, int width, const Color& from, const Color& to);
void setClipRect(int x, int y, int w, int h);
void clearClipRect();
void setDrawOffset(int x, int y);
void getDrawOffset(int* x, int* y);
// Writes the current frame to an image file (format by extension); OpenGL only.
void saveScreenshot(const std::string& fileName);
