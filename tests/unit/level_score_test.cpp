// The score card of a level and its score screen: points, stars, the profile's record and the
// tally drawn tick by tick.
#include "game/level_score.hpp"

#include "core/profile.hpp"
#include "core/settings.hpp"
#include "game/board.hpp"
#include "screens/gameplay.hpp"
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
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// Each test starts from a fresh profile, particle effects on, no particle images and the fake
// screen installed, and TearDown undoes these along with what the screen tests add, so a test does
// not see what the last one set. Allegro is installed once for the whole suite, with no system
// driver.
class LevelScoreTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { install_allegro(SYSTEM_NONE, &errno, atexit); }
    void SetUp() override {
        freeParticleImages();
        settings.particleEffects = true;
        currentProfile = std::make_unique<Profile>();
        screen.install();
    }
    void TearDown() override {
        // Play is released first, while the board it was built on still exists.
        game.reset();
        stopMouseHole();
        setScreenSeam(nullptr);
        currentProfile.reset();
        // Restored here as well because the effects-off test turns this global flag off.
        settings.particleEffects = true;
        setCurrentRenderer(nullptr);
        freeParticleImages();
        gameData.unloadAll();
        releaseTextureCaches();
    }

    // A level of `time` ms in play; its score card is the one play keeps.
    LevelScore& level(int time, std::uint16_t id) {
        // The old play holds a raw pointer into the old board, so it is dropped before the board
        // is replaced. The returned reference is only good until the next call to level() or
        // TearDown.
        game.reset();
        board = std::make_unique<Circles>();
        placeOpenLane(*board);
        // The time bonus comes from this length. The expected values match five points per whole
        // second left, truncated and never below zero: 45000 ms won at 10 s gives 35 × 5 = 175.
        board->settings.time = time;
        board->settings.index = id;
        game = std::make_unique<Gameplay>(board.get());
        return game->score;
    }
    // Play wins the level on its next tick, `elapsed` whole seconds after GO: the centre was
    // hit and has fallen in.
    void win(int elapsed) {
        // These set play's state as if the game had run to this point, so that a single logic call
        // reaches the win.
        game->goDone = true;
        game->centreWasHit = true;
        game->elapsedSeconds = elapsed;
        // Cell 0 is emptied to match a centre that has fallen in.
        board->cells()[0].type = NO_BALL;
        StateRunner runner;
        // One tick is enough. It reports keepRunning and sets levelComplete, and by then the card
        // is final and the profile's record is updated.
        EXPECT_EQ(game->logic(runner), LogicResult::keepRunning);
        ASSERT_TRUE(game->levelComplete);
    }
    // Copies the stars into a vector<bool>, so they compare against a braced list whatever
    // container the card uses.
    static std::vector<bool> stars(const LevelScore& score) {
        return std::vector<bool>(score.stars.begin(), score.stars.end());
    }

    FakeClock clock;
    FakeScreen screen;
    std::unique_ptr<Circles> board;
    std::unique_ptr<Gameplay> game;
};

TEST_F(LevelScoreTest, ALevelScoresEveryPartAndLandsInTheProfile) {
    LevelScore& score = level(45000, 7);
    // The shots in play order: each shot's points as its popup shows them.
    std::vector<int> points;
    // Each return is that shot's points. The coin shot adds its bonus to its combo, and the 45
    // goes straight into bonusPoints, so its popup value is pushed by hand.
    points.push_back(score.addCombo(5));
    points.push_back(score.addCombo(4) + score.addBonus(COIN5));
    points.push_back(score.addCombo(3));
    points.push_back(score.addCombo(14));
    score.bonusPoints += 45;
    points.push_back(45);
    points.push_back(score.addHoleBonus(false));
    score.addClearBonus();
    win(10);

    EXPECT_EQ(points, (std::vector<int>{5, 54, 3, 14, 45, 200}));
    // The totals trace as follows: comboPoints 5+4+3+14 = 26 over four combos, bonusPoints
    // 50+45+200 = 295, and total 175+26+295+15+25 = 536.
    EXPECT_EQ(score.timeBonus, 175);
    EXPECT_EQ(score.comboPoints, 26);
    EXPECT_EQ(score.comboCount, 4);
    EXPECT_EQ(score.bonusPoints, 295);
    EXPECT_EQ(score.clearScore, 15);
    EXPECT_EQ(score.completionScore, 25);
    EXPECT_EQ(score.total(), 536);
    // Winning at 10 of 45 s is under a third, so the first two stars light. The pop margins
    // 2+1+0+11 = 14 pass 10 but not 20, which lights the fourth star and leaves the third dim.
    EXPECT_EQ(stars(score), (std::vector<bool>{true, true, false, true, true}));
    ASSERT_EQ(currentProfile->levels.size(), 1u);
    EXPECT_EQ(currentProfile->levels[7].highscore, 536);
    // The record holds 0x0F, four low bits for four lit stars, even though the dim star is third
    // in play order.
    EXPECT_EQ(currentProfile->levels[7].stars, 0x0F);
    // The texts read time bonus, combo points and clear score, then the profile's high score and
    // star count.
    EXPECT_EQ(score.valueTexts, (std::array<std::string, 5>{"175", "26", "15", "536", "4"}));
}

