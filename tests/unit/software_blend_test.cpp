#include "media/bitmap.hpp"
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

} // namespace
