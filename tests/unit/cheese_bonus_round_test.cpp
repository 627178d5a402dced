// The cheese round tick by tick on the fake clock: the intro, the five mice, the result and
// its tally.
#include "game/cheese_bonus_round.hpp"

#include "core/game_random.hpp"
#include "game/level_score.hpp"
#include "game/mouse_manager.hpp"
#include "media/bitmap.hpp"
#include "media/data_file.hpp"
#include "media/render/recording/recording_renderer.hpp"
#include "support/board_helpers.hpp"
#include "support/fake_clock.hpp"
#include "support/temp_folder.hpp"
#include "support/test_datafile.hpp"

#include <allegro.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

namespace {

class CheeseBonusRoundTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { install_allegro(SYSTEM_NONE, &errno, atexit); }
    void SetUp() override {
        mouse_b = 0;
        gameRandom().play.seed(3);
        gameRandom().looks.seed(3);
        place(board, {{0, CENTER}});
    }
    void TearDown() override {
        mouse_b = 0;
        setCurrentRenderer(nullptr);
    }
    // One logic tick as play runs it, 20 ms after the last.
    void tick(CheeseBonusRound& round) {
        clock.advance(20);
        round.releaseMice(mice, &board);
        round.update(&score);
    }
    void ticks(CheeseBonusRound& round, int n) {
        for (int i = 0; i < n; ++i)
            tick(round);
    }
    // A click: a button down over one tick and up at the next.
    void click(CheeseBonusRound& round) {
        mouse_b = 1;
        tick(round);
        mouse_b = 0;
        tick(round);
    }
    // From the click to play: READY for 1000 ms, GO for 1000 ms.
    void startPlay(CheeseBonusRound& round) {
        click(round);
        ASSERT_EQ(round.state, CheeseBonusRound::ready);
        ticks(round, 102);
        ASSERT_EQ(round.state, CheeseBonusRound::playing);
    }

    FakeClock clock;
    Circles board;
    MouseManager mice{5000, 15000};
    LevelScore score;
    SoundRecorder sounds;
};

TEST_F(CheeseBonusRoundTest, AClickStartsTheIntroAndFiveMiceComeTwoSecondsApart) {
    CheeseBonusRound round(5);
    ticks(round, 300);
    EXPECT_EQ(round.state, CheeseBonusRound::waiting) << "no click, no round";
    click(round);
    EXPECT_EQ(round.state, CheeseBonusRound::ready);
    EXPECT_EQ(sounds.heard, (std::vector<std::string>{"voc::ready"}));
    ticks(round, 50);
    EXPECT_EQ(round.state, CheeseBonusRound::ready);
    tick(round);
    EXPECT_EQ(round.state, CheeseBonusRound::go);
    EXPECT_EQ(sounds.heard.back(), "voc::go");
    ticks(round, 51);
    ASSERT_EQ(round.state, CheeseBonusRound::playing);
    // The mice stand still here: none escapes, so every mouse released stays in the list.
    EXPECT_TRUE(mice.all().empty());
    tick(round);
    EXPECT_EQ(mice.all().size(), 1u) << "the first mouse comes at the next tick";
    ticks(round, 100);
    EXPECT_EQ(mice.all().size(), 1u);
    tick(round);
    EXPECT_EQ(mice.all().size(), 2u);
    ticks(round, 1000);
    EXPECT_EQ(mice.all().size(), 5u);
    EXPECT_EQ(round.released, 6);
}

TEST_F(CheeseBonusRoundTest, CatchingEveryMouseWinsTheCheese) {
    CheeseBonusRound round(5);
    startPlay(round);
    mice.caught = 4;
    tick(round);
    EXPECT_EQ(round.state, CheeseBonusRound::playing);
    mice.caught = 5;
    tick(round);
    EXPECT_EQ(round.state, CheeseBonusRound::won);
    EXPECT_EQ(round.points, 1000);
    EXPECT_EQ(score.completionScore, 1000);
    // Nothing more is released once the round is decided.
    const std::size_t released = mice.all().size();
    ticks(round, 350);
    EXPECT_FALSE(round.finished());
    EXPECT_EQ(mice.all().size(), released);
    tick(round);
    EXPECT_TRUE(round.finished());
}