TEST_F(LevelScoreTest, TimeAndComboStarsFollowTheirThresholds) {
    struct Case {
        const char* what;
        int time;
        int elapsed;
        std::vector<int> pops;
        int timeBonus;
        std::vector<bool> stars;
    };
    // Margins (each pop's size less three, summed) of 10 and 20 are not yet enough.
    const Case cases[] = {
        {"won at 29.9 s of 60.5 s", 60500, 29, {}, 157, {false, true, false, false, true}},
        {"won at exactly half the time", 60000, 30, {}, 150, {false, false, false, false, true}},
        {"won at exactly a third", 60000, 20, {}, 200, {false, true, false, false, true}},
        {"won just within a third", 60000, 19, {}, 205, {true, true, false, false, true}},
        {"won after the time ran out", 45900, 45, {}, 4, {false, false, false, false, true}},
        {"won long after the time ran out", 45900, 50, {}, 0, {false, false, false, false, true}},
        {"small pops", 45900, 45, {5, 4, 3}, 4, {false, false, false, false, true}},
        {"a pop of 13", 45900, 45, {13}, 4, {false, false, false, false, true}},
        {"a pop of 14", 45900, 45, {14}, 4, {false, false, false, true, true}},
        {"pops of 8 and 8", 45900, 45, {8, 8}, 4, {false, false, false, false, true}},
        {"a pop of 23", 45900, 45, {23}, 4, {false, false, false, true, true}},
        {"a pop of 24", 45900, 45, {24}, 4, {false, false, true, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a fresh play, so scores and stars do not carry over; only the profile's
        // record for id 3 accumulates across cases.
        LevelScore& score = level(c.time, 3);
        for (int n : c.pops)
            score.addCombo(n);
        // Every case adds the clear bonus, and the fifth star is lit in each of them.
        score.addClearBonus();
        win(c.elapsed);
        EXPECT_EQ(score.timeBonus, c.timeBonus);
        EXPECT_EQ(stars(score), c.stars);
    }
}

TEST_F(LevelScoreTest, BonusesHolesAndTheCheeseRoundPayTheirPoints) {
    LevelScore score;
    // These are types 11 to 19 and two values outside them. The paid amounts sum to
    // 15+30+10+50+14+60+45 = 224, so the types paying 0 add nothing to bonusPoints.
    const int bonuses[] = {11, 12, 13, 14, 15, 16, 17, 18, 19, 0, -1};
    std::vector<int> paid;
    for (int type : bonuses)
        paid.push_back(score.addBonus(type));
    EXPECT_EQ(paid, (std::vector<int>{0, 15, 30, 10, 50, 14, 60, 45, 0, 0, 0}));
    EXPECT_EQ(score.bonusPoints, 224);
    // Holes add to bonusPoints too: 224 + 200 + 1000 = 1424.
    EXPECT_EQ(score.addHoleBonus(false), 200);
    EXPECT_EQ(score.addHoleBonus(true), 1000);
    EXPECT_EQ(score.bonusPoints, 1424);

    // The cheese round pays nothing at 4 of 5 and 1000 at 5 of 5.
    EXPECT_EQ(score.addCheeseBonus(4, 5), 0);
    EXPECT_EQ(score.addCheeseBonus(5, 5), 1000);
    score.addCompletionBonus();
    // 1025 is the cheese round's 1000 plus the 25 completion score seen in the first test.
    EXPECT_EQ(score.completionScore, 1025);
    // Nothing feeds chains in play; the rule stays as it is.
    EXPECT_EQ(score.addChain(5), 5);
}

TEST_F(LevelScoreTest, TheBestScoreAndMostStarsStay) {
    {
        LevelScore& best = level(45000, 9);
        best.addCombo(24);
        best.addClearBonus();
        // A pop of 24 and a win at 10 of 45 s light all five stars, so the record becomes 0x1F.
        win(10);
    }
    const LevelRecord before = currentProfile->levels[9];
    EXPECT_EQ(before.stars, 0x1F);
    // A slower win with no pops scores less and lights fewer stars. The record keeps the higher
    // score and 0x1F, and the card's last two texts show that record, not this run.
    LevelScore& weaker = level(45000, 9);
    weaker.addClearBonus();
    win(40);
    EXPECT_EQ(currentProfile->levels[9].highscore, before.highscore);
    EXPECT_EQ(currentProfile->levels[9].stars, 0x1F);
    EXPECT_EQ(weaker.valueTexts[3], std::to_string(before.highscore));
    EXPECT_EQ(weaker.valueTexts[4], "5");
}

TEST_F(LevelScoreTest, WithoutAProfileTheTotalsShowZero) {
    // With no profile, the record-backed texts (total and stars) show 0, and the combo text is 0
    // because no pops were made.
    currentProfile.reset();
    LevelScore& score = level(45000, 7);
    score.addClearBonus();
    win(10);
    EXPECT_EQ(score.valueTexts, (std::array<std::string, 5>{"175", "0", "15", "0", "0"}));
}

TEST_F(LevelScoreTest, TheTallyEndsOnItsHundredAndThirdTick) {
    LevelScore score;
    // Each tick advances the tally clock by 17: 102 ticks make 1734, still short of the end, and
    // the 103rd lands on tallyEnd and sets done.
    for (int tick = 1; tick <= 102; ++tick)
        score.tick();
    EXPECT_FALSE(score.done);
    EXPECT_EQ(score.tallyClock, 1734);
    score.tick();
    EXPECT_TRUE(score.done);
    EXPECT_EQ(score.tallyClock, LevelScore::tallyEnd);
    EXPECT_EQ(score.frameCounter, 3);
}

// The screen's pictures: stars and heading of their own colours, and a font of 8x10 glyphs.
class ScoreScreenTest : public LevelScoreTest {
protected:
    void SetUp() override {
        LevelScoreTest::SetUp();
        // Each picture is a 32x32 one-frame folder. The font folder holds 8x10 glyphs for codes 32
        // to 126, so spaces are drawn as glyphs too.
        const auto one = [](const std::string& name) {
            return datafileFolder(name, {pictureObject("0", 32, 32, 255, 255, 0)});
        };
        std::vector<DatafileObject> glyphs;
        for (int c = 32; c < 127; ++c)
            glyphs.push_back(pictureObject(std::to_string(c), 8, 10, 255, 255, 255));
        writeDatafile(folder / "screen.dat",
                      {datafileFolder("MISC", {datafileFolder("STAR", {one("LIT"), one("DIM")}),
                                               one("LEVEL COMPLETE")}),
                       datafileFolder("GUI", {one("BACKGROUND")}), fontFolder(glyphs)});
        gameData.setFileName(folder / "screen.dat");
        ASSERT_TRUE(gameData.load());
        // Pictures take their sizes from the renderer that holds their textures.
        setCurrentRenderer(&recorder);
        // The font loads after the renderer is set, for the same reason as the pictures.
        ASSERT_GT(loadDefaultFont(), 0);
    }
    void TearDown() override {
        // The font is cleared before the base teardown unloads the data and unsets the renderer.
        clearDefaultFont();
        LevelScoreTest::TearDown();
    }
    // Names the card's textures in the recorder so their draw calls can be told apart. Anything
    // left unnamed, the glyphs among it, is recorded as "picture".
    void name(LevelScore& score) {
        recorder.name(*score.litStar.get_bmp(0), "lit");
        recorder.name(*score.dimStar.get_bmp(0), "dim");
        recorder.name(*score.heading.get_bmp(0), "heading");
        recorder.name(*score.background.get_bmp(0), "background");
    }
    // Lists each non-glyph sprite as "name x,y", in draw order.
    std::vector<std::string> sprites() const {
        std::vector<std::string> out;
        for (const RecordedCall& call : recorder.callsTo("drawSprite"))
            if (call.picture != "picture")
                out.push_back(call.picture + " " + std::to_string(int(call.numbers[0])) + "," +
                              std::to_string(int(call.numbers[1])));
        return out;
    }
    // Glyphs drawn on the row's label line: one per typed character.
    int glyphsOnLine(int y) const {
        int n = 0;
        for (const RecordedCall& call : recorder.callsTo("drawSprite"))
            n += call.picture == "picture" && int(call.numbers[1]) == y ? 1 : 0;
        return n;
    }
    // Counts the card's live emitters of one type and leaves finished ones out.
    int emitters(const LevelScore& score, int type) const {
        int n = 0;
        for (const auto& emitter : score.effects.emitters())
            n += emitter.type == type && !emitter.done ? 1 : 0;
        return n;
    }
    // A level won with one big pop: four stars of five.
    LevelScore& scored() {
        // A win at 10 of 45 s with a margin of 11 lights the first, second, fourth and fifth
        // stars.
        LevelScore& score = level(45000, 7);
        score.addCombo(14);
        score.addClearBonus();
        win(10);
        return score;
    }

    TempFolder folder;
    RecordingRenderer recorder;
};

TEST_F(ScoreScreenTest, RowsAndStarsAppearAsTheTallyRuns) {
    LevelScore& score = scored();
    name(score);
    struct Step {
        int clock;
        std::vector<std::string> stars;
        int lines;
        int rowTrails;
    };
    // Stars sit two per row, at x 370 and 400 on rows 124 and 169, with the fifth at 400 on row
    // 214. The dim third star is at 370,169. Lines and trails build up as rows appear.
    const Step steps[] = {
        {0, {}, 0, 0},
        {100, {}, 1, 1},
        {430, {"lit 370,124"}, 3, 3},
        {651, {"lit 370,124", "lit 400,124", "dim 370,169", "lit 400,169"}, 3, 2},
        {1200, {"lit 370,124", "lit 400,124", "dim 370,169", "lit 400,169", "lit 400,214"}, 5, 2},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.clock);
        // The clock is set directly rather than ticked, so each draw shows exactly that point of
        // the tally.
        score.tallyClock = s.clock;
        recorder.clear();
        score.draw(Color(1, 1, 1, 1));
        std::vector<std::string> expected = s.stars;
        // The heading is drawn after the stars.
        expected.push_back("heading 64,0");
        EXPECT_EQ(sprites(), expected);
        EXPECT_EQ(int(recorder.callsTo("drawLine").size()), s.lines);
        EXPECT_EQ(emitters(score, effect::rowTrail), s.rowTrails);
        // Updating between draws ages the effects, so by 651 one of the three trails has ended
        // while its line stays.
        score.effects.update();
    }
    const RecordedCall tiled = recorder.callsTo("drawTiled").at(0);
    EXPECT_EQ(tiled.picture, "background");
    // The panel is x 24, y 108, 592 by 304, so its right edge is 24 + 592 = 616, where the first
    // row's line stops.
    EXPECT_EQ(recorder.callsTo("drawGradientRect").at(0).numbers,
              (std::vector<double>{24, 108, 592, 304}));
    // The first row's line has run across the panel, and no further.
    EXPECT_EQ(recorder.callsTo("drawLine").at(0).numbers,
              (std::vector<double>{24, 156, 616, 156, 3}));
    // Four lit stars sparkle, the dim one does not.
    EXPECT_EQ(emitters(score, effect::starSparkle), 4);
}

TEST_F(ScoreScreenTest, AClickMidTallyShowsEveryRowValueAndStar) {
    LevelScore& score = scored();
    name(score);
    // Five ticks bring the clock to 85, where only the first letter of the first label shows.
    for (int tick = 0; tick < 5; ++tick)
        score.tick();
    score.draw(Color(1, 1, 1, 1));
    // "T" of TIME BONUS, and no value yet.
    EXPECT_EQ(glyphsOnLine(126), 1);
    // skipTally jumps to the end, so the five stars plus the heading make six sprites.
    score.skipTally();
    recorder.clear();
    score.draw(Color(1, 1, 1, 1));
    EXPECT_EQ(sprites().size(), 6u);
    // Each row's label and value in full.
    EXPECT_EQ(glyphsOnLine(126), 10 + 3);
    // Each count is the label's length plus the value's, spaces included, for example 10 for TIME
    // BONUS plus 3 for "175".
    EXPECT_EQ(glyphsOnLine(171), 11 + 2);
    EXPECT_EQ(glyphsOnLine(216), 16 + 2);
    // The total's width follows its text, and the last row shows the star count "4".
    EXPECT_EQ(glyphsOnLine(336), 11 + int(score.valueTexts[3].size()));
    EXPECT_EQ(glyphsOnLine(376), 17 + 1);
}

TEST_F(ScoreScreenTest, EveryRowReadsOnTheDarkPanel) {
    LevelScore& score = scored();
    name(score);
    score.skipTally();
    recorder.clear();
    score.draw(Color(1, 1, 1, 1));
    // The panel is read back from the gradient call as x, y, width, height.
    const std::vector<double> panel = recorder.callsTo("drawGradientRect").at(0).numbers;
    int glyphs = 0, outside = 0;
    for (const RecordedCall& call : recorder.callsTo("drawSprite")) {
        if (call.picture != "picture")
            continue;
        ++glyphs;
        const double x = call.numbers[0], y = call.numbers[1];
        // A glyph is 8 by 10, so its whole box must fit inside the panel. From the counts above,
        // 13+13+18+14+18 = 76 glyphs are checked.
        outside += x < panel[0] || y < panel[1] || x + 8 > panel[0] + panel[2] ||
                   y + 10 > panel[1] + panel[3];
    }
    EXPECT_GT(glyphs, 60);
    EXPECT_EQ(outside, 0) << "glyphs off the panel " << panel[0] << "," << panel[1] << " "
                          << panel[2] << "x" << panel[3];
}

TEST_F(ScoreScreenTest, EachRowTrailRunsInTheGapUnderItsRowClearOfTheLettering) {
    // The game's lettering stands 18 px tall from a row's y; a trail's head spreads about 6 px
    // about its line.
    constexpr int letteringHeight = 18, spread = 6;
    LevelScore& score = scored();
    name(score);
    std::set<int> trails;
    // The clock is swept in steps of 50 with no effect updates, so every trail that starts is
    // still live when collected, and the set keeps each distinct height once.
    for (int clock = 0; clock <= LevelScore::tallyEnd; clock += 50) {
        score.tallyClock = clock;
        score.draw(Color(1, 1, 1, 1));
        for (const auto& emitter : score.effects.emitters())
            if (emitter.type == effect::rowTrail && !emitter.done)
                trails.insert(int(emitter.y));
    }
    score.skipTally();
    recorder.clear();
    score.draw(Color(1, 1, 1, 1));
    std::set<int> rows;
    for (const RecordedCall& call : recorder.callsTo("drawSprite"))
        if (call.picture == "picture")
            rows.insert(int(call.numbers[1]));
    ASSERT_EQ(int(rows.size()), LevelScore::rowCount);
    ASSERT_EQ(int(trails.size()), LevelScore::rowCount);
    // Both sets are sorted, so the nth trail is checked against the nth row. Row 126, for example,
    // needs its trail between 150 (126 + 18 + 6) and 165 (171 − 6).
    auto row = rows.begin();
    for (const int trail : trails) {
        const auto next = std::next(row);
        // The last row has no row after it, so the panel's bottom edge bounds its trail.
        const int below = next == rows.end() ? LevelScore::panelY + LevelScore::panelHeight : *next;
        EXPECT_GE(trail - spread, *row + letteringHeight) << "the trail at " << trail;
        EXPECT_LE(trail + spread, below) << "the trail at " << trail;
        row = next;
    }
}

TEST_F(ScoreScreenTest, WithEffectsOffTheRowsHaveNoTrailsAndTheStarsNoSparkles) {
    settings.particleEffects = false;
    LevelScore& score = scored();
    // The card is drawn once complete and once mid-tally at 300, so both the stars' stage and the
    // rows' stage are covered.
    score.skipTally();
    score.draw(Color(1, 1, 1, 1));
    score.tallyClock = 300;
    score.draw(Color(1, 1, 1, 1));
    EXPECT_EQ(emitters(score, effect::rowTrail), 0);
    EXPECT_EQ(emitters(score, effect::starSparkle), 0);
    // The heading's title-stars emitter does not follow the setting and still starts.
    EXPECT_EQ(emitters(score, effect::titleStars), 1);
}

} // namespace
