/*
 * Tests the software screen buffer `screenBuffer` and the global `drawTarget` it sets up for
 * drawing. Direct buffering points `drawTarget` at the screen. Double buffering points it at a
 * memory bitmap that `present` copies to the screen. A mode of another size keeps a 640x480 target
 * that `present` stretches over the screen. Each test starts Allegro at 32 bits, and `TearDown`
 * releases the buffer before `allegro_exit`, so `drawTarget` is null again for the next test.
 */
#include "media/render/software/screen_buffer.hpp"

#include <allegro.h>
#include <gtest/gtest.h>

namespace {

class ScreenBufferTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(allegro_init(), 0) << allegro_error;
        // The expected `makecol` colours are compared with pixels read from the screen, so they
        // need the same 32-bit depth.
        set_color_depth(32);
    }
    void TearDown() override {
        // Releasing here keeps one test's freed buffers out of the next test, since `screenBuffer`
        // and `drawTarget` are globals.
        screenBuffer.release();
        allegro_exit();
    }
};

TEST_F(ScreenBufferTest, PresentBeforeAnyModeDoesNothing) {
    EXPECT_EQ(drawTarget, nullptr);
    screenBuffer.present();
    // With no mode set, the reported mode is direct drawing.
    EXPECT_STREQ(screenBuffer.modeName(), "Using mode 'Direct Drawing'");
}

TEST_F(ScreenBufferTest, EachBufferingDrawsWhereItShould) {
    // Drawing straight to the screen: present has nothing left to do.
    ASSERT_EQ(screenBuffer.init(GFX_AUTODETECT_WINDOWED, 640, 480, BUFFER_DIRECT), 0);
    EXPECT_EQ(screenBuffer.mode(), BUFFER_DIRECT);
    EXPECT_EQ(drawTarget, screen);
    screenBuffer.present();

    // X11 has no second video page: pages then fall back to a back buffer.
    ASSERT_EQ(screenBuffer.init(GFX_AUTODETECT_WINDOWED, 640, 480, BUFFER_PAGES | BUFFER_DOUBLE),
              0);
    EXPECT_EQ(screenBuffer.mode(), BUFFER_DOUBLE);
    EXPECT_STREQ(screenBuffer.modeName(), "Using mode 'Double Buffer'");
    // Pixels drawn now go to a memory bitmap, so the fresh black screen is unchanged until
    // `present` copies it over.
    ASSERT_NE(drawTarget, screen);
    EXPECT_FALSE(is_video_bitmap(drawTarget));
    putpixel(drawTarget, 5, 5, makecol(0, 255, 0));
    EXPECT_EQ(getpixel(screen, 5, 5), makecol(0, 0, 0));
    screenBuffer.present();
    EXPECT_EQ(getpixel(screen, 5, 5), makecol(0, 255, 0));

    // Nothing may draw into freed buffers.
    screenBuffer.release();
    // `release` nulls `drawTarget`, and a later `present` must then do nothing.
    EXPECT_EQ(drawTarget, nullptr);
    screenBuffer.present();
}

TEST_F(ScreenBufferTest, AModeOfAnotherSizeIsDrawnAtTheDesignSizeAndStretchedOverIt) {
    for (const int flags : {BUFFER_DIRECT, BUFFER_DOUBLE}) {
        SCOPED_TRACE(testing::Message() << "flags " << flags);
        ASSERT_EQ(screenBuffer.init(GFX_AUTODETECT_WINDOWED, 800, 600, flags), 0);
        EXPECT_EQ(screenBuffer.mode(), flags);
        ASSERT_NE(drawTarget, nullptr);
        // The draw target keeps the design size whatever the mode is.
        EXPECT_EQ(drawTarget->w, 640);
        EXPECT_EQ(drawTarget->h, 480);
        // A 4x4 square at (100, 100) of the design screen covers 5x5 pixels at (125, 125).
        rectfill(drawTarget, 100, 100, 103, 103, makecol(0, 255, 0));
        screenBuffer.present();
        // The scale is 800/640 = 1.25, so columns 100..103 map to 125..129 (104 × 1.25 = 130 is
        // excluded), and 124 and 130 stay black.
        EXPECT_EQ(getpixel(screen, 125, 125), makecol(0, 255, 0));
        EXPECT_EQ(getpixel(screen, 129, 129), makecol(0, 255, 0));
        EXPECT_EQ(getpixel(screen, 124, 124), makecol(0, 0, 0));
        EXPECT_EQ(getpixel(screen, 130, 130), makecol(0, 0, 0));
    }
}

TEST_F(ScreenBufferTest, FailsWhenNoModeOrNoAllowedBufferingCanBeHad) {
    ASSERT_EQ(screenBuffer.init(GFX_AUTODETECT_WINDOWED, 640, 480, BUFFER_DOUBLE), 0);
    // 13 is not a colour depth Allegro supports, so setting the mode fails and `init` returns -1.
    set_color_depth(13);
    EXPECT_EQ(screenBuffer.init(GFX_AUTODETECT_WINDOWED, 800, 600, BUFFER_DOUBLE), -1);
    set_color_depth(32);
    // Flags of 0 allow no buffering at all.
    EXPECT_EQ(screenBuffer.init(GFX_AUTODETECT_WINDOWED, 640, 480, 0), -1);
    set_color_depth(8);
}

TEST_F(ScreenBufferTest, ThereIsOnlyOne) {
    try {
        // The global `screenBuffer` already exists, so the constructor throws a C string instead
        // of making a second one.
        ScreenBuffer second;
        FAIL() << "a second screen buffer was made";
    } catch (const char* text) {
        EXPECT_STREQ(text, "Multiple conf instances are not allowed.");
    }
}

} // namespace
