// The Direct3D renderer: an Allegro mode for the window, then the Direct3D device that
// presents into it. Each draw is four pre-transformed vertices in the shared buffer, one fan
// of two triangles, but for a pie's fan, which has a buffer of its own; positions are
// back-buffer pixels.
#pragma once

#include "media/render/renderer.hpp"

class IDirect3D9;
class IDirect3DDevice9;
class IDirect3DVertexBuffer9;

// The Direct3D device and the four-vertex buffer every Direct3D draw shares, and the pies'
// own buffer, made with the first pie.
struct D3D_INFO {
    IDirect3D9* d3d = nullptr;
    IDirect3DDevice9* device = nullptr;
    IDirect3DVertexBuffer9* vertexBuffer = nullptr;
    IDirect3DVertexBuffer9* fanBuffer = nullptr;
};

class Direct3DRenderer final : public Renderer {
public:
    DriverKind kind() const override { return DRIVER_DIRECT3D; }
    void setUp(const ScreenRequest& request) override;
    // Releases the vertex buffer, the device and the Direct3D object, before Allegro goes.
    void release() override;

    // Throws "Unable to begin scene." without a device.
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
    // One fan from the pies' own buffer; the shared buffer is bound again after it.
    void drawPie(const Bitmap* bmp, int x, int y, int radius, float startAngle, float endAngle,
                 const Color& c, bool opaque) override;
    void drawGradientRect(int x, int y, int w, int h, const Color& topLeft, const Color& topRight,
                          const Color& bottomRight, const Color& bottomLeft) override;
    void drawLine(int x1, int y1, int x2, int y2, int width, const Color& from,
                  const Color& to) override;
    void setClipRect(int x, int y, int w, int h) override;
    void clearClipRect() override;
    void saveScreenshot(const std::string& fileName) override;

    bool exchangesRedAndBlue() const override { return true; }

    // The device and shared buffer; the device is null until set up.
    D3D_INFO& info() { return info_; }

private:
    D3D_INFO info_;
};

// The current renderer's Direct3D device and shared vertex buffer once its device exists;
// null under the other renderers.
D3D_INFO* currentDirect3D();

// Puts a new device in the state every draw expects (a device starts with Direct3D's own
// defaults: blending off, wrapping, the texture's own alpha) and makes the shared four-vertex
// buffer bound to stream 0. Returns the buffer, or null when it could not be made.
IDirect3DVertexBuffer9* prepareDrawingDevice(IDirect3DDevice9* device);
