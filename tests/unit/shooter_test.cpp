// The shooter on small boards: the flight, the swap and reload, and what a shot scores.
#include "game/shooter.hpp"

#include "core/game_random.hpp"
#include "core/log_channel.hpp"
#include "game/cannon.hpp"
#include "game/level_score.hpp"
#include "game/mouse_manager.hpp"
#include "support/board_helpers.hpp"
#include "support/fake_clock.hpp"
#include "support/log_capture.hpp"

#include <allegro.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>

namespace {

class ShooterTest : public ::testing::Test {
protected:
    // The fixture's shooter and score card load their pictures as they are built.
    static void SetUpTestSuite() { install_allegro(SYSTEM_NONE, &errno, atexit); }
    void SetUp() override {
        // Mice and the cannon look their pictures up in the game's datafile.
        ASSERT_EQ(install_allegro(SYSTEM_NONE, &errno, atexit), 0);
        gameRandom().play.seed(3);
        srand(3);
        // A red ball far off the paths of the shots, so that red stays in the cannon.
        place(board, {{1260, RED}});
        board.colors = {RED};
        shooter.current = RED;
        shooter.next = RED;
    }
    void TearDown() override { stopMouseHole(); }

    void fire(float aim) {
        shooter.aim = aim;
        shooter.launch();
    }
    void tick(int times = 1) {
        for (int i = 0; i < times; ++i)
            shooter.update(board, card, nullptr, &centreHit);
    }

