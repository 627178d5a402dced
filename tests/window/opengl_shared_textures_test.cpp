// Small pictures share large textures under OpenGL. Each is checked against the same picture
// drawn from a texture of its own, the way every picture was drawn before, with neighbours
// packed round it whose colours would show if a sample strayed past the picture's edge.
#include "app/conf.hpp"
#include "media/bitmap.hpp"
#include "media/draw.hpp"
#include "media/render/opengl/opengl_renderer.hpp"
#include "support/screen_pixels.hpp"
#include "support/window_fixture.hpp"

#include <allegro.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// After gtest: the X11 headers it pulls in define names gtest uses.
#include "platform/allegro_gl.hpp"

namespace {

// A square around the drawing, read back whole.
constexpr int areaX = 80;
constexpr int areaY = 60;
constexpr int areaSize = 96;

struct Placement {
    double x, y;
    float scaleX, scaleY, turn;
    // Samples fall right on borders between texels: which side wins is down to rounding in
    // the rasteriser, for a picture's own texture as much as for a shared one.
    bool onBorders;
};

struct Tint {
    const char* name;
    Color colour;
    bool opaque;
};

class OpenGlSharedTexturesTest : public WindowFixture<> {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        conf = std::make_unique<Conf>(1, DRIVER_OPENGL);
        conf->beginFrame();
    }
    void TearDown() override {
        for (GLuint own : ownTextures)
            glDeleteTextures(1, &own);
        bitmaps.clear();
        for (BITMAP* picture : pictures)
            destroy_bitmap(picture);
        WindowFixture::TearDown();
    }

    // Colours and alphas that differ from texel to texel, transparent and opaque ones among
    // them; `seed` tells pictures apart.
    const Bitmap* busyPicture(int w, int h, int depth, int seed) {
        BITMAP* picture = create_bitmap_ex(depth, w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int r = (x * 53 + y * 17 + seed * 91) % 256;
                const int g = (x * 29 + y * 71 + seed * 13) % 256;
                const int b = (x * 7 + y * 113 + seed * 37) % 256;
                const int a = (x + y + seed) % 5 == 0 ? 0 : (x * 41 + y * 23 + seed) % 256;
                putpixel(picture, x, y,
                         depth == 32 ? makeacol32(r, g, b, a) : makecol_depth(depth, r, g, b));
            }
        return keep(picture);
    }
    const Bitmap* solidPicture(int w, int h, int r, int g, int b) {
        BITMAP* picture = create_bitmap_ex(32, w, h);
        clear_to_color(picture, makeacol32(r, g, b, 255));
        return keep(picture);
    }
    const Bitmap* keep(BITMAP* picture) {
        pictures.push_back(picture);
        bitmaps.push_back(std::make_unique<Bitmap>(picture, std::string()));
        return bitmaps.back().get();
    }

    // A texture of the picture alone, made as every picture's texture once was.
    GLuint ownTexture(const Bitmap& bmp) {
        const GLuint name = makeGlTextureFrom(bmp.texture()->pixels);
        ownTextures.push_back(name);
        return name;
    }

    // The picture's own texture drawn turned and scaled about its centre, as a sprite was.
    void drawFromOwnTexture(const Bitmap& bmp, const Placement& p, const Tint& tint) {
        const GLuint texture = ownTexture(bmp);
        const Color& c = tint.colour;
        glColor4f(c.r, c.g, c.b, c.a);
        // The renderer leaves the last draw's blending set.
        if (tint.opaque)
            glDisable(GL_BLEND);
        else
            glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, c.additive ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
        glBindTexture(GL_TEXTURE_2D, texture);
        const double hw = bmp.w * p.scaleX * 0.5;
        const double hh = bmp.h * p.scaleY * 0.5;
        const double angle = double(p.turn) * 2.0 * M_PI;
        const double co = p.turn != 0.0f ? std::cos(angle) : 1.0;
        const double s = p.turn != 0.0f ? std::sin(angle) : 0.0;
        const auto corner = [&](float u, float v, double cx, double cy) {
            glTexCoord2f(u, v);
            glVertex2d(p.x + hw + cx * co - cy * s, p.y + hh + cx * s + cy * co);
        };
        glBegin(GL_QUADS);
        corner(0, 1.0f, -hw, -hh);
        corner(bmp.umax, 1.0f, hw, -hh);
        corner(bmp.umax, 1.0f - bmp.vmax, hw, hh);
        corner(0, 1.0f - bmp.vmax, -hw, hh);
        glEnd();
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }

