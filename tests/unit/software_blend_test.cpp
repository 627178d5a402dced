#include "media/bitmap.hpp"
#include "media/color.hpp"
#include "media/draw.hpp"
#include "media/render/software/screen_buffer.hpp"
#include "media/render/software/software_renderer.hpp"
#include "media/render/software/span_fill.hpp"

#include <allegro.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

// Translucent sprites on screens of less than 32 bits blend by the picture's alpha times the
// colour's, through the renderer's own blenders.
TEST(SoftwareBlendTest, TranslucentPicturesMixOnScreensOfEveryDepth) {
    install_allegro(SYSTEM_NONE, &errno, atexit);
    SoftwareRenderer renderer;
    setCurrentRenderer(&renderer);
    BITMAP* picture = create_bitmap_ex(32, 2, 1);
    putpixel(picture, 0, 0, makeacol32(255, 0, 0, 255));
    putpixel(picture, 1, 0, makeacol32(255, 0, 0, 0));

    for (const int depth : {15, 16, 24}) {
        BITMAP* target = create_bitmap_ex(depth, 4, 1);
        clear_to_color(target, makecol_depth(depth, 0, 0, 255));
        drawTarget = target;
        {
            Bitmap sprite(picture, "");
            drawSprite(&sprite, 0, 0, Color(1, 1, 1, 0.5f));
        }
        const int mixed = getpixel(target, 0, 0);
        EXPECT_NEAR(getr_depth(depth, mixed), 127, 8) << depth << " bits";
        EXPECT_NEAR(getb_depth(depth, mixed), 128, 8) << depth << " bits";
        EXPECT_EQ(getg_depth(depth, mixed), 0) << depth << " bits";
        // A clear pixel of the picture leaves the screen as it was.
        EXPECT_EQ(getpixel(target, 1, 0), makecol_depth(depth, 0, 0, 255)) << depth << " bits";
        drawTarget = nullptr;
        destroy_bitmap(target);
    }
    releaseTextureCaches();
    setCurrentRenderer(nullptr);
    destroy_bitmap(picture);
}

// The blender the renderer handed Allegro before it drew 32-bit sprites itself.
unsigned long referenceBlend(unsigned long x, unsigned long y, unsigned long n) {
    unsigned long alpha = (((x >> unsigned(_rgb_a_shift_32)) & 0xFF) * (n + 1)) >> 8;
    if (alpha)
        ++alpha;
    const unsigned long redBlue = (((x & 0xFF00FF) - (y & 0xFF00FF)) * alpha / 256 + y) & 0xFF00FF;
    const unsigned long green =
        (((x & 0xFF00) - (y & 0xFF00)) * alpha / 256 + (y & 0xFF00)) & 0xFF00;
    return redBlue | green;
}

