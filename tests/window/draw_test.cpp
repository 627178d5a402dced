#include "app/conf.hpp"
#include "core/log_channel.hpp"
#include "core/settings.hpp"
#include "media/bitmap.hpp"
#include "media/draw.hpp"
#include "support/file_size_limit.hpp"
#include "support/folder_listing.hpp"
#include "support/log_capture.hpp"
#include "support/screen_pixels.hpp"
#include "support/temp_folder.hpp"
#include "support/window_fixture.hpp"

#include <allegro.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace {

const Rgb black{0, 0, 0};
const Rgb red{255, 0, 0};
const Rgb green{0, 255, 0};
const Rgb blue{0, 0, 255};
const Rgb white{255, 255, 255};
const Color plain(1, 1, 1, 1);

struct Pixel {
    int r, g, b, a;
};

// A 32-bit picture painted pixel by pixel.
BITMAP* makePicture(int w, int h, const std::function<Pixel(int, int)>& paint) {
    BITMAP* bmp = create_bitmap_ex(32, w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Pixel p = paint(x, y);
            putpixel(bmp, x, y, makeacol32(p.r, p.g, p.b, p.a));
        }
    return bmp;
}

// Red on the left half, green on the right: shows position, mirroring and padding.
Pixel halves(int x, int, int w) {
    return x < w / 2 ? Pixel{255, 0, 0, 255} : Pixel{0, 255, 0, 255};
}

class DrawTest : public WindowFixture<::testing::TestWithParam<DriverKind>> {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        conf = std::make_unique<Conf>(1, GetParam());
        conf->beginFrame();
        conf->clearFrame();
    }
    void TearDown() override {
        setDrawOffset(0, 0);
        clearClipRect();
        bitmaps.clear();
        for (BITMAP* picture : pictures)
            destroy_bitmap(picture);
        WindowFixture::TearDown();
    }
    Bitmap* bitmap(int w, int h, const std::function<Pixel(int, int)>& paint) {
        pictures.push_back(makePicture(w, h, paint));
        bitmaps.push_back(std::make_unique<Bitmap>(pictures.back(), std::string()));
        return bitmaps.back().get();
    }
    Bitmap* halvesBitmap(int w, int h) {
        return bitmap(w, h, [w](int x, int y) { return halves(x, y, w); });
    }
    Bitmap* solid(int w, int h, Pixel p) {
        return bitmap(w, h, [p](int, int) { return p; });
    }
    bool gl() const { return GetParam() == DRIVER_OPENGL; }
    bool d3d() const { return GetParam() == DRIVER_DIRECT3D; }
    // The renderers with additive blending, lines, pies and a clip rectangle.
    bool textured() const { return GetParam() != DRIVER_SOFTWARE; }
    // Direct3D's back buffer keeps 5 bits of red and blue.
    int tolerance() const { return d3d() ? 6 : 3; }

    std::vector<BITMAP*> pictures;
    std::vector<std::unique_ptr<Bitmap>> bitmaps;
};

#define EXPECT_PIXEL(x, y, colour)                                                                 \
    EXPECT_TRUE(near(screenPixel(x, y), colour, tolerance()))                                      \
        << "at (" << (x) << ", " << (y) << "): " << screenPixel(x, y) << " not " << (colour)

TEST_P(DrawTest, SpritesLandAtTheirPositionUnmirrored) {
    // 20 x 10 is padded to 32 x 16 under OpenGL; only the picture may show.
    Bitmap* bmp = halvesBitmap(20, 10);
    drawSprite(bmp, 100, 50, plain);
    EXPECT_PIXEL(100, 50, red);
    EXPECT_PIXEL(109, 59, red);
    EXPECT_PIXEL(110, 50, green);
    EXPECT_PIXEL(119, 59, green);
    EXPECT_PIXEL(99, 50, black);
    EXPECT_PIXEL(120, 50, black);
    EXPECT_PIXEL(110, 60, black);
    EXPECT_PIXEL(100, 49, black);

    drawSprite(bmp, 200.0, 300.0, plain);
    EXPECT_PIXEL(200, 300, red);
    EXPECT_PIXEL(219, 309, green);
}