    // The area over a grey background after `draw`.
    std::vector<unsigned char> drawn(const std::function<void()>& draw) {
        conf->clearFrame();
        paintFrame({40, 90, 140});
        draw();
        std::vector<unsigned char> pixels(std::size_t(areaSize) * areaSize * 4);
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(areaX, gfx_driver->h - areaY - areaSize, areaSize, areaSize, GL_RGBA,
                     GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }

    static bool samePixel(const std::vector<unsigned char>& a, int i,
                          const std::vector<unsigned char>& b, int j) {
        return a[std::size_t(i) * 4] == b[std::size_t(j) * 4] &&
               a[std::size_t(i) * 4 + 1] == b[std::size_t(j) * 4 + 1] &&
               a[std::size_t(i) * 4 + 2] == b[std::size_t(j) * 4 + 2];
    }
    // Pixels unlike the expected one (or, with `slack`, unlike every expected pixel up to
    // that far away: a texel's shift), and where the first one is; `allowed` of them are
    // let pass.
    static std::string differences(const std::vector<unsigned char>& actual,
                                   const std::vector<unsigned char>& expected, int slack,
                                   int allowed) {
        int count = 0;
        std::string first;
        for (int y = 0; y < areaSize; ++y)
            for (int x = 0; x < areaSize; ++x) {
                bool matched = false;
                for (int dy = -slack; dy <= slack && !matched; ++dy)
                    for (int dx = -slack; dx <= slack && !matched; ++dx)
                        matched = x + dx >= 0 && x + dx < areaSize && y + dy >= 0 &&
                                  y + dy < areaSize &&
                                  samePixel(actual, y * areaSize + x, expected,
                                            (y + dy) * areaSize + x + dx);
                if (!matched && count++ == 0)
                    first = " first at (" + std::to_string(areaX + x) + ", " +
                            std::to_string(areaY + areaSize - 1 - y) + ")";
            }
        return count > allowed ? std::to_string(count) + " pixels differ," + first : std::string();
    }

    std::vector<BITMAP*> pictures;
    std::vector<std::unique_ptr<Bitmap>> bitmaps;
    std::vector<GLuint> ownTextures;
};

TEST_F(OpenGlSharedTexturesTest, SpritesMatchTheirOwnTexturesPixelForPixel) {
    struct Picture {
        int w, h, depth;
    };
    const Picture sizes[] = {{3, 2, 32},  {5, 7, 32}, {16, 16, 32},
                             {13, 9, 24}, {1, 1, 32}, {OpenGlRenderer::atlasLimit, 4, 32}};
    const Placement placements[] = {
        {100, 80, 1, 1, 0, false},
        {100, 80, 3, 2, 0, false},
        {100, 80, -1, 1, 0, false},
        {100.25, 80.25, 1, 1, 0, false},
        {100.5, 80, 1, 1, 0, true},
        {100, 80.5, 1, 1, 0, true},
        {100.25, 80.75, 1.5f, 1.5f, 0, true},
        {100, 80, 1, 1, 0.125f, true},
        {100.5, 80.5, 0.75f, 2, 0.3f, true},
    };
    const Tint tints[] = {
        {"plain", Color(1, 1, 1, 1), false},
        {"half-tinted", Color(0.5f, 1.0f, 0.25f, 0.5f), false},
        {"additive", Color(1.0f, 0.5f, 1.0f, 0.75f, true), false},
        {"opaque", Color(1, 1, 1, 1), true},
    };
    int seed = 0;
    for (const Picture& size : sizes) {
        // Neighbours before and after, so a sample past an edge would find their colours.
        solidPicture(size.w, size.h, 255, 0, 255);
        const Bitmap& bmp = *busyPicture(size.w, size.h, size.depth, ++seed);
        solidPicture(size.w, size.h, 0, 255, 0);
        ASSERT_NE(bmp.glTexture(), 0u);
        for (const Placement& p : placements)
            for (const Tint& tint : tints) {
                const auto expected = drawn([&] { drawFromOwnTexture(bmp, p, tint); });
                const auto actual = drawn([&] {
                    drawRotated(&bmp, p.x, p.y, p.scaleX, p.scaleY, p.turn, tint.colour,
                                tint.opaque);
                });
                // On borders a pixel may show the texel beside the one it showed; a picture
                // turned skips some texels, so a few such pixels show one never seen before.
                EXPECT_EQ(differences(actual, expected, p.onBorders ? 2 : 0, p.onBorders ? 3 : 0),
                          "")
                    << size.w << "x" << size.h << "x" << size.depth << " at (" << p.x << ", " << p.y
                    << ") scaled " << p.scaleX << "x" << p.scaleY << " turned " << p.turn << ", "
                    << tint.name;
            }
    }
}

// A solid picture among others of its size in every direction, drawn every which way: no
// pixel may take a neighbour's colour.
TEST_F(OpenGlSharedTexturesTest, NoSampleStraysIntoANeighbour) {
    // A page's row takes about a hundred of these: enough come before and after to fill the
    // rows above and below too.
    for (int i = 0; i < 150; ++i)
        solidPicture(7, 5, 255, 0, 255);
    const Bitmap* red = solidPicture(7, 5, 255, 0, 0);
    for (int i = 0; i < 150; ++i)
        solidPicture(7, 5, 0, 255, 0);
    const Placement placements[] = {
        {100.5, 80.5, 1, 1, 0, true},         {100.49, 80.51, 1, 1, 0, true},
        {100.25, 80.75, 4.5f, 3.3f, 0, true}, {100, 80, 5, 5, 0.01f, true},
        {100.5, 80, 3, 7, 0.125f, true},      {100.3, 80.7, 6, 6, 0.77f, true},
    };
    for (const Placement& p : placements) {
        const auto pixels = drawn(
            [&] { drawRotated(red, p.x, p.y, p.scaleX, p.scaleY, p.turn, Color(1, 1, 1, 1)); });
        int strays = 0;
        for (std::size_t i = 0; i < pixels.size(); i += 4) {
            const bool background = pixels[i] == 40 && pixels[i + 1] == 90 && pixels[i + 2] == 140;
            const bool picture = pixels[i] == 255 && pixels[i + 1] == 0 && pixels[i + 2] == 0;
            strays += !background && !picture;
        }
        EXPECT_EQ(strays, 0) << "at (" << p.x << ", " << p.y << ") scaled " << p.scaleX << "x"
                             << p.scaleY << " turned " << p.turn;
    }
}

// Sprites of many pictures in a row, some of them additive, then the other primitives: each
// keeps its own blending whatever came before.
TEST_F(OpenGlSharedTexturesTest, SpritesInARowKeepTheirOwnBlending) {
    const Bitmap* white = solidPicture(8, 8, 255, 255, 255);
    const Bitmap* red = solidPicture(8, 8, 255, 0, 0);
    conf->clearFrame();
    paintFrame({0, 0, 100});
    drawSprite(white, 10, 10, Color(1, 1, 1, 0.5f));
    drawSprite(red, 20, 10, Color(1, 1, 1, 0.5f, true));
    drawSprite(red, 30, 10, Color(1, 1, 1, 1), true);
    drawSprite(white, 40, 10, Color(1, 1, 1, 0.5f));
    fillRect(50, 10, 8, 8, Color(0, 1, 0, 0.5f));
    EXPECT_TRUE(near(screenPixel(12, 12), {128, 128, 178})) << screenPixel(12, 12);
    EXPECT_TRUE(near(screenPixel(22, 12), {128, 0, 100})) << screenPixel(22, 12);
    EXPECT_TRUE(near(screenPixel(32, 12), {255, 0, 0})) << screenPixel(32, 12);
    EXPECT_TRUE(near(screenPixel(42, 12), {128, 128, 178})) << screenPixel(42, 12);
    EXPECT_TRUE(near(screenPixel(52, 12), {0, 128, 50})) << screenPixel(52, 12);
}

} // namespace
