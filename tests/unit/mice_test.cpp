// The mice: when they come out, their jump, run, death and escape, and the hole ahead of them.
#include "game/mouse_manager.hpp"

#include "core/game_random.hpp"
#include "core/log_channel.hpp"
#include "game/board.hpp"
#include "media/data_file.hpp"
#include "support/board_helpers.hpp"
#include "support/fake_clock.hpp"
#include "support/log_capture.hpp"
#include "support/temp_folder.hpp"
#include "support/test_datafile.hpp"

#include <allegro.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>

namespace {

// Frames named "0", "1", ... of `ms` each, 8x6 pixels.
DatafileObject frames(const std::string& name, int count, int ms) {
    // Every picture gets the same frame time, passed as a string in its last argument, so one
    // animation changes frame every `ms` milliseconds.
    std::vector<DatafileObject> pictures;
    for (int i = 0; i < count; ++i)
        pictures.push_back(
            pictureObject(std::to_string(i), 8, 6, 255, 255, 255, 255, std::to_string(ms)));
    return datafileFolder(name, std::move(pictures));
}

class MiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(install_allegro(SYSTEM_NONE, &errno, atexit), 0);
        set_color_conversion(COLORCONV_NONE);
        gameRandom().play.seed(7);
        useMice(8);
    }
    void TearDown() override { gameData.unloadAll(); }

    // The mouse pictures, with `running` frames of 100 ms for the run and a hole of three.
    void useMice(int running) {
        gameData.unloadAll();
        const std::string path = folder / ("mice" + std::to_string(running) + ".dat");
        writeDatafile(
            path, {datafileFolder("GAMEPLAY",
                                  {frames("MOUSE_RUNNING", running, 100),
                                   frames("MOUSE_FLYING", 2, 100), frames("MOUSE_FALLING", 2, 100),
                                   frames("MOUSE_KILLED", 2, 100), frames("MOUSE_HOLE", 3, 100)})});
        gameData.setFileName(path);
        ASSERT_TRUE(gameData.load());
    }

    FakeClock clock;
    TempFolder folder;
    Circles board;
};

TEST_F(MiceTest, TheFirstMouseComesOutWithinTheIntervalAndAtAFreePlace) {
    // Forty seeds check that the first spawn delay is at least the lower bound and below the upper
    // one.
    for (std::uint32_t seed = 0; seed < 40; ++seed) {
        gameRandom().play.seed(seed);
        MouseManager mice(5000, 15000);
        EXPECT_GE(mice.spawnTimer.getDuration(), 5000u);
        EXPECT_LE(mice.spawnTimer.getDuration(), 14999u);
    }
    MouseManager fixed(3000, 3000);
    EXPECT_EQ(fixed.spawnTimer.getDuration(), 3000u);

    // At exactly 3000 ms the timer is not yet due; one more millisecond fires it, so the delay
    // must be passed, not just reached.
    clock.advance(3000);
    fixed.spawn(board, false);
    EXPECT_TRUE(fixed.all().empty()) << "not yet due";
    clock.advance(1);
    fixed.spawn(board, false);
    ASSERT_EQ(fixed.all().size(), 1u);
    fixed.spawn(board, false);
    EXPECT_EQ(fixed.all().size(), 1u) << "the timer restarted";
    fixed.spawn(board, true);
    EXPECT_EQ(fixed.all().size(), 2u) << "forced";

    // An empty board sends the mouse to a cell of the first ring, 16 px into it, jumping
    // out of the middle of the centre cell.
    const GameMouse& mouse = *fixed.all()[0];
    // Stepping back 16 px on both axes from the mouse lands in the cell it was sent to; indices 1
    // to 6 are the first ring.
    const Circle* cell = board.cellAt(int(mouse.x) - 16, int(mouse.y) - 16);
    ASSERT_NE(cell, nullptr);
    EXPECT_GE(board.indexOf(*cell), 1);
    EXPECT_LE(board.indexOf(*cell), 6);
    EXPECT_TRUE(mouse.moving);
    EXPECT_EQ(mouse.targetX, 320);
    EXPECT_EQ(mouse.targetY, 61);
}

