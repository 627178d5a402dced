// What each drawing operation asks of the Direct3D device, and what lands in its back buffer.
#include "app/conf.hpp"
#include "core/settings.hpp"
#include "media/bitmap.hpp"
#include "media/draw.hpp"
#include "media/render/direct3d/direct3d_renderer.hpp"
#include "platform/d3d9/d3d9.hpp"
#include "support/recording_device.hpp"
#include "support/screen_pixels.hpp"

#include <allegro.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>

namespace {

// Where a vertex should be, its diffuse word, and its texel for textured draws.
struct Expected {
    float x, y;
    D3DCOLOR diffuse;
    float u, v;
};

// Runs Allegro with a single Direct3D `Conf` in a window, with the frame begun and cleared, and
// keeps every picture it makes until the test ends.
class DrawD3dTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(allegro_init(), 0) << allegro_error;
        // The global settings are changed here and restored in TearDown, so that no other test
        // sees the windowed setting.
        saved = settings;
        settings.fullscreen = false;
        conf = std::make_unique<Conf>(1, DRIVER_DIRECT3D);
        conf->beginFrame();
        conf->clearFrame();
    }
    // The draw offset is reset, the `Bitmap` wrappers go before the Allegro pictures they were
    // made from, and the `Conf` is dropped before the settings come back.
    void TearDown() override {
        setDrawOffset(0, 0);
        bitmaps.clear();
        for (BITMAP* picture : pictures)
            destroy_bitmap(picture);
        conf.reset();
        settings = saved;
    }
    // A 32-bit picture of one colour, or of `paint` per pixel.
    Bitmap* bitmap(int w, int h, const std::function<int(int, int)>& paint) {
        BITMAP* picture = create_bitmap_ex(32, w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                putpixel(picture, x, y, paint(x, y));
        pictures.push_back(picture);
        // The fixture keeps the raw picture so that TearDown can destroy it once the wrapper has
        // been cleared.
        bitmaps.push_back(std::make_unique<Bitmap>(picture, std::string()));
        return bitmaps.back().get();
    }
    Bitmap* solid(int w, int h, int colour) {
        return bitmap(w, h, [colour](int, int) { return colour; });
    }
    // Reaches the current renderer's state, which holds the shared vertex buffer and the pie's fan
    // buffer that the tests inspect.
    D3D_INFO& d3d() { return *currentDirect3D(); }

    Settings saved;
    std::unique_ptr<Conf> conf;
    std::vector<BITMAP*> pictures;
    std::vector<std::unique_ptr<Bitmap>> bitmaps;
};

const Color white(1, 1, 1, 1);
// What a single quad asks of the device, in the names RecordingDevice gives its calls and
// textures.
const std::vector<std::string> textured{"SetTexture(0, picture)",
                                        "DrawPrimitive(TRIANGLEFAN, 0, 2)"};
const std::vector<std::string> untextured{"SetTexture(0, null)",
                                          "DrawPrimitive(TRIANGLEFAN, 0, 2)"};