// Translucent 32-bit sprites on a 32-bit screen are blended a row at a time; every pixel
// must come out as Allegro's own translucent sprite made it, at odd widths, widths below a
// group, every alpha of the colour, and cut by the clip on each side.
TEST(SoftwareBlendTest, TranslucentSpritesOnA32BitScreenMatchAllegrosOwnDrawing) {
    install_allegro(SYSTEM_NONE, &errno, atexit);
    SoftwareRenderer renderer;
    setCurrentRenderer(&renderer);
    constexpr int screenWidth = 40;
    constexpr int screenHeight = 12;
    std::uint32_t seed = 5;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
    struct Clip {
        int left, top, right, bottom;
    };
    const Clip clips[] = {{0, 0, screenWidth, screenHeight},
                          {6, 0, screenWidth, screenHeight},
                          {0, 3, 21, screenHeight},
                          {4, 2, 13, 9}};
    for (const int width : {1, 3, 7, 8, 9, 15, 16, 17, 24, 33})
        for (const int alpha : {0, 1, 127, 128, 254})
            for (const Clip& clip : clips)
                for (const int left : {-5, 0, 3, 30}) {
                    SCOPED_TRACE(::testing::Message()
                                 << "width " << width << " at " << left << ", alpha " << alpha
                                 << ", clip " << clip.left << ".." << clip.right);
                    constexpr int height = 5;
                    BITMAP* picture = create_bitmap_ex(32, width, height);
                    for (int y = 0; y < height; ++y)
                        for (int x = 0; x < width; ++x)
                            putpixel(picture, x, y, int(next() % 256) << 24 | int(next()));
                    putpixel(picture, 0, 0, MASK_COLOR_32);
                    putpixel(picture, width - 1, height - 1, makeacol32(10, 20, 30, 0));
                    BITMAP* expected = create_bitmap_ex(32, screenWidth, screenHeight);
                    BITMAP* actual = create_bitmap_ex(32, screenWidth, screenHeight);
                    for (int y = 0; y < screenHeight; ++y)
                        for (int x = 0; x < screenWidth; ++x) {
                            const int pixel = int(next()) | (x % 3 == 0 ? 0xFF000000 : 0);
                            putpixel(expected, x, y, pixel);
                            putpixel(actual, x, y, pixel);
                        }
                    const int top = left < 0 ? -2 : 4;
                    set_clip_rect(expected, clip.left, clip.top, clip.right - 1, clip.bottom - 1);
                    set_blender_mode_ex(nullptr, nullptr, nullptr, referenceBlend, nullptr, nullptr,
                                        nullptr, 0, 0, 0, colorByte(float(alpha) / 255));
                    draw_trans_sprite(expected, picture, left, top);

                    set_clip_rect(actual, clip.left, clip.top, clip.right - 1, clip.bottom - 1);
                    drawTarget = actual;
                    {
                        Bitmap sprite(picture, "");
                        drawSprite(&sprite, left, top, Color(1, 1, 1, float(alpha) / 255));
                    }
                    drawTarget = nullptr;
                    for (int y = 0; y < screenHeight; ++y)
                        for (int x = 0; x < screenWidth; ++x)
                            ASSERT_EQ(unsigned(_getpixel32(actual, x, y)),
                                      unsigned(_getpixel32(expected, x, y)))
                                << "at " << x << ", " << y;
                    destroy_bitmap(actual);
                    destroy_bitmap(expected);
                    releaseTextureCaches();
                    destroy_bitmap(picture);
                }
    setCurrentRenderer(nullptr);
}

// The software renderer with a memory bitmap as its target, for pictures read back exactly.
class SoftwareCanvasTest : public ::testing::Test {
protected:
    void SetUp() override {
        install_allegro(SYSTEM_NONE, &errno, atexit);
        setCurrentRenderer(&renderer);
    }
    void TearDown() override {
        bitmaps.clear();
        releaseTextureCaches();
        setCurrentRenderer(nullptr);
        drawTarget = nullptr;
        for (BITMAP* picture : pictures)
            destroy_bitmap(picture);
    }
    // A picture of `depth` bits painted pixel by pixel with (r, g, b, a).
    Bitmap* picture(int w, int h, const std::function<std::vector<int>(int, int)>& paint,
                    int depth = 32) {
        BITMAP* bmp = create_bitmap_ex(depth, w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const std::vector<int> c = paint(x, y);
                putpixel(bmp, x, y,
                         c[3] == 0 && depth != 32
                             ? bitmap_mask_color(bmp)
                             : (depth == 32 ? makeacol32(c[0], c[1], c[2], c[3])
                                            : makecol_depth(depth, c[0], c[1], c[2])));
            }
        pictures.push_back(bmp);
        bitmaps.push_back(std::make_unique<Bitmap>(bmp, ""));
        return bitmaps.back().get();
    }
    BITMAP* target(int depth, int w, int h) {
        BITMAP* bmp = create_bitmap_ex(depth, w, h);
        clear_to_color(bmp, makecol_depth(depth, 40, 80, 120));
        pictures.push_back(bmp);
        drawTarget = bmp;
        return bmp;
    }
    static std::vector<int> rgbAt(BITMAP* bmp, int x, int y) {
        const int depth = bitmap_color_depth(bmp);
        const int c = getpixel(bmp, x, y);
        return {getr_depth(depth, c), getg_depth(depth, c), getb_depth(depth, c)};
    }

    SoftwareRenderer renderer;
    std::vector<BITMAP*> pictures;
    std::vector<std::unique_ptr<Bitmap>> bitmaps;
};