TEST_P(DrawTest, SpritesPastTheScreenEdgesShowOnlyTheirPartOnIt) {
    // Red left half, green right; drawn in a row, so under OpenGL they go out as one batch.
    Bitmap* bmp = halvesBitmap(20, 10);
    struct Case {
        double x, y;
        std::vector<std::pair<int, int>> reds, greens, blacks;
    };
    const Case cases[] = {
        {-10, 50, {}, {{0, 50}, {9, 59}}, {{10, 50}}},
        {630, 100, {{630, 100}, {639, 109}}, {}, {{629, 100}}},
        {300, -5, {{300, 0}, {309, 4}}, {{319, 4}}, {{300, 5}}},
        {400, 475, {{400, 475}, {409, 479}}, {{419, 479}}, {{400, 474}}},
        // Wholly off the screen, just past each side.
        {-30, 200, {}, {}, {{0, 200}, {0, 209}}},
        {645, 220, {}, {}, {{639, 220}}},
        {200, -20, {}, {}, {{200, 0}, {219, 0}}},
        {200, 485, {}, {}, {{200, 479}, {219, 479}}},
    };
    for (const Case& c : cases)
        drawSprite(bmp, c.x, c.y, plain);
    // Turned an eighth about the screen's corner.
    drawRotated(solid(20, 20, {0, 0, 255, 255}), -10, -10, 1.0f, 1.0f, 0.125f, plain);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "sprite at (" << c.x << ", " << c.y << ")");
        for (const auto& [x, y] : c.reds)
            EXPECT_PIXEL(x, y, red);
        for (const auto& [x, y] : c.greens)
            EXPECT_PIXEL(x, y, green);
        for (const auto& [x, y] : c.blacks)
            EXPECT_PIXEL(x, y, black);
    }
    EXPECT_PIXEL(0, 0, blue);
    EXPECT_PIXEL(5, 5, blue);
    EXPECT_PIXEL(12, 12, black);
}

TEST_P(DrawTest, TransparentPixelsLeaveTheBackground) {
    Bitmap* bmp = bitmap(8, 8, [](int x, int) {
        return x < 4 ? Pixel{255, 0, 255, 0} : Pixel{255, 255, 255, 255};
    });
    paintFrame(blue);
    drawSprite(bmp, 10, 10, Color(1, 1, 1, 0.99f));
    drawSprite(bmp, 30, 10, plain);
    EXPECT_PIXEL(11, 11, blue);
    EXPECT_PIXEL(31, 11, blue);
    EXPECT_PIXEL(35, 11, white);
}

TEST_P(DrawTest, AlphaTintAndOpaqueSprites) {
    Bitmap* white8 = solid(8, 8, {255, 255, 255, 255});
    Bitmap* halfSeen = solid(8, 8, {255, 255, 255, 128});
    // Half alpha shows half the picture whatever the tint.
    drawSprite(white8, 10, 10, Color(1, 1, 1, 0.5f));
    EXPECT_PIXEL(12, 12, (Rgb{127, 127, 127}));
    drawSprite(white8, 30, 10, Color(0, 1, 1, 0.5f));
    if (!textured()) {
        EXPECT_PIXEL(32, 12, (Rgb{127, 127, 127}));
    } else if (d3d()) {
        EXPECT_PIXEL(32, 12, (Rgb{0, 127, 127}));
    }
    // A full-alpha tint pulls the picture toward the tint colour.
    drawSprite(white8, 50, 10, Color(1, 0, 0, 1));
    EXPECT_PIXEL(52, 12, red);
    // The picture's own alpha blends, unless the sprite is opaque.
    drawSprite(halfSeen, 70, 10, Color(1, 1, 1, 0.999f));
    EXPECT_PIXEL(72, 12, (Rgb{128, 128, 128}));
    drawSprite(halfSeen, 90, 10, plain, true);
    EXPECT_PIXEL(92, 12, white);
}