TEST_F(CheeseBonusRoundTest, AnEscapeLosesOnlyOnceEveryMouseIsDecided) {
    CheeseBonusRound round(5);
    startPlay(round);
    mice.escaped = 1;
    mice.caught = 3;
    tick(round);
    EXPECT_EQ(round.state, CheeseBonusRound::playing);
    mice.escaped = 2;
    tick(round);
    EXPECT_EQ(round.state, CheeseBonusRound::lost);
    EXPECT_EQ(round.points, 0);
    EXPECT_EQ(score.completionScore, 0);
    ticks(round, 351);
    EXPECT_TRUE(round.finished());
}

// The tally's pictures, so that its cells can be told apart.
class CheeseTallyTest : public CheeseBonusRoundTest {
protected:
    void SetUp() override {
        CheeseBonusRoundTest::SetUp();
        const auto one = [](const std::string& name) {
            return datafileFolder(name, {pictureObject("0", 32, 32, 255, 255, 255)});
        };
        writeDatafile(folder / "round.dat",
                      {datafileFolder("GAMEPLAY", {one("MOUSE_STANDING"), one("MOUSE_KILLED"),
                                                   datafileFolder("BONUS", {one("TALLYCROSS")})})});
        gameData.setFileName(folder / "round.dat");
        ASSERT_TRUE(gameData.load());
        setCurrentRenderer(&recorder);
    }
    void TearDown() override {
        CheeseBonusRoundTest::TearDown();
        gameData.unloadAll();
        releaseTextureCaches();
    }
    std::vector<std::string> sprites() const {
        std::vector<std::string> out;
        for (const RecordedCall& call : recorder.callsTo("drawSprite"))
            out.push_back(call.picture + " " + std::to_string(int(call.numbers[0])) + "," +
                          std::to_string(int(call.numbers[1])) +
                          (call.colours[0].a < 0.7f ? " dim" : ""));
        return out;
    }

    TempFolder folder;
    RecordingRenderer recorder;
};

TEST_F(CheeseTallyTest, ThreeCaughtAndTwoEscapedShowThreeCrossesAndTwoDimMice) {
    CheeseBonusRound round(5);
    for (Animation& mouse : round.standing)
        recorder.name(*mouse.get_bmp(0), "standing");
    recorder.name(*round.tallyCross.get_bmp(0), "cross");
    startPlay(round);
    mice.caught = 3;
    mice.escaped = 2;
    tick(round);
    ASSERT_EQ(round.state, CheeseBonusRound::lost);
    // The reveal: a standing mouse every 333 ms, then one marked cell every 333 ms.
    for (int step = 1; step <= 10; ++step) {
        clock.advance(334);
        recorder.clear();
        round.draw(Color(1, 1, 1, 1));
        EXPECT_EQ(round.tallyCounter, step);
    }
    // The screen's shade, then the tally's panel behind every cell.
    const auto fills = recorder.callsTo("drawGradientRect");
    ASSERT_EQ(fills.size(), 2u);
    const auto& panel = fills[1].numbers;
    EXPECT_TRUE(panel[0] <= 202 && panel[0] + panel[2] >= 390 + 32 && panel[1] <= 150 &&
                panel[1] + panel[3] >= 150 + 32)
        << panel[0] << "," << panel[1] << " " << panel[2] << "x" << panel[3];
    // One view of the mice: the caught ones stand crossed out, the escaped ones dimmed.
    EXPECT_EQ(sprites(),
              (std::vector<std::string>{"standing 202,150", "cross 202,160", "standing 249,150",
                                        "cross 249,160", "standing 296,150", "cross 296,160",
                                        "standing 343,150 dim", "standing 390,150 dim"}));
}

} // namespace