// A picture turned a quarter, doubled, or half as large again shows each texel where the
// pixel centres fall on it, exactly.
TEST_F(SoftwareCanvasTest, TurnedAndScaledPicturesSampleAtPixelCentres) {
    // Sixteen texels, each its own colour.
    const auto texel = [](int x, int y) { return std::vector<int>{x * 60, y * 60, 200, 255}; };
    Bitmap* bmp = picture(4, 4, texel);
    BITMAP* screen = target(32, 64, 64);
    drawRotated(bmp, 10, 10, 1.0f, 1.0f, 0.25f, Color(1, 1, 1, 1));
    drawRotated(bmp, 20, 10, 2.0f, 2.0f, 0.0f, Color(1, 1, 1, 1));
    drawRotated(bmp, 40, 10, 1.5f, 1.5f, 0.0f, Color(1, 1, 1, 1));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            // A quarter turn clockwise: the texel (x, y) goes to (3 - y, x).
            EXPECT_EQ(rgbAt(screen, 10 + 3 - y, 10 + x), (std::vector<int>{x * 60, y * 60, 200}))
                << "turned " << x << ", " << y;
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx)
                    EXPECT_EQ(rgbAt(screen, 20 + 2 * x + dx, 10 + 2 * y + dy),
                              (std::vector<int>{x * 60, y * 60, 200}))
                        << "doubled " << x << ", " << y;
        }
    // Six pixels for four texels: the centres 0.5, 1.5, ... 5.5 fall at 1/3, 1, 5/3, 7/3, 3 and
    // 11/3 of a texel; one exactly on an edge takes the texel before it, as OpenGL's mostly do.
    const int column[6] = {0, 0, 1, 2, 2, 3};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(rgbAt(screen, 40 + i, 10 + i),
                  (std::vector<int>{column[i] * 60, column[i] * 60, 200}))
            << i;
    EXPECT_EQ(rgbAt(screen, 46, 10), (std::vector<int>{40, 80, 120}));
    EXPECT_EQ(rgbAt(screen, 40, 16), (std::vector<int>{40, 80, 120}));
    // Halved, every pixel centre falls exactly on a texel corner, and takes the texel before
    // it in both directions.
    drawRotated(bmp, 50, 30, 0.5f, 0.5f, 0.0f, Color(1, 1, 1, 1));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            EXPECT_EQ(rgbAt(screen, 50 + x, 30 + y), (std::vector<int>{x * 120, y * 120, 200}))
                << "halved " << x << ", " << y;
}

// The triangles of a pie's fan and of a gradient's two halves share their edges: a
// translucent fill shows no brighter seam where both would draw, and no hole where neither
// would.
TEST_F(SoftwareCanvasTest, SharedEdgesAreDrawnOnceAndLeaveNoGap) {
    BITMAP* screen = target(32, 200, 100);
    clear_to_color(screen, makecol32(0, 0, 0));
    Bitmap* white = picture(64, 64, [](int, int) { return std::vector<int>{255, 255, 255, 255}; });
    drawPie(white, 50, 50, 40, 0.0f, float(2 * M_PI), Color(1, 1, 1, 0.5f));
    int inside = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) {
            const double dx = x + 0.5 - 50;
            const double dy = y + 0.5 - 50;
            // Clear of the rim, and of the last degree straight down that the fan leaves out.
            if (std::hypot(dx, dy) > 38 || (dy > 0 && std::abs(dx) < dy * 0.05 + 1))
                continue;
            ++inside;
            ASSERT_EQ(rgbAt(screen, x, y), (std::vector<int>{127, 127, 127})) << x << ", " << y;
        }
    EXPECT_GT(inside, 4000);
    // Red rising left to right, half seen: along the split each pixel is its neighbours' mean.
    drawGradientRect(110, 10, 80, 80, Color(0, 0, 0, 0.5f), Color(1, 0, 0, 0.5f),
                     Color(1, 0, 0, 0.5f), Color(0, 0, 0, 0.5f));
    for (int i = 1; i < 79; ++i) {
        const int x = 110 + i;
        const int y = 10 + i;
        const int left = rgbAt(screen, x - 1, y)[0];
        const int right = rgbAt(screen, x + 1, y)[0];
        EXPECT_NEAR(rgbAt(screen, x, y)[0], (left + right) / 2, 1) << i;
        EXPECT_EQ(rgbAt(screen, x, y)[1], 0) << i;
    }
}

