// Whole frames of a level in play, read back pixel for pixel from the renderers that draw the
// same pixels on every machine, on a small datafile and a fake clock ticked by the test.
#include "screens/gameplay.hpp"

#include "app/conf.hpp"
#include "core/frame_loop.hpp"
#include "core/input.hpp"
#include "core/settings.hpp"
#include "support/level_lists.hpp"
#include "support/ball_sprites.hpp"
#include "support/board_helpers.hpp"
#include "support/fake_clock.hpp"
#include "support/fake_screen.hpp"
#include "support/screen_pixels.hpp"
#include "support/window_fixture.hpp"
#include "widgets/level_selector.hpp"

#include <allegro.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Each expected colour as the two renderers show it: the software renderer keeps 8 bits a
// component, Direct3D's back buffer 5 of red and blue and 6 of green.
struct Expected {
    Rgb software;
    Rgb direct3d;
};

const Rgb white{255, 255, 255};
const Rgb grey{200, 200, 200};
const Rgb red{255, 0, 0};
const Rgb black{0, 0, 0};
// Where nothing but the background is drawn.
constexpr int openX = 600;
constexpr int openY = 150;
// The middle of the red ball left of the centre.
constexpr int ballX = 185;
constexpr int ballY = 77;

class GameplayFrameTest : public WindowFixture<::testing::TestWithParam<DriverKind>> {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        useAsGameData(folder / "play.dat", objects());
        conf = std::make_unique<Conf>(1, GetParam());
        // Input comes from the test alone: no X event may move the pointer or press a key
        // between two ticks.
        remove_mouse();
        remove_keyboard();
        screen.install();
        newBoard();
    }
    void TearDown() override {
        play.reset();
        board.reset();
        settings.fpsDisplay = false;
        WindowFixture::TearDown();
    }

    static std::vector<DatafileObject> objects() {
        auto objects = ballSpriteObjects();
        const auto one = [](const std::string& name, int w, int h, int r, int g, int b) {
            return datafileFolder(name, {pictureObject("0", w, h, r, g, b)});
        };
        objects.push_back(datafileFolder(
            "HUD", {one("READY", 256, 64, 0, 255, 0), one("GO", 256, 64, 0, 0, 255)}));
        objects.push_back(datafileFolder("GAMEPLAY", {one("TIME_UP", 200, 100, 0, 255, 255)}));
        // Large enough to cover the screen around the board's centre.
        objects.push_back(datafileFolder("BACKGROUNDS", {one("GREY", 1024, 1024, 200, 200, 200)}));
        for (DatafileObject& folder : objects)
            if (folder.name == "MISC")
                folder.children.push_back(one("PAUSED", 250, 60, 255, 255, 0));
        // Every character a magenta block, so text shows on the grey background.
        std::vector<DatafileObject> glyphs;
        for (int c = 32; c < 127; ++c)
            glyphs.push_back(pictureObject(std::to_string(c), 8, 16, 255, 0, 255));
        objects.push_back(fontFolder(std::move(glyphs)));
        return objects;
    }
    void newBoard() {
        play.reset();
        board = std::make_unique<Circles>();
        placeOpenLane(*board);
        board->settings.background = "backgrounds/grey/";
    }
    void start() { play = std::make_unique<Gameplay>(board.get()); }
    void ticks(int n) {
        for (int i = 0; i < n; ++i) {
            clock.advance(20);
            ASSERT_EQ(play->logic(runner), LogicResult::keepRunning) << "tick " << i;
        }
    }
    // Starts the level and runs it to the first tick after GO.
    void startPlaying() {
        start();
        ticks(101);
        ASSERT_TRUE(play->goDone);
    }
    void tapKey(int scancode) {
        key[scancode] = 1;
        ticks(1);
        key[scancode] = 0;
        ticks(1);
    }
    Rgb expected(const Expected& e) const {
        return GetParam() == DRIVER_DIRECT3D ? e.direct3d : e.software;
    }
    void expectPixel(int x, int y, const Expected& e) {
        const Rgb want = expected(e);
        const Rgb seen = screenPixel(x, y);
        EXPECT_TRUE(near(seen, want, 0))
            << "at (" << x << ", " << y << "): " << seen << ", expected " << want;
    }
    void expectPixel(int x, int y, const Rgb& both) { expectPixel(x, y, {both, both}); }

    // Installed before the platform object starts its threads, removed after they end.
    FakeClock clock;
    // Allegro's own pointer is left alone: the test moves Allegro's globals itself, and a
    // switch-away comes only when the test says so.
    FakeScreen screen;
    SoundRecorder sounds;
    StateRunner runner;
    std::unique_ptr<Circles> board;
    std::unique_ptr<Gameplay> play;
};

TEST_P(GameplayFrameTest, TheLevelOpensWhiteThenShowsReadyAndAFadingGo) {
    start();
    play->draw();
    expectPixel(openX, openY, white);
    ticks(25);
    play->draw();
    expectPixel(openX, openY, {{228, 227, 227}, {222, 227, 222}});

    const Expected ready{{0, 255, 0}, {0, 255, 0}};
    const Expected background{grey, {198, 199, 198}};
    struct Sample {
        int tick; // since the start, 20 ms each
        Expected centre;
    } samples[] = {
        {51, ready},                              // 1020 ms: READY
        {89, ready},                              // 1780 ms
        {90, background},                         // 1800 ms: gone
        {101, {{5, 4, 253}, {8, 4, 255}}},        // 2020 ms: GO, nearly opaque
        {125, {{100, 100, 227}, {99, 101, 222}}}, // 2500 ms: half faded
        {150, background},                        // 3000 ms: faded out
    };
    int at = 25;
    for (const Sample& s : samples) {
        SCOPED_TRACE(s.tick);
        ticks(s.tick - at);
        at = s.tick;
        play->draw();
        expectPixel(192, 240, s.centre);
        expectPixel(447, 303, s.centre);
        // Outside the picture's corners.
        expectPixel(191, 240, background);
        expectPixel(447, 304, background);
        expectPixel(ballX, ballY, red);
    }
}