// Concatenates the lists in order; for example, joined({additiveOn, textured, additiveOff}) gives
// the six calls of an additive sprite.
std::vector<std::string> joined(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

TEST_F(DrawD3dTest, EachPrimitiveSetsItsStatesAndWritesItsFourVertices) {
    // 20 x 10 lies in a 32 x 16 texture: umax = vmax = 0.625.
    Bitmap* picture = solid(20, 10, makeacol32(255, 255, 255, 255));
    Bitmap* tile = solid(32, 32, makeacol32(255, 255, 255, 255));
    const std::vector<std::string> additiveOn{"SetRenderState(SRCBLEND, SRCALPHA)",
                                              "SetRenderState(DESTBLEND, ONE)"};
    const std::vector<std::string> additiveOff{"SetRenderState(SRCBLEND, SRCALPHA)",
                                               "SetRenderState(DESTBLEND, INVSRCALPHA)"};
    const std::vector<std::string> opaqueOn{"SetRenderState(ALPHABLENDENABLE, 0)"};
    const std::vector<std::string> opaqueOff{"SetRenderState(ALPHABLENDENABLE, 1)"};
    // The 20 x 10 picture's share of its 32 x 16 texture: 20 / 32 = 10 / 16 = 0.625.
    const float m = 0.625f;

    // One draw, the calls it must make, and the four fan vertices it must write, in drawing order.
    struct Case {
        const char* name;
        std::function<void()> draw;
        std::vector<std::string> calls;
        // Untextured draws leave u and v alone: they are not compared.
        bool withUv;
        std::array<Expected, 4> vertices;
    };
    // Diffuse words are ARGB with each channel taken as 255 times its component, truncated, so 0.5
    // gives 0x7F; (1.2, -0.5, 0.5, -0.5) limits to (1, 0, 0.5, 0) and packs as 0x00FF007F. In the
    // quarter turn, the 20 x 10 box centred on (20, 25) becomes 10 wide and 20 tall, spanning x
    // 15..25 and y 15..35, and the picture's top-left corner lands at (25, 15).
    const Case cases[] = {
        {"sprite, colour packed after limiting to 0..1",
         [&] { drawSprite(picture, 3, 4, Color(1.2f, -0.5f, 0.5f, -0.5f)); },
         textured,
         true,
         {{{3, 4, 0x00FF007F, 0, 0},
           {23, 4, 0x00FF007F, m, 0},
           {23, 14, 0x00FF007F, m, m},
           {3, 14, 0x00FF007F, 0, m}}}},
        {"sprite at a fractional position",
         [&] { drawSprite(picture, 3.5, 4.25, Color(1, 0.5f, 0, 1)); },
         textured,
         true,
         {{{3.5f, 4.25f, 0xFFFF7F00, 0, 0},
           {23.5f, 4.25f, 0xFFFF7F00, m, 0},
           {23.5f, 14.25f, 0xFFFF7F00, m, m},
           {3.5f, 14.25f, 0xFFFF7F00, 0, m}}}},
        {"additive sprite",
         [&] { drawSprite(picture, 0, 0, Color(0.5f, 0.5f, 0.5f, 0.5f, true)); },
         joined({additiveOn, textured, additiveOff}),
         true,
         {{{0, 0, 0x7F7F7F7F, 0, 0},
           {20, 0, 0x7F7F7F7F, m, 0},
           {20, 10, 0x7F7F7F7F, m, m},
           {0, 10, 0x7F7F7F7F, 0, m}}}},
        {"opaque additive sprite",
         [&] { drawSprite(picture, 0, 0, Color(1, 1, 1, 1, true), true); },
         joined({additiveOn, opaqueOn, textured, opaqueOff, additiveOff}),
         true,
         {{{0, 0, 0xFFFFFFFF, 0, 0},
           {20, 0, 0xFFFFFFFF, m, 0},
           {20, 10, 0xFFFFFFFF, m, m},
           {0, 10, 0xFFFFFFFF, 0, m}}}},
        {"unturned scaled sprite keeps its fractional box",
         [&] { drawRotated(picture, 10, 20, 1.5f, 0.75f, 0.0f, white); },
         textured,
         true,
         {{{10, 20, 0xFFFFFFFF, 0, 0},
           {40, 20, 0xFFFFFFFF, m, 0},
           {40, 27.5f, 0xFFFFFFFF, m, m},
           {10, 27.5f, 0xFFFFFFFF, 0, m}}}},
        {"quarter turn about the box centre",
         [&] { drawRotated(picture, 10, 20, 1.0f, 1.0f, 0.25f, white, true); },
         joined({opaqueOn, textured, opaqueOff}),
         true,
         {{{25, 15, 0xFFFFFFFF, 0, 0},
           {25, 35, 0xFFFFFFFF, m, 0},
           {15, 35, 0xFFFFFFFF, m, m},
           {15, 15, 0xFFFFFFFF, 0, m}}}},
        // 15 x 7.5 around (17.5, 23.75): whole-number offsets -7..8 and -3..4.
        {"half turn with whole-number corner offsets",
         [&] { drawRotated(picture, 10.9, 20.9, 0.75f, 0.75f, 0.5f, white); },
         textured,
         true,
         {{{24.5f, 26.75f, 0xFFFFFFFF, 0, 0},
           {9.5f, 26.75f, 0xFFFFFFFF, m, 0},
           {9.5f, 19.75f, 0xFFFFFFFF, m, m},
           {24.5f, 19.75f, 0xFFFFFFFF, 0, m}}}},
        {"pivoted a quarter turn",
         [&] { drawPivoted(picture, 100, 50, 5, 2, 0.25f, white); },
         textured,
         true,
         {{{102, 45, 0xFFFFFFFF, 0, 0},
           {102, 65, 0xFFFFFFFF, m, 0},
           {92, 65, 0xFFFFFFFF, m, m},
           {92, 45, 0xFFFFFFFF, 0, m}}}},
        {"pivoted and scaled to whole pixels",
         [&] { drawPivotedScaled(picture, 100, 50, 5, 2, 1.5f, 0.75f, 0.0f, white); },
         textured,
         true,
         {{{95, 48, 0xFFFFFFFF, 0, 0},
           {125, 48, 0xFFFFFFFF, m, 0},
           {125, 55, 0xFFFFFFFF, m, m},
           {95, 55, 0xFFFFFFFF, 0, m}}}},
        {"tiled fill wraps while it draws",
         [&] { drawTiled(tile, 10, 20, 64.0f, 48.0f, 0.25f, 0.5f, white); },
         {"SetSamplerState(0, ADDRESSU, WRAP)", "SetSamplerState(0, ADDRESSV, WRAP)",
          "SetTexture(0, tile)", "DrawPrimitive(TRIANGLEFAN, 0, 2)",
          "SetSamplerState(0, ADDRESSU, CLAMP)", "SetSamplerState(0, ADDRESSV, CLAMP)"},
         true,
         {{{10, 20, 0xFFFFFFFF, 0.25f, -2.0f},
           {74, 20, 0xFFFFFFFF, 2.25f, -2.0f},
           {74, 68, 0xFFFFFFFF, 2.25f, -0.5f},
           {10, 68, 0xFFFFFFFF, 0.25f, -0.5f}}}},
        {"gradient ignores additive colours",
         [&] {
             // The first corner is additive, yet no blend states appear in the expected calls; the
             // last corner's alpha of 0.5 packs as 0x7F.
             drawGradientRect(10, 20, 30, 40, Color(1, 0, 0, 1, true), Color(0, 1, 0, 1),
                              Color(0, 0, 1, 1), Color(1, 1, 1, 0.5f));
         },
         untextured,
         false,
         {{{10, 20, 0xFFFF0000, 0, 0},
           {40, 20, 0xFF00FF00, 0, 0},
           {40, 60, 0xFF0000FF, 0, 0},
           {10, 60, 0x7FFFFFFF, 0, 0}}}},
        {"filled rectangle",
         [&] { fillRect(0, 0, 5, 6, Color(0, 0, 0, 0.5f)); },
         untextured,
         false,
         {{{0, 0, 0x7F000000, 0, 0},
           {5, 0, 0x7F000000, 0, 0},
           {5, 6, 0x7F000000, 0, 0},
           {0, 6, 0x7F000000, 0, 0}}}},
        {"line to the right, additive at one end",
         [&] { drawLine(0, 0, 100, 0, 4, white, Color(0, 0, 0, 1, true)); },
         joined({additiveOn, untextured, additiveOff}),
         false,
         {{{0, -2, 0xFFFFFFFF, 0, 0},
           {100, -2, 0xFF000000, 0, 0},
           {100, 2, 0xFF000000, 0, 0},
           {0, 2, 0xFFFFFFFF, 0, 0}}}},
        {"line to the left",
         [&] { drawLine(100, 10, 0, 10, 2, white, white); },
         untextured,
         false,
         {{{100, 11, 0xFFFFFFFF, 0, 0},
           {0, 11, 0xFFFFFFFF, 0, 0},
           {0, 9, 0xFFFFFFFF, 0, 0},
           {100, 9, 0xFFFFFFFF, 0, 0}}}},
        {"short vertical line",
         [&] { drawLine(50, 10, 50, 12, 4, white, white); },
         untextured,
         false,
         {{{52, 10, 0xFFFFFFFF, 0, 0},
           {52, 12, 0xFFFFFFFF, 0, 0},
           {48, 12, 0xFFFFFFFF, 0, 0},
           {48, 10, 0xFFFFFFFF, 0, 0}}}},
        {"draw offset moves sprites and both ends of lines",
         [&] {
             // A two-wide line from (0, 0) to (10, 0) moved by (5, 7) spans x 5..15 and y 6..8,
             // one pixel either side of y = 7.
             setDrawOffset(5, 7);
             drawLine(0, 0, 10, 0, 2, white, white);
             // Reset at once so that the later cases are not moved.
             setDrawOffset(0, 0);
         },
         untextured,
         false,
         {{{5, 6, 0xFFFFFFFF, 0, 0},
           {15, 6, 0xFFFFFFFF, 0, 0},
           {15, 8, 0xFFFFFFFF, 0, 0},
           {5, 8, 0xFFFFFFFF, 0, 0}}}},
    };

    RecordingDevice recorder;
    // Naming the textures lets SetTexture calls read "picture" and "tile" in the recorded strings.
    recorder.name(picture->direct3DTexture(), "picture");
    recorder.name(tile->direct3DTexture(), "tile");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with an empty record, so its calls and vertices are compared on their
        // own.
        recorder.clear();
        c.draw();
        EXPECT_EQ(recorder.calls, c.calls);
        // Every case draws exactly one primitive; the indexing below depends on it.
        ASSERT_EQ(recorder.drawn.size(), 1u);
        for (int i = 0; i < 4; ++i) {
            const d3d9::PretransformedVertex& got = recorder.drawn[0][i];
            const Expected& want = c.vertices[i];
            EXPECT_NEAR(got.x, want.x, 1e-4) << "vertex " << i;
            EXPECT_NEAR(got.y, want.y, 1e-4) << "vertex " << i;
            // Pretransformed vertices are screen positions, with z 0 and rhw 1 in every draw.
            EXPECT_EQ(got.z, 0.0f);
            EXPECT_EQ(got.rhw, 1.0f);
            EXPECT_EQ(got.diffuse, want.diffuse) << std::hex << got.diffuse << " vertex " << i;
            if (c.withUv) {
                EXPECT_NEAR(got.u, want.u, 1e-6) << "vertex " << i;
                EXPECT_NEAR(got.v, want.v, 1e-6) << "vertex " << i;
            }
        }
    }
}

