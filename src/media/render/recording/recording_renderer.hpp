// A renderer that writes down every frame operation and primitive with its arguments, so
// what a screen draws can be checked without a window. It can hand each call on to another
// renderer, which then still draws the frame.
#pragma once

#include "media/render/renderer.hpp"

#include <map>
#include <string>
#include <vector>

// One call as the renderer received it: positions with the draw offset added.
struct RecordedCall {
    // The primitive or frame operation: "drawSprite", "drawRotated", "drawPivotedScaled",
    // "drawTiled", "drawPie", "drawGradientRect", "drawLine", "setClipRect",
    // "clearClipRect", "saveScreenshot", "beginFrame", "clearFrame", "present".
    std::string primitive;
    // The picture's name (see RecordingRenderer::name); empty for calls without one.
    std::string picture;
    // The numbers in the order of the call's parameters, for instance x, y, scaleX, scaleY,
    // rotation for drawRotated, or x1, y1, x2, y2, width for drawLine.
    std::vector<double> numbers;
    // The tint, or the corners of a gradient, or the two ends of a line.
    std::vector<Color> colours;
    bool opaque = false;
    // The screenshot's file name.
    std::string text;

    // One line, for instance "drawSprite(ball, 10, 20, [1 1 1 0.5])".
    std::string describe() const;
};

class RecordingRenderer final : public Renderer {
public:
    // `kind` is the kind reported; with `inner` every call is also handed on to it, which
    // must stay alive as long as this one.
    explicit RecordingRenderer(DriverKind kind = DRIVER_SOFTWARE, Renderer* inner = nullptr);

    // Shows the texture of `bmp` (and of its copies) as `name` in the recorded calls.
    // Unnamed textures show by their cache name, else as "picture".
    void name(const Bitmap& bmp, const std::string& name);
    void clear() { calls.clear(); }
    // The recorded calls of one primitive, in order.
    std::vector<RecordedCall> callsTo(const std::string& primitive) const;

    std::vector<RecordedCall> calls;

    DriverKind kind() const override { return kind_; }
    void setUp(const ScreenRequest& request) override;
    void release() override;
    bool changeResolution(int reason, int width, int height, int depth, bool fullScreen) override;

    void beginFrame() override;
    void clearFrame() override;
    void present() override;

    bool usesTextures() const override;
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

    bool exchangesRedAndBlue() const override;

private:
    void record(const char* primitive, const Bitmap* bmp, std::vector<double> numbers,
                std::vector<Color> colours, bool opaque = false);
    std::string pictureName(const Bitmap* bmp) const;

    DriverKind kind_;
    Renderer* inner;
    std::map<const TextureEntry*, std::string> names;
};
