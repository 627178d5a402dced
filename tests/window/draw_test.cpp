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
    // Red, green, blue and white quarters, clockwise from the top left.
    Bitmap* quartersBitmap(int w, int h) {
        return bitmap(w, h, [w, h](int x, int y) {
            if (y < h / 2)
                return x < w / 2 ? Pixel{255, 0, 0, 255} : Pixel{0, 255, 0, 255};
            return x < w / 2 ? Pixel{255, 255, 255, 255} : Pixel{0, 0, 255, 255};
        });
    }
    bool gl() const { return GetParam() == DRIVER_OPENGL; }
    bool d3d() const { return GetParam() == DRIVER_DIRECT3D; }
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

// A tint multiplies each channel of the picture, alpha included, as a modulating texture
// does: white leaves the picture as it is, and the product's alpha blends.
TEST_P(DrawTest, TintsMultiplyEachChannelOfThePicture) {
    const struct {
        const char* name;
        Pixel picture;
        Color tint;
        bool opaque;
        Rgb under;
        Rgb expected;
    } cases[] = {
        {"white leaves it", {200, 100, 50, 255}, plain, false, black, {200, 100, 50}},
        {"white leaves it opaque", {200, 100, 50, 255}, plain, true, blue, {200, 100, 50}},
        {"red keeps red", {255, 255, 255, 255}, Color(1, 0, 0, 1), false, blue, red},
        {"each channel its own",
         {200, 100, 50, 255},
         Color(0.5f, 1, 0, 1),
         false,
         black,
         {100, 100, 0}},
        {"blue dipping leaves red and green",
         {250, 200, 100, 255},
         Color(1, 1, 0.5f, 1),
         false,
         black,
         {250, 200, 50}},
        {"blue on a wide panel",
         {200, 180, 160, 255},
         Color(0, 0, 1, 1),
         false,
         white,
         {0, 0, 160}},
        {"half alpha blends whatever the tint",
         {255, 255, 255, 255},
         Color(0, 1, 1, 0.5f),
         false,
         black,
         {0, 127, 127}},
        {"half alpha over blue",
         {255, 255, 255, 255},
         Color(1, 1, 1, 0.5f),
         false,
         blue,
         {127, 127, 255}},
        {"the picture's own alpha blends",
         {255, 255, 255, 128},
         plain,
         false,
         black,
         {128, 128, 128}},
        {"both alphas multiply",
         {255, 255, 255, 128},
         Color(1, 0, 1, 0.5f),
         false,
         black,
         {64, 0, 64}},
        {"opaque ignores alpha", {255, 255, 255, 128}, Color(0, 1, 0, 0.5f), true, black, green},
    };
    int x = 10;
    for (const auto& c : cases) {
        Bitmap* under = solid(8, 8, {c.under.r, c.under.g, c.under.b, 255});
        drawSprite(under, x, 10, plain, true);
        drawSprite(solid(8, 8, c.picture), x, 10, c.tint, c.opaque);
        // Turned and scaled pictures are tinted alike.
        drawSprite(under, x, 30, plain, true);
        drawRotated(solid(4, 4, c.picture), x, 30, 2.0f, 2.0f, 0.0f, c.tint, c.opaque);
        drawSprite(under, x, 50, plain, true);
        drawRotated(solid(8, 8, c.picture), x, 50, 1.0f, 1.0f, 0.25f, c.tint, c.opaque);
        x += 20;
    }
    x = 10;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (int y : {10, 30, 50}) {
            EXPECT_PIXEL(x + 3, y + 3, c.expected);
            EXPECT_PIXEL(x + 9, y + 3, black);
        }
        x += 20;
    }
}