// A pie is one fan from a buffer of its own, made with the first pie: the centre, then a rim
// vertex a degree back from the end angle, with the texels OpenGL gives them. The shared
// buffer is bound again after it.
TEST_F(DrawD3dTest, APieIsOneFanOfItsOwn) {
    Bitmap* picture = solid(64, 64, makeacol32(255, 255, 255, 255));
    RecordingDevice recorder;
    recorder.name(picture->direct3DTexture(), "picture");
    drawPie(picture, 100, 100, 30, 0.0f, 1.0f, Color(1, 0.5f, 0, 1));
    // Drawn a second time in white, so the fan buffer read back afterwards holds white diffuse
    // words.
    drawPie(picture, 100, 100, 30, 0.0f, 1.0f, white);
    // 57.3 degrees: 58 rim vertices, 57 triangles.
    const std::vector<std::string> pie{
        "SetStreamSource(0, window, 0, 28)", "SetTexture(0, picture)",
        "DrawPrimitive(TRIANGLEFAN, 0, 57)", "SetStreamSource(0, window, 0, 28)"};
    // The fan buffer is created only once, by the first pie; the second pie reuses it.
    EXPECT_EQ(recorder.calls, joined({{"CreateVertexBuffer(10164)"}, pie, pie}));
    ASSERT_NE(d3d().fanBuffer, nullptr);
    // The centre plus the 58 rim vertices.
    d3d9::PretransformedVertex fan[59];
    std::memcpy(fan, d3d().fanBuffer->bytes(), sizeof(fan));
    // Rim vertex i at the angle a = 1 - i degrees: (100 + 30 sin a, 100 + 30 cos a), the
    // texel (0.5 (1 + sin a), 0.5 (1 - cos a)).
    const Expected want[] = {
        {100, 100, 0xFFFFFFFF, 0.5f, 0.5f},
        // a = 1: sin a = 0.841471, cos a = 0.540302.
        {125.24413f, 116.20907f, 0xFFFFFFFF, 0.920735f, 0.229849f},
        // a = 0.982547: sin a = 0.831913, cos a = 0.554906.
        {124.95740f, 116.64717f, 0xFFFFFFFF, 0.915957f, 0.222547f},
        // The last, a = 0.005162, short of the start angle by what is left of a degree.
        {100.15487f, 129.99960f, 0xFFFFFFFF, 0.502581f, 0.000007f},
    };
    // The centre, the first two rim vertices and the last one.
    const int at[] = {0, 1, 2, 58};
    for (int i = 0; i < 4; ++i) {
        const d3d9::PretransformedVertex& got = fan[at[i]];
        EXPECT_NEAR(got.x, want[i].x, 1e-3) << "vertex " << at[i];
        EXPECT_NEAR(got.y, want[i].y, 1e-3) << "vertex " << at[i];
        EXPECT_EQ(got.diffuse, want[i].diffuse) << "vertex " << at[i];
        EXPECT_NEAR(got.u, want[i].u, 1e-5) << "vertex " << at[i];
        EXPECT_NEAR(got.v, want[i].v, 1e-5) << "vertex " << at[i];
    }
    // One fan is recorded per pie.
    EXPECT_EQ(recorder.drawn.size(), 2u);
}

