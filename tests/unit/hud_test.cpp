// The HUD pieces on the fake clock: digit wheels, the popping score display, floating points,
// the blinking slots and the bobbing marker.
#include "game/hud.hpp"

#include "game/score_display.hpp"
#include "media/bitmap.hpp"
#include "media/data_file.hpp"
#include "media/font.hpp"
#include "media/render/recording/recording_renderer.hpp"
#include "support/board_helpers.hpp"
#include "support/fake_clock.hpp"
#include "support/fake_screen.hpp"
#include "support/temp_folder.hpp"
#include "support/test_datafile.hpp"

#include <allegro.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <string>
#include <vector>

namespace {

// Each wheel shows one decimal digit of the value modulo 10^wheels, and the last wheel keeps the
// fraction. For example, INT_MAX is 2147483647; on five wheels only 83647 remains, so the wheels
// read 8, 3, 6, 4, 7. Likewise 4.0e12 leaves nothing and reads all zeros, and a negative value
// also shows zeros.
TEST(RollingCounterTest, WheelsShowTheValueModuloTheirRange) {
    FakeClock clock;
    struct Case {
        unsigned wheels;
        double value;
        std::vector<float> shown;
    };
    const Case cases[] = {
        {5, 123.4, {0, 0, 1, 2, 3.4f}},
        {5, 100000, {0, 0, 0, 0, 0}},
        // The wheels before a wheel take its carry as soon as it passes 9.
        {5, 99999.5, {0, 0, 0, 0, -0.5f}},
        {5, 9.5, {0, 0, 0, 1, -0.5f}},
        {5, -5, {0, 0, 0, 0, 0}},
        {3, 1234, {2, 3, 4}},
        {5, INT_MAX, {8, 3, 6, 4, 7}},
        {5, 4.0e12, {0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        RollingCounter counter(c.wheels);
        counter.setValue(c.value);
        // An ASSERT that fails here returns from the whole test, so the loop below never indexes
        // past the end of wheels.
        ASSERT_EQ(counter.wheels.size(), c.shown.size());
        for (std::size_t i = 0; i < c.shown.size(); ++i)
            EXPECT_NEAR(counter.wheels[i], c.shown[i], 1e-3) << "wheel " << i;
    }
}

// Pictures for the pieces and a font whose glyphs 10 to 19 are the HUD digits.
class HudTest : public ::testing::Test {
protected:
    // The Allegro system with no hardware driver is installed once for the suite, so bitmaps and
    // datafiles can be built without a display.
    static void SetUpTestSuite() { install_allegro(SYSTEM_NONE, &errno, atexit); }
    void SetUp() override {
        // The shared panel may hold pictures of another test's datafile.
        freeScorePanel();
        // Builds a folder that holds one white picture named "0" of the given size, which is the
        // frame the pieces look up.
        const auto one = [](const std::string& name, int w, int h) {
            return datafileFolder(name, {pictureObject("0", w, h, 255, 255, 255)});
        };
        std::vector<DatafileObject> glyphs;
        // Pictures 10 to 126 become font glyphs, each 8 by 10. Those sizes are where the 8 by 10
        // clip rectangles in the tests below come from.
        for (int c = 10; c < 127; ++c)
            glyphs.push_back(pictureObject(std::to_string(c), 8, 10, 255, 255, 255));
        writeDatafile(folder / "hud.dat",
                      {datafileFolder("HUD", {one("SCORE", 100, 40), one("COMBO", 60, 40),
                                              datafileFolder("SLOT", {one("BACKGROUNDL", 20, 20),
                                                                      one("BACKGROUNDR", 20, 20),
                                                                      one("TIMER", 64, 64)})}),
                       datafileFolder("MARK", {one("ER", 10, 10)}), fontFolder(glyphs)});
        gameData.setFileName(folder / "hud.dat");
        // Loading must succeed before the renderer is set, because the HUD pieces find their
        // pictures by paths such as "MARK/ER/" inside this file.
        ASSERT_TRUE(gameData.load());
        // Pictures take their sizes from the renderer that holds their textures.
        setCurrentRenderer(&recorder);
        ASSERT_GT(loadDefaultFont(), 0);
    }
    // Every shared global that SetUp or a test touched is reset here, so the next test starts with
    // no panel, renderer, font or loaded data.
    void TearDown() override {
        stopMouseHole();
        setScreenSeam(nullptr);
        freeScorePanel();
        setCurrentRenderer(nullptr);
        clearDefaultFont();
        gameData.unloadAll();
        releaseTextureCaches();
    }

    // Keeps only the drawSprite calls whose bitmap was named "left" through recorder.name.
    std::vector<RecordedCall> leftSlotCalls() const {
        std::vector<RecordedCall> found;
        for (const RecordedCall& call : recorder.callsTo("drawSprite"))
            if (call.picture == "left")
                found.push_back(call);
        return found;
    }

    TempFolder folder;
    FakeClock clock;
    RecordingRenderer recorder;
};

// Timeline after show(54) at time 0. At 100 ms the panel is popping in, 45 px above its place at
// alpha 0.4. At 1000 ms it holds at y 20 with alpha 1. At 1850 ms it is popping out, 10 px higher
// at alpha 0.6. By 2001 ms it is no longer drawn.
TEST_F(HudTest, TheScoreDisplayPopsInHoldsAndPopsOut) {
    ScoreDisplay display(12, 20, false);
    // Naming the panel's first bitmap lets the recorded drawSprite calls be matched to it.
    recorder.name(*display.panel.get_bmp(0), "panel");
    struct Step {
        std::uint32_t at;
        bool shown;
        int y;
        float alpha;
    };
    const Step steps[] = {
        {100, true, 20 - 45, 0.4f},
        {1000, true, 20, 1.0f},
        {1850, true, 20 - 10, 0.6f},
        {2001, false, 0, 0.0f},
    };
    std::uint32_t now = 0;
    display.show(54);
    for (const Step& s : steps) {
        SCOPED_TRACE(s.at);
        // Each step's time is absolute, so the clock advances only by the gap since the previous
        // step.
        clock.advance(s.at - now);
        now = s.at;
        recorder.clear();
        display.draw(Color(1, 1, 1, 0.9f));
        const auto panel = recorder.callsTo("drawSprite");
        if (!s.shown) {
            EXPECT_TRUE(panel.empty());
            continue;
        }
        ASSERT_FALSE(panel.empty());
        EXPECT_EQ(panel[0].picture, "panel");
        EXPECT_EQ(panel[0].numbers, (std::vector<double>{12, double(s.y)}));
        EXPECT_FLOAT_EQ(panel[0].colours[0].a, s.alpha);
        // The counter's first wheel, clipped to one digit.
        EXPECT_EQ(recorder.callsTo("setClipRect").at(0).numbers,
                  (std::vector<double>{26, double(s.y + 21), 8, 10}));
    }
    // After the timeline the counter holds the value given to show.
    EXPECT_EQ(display.counter.committed, 54u);
}

// A fresh display is built for each case, and its timer is measured from its own show, so the
// shared clock running on across cases does not matter.
TEST_F(HudTest, AShowWhileShownKeepsTheDisplayUp) {
    struct Case {
        std::uint32_t before;
        std::uint32_t elapsedAfter;
    };
    // During the pop-in nothing changes; during the hold or the pop-out it holds again.
    const Case cases[] = {{100, 100}, {1000, 250}, {1900, 250}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        ScoreDisplay display(540, 20, true);
        display.show(3);
        clock.advance(c.before);
        display.show(7);
        // A second show during the pop-in leaves the elapsed time alone. Later in the timeline it
        // sets the elapsed time back to 250 ms rather than to 0.
        EXPECT_EQ(display.popTimer.elapsed(), c.elapsedAfter);
        EXPECT_EQ(display.shownValue, 7);
    }
}

TEST_F(HudTest, CountersRollToTheirValueAndAcceptAnyInt) {
    ScoreDisplay display(12, 20, false);
    // A negative score is shown as 0.
    display.show(-5);
    EXPECT_EQ(display.shownValue, 0);
    clock.advance(150);
    display.draw(Color());
    EXPECT_EQ(display.counter.wheels, (std::vector<float>(5, 0.0f)));

    display.show(INT_MAX);
    clock.advance(50);
    display.draw(Color());
    // At 50 ms the new value is still pending. By 101 ms it has been committed, and the wheels
    // read the last five digits of INT_MAX.
    EXPECT_EQ(display.counter.pending, unsigned(INT_MAX));
    clock.advance(51);
    display.draw(Color());
    EXPECT_EQ(display.counter.pending, 0u);
    EXPECT_EQ(display.counter.committed, unsigned(INT_MAX));
    EXPECT_EQ(display.counter.wheels, (std::vector<float>{8, 3, 6, 4, 7}));
}

// A fixed value is drawn in full at once: one clip per wheel, so five clips. The first clip is at
// 270 = 256 + 14 and 41 = 20 + 21.
TEST_F(HudTest, ThePanelDrawsAFixedValueAtOnce) {
    drawScorePanel(256, 20, 1234, Color());
    const auto clips = recorder.callsTo("setClipRect");
    ASSERT_EQ(clips.size(), 5u);
    EXPECT_EQ(clips[0].numbers, (std::vector<double>{270, 41, 8, 10}));
    // Glyph 10 + d at the wheel's place, and the next one above it.
    const auto glyphs = recorder.callsTo("drawSprite");
    // The panel makes one sprite, and each of the five wheels makes two: its digit and the digit
    // above it.
    ASSERT_EQ(glyphs.size(), 1u + 10u);
    // Sprite 4 is the second glyph of the second wheel, one glyph width (8 px) right of the first
    // wheel: 278 = 270 + 8.
    EXPECT_EQ(glyphs[4].numbers, (std::vector<double>{278, 41}));
}

// Halfway through its life, the two-glyph popup "45" is centred on x 300, so its first glyph
// starts at 292 = 300 − 16/2. It has risen 25 px and is at half alpha. It is purged only after
// more than 1000 ms.
TEST_F(HudTest, APopupRisesAndFades) {
    ScorePopupList popups;
    addScorePopup(popups, 300, 200, "45");
    clock.advance(500);
    drawScorePopups(popups, Color(1, 1, 1, 1));
    const auto glyphs = recorder.callsTo("drawSprite");
    ASSERT_EQ(glyphs.size(), 2u);
    EXPECT_EQ(glyphs[0].numbers, (std::vector<double>{292, 175}));
    EXPECT_FLOAT_EQ(glyphs[0].colours[0].a, 0.5f);
    purgeScorePopups(popups);
    EXPECT_EQ(popups.size(), 1u);
    clock.advance(501);
    purgeScorePopups(popups);
    EXPECT_TRUE(popups.empty());
}

TEST_F(HudTest, TheRightSlotBlinksAsTimeRunsShortAndThePieShowsWhatRemains) {
    Hud hud;
    recorder.name(*hud.rightSlot.get_bmp(0), "right");
    struct Case {
        float t;
        float g, b;
        bool pie;
    };
    // Above a time of about 0.39 the slot is untinted. Below it, blue halves on alternate bands,
    // at 0.395 and 0.215 but not at 0.385. Near the end green halves as well, at 0.195. At 0 no
    // pie is drawn.
    const Case cases[] = {
        {0.5f, 1, 1, true},      {0.395f, 1, 0.5f, true},    {0.385f, 1, 1, true},
        {0.215f, 1, 0.5f, true}, {0.195f, 0.5f, 0.5f, true}, {0.0f, 1, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        recorder.clear();
        hud.draw(c.t, Color(1, 1, 1, 0.8f));
        // If no call matches, the default-built call is kept, and the position check below fails
        // cleanly.
        RecordedCall right;
        for (const RecordedCall& call : recorder.callsTo("drawSprite"))
            if (call.picture == "right")
                right = call;
        EXPECT_EQ(right.numbers, (std::vector<double>{442, 282}));
        EXPECT_FLOAT_EQ(right.colours[0].r, 1);
        EXPECT_FLOAT_EQ(right.colours[0].g, c.g);
        EXPECT_FLOAT_EQ(right.colours[0].b, c.b);
        EXPECT_FLOAT_EQ(right.colours[0].a, 0.8f);
        const auto pies = recorder.callsTo("drawPie");
        ASSERT_EQ(pies.size(), c.pie ? 1u : 0u);
        if (c.pie) {
            // The pie's end angle is π plus the remaining fraction of a full turn.
            EXPECT_NEAR(pies[0].numbers[4], 3.14159 + 2 * 3.14159 * c.t, 1e-4);
        }
    }
}

// The timer is a pie and nothing more: no renderer prints its value over it.
TEST_F(HudTest, EveryRendererDrawsTheSlotsAndThePieAndNoText) {
    // Each driver kind gets its own recorder, and only three calls in this exact order are
    // allowed, with no text.
    for (const DriverKind kind : {DRIVER_OPENGL, DRIVER_SOFTWARE, DRIVER_DIRECT3D}) {
        SCOPED_TRACE(kind);
        RecordingRenderer asKind(kind);
        setCurrentRenderer(&asKind);
        Hud hud;
        asKind.name(*hud.leftSlot.get_bmp(0), "left");
        asKind.name(*hud.rightSlot.get_bmp(0), "right");
        asKind.name(*hud.timer.get_bmp(0), "timer");
        hud.draw(0.534722f, Color(1, 1, 1, 1));
        std::vector<std::string> drawn;
        for (const RecordedCall& call : asKind.calls)
            drawn.push_back(call.primitive + " " + call.picture);
        EXPECT_EQ(drawn, (std::vector<std::string>{"drawSprite left", "drawSprite right",
                                                   "drawPie timer"}));
    }
    // asKind is destroyed at the end of each pass, so the current renderer is pointed back at the
    // fixture's recorder rather than left dangling.
    setCurrentRenderer(&recorder);
}

TEST_F(HudTest, TheLeftSlotBlinksByTheDangerOfTheBoardInPlay) {
    FakeScreen screen;
    screen.install();
    Circles board;
    placeOpenLane(board);
    // The Hud reads the danger of the board through this global, which is cleared at the end
    // because the board is local.
    boardInPlay = &board;
    Hud hud;
    recorder.name(*hud.leftSlot.get_bmp(0), "left");
    // At 0.515 of the time the blinking channels are halved, at 0.525 they are not.
    struct Case {
        int danger;
        float t;
        float g, b;
    };
    // Danger 0 never tints. Danger 1 halves blue and danger 2 halves green and blue, but only on
    // the blinking band at 0.515.
    const Case cases[] = {{0, 0.515f, 1, 1},
                          {1, 0.515f, 1, 0.5f},
                          {1, 0.525f, 1, 1},
                          {2, 0.515f, 0.5f, 0.5f},
                          {2, 0.525f, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "danger " << c.danger << " at " << c.t);
        board.dangerLevel = c.danger;
        recorder.clear();
        hud.draw(c.t, Color(1, 1, 1, 0.8f));
        const auto left = leftSlotCalls();
        ASSERT_EQ(left.size(), 1u);
        EXPECT_EQ(left[0].numbers, (std::vector<double>{7, 348}));
        EXPECT_FLOAT_EQ(left[0].colours[0].r, 1);
        EXPECT_FLOAT_EQ(left[0].colours[0].g, c.g);
        EXPECT_FLOAT_EQ(left[0].colours[0].b, c.b);
        EXPECT_FLOAT_EQ(left[0].colours[0].a, 0.8f);
    }
    boardInPlay = nullptr;
}

TEST_F(HudTest, TheMarkerSwingsAcrossItsCorners) {
    // Equal corners leave the sprite still whatever the speed.
    BobbingSprite still(100, 50, 100, 50, "MARK/ER/", gameData);
    BobbingSprite marker(100, 50, 140, 62, "MARK/ER/", gameData);
    marker.setSpeed(2.0f);
    struct Step {
        std::uint32_t at;
        int x, y;
    };
    // At speed 2 one swing lasts 500 ms. The marker starts at the first corner's centre and
    // reaches the far corner at 125 ms. It passes back through the centre at 250 ms and reaches
    // the mirrored point (60, 38) = (100 − 40, 50 − 12) at 375 ms.
    const Step steps[] = {{0, 100, 50},  {125, 140, 62}, {250, 100, 50},
                          {375, 60, 38}, {500, 100, 50}, {625, 140, 62}};
    std::uint32_t now = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.at);
        clock.advance(s.at - now);
        now = s.at;
        EXPECT_EQ(still.position(), std::make_pair(100, 50));
        const auto [x, y] = marker.position();
        EXPECT_NEAR(x, s.x, 1);
        EXPECT_NEAR(y, s.y, 1);
    }
    EXPECT_FLOAT_EQ(marker.speed(), 2.0f);
    // Setting new corners resets the speed to 1 and puts the marker on the first corner.
    marker.setCorners(0, 0, 10, 10);
    EXPECT_FLOAT_EQ(marker.speed(), 1.0f);
    EXPECT_EQ(marker.position(), std::make_pair(0, 0));
}

} // namespace
