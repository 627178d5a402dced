/*
 * Checks how a Circles board turns into sprite placements, and how composing or drawing a frame
 * moves its animations on. The fixture installs Allegro once per suite without a system driver and
 * points the current renderer at a RecordingRenderer. It also loads the ball sprites from a
 * temporary folder and seeds both random streams with 7, so placements and random picks repeat
 * between runs. Time moves only when a test advances the FakeClock, so most tests step the clock,
 * compose a frame with frame(), and compare the pieces and pits lists against frames fetched
 * through piece(), light() and pitFrame().
 */
#include "core/game_random.hpp"
#include "game/board.hpp"
#include "media/bitmap.hpp"
#include "media/data_file.hpp"
#include "media/render/recording/recording_renderer.hpp"
#include "support/ball_sprites.hpp"
#include "support/board_helpers.hpp"
#include "support/fake_clock.hpp"
#include "support/temp_folder.hpp"

#include <allegro.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <memory>
#include <sstream>
#include <stdexcept>

namespace {

// The full sweep expected as the end angle of the disc drawn over the centre.
constexpr float twoPi = 6.2831853f;
// Cell 19 lies straight below the centre, at grid point (320, 141), 96 px out.
constexpr int below = 19;

// A turn in [0, 1), with a hair below a whole turn counted as none.
float wrapped(float turns) {
    // fmod keeps the sign of its argument, so -0.25 comes back as -0.25 and becomes 0.75 below,
    // while 2.3 gives 0.3 straight away.
    float w = std::fmod(turns, 1.0f);
    if (w < 0)
        w += 1;
    // Folding 0.99995 to -0.00005, for example, lets a rotation that float error left just under a
    // whole turn pass a near-zero check.
    return w > 1 - 1e-4f ? w - 1 : w;
}

class BoardDrawingTest : public ::testing::Test {
protected:
    // Runs once for the whole suite. SYSTEM_NONE needs no display or hardware, and errno and
    // atexit are the error slot and exit hook that install_allegro takes.
    static void SetUpTestSuite() { install_allegro(SYSTEM_NONE, &errno, atexit); }
    // ASSERT_TRUE stops the test at once if the sprites cannot be used, since every placement
    // check compares against their frames.
    void SetUp() override {
        setCurrentRenderer(&recorder);
        ASSERT_TRUE(useBallSprites(folder / "sprites.dat"));
        gameRandom().looks.seed(7);
        gameRandom().play.seed(7);
    }
    // Undoes SetUp and ends with no current renderer, so each test starts from the same state.
    // board.reset() does nothing harmful when a test has already destroyed the board.
    void TearDown() override {
        freeBallSprites();
        board.reset();
        gameData.unloadAll();
        releaseTextureCaches();
        setCurrentRenderer(nullptr);
    }

    // Composes rather than draws, so the placements come back in a BoardPicture instead of going
    // to the renderer. Composing still advances the board, as the rotation, landing and pop checks
    // show.
    BoardPicture frame() {
        BoardPicture picture;
        board->compose(white, picture);
        return picture;
    }
    // Frame pointers to compare placements against: frame 0 of a ball type's sprite, frame 0 of
    // the lighting sprite, or the PIT sprite's frame for a pit theme.
    static const Bitmap* piece(int type) { return ballSprites[std::size_t(type)].get_bmp(0); }
    static const Bitmap* light() { return lightingSprite->get_bmp(0); }
    static const Bitmap* pitFrame(int frame) { return ballSprites[PIT].get_bmp(frame); }