TEST_P(DrawTest, AdditiveBlendingAddsUnderOpenGLAndDirect3D) {
    Bitmap* bmp = solid(8, 8, {255, 0, 0, 255});
    paintFrame(blue);
    drawSprite(bmp, 10, 10, Color(1, 1, 1, 1, true));
    drawSprite(bmp, 30, 10, plain);
    EXPECT_PIXEL(12, 12, textured() ? (Rgb{255, 0, 255}) : red);
    EXPECT_PIXEL(32, 12, red);
    // The blending is back to normal after the additive draw.
    drawSprite(solid(8, 8, {0, 255, 0, 255}), 50, 10, Color(1, 1, 1, 0.5f));
    EXPECT_PIXEL(52, 12, (Rgb{0, 127, 127}));
}

TEST_P(DrawTest, TurningIsClockwiseAboutTheBoxCentre) {
    // Red top row over green: a quarter turn clockwise puts the red on the right.
    Bitmap* bmp = bitmap(16, 16, [](int, int y) {
        return y < 4 ? Pixel{255, 0, 0, 255} : Pixel{0, 255, 0, 255};
    });
    drawRotated(bmp, 100, 100, 1.0f, 1.0f, 0.25f, plain);
    EXPECT_PIXEL(114, 108, red);
    EXPECT_PIXEL(102, 108, green);
    EXPECT_PIXEL(108, 101, green);
    EXPECT_PIXEL(120, 108, black);

    drawRotated(bmp, 200.0, 100.0, 1.0f, 1.0f, 0.0f, plain);
    EXPECT_PIXEL(208, 101, red);
    EXPECT_PIXEL(208, 114, green);
}

TEST_P(DrawTest, ScalingGrowsTheBoxFromItsCorner) {
    Bitmap* bmp = solid(8, 8, {255, 255, 255, 255});
    drawRotated(bmp, 200, 200, 2.0f, 2.0f, 0.0f, plain);
    EXPECT_PIXEL(200, 200, white);
    EXPECT_PIXEL(214, 214, white);
    EXPECT_PIXEL(218, 218, black);
    EXPECT_PIXEL(199, 199, black);
}

TEST_P(DrawTest, PivotedSpritesStandUprightAboutTheirPivot) {
    Bitmap* bmp = halvesBitmap(16, 8);
    drawPivoted(bmp, 300, 100, 8, 4, 0.0f, plain);
    EXPECT_PIXEL(293, 97, red);
    EXPECT_PIXEL(306, 102, green);
    EXPECT_PIXEL(291, 100, black);
    // A quarter turn about the top-left corner swings the picture below and left of it.
    drawPivoted(bmp, 400, 100, 0, 0, 0.25f, plain);
    EXPECT_PIXEL(396, 102, red);
    EXPECT_PIXEL(396, 112, green);
    EXPECT_PIXEL(403, 102, black);
    EXPECT_PIXEL(396, 98, black);
}

TEST_P(DrawTest, TiledFillsRepeatThePicture) {
    Bitmap* bmp = halvesBitmap(16, 16);
    drawTiled(bmp, 50, 300, 64.0f, 16.0f, 0.0f, 0.0f, plain);
    for (int x : {50, 66, 82, 98})
        EXPECT_PIXEL(x + 1, 305, red);
    for (int x : {58, 74, 90, 106})
        EXPECT_PIXEL(x + 1, 305, green);
    EXPECT_PIXEL(49, 305, black);
    EXPECT_PIXEL(60, 318, black);
    // Half a picture's shift starts the pattern on its green half in both back ends.
    drawTiled(bmp, 50, 400, 64.0f, 16.0f, 0.5f, 0.0f, plain);
    EXPECT_PIXEL(51, 405, green);
    EXPECT_PIXEL(59, 405, red);
}

