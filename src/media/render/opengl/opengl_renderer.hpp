// The OpenGL renderer through AllegroGL: immediate mode, one primitive per call. Small
// pictures share a few large textures, so sprites drawn in a row keep one texture bound and
// the driver can send them as one batch. Such a picture is placed and uploaded when its
// texture is made, and its entry's name then has the top bit set: it names the place, not an
// OpenGL texture, so only this renderer can draw it.
#pragma once

#include "media/render/opengl/atlas_packer.hpp"
#include "media/render/renderer.hpp"

#include <vector>

// An OpenGL texture of the picture alone, sampled pixel for pixel and clamped at its edges; 0
// when it cannot be made. The caller deletes it.
unsigned makeGlTextureFrom(BITMAP* picture);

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

    // Pictures up to this size on each side share the large textures.
    static constexpr int atlasLimit = 128;

private:
    // A picture in a shared texture: its cell (with a border of one texel all round) and the
    // corners it is drawn with. `own` is a texture of its own, made when a tiled fill or a pie
    // needs coordinates beyond the picture.
    struct AtlasSlot {
        AtlasCell cell;
        int w = 0;
        int h = 0;
        int padW = 0;
        int padH = 0;
        float left = 0, right = 0, top = 0, bottom = 0;
        unsigned own = 0;
        bool live = false;
    };
    struct Texels {
        unsigned texture = 0;
        float left = 0, right = 1, top = 1, bottom = 0;
    };
    enum class Blend { normal, additive, opaque };

    bool placeInAtlas(TextureEntry& entry);
    void freeSlot(unsigned name);
    void dropAtlas();
    AtlasSlot* slotOf(unsigned name);
    Texels texelsOf(const Bitmap* bmp);
    unsigned ownTexture(const Bitmap* bmp);
    void useBlend(Blend blend);
    void prepare(unsigned texture, const Color& c, bool opaque);

    bool allegroGlInstalled = false;
    AtlasPacker packer{1024};
    std::vector<unsigned> pageTextures;
    std::vector<AtlasSlot> slots;
    std::vector<unsigned> freeSlots;
    // Said once in the log.
    bool pageFailed = false;
};