TEST_P(GameplayFrameTest, PauseHidesTheBoardInBlueDarkensTheSceneAndAsksForSpace) {
    startPlaying();
    play->draw();
    expectPixel(ballX, ballY, red);
    tapKey(KEY_SPACE);
    ASSERT_TRUE(play->paused);
    play->draw();
    // The background turns blue, then a quarter of (0.5, 0.5, 0.25) darkens everything.
    const Expected darkened{{32, 32, 165}, {33, 32, 165}};
    expectPixel(openX, openY, darkened);
    expectPixel(ballX, ballY, darkened);
    // The paused picture at (195, 136), yellow, darkened alike.
    expectPixel(195, 136, {{223, 222, 16}, {222, 223, 16}});
    expectPixel(194, 136, darkened);
    // "Press space to unpause", centred under it.
    expectPixel(320, 258, {{222, 32, 206}, {222, 32, 206}});
    tapKey(KEY_SPACE);
    ASSERT_FALSE(play->paused);
    play->draw();
    expectPixel(ballX, ballY, red);
}

TEST_P(GameplayFrameTest, TheLossTurnsTheSceneRedAndRaisesAFrameSizedForSkip) {
    const Expected scene{{200, 0, 0}, {198, 0, 0}};
    for (bool skip : {false, true}) {
        SCOPED_TRACE(skip);
        newBoard();
        LevelListAfterFirst selector(skip);
        currentLevelSelector = &selector;
        startPlaying();
        // A ball beyond the last ring: out of room.
        place(*board, {{CirclesBase::firstCellOfRing(13) + 2, BLUE}});
        ticks(1);
        ASSERT_EQ(play->lost, 1);
        ticks(20);
        play->draw();
        expectPixel(openX, openY, {{200, 100, 100}, {198, 101, 99}});
        ticks(20);
        play->draw();
        expectPixel(openX, openY, scene);
        // Risen and settled.
        ticks(300);
        play->draw();
        ASSERT_EQ(int(play->dialogFrame.y), 181);
        EXPECT_EQ(play->dialogFrame.h, skip ? 177 : 117);
        expectPixel(135, 200, scene);
        play.reset();
    }
    currentLevelSelector = nullptr;
}

TEST_P(GameplayFrameTest, WithoutABackgroundTheFrameIsCleared) {
    board->settings.background = "backgrounds/none/";
    startPlaying();
    paintFrame({0, 255, 0});
    play->draw();
    expectPixel(openX, openY, black);
    expectPixel(ballX, ballY, red);
}

TEST_P(GameplayFrameTest, TheAimLineRisesFromTheCannonOnTheFirstLevelsOnly) {
    const Expected background{grey, {198, 199, 198}};
    // From (320, 295) up to (320, -110), pink growing stronger upward; fainter on later levels.
    struct Case {
        int index;
        Expected at100;
        Expected at200;
    } cases[] = {{1, {{219, 175, 175}, {214, 174, 173}}, {{210, 187, 187}, {206, 186, 189}}},
                 {9, {{208, 189, 189}, {206, 190, 189}}, {{204, 194, 194}, {206, 195, 189}}},
                 {10, background, background}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        newBoard();
        board->settings.index = std::uint16_t(c.index);
        startPlaying();
        // Past the intro, whose GO lies over the line.
        ticks(150);
        play->cannon.setAim(0.5f);
        play->draw();
        expectPixel(320, 100, c.at100);
        expectPixel(319, 200, c.at200);
        // Nothing below the line's start or beside its three pixels.
        expectPixel(320, 297, background);
        expectPixel(321, 100, background);
        expectPixel(317, 200, background);
        play.reset();
    }
}

TEST_P(GameplayFrameTest, TheFrameRateShowsInPlayOnlyWhenAsked) {
    const Expected magenta{{255, 0, 255}, {255, 0, 255}};
    startPlaying();
    play->draw();
    EXPECT_FALSE(near(screenPixel(12, 14), expected(magenta), 0));
    settings.fpsDisplay = true;
    play->draw();
    expectPixel(12, 14, magenta);

    // Into the centre, through the fall, to the score screen.
    play->cannon.setAim(0.5f);
    mouse_b = 1;
    for (int i = 0; i < 60 && !play->centreWasHit; ++i)
        ticks(1);
    mouse_b = 0;
    ASSERT_TRUE(play->centreWasHit);
    for (int i = 0; i < 300 && !play->levelComplete; ++i)
        ticks(1);
    ASSERT_TRUE(play->levelComplete);
    paintFrame(black);
    play->draw();
    EXPECT_FALSE(near(screenPixel(12, 14), expected(magenta), 0));
}

INSTANTIATE_TEST_SUITE_P(Renderers, GameplayFrameTest,
                         ::testing::Values(DRIVER_SOFTWARE, DRIVER_DIRECT3D),
                         [](const auto& info) { return std::string(rendererName(info.param)); });

} // namespace