    FakeClock clock;
    Circles board;
    Shooter shooter;
    LevelScore card;
    bool centreHit = false;
};

TEST_F(ShooterTest, TheBallFlies20PixelsPerUpdateInTheAimedDirection) {
    struct Case {
        float aim;
        double dx, dy;
    };
    const double diagonal = 20 / std::sqrt(2.0);
    for (const Case c :
         {Case{0.5f, 0, -20}, Case{0.0f, -diagonal, -diagonal}, Case{1.0f, diagonal, -diagonal}}) {
        Shooter shot;
        shot.current = RED;
        shot.next = RED;
        SoundRecorder sounds;
        shot.aim = c.aim;
        shot.launch();
        EXPECT_EQ(sounds.heard, std::vector<std::string>{"gameplay::ball launched"});
        ASSERT_EQ(shot.trailEffects.emitters().size(), 1u);
        EXPECT_EQ(shot.trailEffects.emitters().back().type, 8);
        EXPECT_EQ(shot.trailEffects.emitters().back().y, 415);
        for (int i = 1; i <= 3; ++i) {
            shot.update(board, card, nullptr, nullptr);
            EXPECT_NEAR(shot.x, 320 + i * c.dx, 1e-9) << "aim " << c.aim;
            EXPECT_NEAR(shot.y, 399 + i * c.dy, 1e-9) << "aim " << c.aim;
        }
        EXPECT_NEAR(shot.boardX, shot.x, 1e-9);
        EXPECT_NEAR(shot.boardY, shot.y, 1e-9) << "the unturned board frame is the screen's";
        EXPECT_EQ(shot.ball.gridY, int(shot.boardY));
    }
}

TEST_F(ShooterTest, TheBallIsCarriedIntoTheTurnedBoardsFrame) {
    double bx = 0, by = 0;
    Shooter::toBoardFrame(board, 300, 200, bx, by);
    EXPECT_NEAR(bx, 300, 1e-9);
    EXPECT_NEAR(by, 200, 1e-9);

    // A quarter turn counter-clockwise brings the board's left side down below the centre.
    board.rotation = 0.25f;
    Shooter::toBoardFrame(board, 320, 145, bx, by);
    EXPECT_NEAR(bx, 220, 1e-4);
    EXPECT_NEAR(by, 45, 1e-4);

    // The flying ball's grid position follows it, and with it the polar values.
    fire(0.5f);
    tick();
    EXPECT_NEAR(shooter.boardX, 320 - (379 - 45), 1e-6);
    EXPECT_NEAR(shooter.boardY, 45, 1e-6);
    EXPECT_NEAR(shooter.ball.radius, 379 - 45, 1e-2);
}

TEST_F(ShooterTest, ASwapWaitsForTheShotAndTheReload) {
    EXPECT_TRUE(shooter.swapBalls(false));
    EXPECT_FALSE(shooter.swapBalls(false)) << "while swapping";
    shooter.current = RED;
    shooter.next = BLUE;
    clock.advance(150);
    tick();
    EXPECT_EQ(shooter.current, RED);
    clock.advance(1);
    tick();
    EXPECT_EQ(shooter.current, BLUE) << "exchanged once the 150 ms are over";
    EXPECT_EQ(shooter.next, RED);

    place(board, {{1, BLUE}});
    fire(0.5f);
    EXPECT_TRUE(shooter.flying);
    EXPECT_FALSE(shooter.swapBalls(false)) << "while flying";
    // Straight up into a lone blue ball: a group of two ends the shot at once.
    while (shooter.flying)
        tick();
    clock.advance(151);
    for (int i = 1; i < 10; ++i) {
        tick();
        EXPECT_FALSE(shooter.swapBalls(false)) << "update " << i << " after the shot";
    }
    tick();
    EXPECT_TRUE(shooter.swapBalls(false)) << "11 updates after the shot's own";
}

TEST_F(ShooterTest, TheNextShotWaitsForTheReload) {
    place(board, {{1, BLUE}});
    fire(0.5f);
    ASSERT_TRUE(shooter.flying);
    // Straight up into a lone blue ball: a group of two ends the shot where it lands.
    for (int i = 0; i < 30 && shooter.flying; ++i)
        tick();
    ASSERT_FALSE(shooter.flying);
    // Past the swap that loads the next ball.
    clock.advance(151);
    for (int i = 1; i < 10; ++i) {
        tick();
        fire(0.5f);
        ASSERT_FALSE(shooter.flying) << "update " << i << " after the shot";
    }
    tick();
    fire(0.5f);
    EXPECT_TRUE(shooter.flying) << "10 updates after the shot's own";
}

TEST_F(ShooterTest, ALandedMouseIsHitOnceAndTheBallFliesOn) {
    struct Case {
        const char* mouse;
        bool moving, hit;
        int points;
    };
    for (const Case c : {Case{"landed", false, false, 45}, Case{"jumping", true, false, 0},
                         Case{"already hit", false, true, 0}}) {
        MouseManager manager(100000, 100000);
        manager.spawn(board, true);
        GameMouse& mouse = *manager.all()[0];
        mouse.x = 330;
        mouse.y = 300;
        mouse.moving = c.moving;
        mouse.isHit = c.hit;
        LevelScore fresh;
        Shooter shot;
        shot.current = RED;
        shot.aim = 0.5f;
        SoundRecorder sounds;

        shot.launch();
        // From 399 up to 299, passing the mouse at 300.
        for (int i = 0; i < 5; ++i)
            shot.update(board, fresh, &manager, nullptr);
        EXPECT_EQ(fresh.bonusPoints, c.points) << c.mouse;
        EXPECT_TRUE(shot.flying) << c.mouse;
        EXPECT_EQ(std::count(sounds.heard.begin(), sounds.heard.end(), "gameplay::mousehit"),
                  c.points ? 1 : 0)
            << c.mouse;
        if (c.points) {
            ASSERT_EQ(shot.popups.size(), 1u);
            EXPECT_EQ(shot.popups[0]->text, "45");
            EXPECT_EQ(shot.popups[0]->y, 319) << "where the ball first came within 31 px";
            EXPECT_EQ(shot.scoreCounter.shownValue, 45);
            EXPECT_TRUE(mouse.isHit);
        }
    }
}

TEST_F(ShooterTest, APitCatchesTheBallAndTheHolesPitPays) {
    const int pit = 1; // (320, 77), straight above the cannon
    for (const bool owner : {true, false}) {
        card.bonusPoints = 0;
        board.cells()[pit].reset();
        place(board, {{pit, PIT}});
        startMouseHole(owner ? &board.cells()[pit] : &board.cells()[1260], true);
        fire(0.5f);
        while (shooter.flying)
            tick();
        EXPECT_TRUE(board.cells()[pit].falling) << "the ball fell in";
        EXPECT_EQ(card.bonusPoints, owner ? 200 : 0);
        EXPECT_EQ(mouseHoleOwner, owner ? nullptr : &board.cells()[1260]);
        EXPECT_EQ(shooter.reloadCounter, -9) << "the shot ended at once";
        EXPECT_FALSE(centreHit);
        shooter.reloadCounter = 1;
        shooter.swapping = false;
    }
}

TEST_F(ShooterTest, AGroupOfThreePopsAndTwoIsAMiss) {
    {
        // Up into reds at 1 and 7: the ball takes cell 19 and completes three.
        place(board, {{1, RED}, {7, RED}});
        SoundRecorder sounds;
        fire(0.5f);
        while (shooter.flying && !shooter.exploding)
            tick();
        EXPECT_TRUE(shooter.exploding);
        EXPECT_EQ(card.comboPoints, 3);
        EXPECT_EQ(card.comboCount, 1);
        EXPECT_EQ(shooter.comboCounter.shownValue, 3);
        EXPECT_EQ(board.cells()[19].type, NO_BALL) << "popped";
        EXPECT_NE(
            std::find(sounds.heard.begin(), sounds.heard.end(), "gameplay::ball going to explode"),
            sounds.heard.end());
        clock.advance(401);
        tick();
        EXPECT_FALSE(shooter.exploding);
        EXPECT_FALSE(shooter.flying);
    }
    {
        board.reset();
        place(board, {{1260, RED}, {1, RED}});
        LogCapture log(gameLog);
        shooter.reloadCounter = 1;
        clock.advance(200);
        tick();
        fire(0.5f);
        ASSERT_TRUE(shooter.flying);
        while (shooter.flying)
            tick();
        EXPECT_TRUE(log.has("Position reset."));
        EXPECT_EQ(board.cells()[7].type, RED) << "attached beside its single neighbour";
        EXPECT_EQ(card.comboCount, 1);
    }
}

TEST_F(ShooterTest, OnePopupPerShotCarriesItsSum) {
    // A coin beside the cell the ball takes, which completes four reds.
    place(board, {{1, RED}, {2, RED}, {7, RED}, {indexAt(board, 347, 125), COIN5}});
    fire(0.5f);
    while (shooter.flying && !shooter.exploding)
        tick();
    EXPECT_EQ(card.bonusPoints, 50);
    EXPECT_EQ(card.comboPoints, 4);
    ASSERT_EQ(shooter.popups.size(), 1u);
    EXPECT_EQ(shooter.popups[0]->text, "54");
    EXPECT_EQ(shooter.scoreCounter.shownValue, 54);
}

TEST_F(ShooterTest, AShotEndsOnceAndTheBallShownWaitingIsFiredNext) {
    struct Case {
        const char* shot;
        int type;
        std::vector<std::pair<int, int>> pieces;
        bool missed;
    };
    const int coin = indexAt(board, 347, 125);
    const Case cases[] = {
        // Into the reds it takes cell 19 alone, beside a coin: it collects the coin and
        // explodes, but its group of one is a miss.
        {"a miss that collected a bonus",
         GREEN,
         {{1, RED}, {2, RED}, {7, RED}, {coin, COIN5}},
         true},
        // It completes the last three reds: their colour is gone while the shot explodes.
        {"a pop of the shot's last colour", RED, {{1, RED}, {7, RED}, {1260, NO_BALL}}, false},
    };
    for (const Case& c : cases) {
        board.reset();
        place(board, {{1250, BLUE}, {1255, GREEN}, {1260, RED}});
        for (const auto& [index, type] : c.pieces)
            board.cells()[index].setType(type);
        // New balls are green; blue waits below the cannon, shown to the player.
        board.colors = {GREEN};
        shooter.current = c.type;
        shooter.next = BLUE;
        shooter.reloadCounter = 1;
        LogCapture log(gameLog);
        fire(0.5f);
        ASSERT_TRUE(shooter.flying) << c.shot;
        while (shooter.flying && !shooter.exploding)
            tick();
        ASSERT_TRUE(shooter.exploding) << c.shot;
        EXPECT_EQ(log.has("Position reset."), c.missed) << c.shot;
        // Through the explosion and every swap it starts.
        for (int i = 0; i < 4; ++i) {
            clock.advance(200);
            tick();
        }
        EXPECT_FALSE(shooter.exploding) << c.shot;
        EXPECT_FALSE(shooter.swapping) << c.shot;
        EXPECT_EQ(shooter.current, BLUE) << c.shot << ": the ball that waited is fired next";
        EXPECT_EQ(shooter.next, GREEN) << c.shot;
    }
}

TEST_F(ShooterTest, TheCannonReloadsWhenItsColourHasGone) {
    board.reset();
    place(board, {{1260, BLUE}});
    board.colors = {BLUE};
    shooter.next = BLUE;
    tick();
    EXPECT_TRUE(shooter.swapping);
    clock.advance(151);
    tick();
    EXPECT_EQ(shooter.current, BLUE);
    EXPECT_EQ(shooter.next, BLUE) << "drawn from the level's colours";

    // With no colour on the board at all, the cannon keeps what it has.
    Shooter idle;
    idle.current = RED;
    idle.next = GREEN;
    board.reset();
    idle.update(board, card, nullptr, nullptr);
    EXPECT_FALSE(idle.swapping);
    EXPECT_EQ(idle.current, RED);
}

TEST_F(ShooterTest, NothingIsFiredWithoutAColour) {
    board.reset();
    Shooter empty;
    empty.update(board, card, nullptr, nullptr);
    EXPECT_EQ(empty.current, 0) << "a board without colours gives the centre's type";
    SoundRecorder sounds;
    empty.launch();
    EXPECT_FALSE(empty.flying);
    EXPECT_TRUE(sounds.heard.empty());
}

TEST_F(ShooterTest, ABallFliesUntilItLeavesTheBox) {
    fire(0.0f);
    // 45 degrees up and left: y passes -480 on the 63rd update.
    tick(62);
    EXPECT_TRUE(shooter.flying);
    EXPECT_LT(shooter.x, -500) << "far beyond the screen's left edge";
    tick();
    EXPECT_FALSE(shooter.flying);
    EXPECT_EQ(card.total(), 0);
}

TEST_F(ShooterTest, TheShooterShowsItsBallsWhereTheyWait) {
    using P = Shooter::BallPlacement;
    auto same = [](const std::vector<P>& a, const std::vector<P>& b) {
        return a.size() == b.size() &&
               std::equal(a.begin(), a.end(), b.begin(), [](const P& l, const P& r) {
                   return l.type == r.type && l.x == r.x && l.y == r.y;
               });
    };
    shooter.next = BLUE;
    EXPECT_TRUE(same(shooter.ballPlacements(), {{RED, 304, 399}, {BLUE, 304, 445}}));
    shooter.swapBalls(true);
    clock.advance(75);
    EXPECT_TRUE(same(shooter.ballPlacements(), {{RED, 304, 422}, {BLUE, 304, 422}}));

    Cannon cannon;
    cannon.setAim(-1.0f);
    EXPECT_FLOAT_EQ(cannon.pointerRotation(), -0.125f);
    cannon.setAim(2.0f);
    EXPECT_FLOAT_EQ(cannon.pointerRotation(), 0.125f);
}

} // namespace
