// The board as the software renderer paints it, pixel for pixel, from a small sprite datafile.
#include "game/board.hpp"

#include "app/conf.hpp"
#include "support/ball_sprites.hpp"
#include "support/board_helpers.hpp"
#include "support/screen_pixels.hpp"
#include "support/window_fixture.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace {

// Cell 4 lies straight above the centre, at grid point (320, 13), 32 px out: its sprite is
// not turned on the unturned board.
constexpr int above = 4;
const Rgb red{255, 0, 0};
const Rgb light{255, 255, 255};
const Rgb black{0, 0, 0};

class BoardPixelsTest : public WindowFixture<> {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        useAsGameData(folder / "data.dat", ballSpriteObjects());
        conf = std::make_unique<Conf>(1, DRIVER_SOFTWARE);
        place(board, {{above, RED}});
    }
    // A red 32x32 box at (x, y) with the unturned light in its top-left corner: checked
    // `margin` pixels inside and outside its edges.
    void expectBallAt(int x, int y, int margin) {
        const int m = margin;
        EXPECT_TRUE(near(screenPixel(x, y), light, 0)) << screenPixel(x, y);
        EXPECT_TRUE(near(screenPixel(x + testLightSize - 1, y + testLightSize - 1), light, 0));
        EXPECT_TRUE(near(screenPixel(x + testLightSize, y + m), red, 0));
        EXPECT_TRUE(near(screenPixel(x + 31 - m, y + 31 - m), red, 0))
            << screenPixel(x + 31 - m, y + 31 - m);
        EXPECT_TRUE(near(screenPixel(x + m, y + 31 - m), red, 0));
        EXPECT_TRUE(near(screenPixel(x - 1 - m, y + 16), black, 0)) << screenPixel(x - 1, y);
        EXPECT_TRUE(near(screenPixel(x + 16, y - 1 - m), black, 0)) << screenPixel(x, y - 1);
        EXPECT_TRUE(near(screenPixel(x + 32 + m, y + 16), black, 0));
        EXPECT_TRUE(near(screenPixel(x + 16, y + 32 + m), black, 0));
    }
    void drawFrame() {
        conf->beginFrame();
        paintFrame(black);
        board.draw(Color());
    }

    Circles board;
};

TEST_F(BoardPixelsTest, AnUnturnedBallHasItsTopLeftCornerBesideItsGridPoint) {
    drawFrame();
    expectBallAt(320 - 16, 13, 0);
    conf->present();
}

TEST_F(BoardPixelsTest, ATurnedBallSitsWhereItsRingPositionSays) {
    board.rotation = 0.25f;
    float x = 0;
    float y = 0;
    board.cells()[above].ringPosition(x, y, 320 - 16, 45, board.rotation, 1.0f);
    // A quarter turn counter-clockwise carries the cell from above the centre to its left.
    ASSERT_NEAR(x, 304 - 32, 1e-3);
    ASSERT_NEAR(y, 45, 1e-3);
    drawFrame();
    // The sprite itself is turned a quarter, which blurs its edges by a pixel.
    expectBallAt(int(x), int(y), 1);
    conf->present();
}

TEST_F(BoardPixelsTest, APlatformObjectStartedLaterLoadsTheSpritesAgain) {
    drawFrame();
    conf->present();
    ASSERT_TRUE(ballSpritesLoaded);
    ASSERT_TRUE(startMouseHole(&board.cells()[above], true));
    conf.reset();
    EXPECT_FALSE(ballSpritesLoaded);
    EXPECT_EQ(mouseHoleOwner, nullptr);

    // A restart under a loaded machine once failed with no text from Allegro: say what errno held.
    errno = 0;
    ASSERT_EQ(allegro_init(), 0) << "'" << allegro_error << "', errno: " << std::strerror(errno);
    useAsGameData(folder / "again.dat", ballSpriteObjects());
    conf = std::make_unique<Conf>(1, DRIVER_SOFTWARE);
    drawFrame();
    expectBallAt(320 - 16, 13, 0);
    conf->present();
}

} // namespace