// A tiled fill repeats its picture; the same picture drawn after it must clamp again. A sprite
// at half a pixel samples its left column right on the texture's border, where a repeating
// texture wraps round to the other side.
TEST_P(DrawTest, ASpriteAfterATiledFillOfItsPictureKeepsItsEdges) {
    Bitmap* bmp = bitmap(3, 2, [](int x, int) {
        return x == 0   ? Pixel{255, 0, 0, 255}
               : x == 2 ? Pixel{0, 255, 0, 255}
                        : Pixel{0, 0, 255, 255};
    });
    drawSprite(bmp, 250.5, 10.0, plain);
    std::vector<Rgb> before;
    for (int y = 9; y <= 12; ++y)
        for (int x = 249; x <= 254; ++x)
            before.push_back(screenPixel(x, y));
    ASSERT_TRUE(std::any_of(before.begin(), before.end(), [this](const Rgb& p) {
        return near(p, red, tolerance());
    })) << "no sprite drawn";

    conf->clearFrame();
    drawTiled(bmp, 300, 300, 9.0f, 6.0f, 0.0f, 0.0f, plain);
    drawSprite(bmp, 250.5, 10.0, plain);
    std::size_t i = 0;
    for (int y = 9; y <= 12; ++y)
        for (int x = 249; x <= 254; ++x, ++i)
            EXPECT_PIXEL(x, y, before[i]) << " after the tiled fill";
}

TEST_P(DrawTest, PiesCoverTheirSectorUnderOpenGLAndThePictureUnderDirect3D) {
    Bitmap* bmp = solid(64, 64, {255, 255, 255, 255});
    drawPie(bmp, 400, 300, 30, 0.0f, float(M_PI), plain);
    // Angle 0 points down and angles grow toward the right: the right half. Direct3D shows
    // the whole 64 x 64 picture centred on the point.
    EXPECT_PIXEL(420, 300, textured() ? white : black);
    EXPECT_PIXEL(400, 320, textured() ? white : black);
    EXPECT_PIXEL(380, 300, d3d() ? white : black);
    EXPECT_PIXEL(368, 268, d3d() ? white : black);
    EXPECT_PIXEL(431, 331, d3d() ? white : black);
    EXPECT_PIXEL(440, 300, black);
    EXPECT_PIXEL(400, 332, black);
    // Empty, infinite and not-a-number sectors draw nothing, except the whole picture under
    // Direct3D.
    drawPie(bmp, 100, 100, 30, 1.0f, 1.0f, plain);
    drawPie(bmp, 200, 100, 30, 0.0f, INFINITY, plain);
    drawPie(bmp, 300, 100, 30, NAN, 6.0f, plain);
    for (int x : {100, 200, 300})
        EXPECT_PIXEL(x + 10, 105, d3d() ? white : black);
    // A huge sector is the whole disc, drawn in the same few steps as one turn.
    drawPie(bmp, 500, 100, 30, 0.0f, 1e15f, plain);
    EXPECT_PIXEL(490, 100, textured() ? white : black);
    EXPECT_PIXEL(510, 100, textured() ? white : black);
}

