/*
 * Tests Animation, which plays the frames prefix0, prefix1, … of a loaded datafile against a fake
 * clock. Each build call writes a temporary datafile, loads it into an OwnedDataFile kept in files
 * for the whole test, and plays it as a looping animation. Tests move time by setting or advancing
 * clock, then call step, which returns the index of the frame to show.
 */
#include "core/game_random.hpp"
#include "media/animation.hpp"
#include "media/data_file.hpp"
#include "support/fake_clock.hpp"
#include "support/owned_data_file.hpp"
#include "support/temp_folder.hpp"
#include "support/test_datafile.hpp"

#include <allegro.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <vector>

namespace {

class AnimationTest : public ::testing::Test {
protected:
    // Allegro is installed once for the suite with no system driver, so pictures can be loaded
    // without a screen.
    static void SetUpTestSuite() { install_allegro(SYSTEM_NONE, &errno, atexit); }

    // An animation "a_" with one frame per duration ("" for no TIME property).
    std::unique_ptr<Animation> build(const std::vector<std::string>& times) {
        // Each entry of times becomes one picture named a_0, a_1, … in order, so the frame count
        // equals times.size().
        std::vector<DatafileObject> pictures;
        for (std::size_t i = 0; i < times.size(); ++i)
            pictures.push_back(
                pictureObject("a_" + std::to_string(i), 4, 4, 255, 255, 255, 255, times[i]));
        // Every call rewrites the same anim.dat, but only after the previous one has been loaded
        // into its own OwnedDataFile.
        writeDatafile(folder / "anim.dat", pictures);
        // Each build's file stays until the test ends: earlier animations still show from it.
        files.push_back(std::make_unique<OwnedDataFile>(folder / "anim.dat"));
        EXPECT_TRUE(files.back()->load());
        return std::make_unique<Animation>("a_", *files.back(), true);
    }