    FakeClock clock;
    TempFolder folder;
    RecordingRenderer recorder;
    // Held in a unique_ptr so a test can destroy the board midway and see what that releases.
    std::unique_ptr<Circles> board = std::make_unique<Circles>();
    const Color white{};
};

TEST_F(BoardDrawingTest, AnUnturnedPieceSitsBelowItsGridPointFacingAwayFromTheCentre) {
    place(*board, {{below, RED}, {4, BLUE}});
    const BoardPicture picture = frame();
    // Two balls give four placements, each ball followed by its light, in cell order: cell 4 comes
    // before cell 19.
    ASSERT_EQ(picture.pieces.size(), 4u);
    // Cell 4 (320, 13) lies above the centre: upright. Cell 19 below it: upside down.
    const SpritePlacement& up = picture.pieces[0];
    EXPECT_EQ(up.frame, piece(BLUE));
    // x is the grid point's 320 less half of the 32-px sprite; y is the grid point itself.
    EXPECT_FLOAT_EQ(up.x, 304);
    EXPECT_FLOAT_EQ(up.y, 13);
    EXPECT_NEAR(wrapped(up.rotation), 0.0f, 1e-5);
    const SpritePlacement& down = picture.pieces[2];
    EXPECT_EQ(down.frame, piece(RED));
    EXPECT_NEAR(down.x, 304, 1e-3);
    EXPECT_NEAR(down.y, 141, 1e-3);
    EXPECT_FLOAT_EQ(down.scale, 1);
    // Half a turn puts cell 19's piece upside down so it faces away from the centre. wrapped()
    // lets the comparison ignore whole turns in the value.
    EXPECT_NEAR(wrapped(down.rotation), 0.5f, 1e-5);
    // The light over a ball is not turned.
    const SpritePlacement& lit = picture.pieces[3];
    EXPECT_EQ(lit.frame, light());
    EXPECT_FLOAT_EQ(lit.x, down.x);
    EXPECT_FLOAT_EQ(lit.y, down.y);
    EXPECT_FLOAT_EQ(lit.rotation, 0);
}

TEST_F(BoardDrawingTest, TheLevelIndexPicksThePitPicture) {
    // Indices 0 to 10 use theme 1 and 11 starts theme 2. 60 reaches theme 6, and 61 comes back
    // round to theme 1.
    const struct {
        int index, theme;
    } cases[] = {{0, 1}, {1, 1}, {10, 1}, {11, 2}, {60, 6}, {61, 1}};
    place(*board, {{2, PIT}});
    for (const auto& c : cases) {
        EXPECT_EQ(ballTheme(c.index), c.theme) << "index " << c.index;
        // settings.index is 16-bit, hence the cast. Each case composes a fresh frame with the new
        // index.
        board->settings.index = std::uint16_t(c.index);
        const BoardPicture picture = frame();
        // Drawn twice over: the pit layer and the pit itself.
        ASSERT_EQ(picture.pits.size(), 2u);
        for (const SpritePlacement& p : picture.pits) {
            // Theme t uses frame t - 1 of the PIT sprite.
            EXPECT_EQ(p.frame, pitFrame(c.theme - 1)) << "index " << c.index;
            // Centred in its cell: cell 2's corner is (331, 61).
            EXPECT_NEAR(p.x, 331 + (32 - testPitSize) / 2, 1e-3);
            EXPECT_NEAR(p.y, 61 + (32 - testPitSize) / 2, 1e-3);
        }
    }
}

TEST_F(BoardDrawingTest, DrawingDropsTheWholeTurnsOfTheRotation) {
    // Whole turns are dropped toward zero and the sign is kept: -1.25 becomes -0.25, not 0.75, and
    // -3.0 becomes 0.
    const struct {
        float before, after;
    } cases[] = {{2.3f, 0.3f}, {-1.25f, -0.25f}, {0.75f, 0.75f}, {-3.0f, 0.0f}};
    for (const auto& c : cases) {
        board->rotation = c.before;
        // Only the side effect on rotation is checked; the picture is thrown away.
        frame();
        EXPECT_NEAR(board->rotation, c.after, 1e-5) << "from " << c.before;
    }
}

TEST_F(BoardDrawingTest, PiecesGrowInFromTheInnerRingsAtTheStartOfALevel) {
    // Cell 10 is halfway to the last piece, cell 20: it shows from 0.3 of the grow-in, is at
    // 1.2 times its size at 0.45 and at its own size from 0.5.
    place(*board, {{10, RED}, {20, RED}});
    // Starts a 1000 ms grow-in, so 0.3 of it is 300 ms, 0.45 is 450 ms and 0.5 is 500 ms.
    board->startIntro(1000);
    // Between 300 and 450 ms the scale climbs from 0 to 1.2, so 375 ms is halfway at 0.6. From 450
    // to 500 ms it falls back to 1, giving 1.1 at 475 ms. Alpha rises with the scale but stops at
    // 1.
    const struct {
        std::uint32_t ms;
        bool shown;
        float scale, alpha;
    } cases[] = {{300, false, 0, 0},   {375, true, 0.6f, 0.6f}, {450, true, 1.2f, 1.0f},
                 {475, true, 1.1f, 1}, {500, true, 1.0f, 1.0f}, {600, true, 1.0f, 1.0f}};
    std::uint32_t at = 0;
    for (const auto& c : cases) {
        // The clock moves by the gap to the next case, so the cases must stay in rising order, or
        // the unsigned difference would wrap.
        clock.advance(c.ms - at);
        at = c.ms;
        const BoardPicture picture = frame();
        if (!c.shown) {
            EXPECT_TRUE(picture.pieces.empty()) << c.ms << " ms";
            continue;
        }
        ASSERT_FALSE(picture.pieces.empty()) << c.ms << " ms";
        // pieces[0] is cell 10's ball, which comes first in cell order.
        EXPECT_NEAR(picture.pieces[0].scale, c.scale, 1e-4) << c.ms << " ms";
        EXPECT_NEAR(picture.pieces[0].colour.a, c.alpha, 1e-4) << c.ms << " ms";
    }
    // After the grow-in everything shows at its own size.
    clock.advance(1000);
    const BoardPicture after = frame();
    ASSERT_EQ(after.pieces.size(), 4u);
    EXPECT_FLOAT_EQ(after.pieces[2].scale, 1);
}

TEST_F(BoardDrawingTest, AThrownBallSwellsOnItsWayAndLandsOnTheMarkedCell) {
    // A 400 ms throw to cell 19; after 200 ms the ball is halfway.
    board->cells()[below].startChange(400, RED);
    clock.advance(200);
    BoardPicture picture = frame();
    // The mark on the target cell, then the flying ball and its light.
    ASSERT_EQ(picture.pieces.size(), 3u);
    const SpritePlacement& mark = picture.pieces[0];
    EXPECT_EQ(mark.frame, reservedSprite->get_bmp(0));
    EXPECT_NEAR(mark.x, 304, 1e-3);
    EXPECT_NEAR(mark.y, 141, 1e-3);
    // Halfway out, at twice its size about its middle.
    const SpritePlacement& ball = picture.pieces[1];
    EXPECT_EQ(ball.frame, piece(RED));
    EXPECT_FLOAT_EQ(ball.scale, 2);
    // Unscaled, the corner would be at (304, 93), halfway between 45 and 141, with the middle at
    // (320, 109). At scale 2 the sprite is 64 px, so the corner moves 16 px up and left to (288,
    // 77).
    EXPECT_NEAR(ball.x, 304 - 16, 1e-3);
    EXPECT_NEAR(ball.y, 45 + 48 - 16, 1e-3);
    // The cell stays empty until the ball lands.
    EXPECT_EQ(board->cells()[below].type, NO_BALL);

    // 401 ms in all, past the 400 ms throw, so this frame lands the ball and the mark is gone.
    clock.advance(201);
    picture = frame();
    EXPECT_EQ(board->cells()[below].type, RED);
    EXPECT_FALSE(board->cells()[below].changing);
    ASSERT_EQ(picture.pieces.size(), 2u);
    EXPECT_EQ(picture.pieces[0].frame, piece(RED));
    EXPECT_FLOAT_EQ(picture.pieces[0].scale, 1);
    EXPECT_NEAR(picture.pieces[0].y, 141, 1e-3);
}

TEST_F(BoardDrawingTest, AThrownPitShowsOnlyOnceLanded) {
    // A change to PIT lasts 2000 ms whatever duration is passed, so at 1999 ms nothing at all is
    // drawn.
    board->cells()[below].startChange(400, PIT);
    clock.advance(1999);
    BoardPicture picture = frame();
    EXPECT_TRUE(picture.pieces.empty());
    EXPECT_TRUE(picture.pits.empty());
    clock.advance(2);
    // This frame, 2001 ms in, turns the cell into a pit; the picture is taken from the next frame.
    frame();
    EXPECT_EQ(board->cells()[below].type, PIT);
    picture = frame();
    ASSERT_EQ(picture.pits.size(), 2u);
    EXPECT_FLOAT_EQ(picture.pits[1].scale, 1);
    EXPECT_FLOAT_EQ(picture.pits[1].colour.a, 1);
}

TEST_F(BoardDrawingTest, PopsAndFallsShowThePieceLeavingUntilTheirTimeIsOver) {
    struct Moment {
        std::uint32_t ms;
        bool shown;
        float scale, alpha;
    };
    // A plain pop shows the piece unchanged until its 400 ms end. The shrinking pop holds full
    // size until 400 ms, then runs linearly to scale 0.25 and alpha 0 at 1800 ms; 1100 ms is
    // halfway, giving 0.625 and 0.5. The fall shrinks from its start, so at 300 of 600 ms both
    // scale and alpha are 0.5.
    const struct {
        const char* what;
        std::uint32_t duration;
        std::uint8_t mode;
        bool fall;
        std::vector<Moment> moments;
    } cases[] = {
        {"pop", 400, Circle::popMode, false, {{399, true, 1, 1}, {401, false, 0, 0}}},
        {"shrinking pop",
         1800,
         Circle::shrinkMode,
         false,
         {{399, true, 1, 1},
          {1100, true, 0.625f, 0.5f},
          {1800, true, 0.25f, 0},
          {1801, false, 0, 0}}},
        {"fall", 600, Circle::shrinkMode, true, {{300, true, 0.5f, 0.5f}, {601, false, 0, 0}}},
    };
    for (const auto& c : cases) {
        // Each case starts from an emptied board but the clock keeps running, so each moment is
        // measured from the case's own start.
        board->reset();
        Circle& cell = board->cells()[below];
        if (c.fall) {
            cell.setType(PIT);
            cell.startFall(c.duration, RED);
        } else {
            cell.setType(RED);
            cell.startPop(c.duration, c.mode);
        }
        std::uint32_t at = 0;
        for (const Moment& m : c.moments) {
            // The steps are unsigned, so the moments must be listed in rising order.
            clock.advance(m.ms - at);
            at = m.ms;
            const BoardPicture picture = frame();
            // A falling ball is drawn among the pits, so its placements are looked for there.
            const SpritePlacements& list = c.fall ? picture.pits : picture.pieces;
            // A pit under a falling ball stays: its layer comes first.
            const std::size_t first = c.fall ? 1 : 0;
            if (!m.shown) {
                // Nothing at all in the frame the time runs out, not even the pit.
                EXPECT_TRUE(list.empty()) << c.what << " at " << m.ms;
                EXPECT_EQ(cell.mode, Circle::stillMode) << c.what;
                continue;
            }
            // The ball and its light, after the optional pit layer.
            ASSERT_EQ(list.size(), first + 2) << c.what << " at " << m.ms;
            const SpritePlacement& ball = list[first];
            EXPECT_EQ(ball.frame, piece(RED)) << c.what;
            EXPECT_NEAR(ball.scale, m.scale, 1e-3) << c.what << " at " << m.ms;
            EXPECT_NEAR(ball.colour.a, m.alpha, 1e-3) << c.what << " at " << m.ms;
            // Shrinking about the cell's middle, (320, 157).
            EXPECT_NEAR(ball.x + 16 * ball.scale, 320, 1e-3) << c.what;
            EXPECT_NEAR(ball.y + 16 * ball.scale, 157, 1e-3) << c.what;
            // The light fades with the ball.
            EXPECT_NEAR(list[first + 1].colour.a, m.alpha, 1e-3) << c.what;
        }
    }
}

TEST_F(BoardDrawingTest, APitMaskCoversTheMiddleOfTheCentreWhenItsBitIsSet) {
    // Mask 3 has bit 0 set and draws the disc; mask 2 lacks it and draws none.
    for (const std::uint32_t mask : {3u, 2u}) {
        board->settings.pitMask = mask;
        // The expected radius of 20 is this 41 halved and truncated.
        board->settings.holeMaskDiameter = 41;
        // Cleared on each pass so only this draw's calls are counted.
        recorder.clear();
        // Uses draw, not compose, because the disc goes straight to the renderer as a drawPie
        // call.
        board->draw(white);
        const std::vector<RecordedCall> discs = recorder.callsTo("drawPie");
        if (mask == 2) {
            EXPECT_TRUE(discs.empty());
            continue;
        }
        ASSERT_EQ(discs.size(), 1u);
        EXPECT_EQ(discs[0].numbers[0], 320);
        // 61 is the centre's 45 plus 16, the middle of the centre cell.
        EXPECT_EQ(discs[0].numbers[1], 61);
        EXPECT_EQ(discs[0].numbers[2], 20);
        EXPECT_EQ(discs[0].numbers[3], 0);
        EXPECT_NEAR(discs[0].numbers[4], twoPi, 1e-5);
    }
}

TEST_F(BoardDrawingTest, OnePitAtATimeHoldsTheMouseHoleUntilItIsLetGo) {
    place(*board, {{2, PIT}, {5, PIT}});
    Circle* first = &board->cells()[2];
    Circle* second = &board->cells()[5];
    frame();
    // The second argument forces a takeover. Without it a held hole is refused; with it the second
    // pit takes the hole.
    EXPECT_TRUE(startMouseHole(first, false));
    EXPECT_TRUE(first->ownsMouseHole());
    EXPECT_FALSE(startMouseHole(second, false));
    EXPECT_TRUE(startMouseHole(second, true));
    EXPECT_TRUE(second->ownsMouseHole());
    // Releases the hole, so any pit can take it again without forcing.
    stopMouseHole();
    EXPECT_EQ(mouseHoleOwner, nullptr);
    EXPECT_TRUE(startMouseHole(first, false));

    // A new level, or the end of the board, takes the hole from it; another board's hole stays.
    Circles other;
    // The level written from an empty board serves as the level to load.
    std::stringstream level;
    other.writeLevel(level);
    board->loadLevel(level);
    EXPECT_EQ(mouseHoleOwner, nullptr);
    EXPECT_TRUE(startMouseHole(&other.cells()[3], false));
    // Resetting this board leaves alone a hole owned by another board's cell.
    board->reset();
    EXPECT_EQ(mouseHoleOwner, &other.cells()[3]);
    stopMouseHole();
    place(*board, {{2, PIT}});
    EXPECT_TRUE(startMouseHole(&board->cells()[2], false));
    // Destroying the board whose cell holds the hole clears the owner.
    board.reset();
    EXPECT_EQ(mouseHoleOwner, nullptr);
}

TEST_F(BoardDrawingTest, NowAndThenAFrameGivesTheMouseHoleToAPit) {
    place(*board, {{2, PIT}, {5, PIT}, {below, RED}});
    int frames = 0;
    // The hole is handed out at random, so frames are counted until it is. The 20000 cap ends the
    // loop if it never is, and the ASSERT below then fails.
    while (!mouseHoleOwner && frames < 20000) {
        frame();
        ++frames;
    }
    ASSERT_NE(mouseHoleOwner, nullptr);
    EXPECT_EQ(mouseHoleOwner->type, PIT);
    // Needing more than one frame shows that the first frame does not always give it out.
    EXPECT_GT(frames, 1);
    // Once given, the pit keeps it while other frames pick again.
    Circle* owner = mouseHoleOwner;
    for (int i = 0; i < 20000; ++i)
        frame();
    EXPECT_EQ(mouseHoleOwner, owner);

    // Freeing the sprites also clears the owner and marks them unloaded; the next frame loads them
    // again.
    freeBallSprites();
    EXPECT_EQ(mouseHoleOwner, nullptr);
    EXPECT_FALSE(ballSpritesLoaded);
    frame();
    EXPECT_TRUE(ballSpritesLoaded);
}

TEST_F(BoardDrawingTest, WithoutARendererDrawingStillMovesTheBoardOnButReadsNoSprites) {
    // Clears the renderer SetUp chose, so this board draws with none.
    setCurrentRenderer(nullptr);
    board->cells()[below].startChange(400, RED);
    board->cells()[1].setType(BLUE);
    board->cells()[1].startPop(400, Circle::popMode);
    board->rotation = 1.5f;
    // 401 ms: both the 400 ms throw and the 400 ms pop are over.
    clock.advance(401);
    board->draw(white);
    EXPECT_FALSE(ballSpritesLoaded);
    EXPECT_EQ(board->cells()[below].type, RED);
    EXPECT_EQ(board->cells()[1].mode, Circle::stillMode);
    // 1.5 turns loses its whole turn.
    EXPECT_FLOAT_EQ(board->rotation, 0.5f);
    // Calling drawBall directly with no renderer still loads nothing.
    drawBall(board->cells()[below], 0, 0, 1, white);
    EXPECT_FALSE(ballSpritesLoaded);
}

TEST_F(BoardDrawingTest, SinglePiecesAndStillViews) {
    SpritePlacements out;
    Circle ball = ballAt(RED, 0, 0);
    // A colour ball at scale 1.5 gives its sprite at the given corner, followed by its light at
    // alpha 0.7.
    composeBall(ball, 10, 20, 1.5f, white, out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].frame, piece(RED));
    EXPECT_EQ(out[0].x, 10);
    EXPECT_EQ(out[0].y, 20);
    EXPECT_FLOAT_EQ(out[0].scale, 1.5f);
    EXPECT_FLOAT_EQ(out[1].colour.a, 0.7f);
    out.clear();
    composeBall(ballAt(COIN5, 0, 0), 10, 20, 1, white, out);
    // A coin gives only its sprite, with no light.
    EXPECT_EQ(out.size(), 1u);
    out.clear();
    composeBall(ballAt(CENTER, 0, 0), 10, 20, 1, white, out);
    // The centre piece draws nothing.
    EXPECT_TRUE(out.empty());
    // Type 20 is past the sprite table, so both drawBall and a whole-board draw throw
    // out_of_range.
    EXPECT_THROW(drawBall(ballAt(20, 0, 0), 0, 0, 1, white), std::out_of_range);
    board->cells()[below].setType(20);
    EXPECT_THROW(board->draw(white), std::out_of_range);
    // Put back so the composes below do not throw.
    board->cells()[below].setType(NO_BALL);

    // The minimap: pits first, popping pieces left out, positions truncated.
    place(*board, {{1, RED}, {2, PIT}, {3, BLUE}});
    // Cell 3 is popping and so is left out of the minimap.
    board->cells()[3].startPop(400, Circle::popMode);
    // Offsets from the grid centre (320, 45) are scaled by 0.25, truncated and added to the view's
    // corner (72, 403).
    const BoardView view(72, 403, 0.25f);
    out.clear();
    view.compose(*board, white, out);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].frame, pitFrame(0));
    EXPECT_EQ(out[0].x, 79);  // 72 + 27 / 4 + 4 / 4
    EXPECT_EQ(out[0].y, 408); // 403 + 16 / 4 + 4 / 4
    EXPECT_EQ(out[1].frame, piece(RED));
    EXPECT_EQ(out[1].x, 72);
    EXPECT_EQ(out[1].y, 411); // 403 + 32 / 4
    EXPECT_FLOAT_EQ(out[1].scale, 0.25f);
    EXPECT_EQ(out[2].frame, light());
    EXPECT_FLOAT_EQ(out[2].colour.a, 0.7f);
}

} // namespace