TEST_F(MiceTest, TheJumpFliesThenFallsAndIsLargestAtItsTop) {
    // Straight below the hole at the board's rest: drawn where it stands once landed. Without a
    // renderer the pictures have no size, so a placement is the picture's centre.
    GameMouse mouse(320, 141);
    // The mouse is 80 px below the hole, so the direction from hole to mouse points down the
    // screen, where y grows.
    mouse.runTo(320, 61);
    EXPECT_FLOAT_EQ(mouse.direction, float(M_PI / 2)) << "away from the hole, downward";

    MouseDrawing start = mouse.placement(board, Color());
    EXPECT_EQ(mouse.animState(), GameMouse::flying);
    EXPECT_FLOAT_EQ(start.scale, 1.0f);
    EXPECT_EQ(start.x, 320);
    EXPECT_EQ(start.y, 61) << "still in the hole";

    // 375 ms is half of the jump: the picture is drawn at 101, midway between 61 and 141, the
    // scale peaks at 2.25, and the mouse already falls.
    clock.advance(375);
    MouseDrawing top = mouse.placement(board, Color());
    EXPECT_EQ(mouse.animState(), GameMouse::falling);
    EXPECT_FLOAT_EQ(top.scale, 2.25f);
    EXPECT_EQ(top.x, 320);
    EXPECT_EQ(top.y, 101) << "halfway out";

    // 375 + 376 = 751 ms puts the clock just past twice 375 ms, so the mouse has landed at its own
    // place and runs.
    clock.advance(376);
    mouse.update();
    EXPECT_FALSE(mouse.moving);
    EXPECT_EQ(mouse.animState(), GameMouse::running);
    MouseDrawing landed = mouse.placement(board, Color());
    EXPECT_FLOAT_EQ(landed.scale, 1.0f);
    EXPECT_EQ(landed.x, 320);
    EXPECT_EQ(landed.y, 141);
    EXPECT_NEAR(landed.rotation, 1.0f, 1e-6f) << "the unturned board, heading up at the hole";

    mouse.hit();
    clock.advance(700);
    // Half of the 1400 ms fade has gone 700 ms after the hit, so the given alpha of 0.8 is halved
    // to 0.4.
    MouseDrawing dying = mouse.placement(board, Color(1, 1, 1, 0.8f));
    EXPECT_EQ(mouse.animState(), GameMouse::killed);
    EXPECT_NEAR(dying.color.a, 0.4f, 1e-5f) << "fades over its last 1400 ms";
}

TEST_F(MiceTest, MiceEscapeOrAreCaughtAndTheCountsOutliveThem) {
    SoundRecorder sounds;
    MouseManager mice(1, 1);
    clock.advance(2);
    mice.spawn(board, false);
    mice.spawn(board, true);
    ASSERT_EQ(mice.all().size(), 2u);
    GameMouse* shot = mice.all()[1].get();

    clock.advance(1000);
    // The hit comes 1000 ms after the mice came out and plays the hit sound; liveMice no longer
    // counts the hit mouse.
    shot->hit();
    EXPECT_EQ(sounds.heard, std::vector<std::string>{"gameplay::mousehit"});
    EXPECT_EQ(mice.liveMice(), 1);

    // A caught mouse is removed only once more than 1400 ms have passed since the hit: at 1400 it
    // stays, at 1401 it goes.
    clock.advance(1400);
    mice.update();
    EXPECT_EQ(mice.caught, 0);
    clock.advance(1);
    mice.update();
    EXPECT_EQ(mice.caught, 1) << "1400 ms after the hit";
    ASSERT_EQ(mice.all().size(), 1u);

    // 2401 ms have passed since the spawn, so this brings the other mouse to exactly 4000 ms, not
    // yet escaped.
    clock.advance(4000 - 2401);
    mice.update();
    EXPECT_EQ(mice.escaped, 0);
    clock.advance(1);
    mice.update();
    EXPECT_EQ(mice.escaped, 1) << "4000 ms after coming out";
    EXPECT_TRUE(mice.all().empty());

    mice.spawn(board, true);
    mice.removeAll();
    EXPECT_TRUE(mice.all().empty());
    EXPECT_EQ(mice.caught, 1);
    EXPECT_EQ(mice.escaped, 1);
}