    FakeClock clock;
    TempFolder folder;
    std::vector<std::unique_ptr<OwnedDataFile>> files;
};

TEST_F(AnimationTest, LoadsFramesUpToTheFirstGap) {
    // a_2 is missing, so loading stops after a_1 and a_3 is never read; a_1 has no TIME and so
    // lasts 0.
    writeDatafile(folder / "gap.dat", {pictureObject("a_0", 4, 4, 0, 0, 0, 255, "10"),
                                       pictureObject("a_1", 4, 4, 0, 0, 0, 255),
                                       pictureObject("a_3", 4, 4, 0, 0, 0, 255, "30")});
    OwnedDataFile gap(folder / "gap.dat");
    ASSERT_TRUE(gap.load());
    Animation a("a_", gap, false);
    EXPECT_EQ(a.frameCount(), 2u);
    EXPECT_EQ(a.frameDuration(0), 10u);
    EXPECT_EQ(a.frameDuration(1), 0u);
    // Index 2 is past the two frames, yet the expected duration is frame 0's 10.
    EXPECT_EQ(a.frameDuration(2), 10u);
    EXPECT_NE(a.get_bmp(1), nullptr);

    // A prefix with no frames must give zero counts and null pictures rather than failing.
    Animation none("missing_", gap, false);
    EXPECT_EQ(none.frameCount(), 0u);
    EXPECT_EQ(none.currentFrame(), nullptr);
    EXPECT_EQ(none.get_bmp(0), nullptr);
    EXPECT_EQ(none.step(), 0u);
}

TEST_F(AnimationTest, LoopingShowsEachFrameUntilItsTimeHasPassed) {
    auto a = build({"100", "100"});
    struct Step {
        std::uint32_t at, frame;
    };
    // The clock is set to 5000 plus each offset, not advanced. With two 100 ms frames, 100 still
    // shows frame 0 and 101 shows frame 1; 201 wraps to frame 0, and 501 is 101 ms into the third
    // 200 ms cycle, so it shows frame 1.
    for (const Step& s :
         {Step{100, 0}, Step{101, 1}, Step{200, 1}, Step{201, 0}, Step{401, 0}, Step{501, 1}}) {
        clock.millis = 5000 + s.at;
        EXPECT_EQ(a->step(), s.frame) << "at " << s.at;
    }
    EXPECT_TRUE(a->isPlaying());
}

TEST_F(AnimationTest, ALateStepCatchesUpEveryFrame) {
    auto a = build({"100", "100", "100"});
    std::uint32_t advanced = 0;
    // 1100 ms crosses the boundaries at 100, 200, …, 1000, ten in all. Ten steps over three frames
    // land on 10 mod 3 = frame 1, and advanced reports the ten.
    clock.advance(100 + 1000);
    EXPECT_EQ(a->step(&advanced), 1u);
    EXPECT_EQ(advanced, 10u);
}

TEST_F(AnimationTest, PlayingOnceStopsOnTheLastFrame) {
    auto a = build({"100", "100", "100"});
    a->restart(PLAY_ONCE);
    clock.advance(201);
    // At 201 ms the animation has just entered the last of three frames, and it already counts as
    // stopped, not paused; later time leaves it there.
    EXPECT_EQ(a->step(), 2u);
    EXPECT_TRUE(a->isStopped());
    EXPECT_FALSE(a->isPaused());
    clock.advance(1000);
    EXPECT_EQ(a->step(), 2u);
    a->restart(PLAY_ONCE);
    EXPECT_EQ(a->step(), 0u);
    EXPECT_TRUE(a->isPlaying());

    // With one frame the stop comes only after its 50 ms have passed: at 50 it still plays, at 51
    // it stops on frame 0.
    auto single = build({"50"});
    single->restart(PLAY_ONCE);
    clock.advance(50);
    single->step();
    EXPECT_TRUE(single->isPlaying());
    clock.advance(1);
    EXPECT_EQ(single->step(), 0u);
    EXPECT_TRUE(single->isStopped());
}

TEST_F(AnimationTest, PausingStoppingAndChoosingFrames) {
    auto a = build({"100", "100", "100", "100", "100"});
    a->pause();
    EXPECT_TRUE(a->isPaused());
    clock.advance(1000);
    EXPECT_EQ(a->step(), 0u);
    a->resume();
    EXPECT_EQ(a->mode(), PLAY_LOOP);
    // A frame past the end is expected to give the last frame, 4, and to leave the animation
    // stopped.
    a->setFrame(99);
    EXPECT_EQ(a->step(), 4u);
    EXPECT_TRUE(a->isStopped());
    EXPECT_FALSE(a->isPaused());
    // Playing on from frame 4, 101 ms wraps round to frame 0.
    a->play(PLAY_LOOP);
    clock.advance(101);
    EXPECT_EQ(a->step(), 0u);
    a->reset();
    EXPECT_EQ(a->step(), 0u);
    EXPECT_TRUE(a->isStopped());
}

TEST_F(AnimationTest, ZeroLengthFramesNeverHoldTheAnimationUp) {
    auto a = build({"100", "", "100"});
    // The call that reaches the empty frame shows it; the next one moves past it.
    clock.advance(101);
    EXPECT_EQ(a->step(), 1u);
    EXPECT_EQ(a->step(), 2u);

    // With no frame lasting any time, the random delay has nothing to hold, and the step after 5
    // ms moves on to frame 1.
    auto timeless = build({"", ""});
    EXPECT_EQ(timeless->totalDuration(), 0u);
    timeless->restartWithRandomDelay(PLAY_LOOP);
    clock.advance(5);
    EXPECT_EQ(timeless->step(), 1u);
}

TEST_F(AnimationTest, ARandomDelayHoldsTheFirstFrameWithinOneCycle) {
    auto a = build({"100", "100"});
    // Seeding with 7, drawing once and reseeding reproduces the value that restartWithRandomDelay
    // is expected to draw, taken modulo the 200 ms cycle. A delay of 0 would make the hold
    // invisible, so the test requires more.
    gameRandom().looks.seed(7);
    const std::uint32_t delay = std::uint32_t(gameRandom().looks.rand()) % 200;
    ASSERT_GT(delay, 0u);
    gameRandom().looks.seed(7);
    a->restartWithRandomDelay(PLAY_LOOP);
    clock.advance(100 + delay);
    EXPECT_EQ(a->step(), 0u);
    clock.advance(1);
    EXPECT_EQ(a->step(), 1u);
}

TEST_F(AnimationTest, CopiesPlayOnTheirOwn) {
    auto a = build({"100", "100"});
    // The copy is made before the pause, so pausing the original must not stop it: after 101 ms
    // the copy shows frame 1 while the paused original stays on 0.
    Animation copy(*a);
    a->pause();
    clock.advance(101);
    EXPECT_EQ(copy.step(), 1u);
    EXPECT_EQ(a->step(), 0u);
    EXPECT_EQ(copy.frameCount(), 2u);
}

} // namespace