TEST_P(DrawTest, RectanglesAndGradients) {
    fillRect(10, 10, 10, 10, Color(1, 0, 0, 1));
    EXPECT_PIXEL(10, 10, red);
    EXPECT_PIXEL(19, 19, red);
    EXPECT_PIXEL(21, 21, black);
    // The software rectangle covers one pixel more each way.
    EXPECT_PIXEL(20, 20, textured() ? black : red);

    fillRect(100, 10, 20, 20, Color(0, 0, 1, 0.5f));
    EXPECT_PIXEL(110, 20, (Rgb{0, 0, 127}));

    // A gradient: corner colours under OpenGL and Direct3D, their mean under software.
    const Color tl(1, 0, 0, 1), tr(0, 1, 0, 1), br(0, 0, 1, 1), bl(1, 1, 1, 1);
    drawGradientRect(200, 10, 100, 100, tl, tr, br, bl);
    if (textured()) {
        EXPECT_PIXEL(200, 10, red);
        EXPECT_TRUE(near(screenPixel(298, 12), green, 10)) << screenPixel(298, 12);
        EXPECT_TRUE(near(screenPixel(298, 108), blue, 10)) << screenPixel(298, 108);
    } else {
        EXPECT_PIXEL(200, 10, (Rgb{127, 127, 127}));
        EXPECT_PIXEL(300, 110, (Rgb{127, 127, 127}));
    }
    // Components beyond 0..1 are clamped, not wrapped.
    fillRect(400, 10, 10, 10, Color(1.2f, -0.5f, 0, 1));
    EXPECT_PIXEL(405, 15, red);
}

TEST_P(DrawTest, FillRectMatchesAGradientOfOneColour) {
    const Color c(0.25f, 0.5f, 0.75f, 0.5f);
    paintFrame({40, 80, 120});
    fillRect(10, 10, 30, 30, c);
    drawGradientRect(100, 10, 30, 30, c, c, c, c);
    for (int d : {0, 15, 29})
        EXPECT_TRUE(near(screenPixel(10 + d, 10 + d), screenPixel(100 + d, 10 + d), 0));
}

TEST_P(DrawTest, LinesUnderOpenGLAndDirect3D) {
    drawLine(100, 400, 200, 400, 4, Color(1, 1, 1, 1), Color(1, 1, 1, 1));
    EXPECT_PIXEL(150, 400, textured() ? white : black);
    EXPECT_PIXEL(150, 410, black);
    EXPECT_PIXEL(90, 400, black);
}

TEST_P(DrawTest, ClippingAndTheDrawOffset) {
    setClipRect(0, 0, 100, 100);
    fillRect(0, 0, 200, 200, Color(1, 1, 1, 1));
    EXPECT_PIXEL(50, 50, white);
    EXPECT_PIXEL(150, 50, textured() ? black : white);
    EXPECT_PIXEL(50, 150, textured() ? black : white);
    clearClipRect();
    fillRect(300, 300, 10, 10, Color(1, 1, 1, 1));
    EXPECT_PIXEL(305, 305, white);

    conf->clearFrame();
    Bitmap* bmp = solid(8, 8, {255, 0, 0, 255});
    setDrawOffset(10, 20);
    int x = 0;
    int y = 0;
    getDrawOffset(&x, &y);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 20);
    drawSprite(bmp, 0, 0, plain);
    EXPECT_PIXEL(10, 20, red);
    EXPECT_PIXEL(5, 5, black);
    // The clip rectangle is not moved by the offset.
    setClipRect(0, 0, 100, 100);
    drawSprite(bmp, 92, 50, plain);
    EXPECT_PIXEL(103, 70, textured() ? black : red);
    clearClipRect();
}

// The renderers that keep a clip rectangle: the software renderer has none (see
// ClippingAndTheDrawOffset).
class ClipRectangleTest : public DrawTest {};