TEST_F(MiceTest, AMouseRunsAsFarAsTheFramesItsLegsPassed) {
    struct Case {
        int frames, fromFrame, passed;
        float distance;
    };
    // Frames pay out 2, 6, 2, 1, 2, 6, 2, 1; wrapping to frame 0 pays 2.
    for (const Case c : {Case{8, 0, 3, 9.0f}, Case{8, 5, 3, 5.0f}, Case{4, 0, 5, 17.0f}}) {
        useMice(c.frames);
        GameMouse mouse(100, 200);
        mouse.direction = 0.0f;
        mouse.runningAnim.setFrame(std::uint32_t(c.fromFrame));
        mouse.runningAnim.play(PLAY_LOOP);
        mouse.runFrame = c.fromFrame;
        clock.advance(std::uint32_t(100 * c.passed + 1));
        mouse.update();
        EXPECT_FLOAT_EQ(mouse.x, 100 + c.distance) << c.frames << " from " << c.fromFrame;
        EXPECT_FLOAT_EQ(mouse.y, 200);
        EXPECT_EQ(mouse.runFrame, (c.fromFrame + c.passed) % c.frames);
    }
}

TEST_F(MiceTest, MoreThanEightRunningFramesStopTheCount) {
    useMice(9);
    LogCapture errors(errorLog);
    GameMouse mouse(100, 200);
    mouse.direction = float(M_PI);
    // 801 ms enters frames 1 to 8 of nine; 1 to 7 pay 20, the eighth logs the overflow and adds
    // nothing, and direction pi runs toward smaller x.
    clock.advance(801);
    mouse.update();
    EXPECT_TRUE(errors.has("Mouse Target Frame Buffer Overflow"));
    EXPECT_FLOAT_EQ(mouse.x, 100 - 20.0f) << "frames 1 to 7 still count";
}

TEST_F(MiceTest, TheHoleOpensAheadOfTheNextMouse) {
    // Three hole frames of 100 ms: open once 300 ms or less remain, with more than the last
    // frame's 100 ms to go.
    MouseManager mice(1000, 1000);
    // 699 ms into a 1000 ms delay leaves 301 ms, more than the hole's three frames take, so it
    // stays shut and has no picture.
    clock.advance(699);
    mice.update();
    EXPECT_FALSE(mice.hole.isPlaying());
    EXPECT_EQ(mice.holePlacement(board, Color()).frame, nullptr);

    clock.advance(1);
    mice.update();
    EXPECT_TRUE(mice.hole.isPlaying());
    const MouseDrawing hole = mice.holePlacement(board, Color());
    EXPECT_NE(hole.frame, nullptr);
    EXPECT_EQ(hole.x, 320) << "centred on the middle of the centre cell";
    EXPECT_EQ(hole.y, 61);

    // This manager starts its delay at the shared clock's current time, so 901 ms leaves 99, less
    // than the last frame's 100.
    MouseManager late(1000, 1000);
    clock.advance(901);
    late.update();
    EXPECT_FALSE(late.hole.isPlaying()) << "too late to open in time";
}

TEST_F(MiceTest, FindsMiceWithin15PixelsPlusTheReachHitOrNot) {
    MouseManager mice(1, 1);
    clock.advance(2);
    mice.spawn(board, false);
    GameMouse& mouse = *mice.all()[0];
    mouse.x = 100;
    mouse.y = 100;
    mouse.hit();
    // With a reach of 16, 30 px away is found and 31 is not; 121, 121 lies about 29.7 px off and
    // is found, so the distance is straight-line, and a hit mouse still counts.
    EXPECT_EQ(mice.mouseAt(130, 100, 16), &mouse);
    EXPECT_EQ(mice.mouseAt(131, 100, 16), nullptr);
    EXPECT_EQ(mice.mouseAt(121, 121, 16), &mouse);
}

TEST_F(MiceTest, APauseDoesNotMakeTheMiceLeap) {
    MouseManager resumed(1, 1);
    MouseManager skipped(1, 1);
    clock.advance(2);
    for (MouseManager* mice : {&resumed, &skipped}) {
        mice->spawn(board, false);
        GameMouse& mouse = *mice->all()[0];
        mouse.moving = false;
        mouse.direction = 0.0f;
        mouse.x = 100;
    }

    // Play stands still while the animations run on.
    stopwatch::pauseAll();
    clock.advance(1000);
    stopwatch::resumeAll();
    // resume() is called on one manager only; its mouse must not count the running frames the
    // animation passed during the pause.
    resumed.resume();
    resumed.update();
    skipped.update();
    EXPECT_FLOAT_EQ(resumed.all()[0]->x, 100.0f);
    EXPECT_GT(skipped.all()[0]->x, 120.0f) << "without the catch-up the run leaps";
}

} // namespace