// A clip of 100 x 50 at (10, 20) becomes the scissor rectangle with left 10, top 20, right 110 and
// bottom 70; the draw offset of (5, 7) set just before does not move it.
TEST_F(DrawD3dTest, ClipRectanglesAreBackBufferPixelsWithoutTheDrawOffset) {
    RecordingDevice recorder;
    setDrawOffset(5, 7);
    setClipRect(10, 20, 100, 50);
    clearClipRect();
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"SetRenderState(SCISSORTESTENABLE, 1)",
                                                        "SetScissorRect(10, 20, 110, 70)",
                                                        "SetRenderState(SCISSORTESTENABLE, 0)"}));
}

TEST_F(DrawD3dTest, AFailedLockSkipsThePrimitiveAndStillRestoresTheBlending) {
    Bitmap* red = solid(8, 8, makeacol32(255, 0, 0, 255));
    // Drawn while the buffer is free, so that its red pixels show what an earlier, successful draw
    // left behind.
    drawSprite(red, 0, 0, white);
    void* data = nullptr;
    // Keeping the shared vertex buffer locked makes the draws below fail to lock it.
    ASSERT_EQ(d3d().vertexBuffer->Lock(0, 0, &data, 0), D3D_OK);
    {
        // Scoped so that only the two failing draws are recorded, and so that recording ends
        // before the buffer is unlocked.
        RecordingDevice recorder;
        drawSprite(red, 100, 100, Color(1, 1, 1, 1, true));
        fillRect(200, 200, 10, 10, white);
        // Only the additive blend set-up and its restore appear: neither draw reaches SetTexture
        // or DrawPrimitive, and the fill adds no calls at all.
        EXPECT_EQ(recorder.calls,
                  (std::vector<std::string>{"SetRenderState(SRCBLEND, SRCALPHA)",
                                            "SetRenderState(DESTBLEND, ONE)",
                                            "SetRenderState(SRCBLEND, SRCALPHA)",
                                            "SetRenderState(DESTBLEND, INVSRCALPHA)"}));
    }
    // Unlocked before the back buffer is read, so that later drawing can use the buffer again.
    d3d().vertexBuffer->Unlock();
    // Nothing was drawn again at the first sprite's place, nor at the new ones.
    EXPECT_TRUE(near(screenPixel(4, 4), {255, 0, 0}));
    EXPECT_TRUE(near(screenPixel(104, 104), {0, 0, 0}));
    EXPECT_TRUE(near(screenPixel(204, 204), {0, 0, 0}));
}

