// The idle hint frame by frame on the fake clock: the wait, the puffs, the blinking button,
// holding and sliding, and the longer wait it leaves in the profile.
#include "game/idle_hint.hpp"

#include "core/profile.hpp"
#include "support/board_helpers.hpp"
#include "support/fake_clock.hpp"

#include <allegro.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <string>

namespace {

class IdleHintTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { install_allegro(SYSTEM_NONE, &errno, atexit); }
    void SetUp() override {
        mouse_b = 0;
        mouse_x = 320;
        key[KEY_TAB] = 0;
        key[KEY_F5] = 0;
        currentProfile = std::make_unique<Profile>();
        currentProfile->idleHelpDelay = 500;
    }
    void TearDown() override {
        mouse_b = 0;
        key[KEY_TAB] = 0;
        currentProfile.reset();
    }
    // One logic tick, with the buttons and Tab as Allegro holds them.
    static void tick(IdleHintOverlay& hint) { hint.update(mouse_b, key[KEY_TAB] != 0); }
    // One logic tick and one drawn frame, 20 ms later.
    void frame(IdleHintOverlay& hint) {
        clock.advance(20);
        tick(hint);
        hint.draw(Color());
    }
    // Frames until the hint leaves state 0.
    int waitForHint(IdleHintOverlay& hint) {
        for (int n = 1; n <= 500; ++n) {
            frame(hint);
            if (hint.state != IdleHintOverlay::waiting)
                return n;
        }
        return -1;
    }
    // Holds the turning button in state 1 or 2, then slides by dx on the next frame.
    void holdAndSlide(IdleHintOverlay& hint, int dx, bool release) {
        mouse_b = 2;
        frame(hint);
        ASSERT_EQ(hint.state, IdleHintOverlay::holding);
        mouse_x += dx;
        if (release)
            mouse_b = 0;
        frame(hint);
    }

    FakeClock clock;
    SoundRecorder sounds;
};

TEST_F(IdleHintTest, AfterTheWaitTheMouseShowsWithTwoPuffsWhoseSoundComesTwentyFramesLater) {
    IdleHintOverlay hint;
    // The timer runs out once more than 500 ms have passed.
    EXPECT_EQ(waitForHint(hint), 26);
    EXPECT_EQ(hint.state, IdleHintOverlay::plainMouse);
    ASSERT_EQ(hint.effects.emitters().size(), 2u);
    EXPECT_EQ(hint.effects.emitters().front().x, 46);
    EXPECT_EQ(hint.effects.emitters().back().x, 604);
    EXPECT_EQ(hint.effects.emitters().back().y, 282);
    for (int n = 1; n < 20; ++n)
        frame(hint);
    EXPECT_TRUE(sounds.heard.empty());
    frame(hint);
    EXPECT_EQ(sounds.heard, (std::vector<std::string>(2, "gameplay::ball collision")));
    // 1900 ms of the plain mouse, then the blinking.
    while (hint.state == IdleHintOverlay::plainMouse)
        frame(hint);
    EXPECT_EQ(hint.state, IdleHintOverlay::buttonLit);
    EXPECT_EQ(hint.timer.getDuration(), 500u);
}

TEST_F(IdleHintTest, SlidingFarEnoughEndsTheHintAndLengthensTheWait) {
    struct Case {
        int delay;
        int dx;
        bool release;
        int state;
        int delayAfter;
    };
    const Case cases[] = {
        {500, 61, false, IdleHintOverlay::done, 2000},
        {500, -61, false, IdleHintOverlay::done, 2000},
        {500, 60, false, IdleHintOverlay::holding, 500},
        {500, 10, true, IdleHintOverlay::buttonLit, 500},
        // The slide test follows the release test.
        {500, 61, true, IdleHintOverlay::done, 2000},
        {4000, 61, false, IdleHintOverlay::done, 5000},
        {5000, 61, false, IdleHintOverlay::done, 5000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.delay) + " " + std::to_string(c.dx) +
                     (c.release ? " released" : ""));
        currentProfile->idleHelpDelay = c.delay;
        mouse_b = 0;
        mouse_x = 320;
        IdleHintOverlay hint;
        ASSERT_GT(waitForHint(hint), 0);
        holdAndSlide(hint, c.dx, c.release);
        EXPECT_EQ(hint.state, c.state);
        mouse_b = 0;
        if (c.state == IdleHintOverlay::done) {
            EXPECT_EQ(hint.timer.getDuration(), 1000u);
            for (int n = 0; n < 51; ++n)
                frame(hint);
            EXPECT_EQ(hint.state, IdleHintOverlay::waiting);
            EXPECT_EQ(hint.timer.getDuration(), std::uint32_t(c.delayAfter));
        } else if (c.release) {
            EXPECT_EQ(hint.timer.getDuration(), 800u);
        }
        EXPECT_EQ(currentProfile->idleHelpDelay, c.delayAfter);
    }
}

TEST_F(IdleHintTest, FiringClearsTheHintAndTurningEarlyRestartsTheWait) {
    IdleHintOverlay hint;
    ASSERT_GT(waitForHint(hint), 0);
    // Long enough for the puffs to burst.
    for (int n = 0; n < 25; ++n)
        frame(hint);
    holdAndSlide(hint, 0, false);
    ASSERT_EQ(hint.state, IdleHintOverlay::holding);
    EXPECT_FALSE(hint.effects.particles().empty());
    mouse_b = 3;
    tick(hint);
    EXPECT_EQ(hint.state, IdleHintOverlay::waiting);
    EXPECT_TRUE(hint.effects.emitters().empty());
    EXPECT_TRUE(hint.effects.particles().empty());

    // Turning the board or holding Tab while waiting keeps the hint away.
    mouse_b = 2;
    for (int n = 0; n < 100; ++n)
        frame(hint);
    EXPECT_EQ(hint.state, IdleHintOverlay::waiting);
    mouse_b = 0;
    key[KEY_TAB] = 1;
    for (int n = 0; n < 100; ++n)
        frame(hint);
    EXPECT_EQ(hint.state, IdleHintOverlay::waiting);
    key[KEY_TAB] = 0;
    EXPECT_EQ(waitForHint(hint), 26);
}

TEST_F(IdleHintTest, SwappedButtonsExchangeFiringAndTurning) {
    currentProfile->swapButtons = true;
    IdleHintOverlay hint;
    ASSERT_GT(waitForHint(hint), 0);
    // The right button now fires: it clears the hint.
    mouse_b = 2;
    tick(hint);
    EXPECT_EQ(hint.state, IdleHintOverlay::waiting);
    mouse_b = 0;
    ASSERT_GT(waitForHint(hint), 0);
    mouse_b = 1;
    frame(hint);
    EXPECT_EQ(hint.state, IdleHintOverlay::holding);
}

TEST_F(IdleHintTest, WithoutAProfileTheHintWaitsHalfASecondAndChangesNothing) {
    currentProfile.reset();
    IdleHintOverlay hint;
    EXPECT_EQ(hint.timer.getDuration(), 500u);
    ASSERT_EQ(waitForHint(hint), 26);
    holdAndSlide(hint, 80, false);
    EXPECT_EQ(hint.state, IdleHintOverlay::done);
    for (int n = 0; n < 51; ++n)
        frame(hint);
    EXPECT_EQ(hint.state, IdleHintOverlay::waiting);
    EXPECT_EQ(hint.timer.getDuration(), 500u);
}

} // namespace