// Translucent shapes meeting on an edge that runs through pixel centres: the pixels on it
// belong to the shape below or to the right, drawn once, none left out.
TEST_F(SoftwareCanvasTest, EdgesThroughPixelCentresAreDrawnOnce) {
    const struct {
        const char* what;
        spans::Point first[4];
        spans::Point second[4];
    } cases[] = {
        {"one above the other",
         {{2.0, 2.5}, {10.0, 2.5}, {10.0, 6.5}, {2.0, 6.5}},
         {{2.0, 6.5}, {10.0, 6.5}, {10.0, 10.5}, {2.0, 10.5}}},
        {"side by side",
         {{2.5, 2.0}, {6.5, 2.0}, {6.5, 10.0}, {2.5, 10.0}},
         {{6.5, 2.0}, {10.5, 2.0}, {10.5, 10.0}, {6.5, 10.0}}},
    };
    const spans::Rgba halfWhite{255, 255, 255, 128};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BITMAP* screen = target(32, 12, 12);
        clear_to_color(screen, makecol32(0, 0, 0));
        spans::fillSolid(screen, c.first, 4, halfWhite, spans::Blend::normal);
        spans::fillSolid(screen, c.second, 4, halfWhite, spans::Blend::normal);
        const std::vector<int> once = rgbAt(screen, 5, 5);
        EXPECT_NE(once, (std::vector<int>{0, 0, 0}));
        // Together they cover the pixels 2..9 each way, each once.
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 12; ++x) {
                const bool covered = x >= 2 && x < 10 && y >= 2 && y < 10;
                const std::vector<int> black{0, 0, 0};
                EXPECT_EQ(rgbAt(screen, x, y), covered ? once : black) << x << ", " << y;
            }
    }
}

// Past its edges a picture held to them shows its edge texels: to the right and below, then
// on every side.
TEST_F(SoftwareCanvasTest, APictureHeldToItsEdgesRepeatsItsEdgeTexelsBeyondThem) {
    const auto texel = [](int x, int y) { return std::vector<int>{x * 60, y * 60, 200, 255}; };
    picture(4, 4, texel);
    const BITMAP* source = pictures.back();
    const spans::Point corners[4] = {{0, 0}, {16, 0}, {16, 16}, {0, 16}};
    for (const int at : {0, 6}) {
        SCOPED_TRACE(::testing::Message() << "the picture at " << at << ", " << at);
        BITMAP* screen = target(32, 16, 16);
        const spans::Texture texture{source, -double(at), 1.0, 0.0, -double(at), 0.0, 1.0, false};
        spans::fillTextured(screen, corners, 4, texture, {255, 255, 255, 255},
                            spans::Blend::normal);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                const int u = std::clamp(x - at, 0, 3);
                const int v = std::clamp(y - at, 0, 3);
                ASSERT_EQ(rgbAt(screen, x, y), (std::vector<int>{u * 60, v * 60, 200}))
                    << x << ", " << y;
            }
    }
}

// A wide line is as many pixels thick as it is wide, across its major axis, however it lies
// on the pixel grid; a horizontal one keeps to the rows about its own.
TEST_F(SoftwareCanvasTest, WideLinesAreAsThickAsTheirWidth) {
    for (const int width : {1, 2, 3, 4}) {
        SCOPED_TRACE(::testing::Message() << width << " wide");
        BITMAP* screen = target(32, 40, 40);
        clear_to_color(screen, makecol32(0, 0, 0));
        drawLine(4, 10, 30, 10, width, Color(1, 1, 1, 1), Color(1, 1, 1, 1));
        drawLine(20, 16, 20, 36, width, Color(1, 1, 1, 1), Color(1, 1, 1, 1));
        int rows = 0;
        for (int y = 0; y < 16; ++y)
            rows += rgbAt(screen, 12, y)[0] != 0;
        int columns = 0;
        for (int x = 0; x < 40; ++x)
            columns += rgbAt(screen, x, 25)[0] != 0;
        EXPECT_EQ(rows, width);
        EXPECT_EQ(columns, width);
        EXPECT_NE(rgbAt(screen, 12, 10)[0], 0);
    }
}

