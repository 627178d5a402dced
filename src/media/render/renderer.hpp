// The renderer interface: everything that differs between the ways the game can draw.
// Positions reach a renderer with the draw offset already added.
#pragma once

#include "media/color.hpp"

#include <chrono>
#include <memory>
#include <string>

struct BITMAP;
struct TextureEntry;
class Bitmap;

enum DriverKind { DRIVER_SOFTWARE = 1, DRIVER_OPENGL = 2, DRIVER_DIRECT3D = 3 };

// What the platform object asks of a renderer's screen.
struct ScreenRequest {
    bool fullScreen = false;
    // Called once the mode is set and before the renderer's own state: the display-switch
    // callbacks need a mode.
    void (*modeSet)() = nullptr;
};

class Renderer {
public:
    Renderer() = default;
    virtual ~Renderer() = default;
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    virtual DriverKind kind() const = 0;

    // Sets the mode and the renderer's state; throws a C string when it cannot be had.
    virtual void setUp(const ScreenRequest& request) = 0;
    // Takes down whatever setUp made, also after a setUp that failed half way.
    virtual void release() = 0;
    // Sets the mode again from the settings and makes every texture anew; false when the
    // mode cannot be had.
    virtual bool changeResolution(int reason, int width, int height, int depth, bool fullScreen);

    virtual void beginFrame() = 0;
    virtual void clearFrame() = 0;
    virtual void present() = 0;

    // False when the renderer draws the source pictures themselves: they must then stay
    // loaded as long as they are drawn.
    virtual bool usesTextures() const = 0;
    // Makes the entry's texture from `picture` (keeping in the entry what a later rebuild
    // needs); throws a C string on failure.
    virtual void createTexture(TextureEntry& entry, BITMAP* picture) = 0;
    // Makes the entry's texture again from what it kept, after a change of display.
    virtual void rebuildTexture(TextureEntry& entry) = 0;
    virtual void releaseTexture(TextureEntry& entry) = 0;

    virtual void drawSprite(const Bitmap* bmp, double x, double y, const Color& c, bool opaque) = 0;
    virtual void drawRotated(const Bitmap* bmp, double x, double y, float scaleX, float scaleY,
                             float rotation, const Color& c, bool opaque) = 0;
    virtual void drawPivotedScaled(const Bitmap* bmp, int x, int y, int pivotX, int pivotY,
                                   float scaleX, float scaleY, float rotation, const Color& c,
                                   bool opaque) = 0;
    virtual void drawTiled(const Bitmap* bmp, int x, int y, float w, float h, float u, float v,
                           const Color& c, bool opaque) = 0;
    virtual void drawPie(const Bitmap* bmp, int x, int y, int radius, float startAngle,
                         float endAngle, const Color& c, bool opaque) = 0;
    virtual void drawGradientRect(int x, int y, int w, int h, const Color& topLeft,
                                  const Color& topRight, const Color& bottomRight,
                                  const Color& bottomLeft) = 0;
    virtual void drawLine(int x1, int y1, int x2, int y2, int width, const Color& from,
                          const Color& to) = 0;
    // The clip rectangle is in the 640x480 design space, without the draw offset.
    virtual void setClipRect(int x, int y, int w, int h) = 0;
    virtual void clearClipRect() = 0;
    virtual void saveScreenshot(const std::string& fileName) = 0;

    // The loading pictures are laid out for the other renderers; this one reads their red
    // as blue.
    virtual bool exchangesRedAndBlue() const { return false; }
};

// A renderer of the kind, not yet set up; null for an unknown kind.
std::unique_ptr<Renderer> makeRenderer(DriverKind kind);

namespace detail {
extern Renderer* renderer;
}

// The renderer every drawing and frame operation goes to; null while there is none.
inline Renderer* currentRenderer() {
    return detail::renderer;
}
void setCurrentRenderer(Renderer* renderer);

// The kind of the renderer in use; 0 while there is none.
int currentDriverKind();

// The frame operations of the renderer in use; nothing while there is none.
void beginFrame();
void clearFrame();
void presentFrame();

// Makes every present wait for the next tick of this period, as a display that waits for the
// retrace does (a benchmark's stand-in where the display has none); 0 turns it off.
void setSimulatedRetrace(std::chrono::milliseconds period);
