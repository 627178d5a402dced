// The OpenGL renderer through AllegroGL: immediate mode, one primitive per call.
#pragma once

#include "media/render/renderer.hpp"

class OpenGlRenderer final : public Renderer {
public:
    DriverKind kind() const override { return DRIVER_OPENGL; }
    void setUp(const ScreenRequest& request) override;
    void release() override;
    bool changeResolution(int reason, int width, int height, int depth, bool fullScreen) override;

    void beginFrame() override;
    void clearFrame() override;
    void present() override;

    bool usesTextures() const override { return true; }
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
    void setClipRect(int x, int y, int w, int h) override;
    void clearClipRect() override;
    void saveScreenshot(const std::string& fileName) override;

private:
    bool allegroGlInstalled = false;
};
