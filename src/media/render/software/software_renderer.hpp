// The software renderer: the screen buffer's draw target filled a row span at a time, with
// Allegro's own routines for untinted upright sprites. Positions are pixels of the mode.
#pragma once

#include "media/render/renderer.hpp"

class SoftwareRenderer final : public Renderer {
public:
    DriverKind kind() const override { return DRIVER_SOFTWARE; }
    void setUp(const ScreenRequest& request) override;
    void release() override;

    void beginFrame() override;
    void clearFrame() override;
    void present() override;

    bool usesTextures() const override { return false; }
    void createTexture(TextureEntry& entry, BITMAP* picture) override;
    void rebuildTexture(TextureEntry& entry) override;
    void releaseTexture(TextureEntry& entry) override;

    void drawSprite(const Bitmap* bmp, double x, double y, const Color& c, bool opaque) override;
    void drawRotated(const Bitmap* bmp, double x, double y, float scaleX, float scaleY,
                     float rotation, const Color& c, bool opaque) override;
    void drawPivotedScaled(const Bitmap* bmp, int x, int y, int pivotX, int pivotY, float scaleX,
                           float scaleY, float rotation, const Color& c, bool opaque) override;
    void drawTiled(const Bitmap* bmp, int x, int y, float w, float h, float u, float v,
                   const Color& c, bool opaque) override;
    void drawPie(const Bitmap* bmp, int x, int y, int radius, float startAngle, float endAngle,
                 const Color& c, bool opaque) override;
    void drawGradientRect(int x, int y, int w, int h, const Color& topLeft, const Color& topRight,
                          const Color& bottomRight, const Color& bottomLeft) override;
    void drawLine(int x1, int y1, int x2, int y2, int width, const Color& from,
                  const Color& to) override;
    // The clip rectangle of the draw target itself, so Allegro's own routines keep to it too.
    void setClipRect(int x, int y, int w, int h) override;
    void clearClipRect() override;
    void saveScreenshot(const std::string& fileName) override;
};