TEST_F(DrawD3dTest, ATiledFillStartsAtItsCornerAndRepeatsThePicture) {
    // Red in the top-left quarter of a 32 x 32 picture, blue elsewhere.
    Bitmap* quarter = bitmap(32, 32, [](int x, int y) {
        return x < 16 && y < 16 ? makeacol32(255, 0, 0, 255) : makeacol32(0, 0, 255, 255);
    });
    // A 64 x 64 fill of a 32 x 32 picture with no shift shows the picture twice each way, so its
    // red quarter appears at 100..115 and again at 132..147 on both axes.
    drawTiled(quarter, 100, 100, 64.0f, 64.0f, 0.0f, 0.0f, white);
    for (int y : {100, 132})
        for (int x : {100, 132}) {
            EXPECT_TRUE(near(screenPixel(x, y), {255, 0, 0})) << x << ", " << y;
            EXPECT_TRUE(near(screenPixel(x + 15, y + 15), {255, 0, 0})) << x << ", " << y;
            EXPECT_TRUE(near(screenPixel(x + 16, y), {0, 0, 255})) << x << ", " << y;
            EXPECT_TRUE(near(screenPixel(x, y + 16), {0, 0, 255})) << x << ", " << y;
        }
    // Just outside the fill on each side: x 99, x 164 = 100 + 64, and y 164.
    EXPECT_TRUE(near(screenPixel(99, 100), {0, 0, 0}));
    EXPECT_TRUE(near(screenPixel(164, 100), {0, 0, 0}));
    EXPECT_TRUE(near(screenPixel(100, 164), {0, 0, 0}));
}