TEST_P(DrawTest, AdditiveColoursAddThePicture) {
    Bitmap* bmp = solid(8, 8, {255, 0, 0, 255});
    paintFrame(blue);
    drawSprite(bmp, 10, 10, Color(1, 1, 1, 1, true));
    drawSprite(bmp, 30, 10, plain);
    drawSprite(bmp, 70, 10, Color(1, 1, 1, 0.5f, true));
    drawRotated(bmp, 90, 10, 2.0f, 2.0f, 0.0f, Color(1, 1, 1, 1, true));
    EXPECT_PIXEL(12, 12, (Rgb{255, 0, 255}));
    EXPECT_PIXEL(32, 12, red);
    EXPECT_PIXEL(72, 12, (Rgb{127, 0, 255}));
    EXPECT_PIXEL(100, 20, (Rgb{255, 0, 255}));
    // The blending is back to normal after the additive draw.
    drawSprite(solid(8, 8, {0, 255, 0, 255}), 50, 10, Color(1, 1, 1, 0.5f));
    EXPECT_PIXEL(52, 12, (Rgb{0, 127, 127}));
    // Channels stop at full.
    drawSprite(solid(8, 8, {255, 255, 255, 255}), 30, 10, Color(1, 1, 1, 1, true));
    EXPECT_PIXEL(32, 12, white);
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

// Each axis grows by its own scale: a narrow piece stretched across a wide button keeps the
// button's height. Turned boxes turn about their centre.
TEST_P(DrawTest, EachAxisScalesByItsOwnFactor) {
    // Red, green, blue and white quarters, clockwise from the top left.
    Bitmap* bmp = quartersBitmap(8, 8);
    const Rgb whites{255, 255, 255};
    const struct {
        const char* name;
        int x, y;
        float scaleX, scaleY, rotation;
        // The box drawn, right and bottom exclusive, and the colours in its top-left and
        // bottom-right corners.
        int left, top, right, bottom;
        Rgb topLeft, bottomRight;
    } cases[] = {
        {"wide", 20, 20, 4.0f, 1.0f, 0.0f, 20, 20, 52, 28, red, blue},
        {"tall", 70, 20, 1.0f, 3.0f, 0.0f, 70, 20, 78, 44, red, blue},
        {"narrow and tall", 100, 20, 0.5f, 2.0f, 0.0f, 100, 20, 104, 36, red, blue},
        {"a button's middle", 120, 20, 60.0f, 1.0f, 0.0f, 120, 20, 600, 28, red, blue},
        // 16 x 8 about (208, 104): 8 x 16 once turned, the top-left quarter at the top right.
        {"wide, a quarter turn", 200, 100, 2.0f, 1.0f, 0.25f, 204, 96, 212, 112, whites, green},
        {"wide, half a turn", 300, 100, 2.0f, 1.0f, 0.5f, 300, 100, 316, 108, blue, red},
    };
    for (const auto& c : cases)
        drawRotated(bmp, c.x, c.y, c.scaleX, c.scaleY, c.rotation, plain);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_PIXEL(c.left, c.top, c.topLeft);
        EXPECT_PIXEL(c.right - 1, c.bottom - 1, c.bottomRight);
        EXPECT_PIXEL(c.left - 1, c.top, black);
        EXPECT_PIXEL(c.left, c.top - 1, black);
        EXPECT_PIXEL(c.right, c.bottom - 1, black);
        EXPECT_PIXEL(c.right - 1, c.bottom, black);
    }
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

// The pivot is counted in scaled pixels from the picture's corner.
TEST_P(DrawTest, PivotedSpritesScaleFromTheirPivot) {
    Bitmap* bmp = quartersBitmap(8, 8);
    // 16 x 24 with its point (4, 6) at (300, 100).
    drawPivotedScaled(bmp, 300, 100, 4, 6, 2.0f, 3.0f, 0.0f, plain);
    EXPECT_PIXEL(296, 94, red);
    EXPECT_PIXEL(311, 117, blue);
    EXPECT_PIXEL(295, 94, black);
    EXPECT_PIXEL(296, 93, black);
    EXPECT_PIXEL(312, 117, black);
    EXPECT_PIXEL(311, 118, black);
    // A quarter turn about its corner swings it down and to the left: 24 wide, 16 tall.
    drawPivotedScaled(bmp, 400, 100, 0, 0, 2.0f, 3.0f, 0.25f, plain);
    EXPECT_PIXEL(399, 100, red);
    EXPECT_PIXEL(376, 115, blue);
    EXPECT_PIXEL(400, 100, black);
    EXPECT_PIXEL(375, 115, black);
    EXPECT_PIXEL(376, 116, black);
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
    // Half a picture's shift starts the pattern on its green half.
    drawTiled(bmp, 50, 400, 64.0f, 16.0f, 0.5f, 0.0f, plain);
    EXPECT_PIXEL(51, 405, green);
    EXPECT_PIXEL(59, 405, red);
}

// The pattern runs up from the fill's bottom edge, so a fill whose height is no whole number
// of pictures starts part way into one at its top; v moves the pattern down. Tints and
// alpha work as for sprites.
TEST_P(DrawTest, TiledFillsLieFromTheirBottomEdgeAndAreTinted) {
    // Red top half, green bottom half.
    Bitmap* bmp = bitmap(16, 16, [](int, int y) {
        return y < 8 ? Pixel{255, 0, 0, 255} : Pixel{0, 255, 0, 255};
    });
    drawTiled(bmp, 100, 100, 32.0f, 24.0f, 0.0f, 0.0f, plain);
    EXPECT_PIXEL(101, 100, green);
    EXPECT_PIXEL(130, 107, green);
    EXPECT_PIXEL(101, 108, red);
    EXPECT_PIXEL(101, 115, red);
    EXPECT_PIXEL(101, 116, green);
    EXPECT_PIXEL(131, 123, green);
    EXPECT_PIXEL(132, 123, black);
    EXPECT_PIXEL(131, 124, black);
    // A quarter of a picture down.
    drawTiled(bmp, 200, 100, 32.0f, 24.0f, 0.0f, 0.25f, plain);
    EXPECT_PIXEL(201, 103, red);
    EXPECT_PIXEL(201, 104, green);
    EXPECT_PIXEL(201, 111, green);
    EXPECT_PIXEL(201, 112, red);
    // Tinted, and half seen over blue.
    paintFrame(blue);
    drawTiled(bmp, 300, 100, 32.0f, 16.0f, 0.0f, 0.0f, Color(0, 1, 1, 0.5f));
    EXPECT_PIXEL(301, 101, (Rgb{0, 0, 128}));
    EXPECT_PIXEL(301, 109, (Rgb{0, 127, 128}));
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

TEST_P(DrawTest, PiesCoverTheirSector) {
    Bitmap* bmp = solid(64, 64, {255, 255, 255, 255});
    drawPie(bmp, 400, 300, 30, 0.0f, float(M_PI), plain);
    // Angle 0 points down and angles grow toward the right: the right half.
    EXPECT_PIXEL(420, 300, white);
    EXPECT_PIXEL(400, 320, white);
    EXPECT_PIXEL(428, 300, white);
    EXPECT_PIXEL(380, 300, black);
    EXPECT_PIXEL(398, 320, black);
    EXPECT_PIXEL(431, 300, black);
    EXPECT_PIXEL(368, 268, black);
    EXPECT_PIXEL(440, 300, black);
    EXPECT_PIXEL(400, 332, black);
    // Empty, infinite and not-a-number sectors draw nothing.
    drawPie(bmp, 100, 100, 30, 1.0f, 1.0f, plain);
    drawPie(bmp, 200, 100, 30, 0.0f, INFINITY, plain);
    drawPie(bmp, 300, 100, 30, NAN, 6.0f, plain);
    for (int x : {100, 200, 300}) {
        EXPECT_PIXEL(x + 10, 105, black);
        EXPECT_PIXEL(x - 10, 95, black);
    }
    // A huge sector is the whole disc, drawn in the same few steps as one turn.
    drawPie(bmp, 500, 100, 30, 0.0f, 1e15f, plain);
    EXPECT_PIXEL(490, 100, white);
    EXPECT_PIXEL(510, 100, white);
    EXPECT_PIXEL(500, 75, white);
    EXPECT_PIXEL(500, 124, white);
    EXPECT_PIXEL(500, 132, black);
    // A quarter, from straight right to straight up.
    drawPie(bmp, 200, 300, 30, float(M_PI / 2), float(M_PI), plain);
    EXPECT_PIXEL(210, 290, white);
    EXPECT_PIXEL(190, 290, black);
    EXPECT_PIXEL(210, 310, black);
    EXPECT_PIXEL(190, 310, black);
    // What is drawn after a pie lands where it should.
    drawSprite(solid(4, 4, {255, 0, 0, 255}), 600, 400, plain);
    EXPECT_PIXEL(601, 401, red);
    EXPECT_PIXEL(605, 401, black);
}

// The picture is spread over the disc's square, its top row at the bottom of the disc as
// the textured fan maps it; the tint multiplies it.
TEST_P(DrawTest, PiesSpreadTheirPictureOverTheDisc) {
    // Red, green, blue and white quarters, clockwise from the top left.
    Bitmap* bmp = quartersBitmap(64, 64);
    drawPie(bmp, 200, 300, 30, 0.0f, float(2 * M_PI), plain);
    EXPECT_PIXEL(185, 315, red);
    EXPECT_PIXEL(215, 315, green);
    EXPECT_PIXEL(215, 285, blue);
    EXPECT_PIXEL(185, 285, white);
    drawPie(bmp, 300, 300, 30, 0.0f, float(2 * M_PI), Color(0, 1, 1, 0.5f));
    EXPECT_PIXEL(285, 315, black);
    EXPECT_PIXEL(315, 315, (Rgb{0, 127, 0}));
    EXPECT_PIXEL(285, 285, (Rgb{0, 127, 127}));
}

TEST_P(DrawTest, RectanglesAndGradients) {
    fillRect(10, 10, 10, 10, Color(1, 0, 0, 1));
    EXPECT_PIXEL(10, 10, red);
    EXPECT_PIXEL(19, 19, red);
    EXPECT_PIXEL(20, 19, black);
    EXPECT_PIXEL(19, 20, black);
    EXPECT_PIXEL(9, 10, black);
    EXPECT_PIXEL(10, 9, black);

    fillRect(100, 10, 20, 20, Color(0, 0, 1, 0.5f));
    EXPECT_PIXEL(110, 20, (Rgb{0, 0, 127}));

    // Corner colours blended across the area, in the two triangles either side of the line
    // from the top-left corner to the bottom-right one.
    const Color tl(1, 0, 0, 1), tr(0, 1, 0, 1), br(0, 0, 1, 1), bl(1, 1, 1, 1);
    drawGradientRect(200, 10, 100, 100, tl, tr, br, bl);
    const struct {
        int x, y;
        Rgb colour;
    } samples[] = {
        {200, 10, red},
        {299, 10, {1, 252, 1}},
        {299, 109, {1, 0, 254}},
        {200, 109, {254, 252, 254}},
        // Halfway along the split: red and blue only.
        {249, 59, {129, 0, 126}},
        // In the upper triangle: 0.195 of red, 0.7 of green and 0.105 of blue.
        {280, 20, {50, 179, 27}},
        // In the lower one: 0.295 of red, 0.105 of blue and 0.6 of white.
        {210, 80, {228, 153, 180}},
    };
    for (const auto& sample : samples)
        EXPECT_TRUE(near(screenPixel(sample.x, sample.y), sample.colour, tolerance() + 2))
            << "at (" << sample.x << ", " << sample.y << "): " << screenPixel(sample.x, sample.y)
            << " not " << sample.colour;
    EXPECT_PIXEL(300, 50, black);
    EXPECT_PIXEL(250, 110, black);

    // Top to bottom, as the score panel is.
    paintFrame(black);
    drawGradientRect(10, 200, 50, 101, Color(1, 1, 1, 1), Color(1, 1, 1, 1), Color(0, 0, 0, 1),
                     Color(0, 0, 0, 1));
    for (int row : {0, 25, 50, 75, 100}) {
        const int level = int(std::lround(255.0 * (1.0 - (row + 0.5) / 101.0)));
        EXPECT_PIXEL(30, 200 + row, (Rgb{level, level, level}));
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

// Lines of even width cover half of it each side of the line; their colour runs from one end
// to the other.
TEST_P(DrawTest, LinesHaveTheirWidthAndRunFromOneColourToTheOther) {
    const Color redEnd(1, 0, 0, 1);
    const Color blueEnd(0, 0, 1, 1);
    drawLine(100, 250, 200, 250, 4, redEnd, blueEnd);
    for (int y : {248, 251})
        for (int x : {100, 199})
            EXPECT_TRUE(!near(screenPixel(x, y), black, 20)) << x << ", " << y;
    for (const auto& [x, y] : {std::pair{150, 247}, {150, 252}, {99, 250}, {200, 250}})
        EXPECT_PIXEL(x, y, black);
    EXPECT_TRUE(near(screenPixel(101, 250), {250, 0, 5}, 8)) << screenPixel(101, 250);
    EXPECT_TRUE(near(screenPixel(150, 250), {126, 0, 129}, 8)) << screenPixel(150, 250);
    EXPECT_TRUE(near(screenPixel(198, 250), {5, 0, 250}, 8)) << screenPixel(198, 250);
    // Drawn the other way round: the same pixels, the colours swapped.
    drawLine(200, 300, 100, 300, 4, redEnd, blueEnd);
    EXPECT_TRUE(near(screenPixel(101, 300), {5, 0, 250}, 8)) << screenPixel(101, 300);
    EXPECT_PIXEL(200, 300, black);
    EXPECT_PIXEL(150, 302, black);
    // Straight down, two wide.
    drawLine(300, 100, 300, 200, 2, Color(1, 1, 1, 1), Color(1, 1, 1, 1));
    for (const auto& [x, y] : {std::pair{299, 100}, {300, 100}, {299, 199}, {300, 199}})
        EXPECT_PIXEL(x, y, white);
    for (const auto& [x, y] : {std::pair{298, 150}, {301, 150}, {300, 99}, {300, 200}})
        EXPECT_PIXEL(x, y, black);
    // Slanting, three wide: its middle is drawn, its sides are not far off it.
    drawLine(400, 100, 460, 160, 3, Color(1, 1, 1, 1), Color(1, 1, 1, 1));
    EXPECT_PIXEL(430, 130, white);
    EXPECT_PIXEL(436, 130, black);
    EXPECT_PIXEL(424, 130, black);
    // Half seen, and adding when either end says so.
    paintFrame(blue);
    drawLine(100, 400, 200, 400, 4, Color(1, 0, 0, 0.5f), Color(1, 0, 0, 0.5f));
    EXPECT_PIXEL(150, 400, (Rgb{127, 0, 128}));
    drawLine(100, 440, 200, 440, 4, Color(1, 0, 0, 1), Color(1, 0, 0, 1, true));
    EXPECT_PIXEL(150, 440, (Rgb{255, 0, 255}));
}

TEST_P(DrawTest, ClippingAndTheDrawOffset) {
    setClipRect(0, 0, 100, 100);
    fillRect(0, 0, 200, 200, Color(1, 1, 1, 1));
    EXPECT_PIXEL(50, 50, white);
    EXPECT_PIXEL(99, 99, white);
    EXPECT_PIXEL(100, 50, black);
    EXPECT_PIXEL(50, 100, black);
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
    drawSprite(bmp, 86, 50, plain);
    EXPECT_PIXEL(103, 70, black);
    EXPECT_PIXEL(99, 70, red);
    clearClipRect();
}

TEST_P(DrawTest, TheClipRectangleHoldsForEveryPrimitive) {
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
        {"sprite", 152, [&] { drawSprite(bmp, 92, 145, plain); }},
        {"translucent sprite", 168, [&] { drawSprite(bmp, 92, 161, Color(1, 1, 1, 0.99f)); }},
        {"opaque sprite", 184, [&] { drawSprite(bmp, 92, 177, plain, true); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.draw();
        EXPECT_PIXEL(96, c.row, white);
        EXPECT_PIXEL(104, c.row, black);
    }
    // Below the clip, nothing at all; a clip wholly off the screen lets nothing through.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setDrawOffset(0, 200);
        c.draw();
        setDrawOffset(0, 0);
        EXPECT_PIXEL(96, c.row + 200, black);
    }
    setClipRect(700, 0, 100, 100);
    fillRect(0, 0, 640, 480, Color(1, 1, 1, 1));
    drawSprite(bmp, 630, 10, plain);
    EXPECT_PIXEL(639, 12, black);
    EXPECT_PIXEL(320, 240, black);
    setClipRect(10, 10, 0, 100);
    fillRect(0, 0, 640, 480, Color(1, 1, 1, 1));
    EXPECT_PIXEL(10, 20, black);
    clearClipRect();
    fillRect(0, 0, 640, 480, Color(1, 1, 1, 1));
    EXPECT_PIXEL(639, 479, white);
}

// The zoomed thumbnail of a page: a large opaque picture scaled down into a clipped frame.
TEST_P(DrawTest, AClippedZoomedPictureStaysInItsFrame) {
    Bitmap* bmp = quartersBitmap(64, 64);
    setClipRect(300, 300, 40, 30);
    drawRotated(bmp, 280, 280, 1.25f, 1.25f, 0.0f, plain, true);
    clearClipRect();
    EXPECT_PIXEL(300, 300, red);
    EXPECT_PIXEL(339, 329, blue);
    EXPECT_PIXEL(340, 310, black);
    EXPECT_PIXEL(320, 330, black);
    EXPECT_PIXEL(299, 310, black);
    EXPECT_PIXEL(320, 299, black);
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

} // namespace
