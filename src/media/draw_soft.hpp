// The software back end of the drawing operations: Allegro's bitmap routines on drawTarget.
// No additive blending, no clip rectangle, no lines or pies here.
#pragma once

#include "media/color.hpp"

class Bitmap;

void drawSpriteSoftware(const Bitmap* bmp, int x, int y, const Color& c, bool opaque);
// One scale for both axes: the mean of the two.
void drawRotatedSoftware(const Bitmap* bmp, int x, int y, float scaleX, float scaleY,
                         float rotation, const Color& c, bool opaque);
// Always at the picture's own size.
void drawPivotedSoftware(const Bitmap* bmp, int x, int y, int pivotX, int pivotY, float rotation,
                         const Color& c, bool opaque);
void drawTiledSoftware(const Bitmap* bmp, int x, int y, float w, float h, float u, float v,
                       const Color& c, bool opaque);
// One translucent colour, the mean of the corners, over (w + 1) x (h + 1) pixels.
void drawGradientRectSoftware(int x, int y, int w, int h, const Color& topLeft,
                              const Color& topRight, const Color& bottomRight,
                              const Color& bottomLeft);
