#include "media/bitmap.hpp"
#include "media/color.hpp"
#include "media/draw.hpp"
#include "media/render/software/screen_buffer.hpp"
#include "media/render/software/software_renderer.hpp"

#include <allegro.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>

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

} // namespace
