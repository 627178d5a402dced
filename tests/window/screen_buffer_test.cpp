#include "media/render/software/screen_buffer.hpp"

#include <allegro.h>
#include <gtest/gtest.h>

namespace {

class ScreenBufferTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(allegro_init(), 0) << allegro_error;
        set_color_depth(32);
    }
    void TearDown() override {
        screenBuffer.release();
        allegro_exit();
    }
};

TEST_F(ScreenBufferTest, PresentBeforeAnyModeDoesNothing) {
    EXPECT_EQ(drawTarget, nullptr);
    screenBuffer.present();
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
    ASSERT_NE(drawTarget, screen);
    EXPECT_FALSE(is_video_bitmap(drawTarget));
    putpixel(drawTarget, 5, 5, makecol(0, 255, 0));
    EXPECT_EQ(getpixel(screen, 5, 5), makecol(0, 0, 0));
    screenBuffer.present();
    EXPECT_EQ(getpixel(screen, 5, 5), makecol(0, 255, 0));

    // Nothing may draw into freed buffers.
    screenBuffer.release();
    EXPECT_EQ(drawTarget, nullptr);
    screenBuffer.present();
}

TEST_F(ScreenBufferTest, FailsWhenNoModeOrNoAllowedBufferingCanBeHad) {
    ASSERT_EQ(screenBuffer.init(GFX_AUTODETECT_WINDOWED, 640, 480, BUFFER_DOUBLE), 0);
    set_color_depth(13);
    EXPECT_EQ(screenBuffer.init(GFX_AUTODETECT_WINDOWED, 800, 600, BUFFER_DOUBLE), -1);
    set_color_depth(32);
    EXPECT_EQ(screenBuffer.init(GFX_AUTODETECT_WINDOWED, 640, 480, 0), -1);
    set_color_depth(8);
}

TEST_F(ScreenBufferTest, ThereIsOnlyOne) {
    try {
        ScreenBuffer second;
        FAIL() << "a second screen buffer was made";
    } catch (const char* text) {
        EXPECT_STREQ(text, "Multiple conf instances are not allowed.");
    }
}

} // namespace
