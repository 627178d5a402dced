// The Direct3D back end of the drawing operations: four pre-transformed vertices in the
// shared buffer, one fan of two triangles per call. Positions are back-buffer pixels.
#pragma once

#include "media/color.hpp"

class Bitmap;
class IDirect3DDevice9;
class IDirect3DVertexBuffer9;

// Puts a new device in the state every draw expects (a device starts with Direct3D's own
// defaults: blending off, wrapping, the texture's own alpha) and makes the shared four-vertex
// buffer bound to stream 0. Returns the buffer, or null when it could not be made.
IDirect3DVertexBuffer9* prepareDrawingDevice(IDirect3DDevice9* device);

void drawSpriteD3d(const Bitmap* bmp, int x, int y, const Color& c, bool opaque);
void drawSpriteD3d(const Bitmap* bmp, double x, double y, const Color& c, bool opaque);
void drawRotatedD3d(const Bitmap* bmp, int x, int y, float scaleX, float scaleY, float rotation,
                    const Color& c, bool opaque);
void drawPivotedScaledD3d(const Bitmap* bmp, int x, int y, int pivotX, int pivotY, float scaleX,
                          float scaleY, float rotation, const Color& c, bool opaque);
void drawPivotedD3d(const Bitmap* bmp, int x, int y, int pivotX, int pivotY, float rotation,
                    const Color& c, bool opaque);
void drawTiledD3d(const Bitmap* bmp, int x, int y, float w, float h, float u, float v,
                  const Color& c, bool opaque);
// The whole picture centred on (x, y); the radius and the angles play no part.
void drawPieD3d(const Bitmap* bmp, int x, int y, int radius, float startAngle, float endAngle,
                const Color& c, bool opaque);
void drawGradientRectD3d(int x, int y, int w, int h, const Color& topLeft, const Color& topRight,
                         const Color& bottomRight, const Color& bottomLeft);
void drawLineD3d(int x1, int y1, int x2, int y2, int width, const Color& from, const Color& to);
void setClipRectD3d(int x, int y, int w, int h);
void clearClipRectD3d();
