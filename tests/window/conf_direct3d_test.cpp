// The platform object on the Direct3D renderer: the device it sets up and its frames.
#include "app/conf.hpp"
#include "core/settings.hpp"
#include "media/bitmap.hpp"
#include "media/draw.hpp"
#include "media/render/direct3d/direct3d_renderer.hpp"
#include "platform/d3d9/d3d9.hpp"
#include "support/nested_frames.hpp"
#include "support/recording_device.hpp"
#include "support/screen_pixels.hpp"

#include <allegro.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

class ConfDirect3DTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(allegro_init(), 0) << allegro_error;
        saved = settings;
        settings.fullscreen = false;
    }
    void TearDown() override { settings = saved; }
    Settings saved;
};

TEST_F(ConfDirect3DTest, FramesBeginClearAndPresentThroughTheDevice) {
    Conf conf(1, DRIVER_DIRECT3D);
    ASSERT_NE(currentDirect3D(), nullptr);
    {
        RecordingDevice recorder;
        conf.beginFrame();
        conf.clearFrame();
        conf.present();
        EXPECT_EQ(recorder.calls,
                  (std::vector<std::string>{"BeginScene()", "Clear(0, null, 3, FF000000, 1, 0)",
                                            "EndScene()", "Present(null, null, null, null)"}));
    }
    // A scene already begun cannot begin again, and the game tells of it.
    nestedFramesExpected = 1;
    conf.beginFrame();
    try {
        conf.beginFrame();
        FAIL() << "a second scene began";
    } catch (const char* text) {
        EXPECT_STREQ(text, "Unable to begin scene.");
    }
    conf.present();
}

TEST_F(ConfDirect3DTest, PresentShowsTheFrameInTheAllegroWindow) {
    Conf conf(1, DRIVER_DIRECT3D);
    conf.beginFrame();
    conf.clearFrame();
    fillRect(600, 400, 40, 80, Color(1, 0, 0, 1));
    EXPECT_EQ(getpixel(screen, 620, 470), makecol(0, 0, 0));
    conf.present();
    EXPECT_EQ(getpixel(screen, 620, 470), makecol(255, 0, 0));
    EXPECT_EQ(getpixel(screen, 639, 479), makecol(255, 0, 0));
    EXPECT_EQ(getpixel(screen, 599, 470), makecol(0, 0, 0));
    // The next frame is cleared again before it is shown.
    conf.beginFrame();
    conf.clearFrame();
    conf.present();
    EXPECT_EQ(getpixel(screen, 620, 470), makecol(0, 0, 0));
}

TEST_F(ConfDirect3DTest, TheColourDepthSettingPlaysNoPart) {
    settings.colorDepth = 16;
    Conf conf(1, DRIVER_DIRECT3D);
    EXPECT_EQ(bitmap_color_depth(screen), 32);
    // The back buffer keeps 5 bits of red: 0x7F comes back as the nearest level.
    conf.beginFrame();
    conf.clearFrame();
    fillRect(0, 0, 4, 4, Color(0.5f, 0.5f, 0.5f, 1));
    const Rgb grey = screenPixel(1, 1);
    EXPECT_EQ(grey.r, 123);
    EXPECT_EQ(grey.g, 125);
    conf.present();
}

TEST_F(ConfDirect3DTest, TheDeviceBlendsModulatesAlphaAndClampsTextures) {
    Conf conf(1, DRIVER_DIRECT3D);
    conf.beginFrame();
    conf.clearFrame();
    // Red on the left half, green on the right.
    BITMAP* picture = create_bitmap_ex(32, 2, 1);
    putpixel(picture, 0, 0, makeacol32(255, 0, 0, 255));
    putpixel(picture, 1, 0, makeacol32(0, 255, 0, 255));
    {
        const Bitmap halves(picture, "");
        D3D_INFO& d3d = *currentDirect3D();
        // Texture coordinates up to 2 over 8 pixels: clamping repeats the green edge where
        // wrapping would start over with red.
        auto drawStretched = [&](float y) {
            const d3d9::PretransformedVertex quad[4] = {{0, y, 0, 1, 0xFFFFFFFF, 0, 0},
                                                        {8, y, 0, 1, 0xFFFFFFFF, 2, 0},
                                                        {8, y + 4, 0, 1, 0xFFFFFFFF, 2, 1},
                                                        {0, y + 4, 0, 1, 0xFFFFFFFF, 0, 1}};
            void* data = nullptr;
            ASSERT_EQ(d3d.vertexBuffer->Lock(0, 0, &data, 0), D3D_OK);
            std::memcpy(data, quad, sizeof(quad));
            d3d.vertexBuffer->Unlock();
            d3d.device->SetTexture(0, halves.direct3DTexture());
            d3d.device->DrawPrimitive(D3DPT_TRIANGLEFAN, 0, 2);
        };
        drawStretched(0);
        EXPECT_TRUE(near(screenPixel(1, 1), {255, 0, 0}));
        EXPECT_TRUE(near(screenPixel(3, 1), {0, 255, 0}));
        EXPECT_TRUE(near(screenPixel(5, 1), {0, 255, 0})) << screenPixel(5, 1);
        EXPECT_TRUE(near(screenPixel(7, 1), {0, 255, 0})) << screenPixel(7, 1);
        // A tiled fill wraps only while it draws.
        drawTiled(&halves, 100, 100, 4.0f, 4.0f, 0.0f, 0.0f, Color(1, 1, 1, 1));
        drawStretched(10);
        EXPECT_TRUE(near(screenPixel(5, 11), {0, 255, 0})) << screenPixel(5, 11);

        // Half the colour's alpha shows half the opaque picture over the background.
        paintFrame({0, 0, 255});
        drawSprite(&halves, 20, 20, Color(1, 1, 1, 0.5f));
        EXPECT_TRUE(near(screenPixel(20, 20), {127, 0, 127}, 6)) << screenPixel(20, 20);
    }
    destroy_bitmap(picture);
    conf.present();
}

} // namespace