TEST_P(ClipRectangleTest, HoldsForEveryPrimitive) {
    Bitmap* bmp = solid(16, 16, {255, 255, 255, 255});
    const Color white4(1, 1, 1, 1);
    setClipRect(0, 0, 100, 200);
    // Each crosses the clip edge at x = 100 in a band of its own, at the row given.
    const struct {
        const char* name;
        int row;
        std::function<void()> draw;
    } cases[] = {
        {"rotated", 37, [&] { drawRotated(bmp, 92, 30, 1.0f, 1.0f, 0.0f, plain); }},
        {"pivoted", 58, [&] { drawPivoted(bmp, 100, 58, 8, 8, 0.0f, plain); }},
        {"tiled", 73, [&] { drawTiled(bmp, 92, 70, 16.0f, 8.0f, 0.0f, 0.0f, plain); }},
        {"pie", 90, [&] { drawPie(bmp, 100, 90, 8, 0.0f, float(2 * M_PI), plain); }},
        {"gradient", 103,
         [&] { drawGradientRect(92, 100, 16, 8, white4, white4, white4, white4); }},
        {"line", 115, [&] { drawLine(92, 115, 108, 115, 3, white4, white4); }},
        // A tenth of a turn: no longer a box along the rows.
        {"turned", 136, [&] { drawRotated(bmp, 92, 128, 1.0f, 1.0f, 0.1f, plain); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.draw();
        EXPECT_PIXEL(96, c.row, white);
        EXPECT_PIXEL(104, c.row, black);
    }
}

TEST_P(DrawTest, AScaledSpriteShowsOnlyItsOwnColours) {
    // Point sampling: one and a half times the size, the seam between the halves stays sharp.
    Bitmap* bmp = halvesBitmap(16, 16);
    drawRotated(bmp, 100, 100, 1.5f, 1.5f, 0.0f, plain);
    int blended = 0;
    for (int y = 101; y < 123; ++y)
        for (int x = 101; x < 123; ++x) {
            const Rgb pixel = screenPixel(x, y);
            blended += !near(pixel, red, tolerance()) && !near(pixel, green, tolerance());
        }
    EXPECT_EQ(blended, 0);
}

TEST_P(DrawTest, ScreenshotsAre32BitPictures) {
    TempFolder folder;
    fillRect(0, 0, 10, 10, Color(1, 0, 0, 1));
    saveScreenshot(folder / "shot.tga");
    BITMAP* shot = load_bitmap((folder / "shot.tga").c_str(), nullptr);
    if (!gl()) {
        EXPECT_EQ(shot, nullptr);
        return;
    }
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(bitmap_color_depth(shot), 32);
    EXPECT_EQ(shot->w, 640);
    const int top = getpixel(shot, 5, 5);
    EXPECT_EQ(getr32(top), 255);
    EXPECT_EQ(getg32(top), 0);
    EXPECT_EQ(getb32(top), 0);
    EXPECT_EQ(getpixel(shot, 50, 50) & 0xFFFFFF, 0);
    destroy_bitmap(shot);
    // Written through a temporary that does not stay behind; a format Allegro cannot write
    // leaves nothing at all.
    saveScreenshot(folder / "shot.xyz");
    EXPECT_EQ(folderEntries(folder.path()), std::vector<std::string>{"shot.tga"});

    // A full disk cuts the picture short though Allegro's writer reports success: the old
    // file stays and the failure is said.
    const std::string before = readFile(folder / "shot.tga");
    LogCapture errors(errorLog);
    {
        const FileSizeLimit diskFull(before.size() / 2);
        saveScreenshot(folder / "shot.tga");
    }
    EXPECT_EQ(readFile(folder / "shot.tga"), before);
    EXPECT_TRUE(
        errors.has("Warning, unable to save the screenshot \"" + folder / "shot.tga" + "\"."));
    EXPECT_EQ(folderEntries(folder.path()), std::vector<std::string>{"shot.tga"});
}

INSTANTIATE_TEST_SUITE_P(Renderers, DrawTest,
                         ::testing::Values(DRIVER_OPENGL, DRIVER_SOFTWARE, DRIVER_DIRECT3D),
                         [](const auto& info) { return std::string(rendererName(info.param)); });
INSTANTIATE_TEST_SUITE_P(Renderers, ClipRectangleTest,
                         ::testing::Values(DRIVER_OPENGL, DRIVER_DIRECT3D),
                         [](const auto& info) { return std::string(rendererName(info.param)); });

} // namespace
