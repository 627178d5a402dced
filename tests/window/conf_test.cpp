#include "core/conf.hpp"
#include "core/settings.hpp"

#include <allegro.h>
#include <gtest/gtest.h>

#include <cstring>

namespace {

class ConfTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(allegro_init(), 0) << allegro_error;
        saved = settings;
        settings.fullscreen = false;
    }
    void TearDown() override {
        settings = saved;
        closeButtonPressed = false;
    }
    Settings saved;
};

TEST_F(ConfTest, OnlyOneInstanceAtATime) {
    Conf conf(1, DRIVER_OPENGL);
    EXPECT_EQ(currentConf, &conf);
    try {
        Conf second(1, DRIVER_OPENGL);
        FAIL() << "a second instance was built";
    } catch (const char* text) {
        EXPECT_STREQ(text, "Multiple Conf instances are not allowed.");
    }
    EXPECT_EQ(currentConf, &conf);
}

TEST_F(ConfTest, AFailedConstructionDoesNotCountAsAnInstance) {
    settings.colorDepth = 13; // no mode of this depth exists
    EXPECT_THROW(Conf(1, DRIVER_OPENGL), const char*);
    EXPECT_EQ(currentConf, nullptr);
    settings.colorDepth = 32;
    ASSERT_EQ(allegro_init(), 0) << allegro_error;
    Conf conf(1, DRIVER_OPENGL);
    EXPECT_EQ(currentConf, &conf);
}

TEST_F(ConfTest, TheCloseButtonIsAQuitRequestForeverAfter) {
    Conf conf(1, DRIVER_OPENGL);
    EXPECT_FALSE(Conf::quitRequested());
    onCloseButton();
    EXPECT_TRUE(Conf::quitRequested());
    EXPECT_TRUE(Conf::quitRequested());
}

} // namespace
