// The framed window of the menus and the scrolling background behind it. Also the playing
// screen's dialog window.
#pragma once

#include "media/animation.hpp"
#include "media/color.hpp"
#include "media/data_file.hpp"
#include "media/draw.hpp"
#include "media/font.hpp"
#include "media/render/renderer.hpp"

#include <string>

class WindowFrame {
public:
    // All seven animations load quietly from gameData under fixed prefixes, so missing pieces are
    // simply skipped when drawing.
    WindowFrame(float x, float y, int w, int h)
        : x(x), y(y), w(w), h(h), background("gui/background/", gameData, true),
          hwall("gui/borders/hwall/", gameData, true), vwall("gui/borders/vwall/", gameData, true),
          corner("gui/borders/corner/", gameData, true),
          titleLeft("gui/titlebar/left/", gameData, true),
          titleCenter("gui/titlebar/center/", gameData, true),
          titleRight("gui/titlebar/right/", gameData, true) {}

    // The tiling scrolls one picture height every 100 units of phase, wherever the frame is.
    void drawBackground(int phase, const Color& tint) {
        // The tiling covers the 640x480 screen from its origin. The vertical offset is the phase's
        // place in its cycle: phase 250 gives 0.5.
        if (Bitmap* picture = background.currentFrame())
            drawTiled(picture, 0, 0, 640.0f, 480.0f, 0.0f, float((phase % 100) / 100.0), tint,
                      true);
    }

    void draw(const std::string& title, bool fill, const Color& tint) {
        // The float position is truncated to pixels on every draw.
        const int ix = int(x);
        const int iy = int(y);
        if (fill) {
            // The fill is half less opaque than the tint: a tint alpha of 1 gives 0.5.
            const float alpha = tint.a - 0.5f;
            const auto grey = [alpha](int level) {
                const float v = float(level) / 255.0f;
                return Color(v, v, v, alpha);
            };
            drawGradientRect(ix, iy, w, h, grey(33), grey(115), grey(190), grey(115));
        }
        // Walls 16 pixels thick, laid inside the rectangle along its top and bottom edges.
        if (Bitmap* wall = hwall.currentFrame()) {
            drawTiled(wall, ix, iy, float(w), 16.0f, 1.0f, 1.0f, tint, false);
            drawTiled(wall, ix, iy + h - 16, float(w), 16.0f, 1.0f, 1.0f, tint, false);
        }
        if (Bitmap* wall = vwall.currentFrame()) {
            drawTiled(wall, ix, iy, 16.0f, float(h), 1.0f, 1.0f, tint, false);
            drawTiled(wall, ix + w - 16, iy, 16.0f, float(h), 1.0f, 1.0f, tint, false);
        }
        // The same corner piece is given an extra quarter turn at each corner, set 44 pixels
        // outside at the left and top and 20 inside at the right and bottom.
        if (Bitmap* piece = corner.currentFrame()) {
            drawRotated(piece, ix - 44, iy - 44, 1.0f, 1.0f, 0.0f, tint, false);
            drawRotated(piece, ix + w - 20, iy - 44, 1.0f, 1.0f, 0.25f, tint, false);
            drawRotated(piece, ix + w - 20, iy + h - 20, 1.0f, 1.0f, 0.5f, tint, false);
            drawRotated(piece, ix - 44, iy + h - 20, 1.0f, 1.0f, 0.75f, tint, false);
        }
        // Without a title, neither the title bar nor the font is touched.
        if (title.empty())
            return;
        const Font& font = *defaultFont();
        // Everything is centred on the frame: with w = 400 and tw = 100, the left cap starts at ix
        // + 118 and the text at ix + 150.
        const int tw = font.textWidth(title);
        if (Bitmap* piece = titleLeft.currentFrame())
            drawSprite(piece, ix + w / 2 - tw / 2 - 32, iy - 36, tint, false);
        // The Direct3D path has always drawn these a pixel further left.
        const int tx = ix + w / 2 - tw / 2 - (currentDriverKind() == DRIVER_DIRECT3D ? 1 : 0);
        if (Bitmap* piece = titleCenter.currentFrame())
            drawRotated(piece, double(tx), double(iy - 37), float(tw * 0.03125), 1.0f, 1.0f, tint,
                        false);
        if (Bitmap* piece = titleRight.currentFrame())
            drawSprite(piece, tx + tw, iy - 36, tint, false);
        // The text sits 18 pixels above the frame's top edge, starting at tx like the middle
        // piece.
        font.drawText(title, tx, iy - 18, tint, 0);
    }

    float x;
    float y;
    int w;
    int h;
    Animation background;
    Animation hwall;
    Animation vwall;
    Animation corner;
    Animation titleLeft;
    Animation titleCenter;
    Animation titleRight;
};