// Screens of 15, 16 and 24 bits are drawn through a 32-bit row of their own; pictures of
// fewer bits through a 32-bit copy, their mask colour clear. Every primitive comes out as on
// a 32-bit screen, up to the screen's own precision.
TEST_F(SoftwareCanvasTest, EveryPrimitiveDrawsAlikeOnScreensOfEveryDepth) {
    const auto quarters = [](int x, int y) {
        if (x < 8 && y < 8)
            return std::vector<int>{255, 0, 0, 255};
        if (y < 8)
            return std::vector<int>{0, 255, 0, 200};
        return x < 8 ? std::vector<int>{255, 255, 255, 0} : std::vector<int>{0, 0, 255, 255};
    };
    Bitmap* sprite = picture(16, 16, quarters);
    Bitmap* sprite24 = picture(16, 16, quarters, 24);
    Bitmap* sprite16 = picture(16, 16, quarters, 16);
    const auto scene = [&] {
        setClipRect(4, 4, 150, 100);
        drawSprite(sprite, 0, 0, Color(1, 1, 1, 1));
        drawSprite(sprite24, 20, 0, Color(1, 1, 1, 1));
        drawSprite(sprite16, 40, 0, Color(1, 1, 1, 1));
        drawSprite(sprite, 60, 0, Color(0.5f, 1, 0.25f, 0.75f));
        drawRotated(sprite, 80, 0, 2.0f, 0.5f, 0.125f, Color(1, 0.5f, 1, 1));
        drawPivotedScaled(sprite, 130, 10, 8, 8, 1.5f, 1.0f, 0.3f, Color(1, 1, 1, 1), true);
        drawSprite(sprite, 0, 30, Color(1, 1, 1, 1, true));
        drawTiled(sprite, 20, 30, 40.0f, 30.0f, 0.25f, 0.5f, Color(1, 1, 1, 0.5f));
        drawPie(sprite, 90, 50, 15, 0.5f, 4.0f, Color(1, 1, 1, 1));
        drawGradientRect(110, 30, 40, 30, Color(1, 0, 0, 1), Color(0, 1, 0, 0.5f),
                         Color(0, 0, 1, 1), Color(1, 1, 1, 0.25f));
        drawLine(10, 80, 140, 95, 3, Color(1, 1, 0, 1), Color(0, 1, 1, 0.5f));
        drawLine(150, 40, 145, 99, 2, Color(1, 0, 1, 1), Color(1, 0, 1, 1, true));
        clearClipRect();
    };
    BITMAP* reference = target(32, 160, 110);
    scene();
    int changed = 0;
    for (int y = 0; y < 110; ++y)
        for (int x = 0; x < 160; ++x)
            changed += rgbAt(reference, x, y) != std::vector<int>{40, 80, 120};
    EXPECT_GT(changed, 3000);
    // The mask colour of the pictures of fewer bits stays clear.
    EXPECT_EQ(rgbAt(reference, 22, 12), (std::vector<int>{40, 80, 120}));
    EXPECT_EQ(rgbAt(reference, 42, 12), (std::vector<int>{40, 80, 120}));
    EXPECT_EQ(rgbAt(reference, 22, 2), rgbAt(reference, 2, 2));
    for (const int depth : {15, 16, 24}) {
        SCOPED_TRACE(::testing::Message() << depth << " bits");
        BITMAP* screen = target(depth, 160, 110);
        scene();
        // Five bits a channel lose up to 8 of 255 at each of a few blends.
        const int tolerance = depth == 24 ? 1 : 20;
        int off = 0;
        for (int y = 0; y < 110; ++y)
            for (int x = 0; x < 160; ++x) {
                const std::vector<int> want = rgbAt(reference, x, y);
                const std::vector<int> got = rgbAt(screen, x, y);
                for (int c = 0; c < 3; ++c)
                    if (std::abs(want[std::size_t(c)] - got[std::size_t(c)]) > tolerance &&
                        off++ < 5)
                        ADD_FAILURE() << "at " << x << ", " << y << " channel " << c << ": "
                                      << got[std::size_t(c)] << " not " << want[std::size_t(c)];
            }
        EXPECT_EQ(off, 0);
    }
}

} // namespace