TEST_F(DrawD3dTest, LinesCoverHalfTheirWidthEachSideInEveryDirection) {
    const Rgb black{0, 0, 0};
    const Rgb white{255, 255, 255};
    // A width of 4 at y = 100 covers rows 98..101, and the length covers columns 10..109 but not
    // 110.
    drawLine(10, 100, 110, 100, 4, Color(1, 1, 1, 1), Color(1, 1, 1, 1));
    EXPECT_TRUE(near(screenPixel(50, 98), white));
    EXPECT_TRUE(near(screenPixel(50, 101), white));
    EXPECT_TRUE(near(screenPixel(50, 97), black));
    EXPECT_TRUE(near(screenPixel(50, 102), black));
    EXPECT_TRUE(near(screenPixel(9, 100), black));
    EXPECT_TRUE(near(screenPixel(110, 100), black));
    // A line two pixels long straight down is a 4 x 2 block, not a slanted one.
    drawLine(50, 10, 50, 12, 4, Color(1, 1, 1, 1), Color(1, 1, 1, 1));
    for (int y : {10, 11})
        for (int x : {48, 49, 50, 51})
            EXPECT_TRUE(near(screenPixel(x, y), white)) << x << ", " << y;
    for (const auto& [x, y] : {std::pair{47, 10}, {52, 11}, {50, 9}, {50, 12}, {48, 12}})
        EXPECT_TRUE(near(screenPixel(x, y), black)) << x << ", " << y;
    // From `from` to `to` along the line.
    drawLine(10, 200, 110, 200, 2, Color(1, 0, 0, 1), Color(0, 0, 1, 1));
    EXPECT_TRUE(near(screenPixel(11, 200), {252, 0, 2}, 8)) << screenPixel(11, 200);
    EXPECT_TRUE(near(screenPixel(108, 200), {5, 0, 250}, 8)) << screenPixel(108, 200);
}

} // namespace
