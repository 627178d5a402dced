// A level in play, tick by tick on a fake clock: cues, input, pause, the win and every end.
#include "screens/gameplay.hpp"

#include "core/game_random.hpp"
#include "core/input.hpp"
#include "core/profile.hpp"
#include "core/settings.hpp"
#include "game/cheese_bonus_round.hpp"
#include "game/game_sound.hpp"
#include "gui/gui.hpp"
#include "media/render/recording/recording_renderer.hpp"
#include "media/sound.hpp"
#include "media/bitmap.hpp"
#include "media/data_file.hpp"
#include "support/level_lists.hpp"
#include "support/ball_sprites.hpp"
#include "support/board_helpers.hpp"
#include "support/fake_clock.hpp"
#include "support/fake_screen.hpp"
#include "support/input_landing.hpp"
#include "support/log_capture.hpp"
#include "support/recorded_pictures.hpp"
#include "support/scripted_input.hpp"
#include "support/temp_folder.hpp"
#include "widgets/level_selector.hpp"

#include <allegro.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// Registers itself as the game's music listener on construction and unregisters on destruction,
// keeping each play request as a name with its step and each fade-out step, in order.
class MusicRecorder : public GameMusicListener {
public:
    MusicRecorder() {
        play = [this](const std::string& name, float step) { played.emplace_back(name, step); };
        fadeOut = [this](float step) { fades.push_back(step); };
        setGameMusicListener(this);
    }
    ~MusicRecorder() { setGameMusicListener(nullptr); }

    std::vector<std::pair<std::string, float>> played;
    std::vector<float> fades;
};

bool heard(const SoundRecorder& sounds, const std::string& name) {
    return std::count(sounds.heard.begin(), sounds.heard.end(), name) > 0;
}

// Counts calls to the volume sink set in the quit-dialog test; it is a global so the sink's lambda
// can stay captureless.
int appliedVolumes = 0;

int countHeard(const SoundRecorder& sounds, const std::string& name) {
    return int(std::count(sounds.heard.begin(), sounds.heard.end(), name));
}

// The pointer, its buttons and the keys held apart from Allegro's globals, which stay at rest:
// a tick that reads a global past the seam sees nothing pressed, and every read it makes
// through the seam is a look a landing can follow.
class InputApart : public ScriptedInput {
public:
    // The state is read before afterLook runs, so a change the hook makes lands just after this
    // look and is seen only by later looks.
    bool keyHeld(int scancode) override {
        const bool held = down[scancode];
        if (afterLook)
            afterLook();
        return held;
    }

    // Indexed by Allegro scancode, with every key starting released.
    bool down[KEY_MAX] = {};
};

class GameplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(install_allegro(SYSTEM_NONE, &errno, atexit), 0);
        screen.install();
        // Both the play stream and std::srand get seed 5, so each test's random choices repeat
        // from run to run.
        gameRandom().play.seed(5);
        srand(5);
        newBoard();
    }
    void newBoard() {
        // The gameplay is dropped before its board is replaced, because it was built on a raw
        // pointer to the old board.
        play.reset();
        boardOwner = std::make_unique<Circles>();
        placeOpenLane(*boardOwner);
    }
    void TearDown() override {
        play.reset();
        // The old sink is restored only when a test replaced it; otherwise previousSink stays
        // null.
        if (previousSink)
            setVolumeSink(previousSink);
        setScreenSeam(nullptr);
        stopMouseHole();
        setCurrentProfile(nullptr);
        currentLevelSelector = nullptr;
        activeGui = nullptr;
    }

    void start() { play = std::make_unique<Gameplay>(boardOwner.get()); }
    LogicResult tick() {
        // Every tick moves the fake clock 20 ms first, so n ticks after GO make n * 20 ms of level
        // time, for example 51 ticks for 1020 ms.
        clock.advance(20);
        return play->logic(runner);
    }
    // Ticks until one ends the level; the number of ticks run, or -1 when none did.
    int ticksUntilEnd(int most) {
        for (int i = 1; i <= most; ++i)
            if (tick() == LogicResult::endLoop)
                return i;
        return -1;
    }
    void ticks(int n) {
        for (int i = 0; i < n; ++i)
            ASSERT_EQ(tick(), LogicResult::keepRunning) << "tick " << i;
    }
    // Starts the level and runs it to the first tick after GO.
    void startPlaying() {
        // READY comes on the 51st tick and GO on the 101st, so after 101 ticks goDone must already
        // be set.
        start();
        ticks(101);
        ASSERT_TRUE(play->goDone);
    }
    void useProfile(int difficulty, bool swapButtons = false) {
        setCurrentProfile(std::make_unique<Profile>());
        currentProfile->difficulty = difficulty;
        currentProfile->swapButtons = swapButtons;
    }
    // Presses and releases a key over two ticks.
    void tapKey(int scancode) {
        // Writes Allegro's key array directly; the landing tests use InputApart's down array
        // instead, because there the globals stay at rest.
        key[scancode] = 1;
        ticks(1);
        key[scancode] = 0;
        ticks(1);
    }
    // Holds fire at aim 0.5 until the ball reaches the centre; the ticks it took.
    int shootCentre() {
        // The button is held from the first tick for up to 60 ticks and is released on both exits.
        // A return of -1 means the centre was never hit, which is why callers assert a positive
        // count.
        mouse_b = 1;
        for (int i = 1; i <= 60; ++i) {
            ticks(1);
            if (play->centreWasHit) {
                mouse_b = 0;
                return i;
            }
        }
        mouse_b = 0;
        return -1;
    }
    // Plays a level's cheese round to its end: a click starts it and every mouse gets away.
    void loseCheeseRound() {
        CheeseBonusRound& round = *play->cheeseRound;
        // mouse_b alternates 1, 0, 1, 0, giving a press and a release within at most four ticks,
        // until the round leaves waiting.
        for (int i = 0; i < 4 && round.state == CheeseBonusRound::waiting; ++i) {
            mouse_b = 1 - i % 2;
            ticks(1);
        }
        mouse_b = 0;
        ticks(105);
        ASSERT_EQ(round.state, CheeseBonusRound::playing);
        // Five escaped mice force the round into lost on the next tick, and 351 more ticks let it
        // run to finished.
        play->mice.escaped = 5;
        ticks(1);
        ASSERT_EQ(round.state, CheeseBonusRound::lost);
        ticks(351);
        ASSERT_TRUE(round.finished());
    }
    // One ball placed two cells into ring 13 is enough for the next tick to lose with the
    // out-of-room dialog.
    void fillBoard() { place(*boardOwner, {{CirclesBase::firstCellOfRing(13) + 2, BLUE}}); }
    // Moves the pointer to a design-space point, over one tick.
    void pointAt(int x, int y, int buttons) {
        mouse_x = x;
        mouse_y = y;
        mouse_b = buttons;
        ticks(1);
    }
    void clickAt(int x, int y) {
        // clickAt ends with the button held, so the release, and with it the choice, comes from
        // the caller's next tick.
        pointAt(x, y, 0);
        pointAt(x, y, 1);
    }

    FakeClock clock;
    FakeScreen screen;
    SoundRecorder sounds;
    MusicRecorder music;
    std::unique_ptr<Circles> boardOwner;
    StateRunner runner;
    // Declared after boardOwner, so members destroyed in reverse order drop the gameplay before
    // the board it points at.
    std::unique_ptr<Gameplay> play;
    VolumeSink previousSink = nullptr;
};

TEST_F(GameplayTest, TheCuesOpenTheLevelAndGoStartsTheMusicAndTheClock) {
    Circles& board = *boardOwner;
    board.settings.music = "level_3";
    start();
    EXPECT_EQ(currentGameplay, play.get());
    // The HUD's danger and the particles' world follow the board in play.
    EXPECT_EQ(boardInPlay, &board);
    // The board's centre sits at 320, 45 in the 640 by 480 design space.
    EXPECT_EQ(play->centreX(), 320);
    EXPECT_EQ(play->centreY(), 45);
    // Fifty ticks (1000 ms) stay silent; the 51st brings READY, and GO follows on the 101st,
    // together with the board's music at step 1.0 and the level timer starting.
    ticks(50);
    EXPECT_FALSE(heard(sounds, "voc::ready"));
    ticks(1);
    EXPECT_EQ(sounds.heard, std::vector<std::string>{"voc::ready"});
    ticks(49);
    EXPECT_FALSE(play->goDone);
    EXPECT_TRUE(play->levelTimer.isPaused());
    ticks(1);
    EXPECT_EQ(sounds.heard, (std::vector<std::string>{"voc::ready", "voc::go"}));
    ASSERT_EQ(music.played.size(), 1u);
    EXPECT_EQ(music.played[0], std::make_pair(std::string("level_3"), 1.0f));
    EXPECT_FALSE(play->levelTimer.isPaused());
    EXPECT_TRUE(play->levelTimer.isRunning());

    // The opponent's face comes once the intro is over, and again when it has gone.
    play->draw();
    EXPECT_TRUE(play->smileys.empty());
    ticks(150);
    play->draw();
    EXPECT_EQ(play->smileys.size(), 1u);
    EXPECT_EQ(play->lastAiName, aiLevelName(board));
    // Counted from the draw that made the face, 999 ticks are 19980 ms, still under the 20 s a
    // face lasts, and the two more ticks below make 20020 ms.
    ticks(999);
    play->draw();
    EXPECT_EQ(play->smileys.size(), 1u);
    // The face that has run its time is dropped as the frame draws, and the next frame
    // brings a new one.
    ticks(2);
    play->draw();
    EXPECT_TRUE(play->smileys.empty());
    play->draw();
    EXPECT_EQ(play->smileys.size(), 1u);

    play.reset();
    // Destroying the gameplay clears both globals that pointed at it and at its board.
    EXPECT_EQ(currentGameplay, nullptr);
    EXPECT_EQ(boardInPlay, nullptr);
}

TEST_F(GameplayTest, EachUiModeAimsTurnsOrIgnoresThePointer) {
    struct Case {
        int uiMode;
        int buttons;
        // A move of 64 pixels is 64 / 640 = 0.1 of the width, hence an aim of 0.5 + 0.1 = 0.6 and
        // a turn of 0.1.
        float aim;      // after the pointer moved 64 pixels right
        float rotation; // of the board
        float rotor;
    } cases[] = {
        {1, 0, 0.6f, 0.0f, 0.0f},    // aims by dx / W
        {1, 2, 0.5f, 0.1f, -0.1f},   // the board turns, the rotor the other way, the aim holds
        {2, 0, 0.6f, 0.02f, -0.02f}, // turns by itself and aims
        {3, 0, 0.5f, 0.0f, 0.0f},    // nothing
    };
    for (const Case& c : cases) {
        // The trace reads uiMode * 10 + buttons, for example 12 for mode 1 with the secondary
        // button.
        SCOPED_TRACE(c.uiMode * 10 + c.buttons);
        newBoard();
        Circles& board = *boardOwner;
        board.settings.uiMode = c.uiMode;
        // Only mode 2 gets a speed of its own, so in the other cases any turn can come only from
        // the pointer.
        board.settings.rotationSpeed = c.uiMode == 2 ? 0.02f : 0.0f;
        board.rotation = 0.0f;
        startPlaying();
        // The baselines are read after the cues, so only the one pointer tick's change is
        // compared.
        const float rotationBefore = board.rotation;
        const float rotorBefore = play->cannon.rotorAngle;
        play->cannon.setAim(0.5f);
        pointAt(320 + 64, 240, c.buttons);
        EXPECT_NEAR(play->cannon.aim, c.aim, 1e-5);
        EXPECT_NEAR(board.rotation - rotationBefore, c.rotation, 1e-5);
        EXPECT_NEAR(play->cannon.rotorAngle - rotorBefore, c.rotor, 1e-5);
        mouse_b = 0;
        play.reset();
    }
}

TEST_F(GameplayTest, SwappedButtonsExchangeTurningAndFiring) {
    Circles& board = *boardOwner;
    useProfile(1, true);
    startPlaying();
    // With swapped buttons, button 1 turns the board by the same 64 / 640 = 0.1 that button 2
    // gives normally.
    pointAt(320 + 64, 240, 1); // the physical primary button now turns
    EXPECT_NEAR(board.rotation, 0.1f, 1e-5);
    EXPECT_FALSE(play->shooter.flying);
    pointAt(320 + 64, 240, 2); // and the secondary fires
    EXPECT_TRUE(play->shooter.flying);
}

TEST_F(GameplayTest, ThePointerIsBroughtBackToTheCentreButItsMotionCounts) {
    startPlaying();
    play->cannon.setAim(0.5f);
    pointAt(320 + 221, 240, 0); // beyond 320 - 100
    // The aim moves by the full 221 / 640 even though the pointer is warped back to 320, 240 in
    // the same tick.
    EXPECT_NEAR(play->cannon.aim, 0.5f + 221.0f / 640.0f, 1e-5);
    ASSERT_FALSE(screen.moves.empty());
    EXPECT_EQ(screen.moves.back(), std::make_pair(320, 240));
    EXPECT_EQ(play->pointerOffset, 0);
    screen.moves.clear();
    pointAt(320 + 10, 99, 0); // too near the top
    EXPECT_EQ(screen.moves.size(), 1u);
    // The pointer at y 240 with x 330 needs no warp, so the one warp the top edge caused stays the
    // only one.
    pointAt(320 + 10, 240, 0);
    EXPECT_EQ(screen.moves.size(), 1u);
}

TEST_F(GameplayTest, PauseFreezesPlayUntilAPauseKeyResumesIt) {
    Circles& board = *boardOwner;
    startPlaying();
    const float volume = getGameMusicVolume();
    for (int scancode : {KEY_SPACE, KEY_P}) {
        SCOPED_TRACE(scancode);
        sounds.heard.clear();
        // Pause acts on the release and not on the press: three held ticks leave play running, and
        // the tick after the release pauses it.
        key[scancode] = 1;
        ticks(3);
        EXPECT_FALSE(play->paused); // holding does nothing
        key[scancode] = 0;
        ticks(1);
        EXPECT_TRUE(play->paused);
        EXPECT_EQ(sounds.heard, std::vector<std::string>{"gameplay::pause"});
        // While paused, the music plays at a quarter of its volume, and both the level timer and
        // the board's reproduction timer are frozen.
        EXPECT_NEAR(getGameMusicVolume(), volume * 0.25f, 1e-6);
        EXPECT_TRUE(play->levelTimer.isPaused());
        EXPECT_TRUE(board.reproductionTimer.isPaused());
        const std::uint32_t frozenAt = play->levelTimer.elapsed();
        ticks(50);
        EXPECT_EQ(play->levelTimer.elapsed(), frozenAt);
        // tapKey takes two ticks, a press and then a release, and the release resumes play and
        // restores the full music volume and tint.
        tapKey(scancode);
        EXPECT_FALSE(play->paused);
        EXPECT_TRUE(heard(sounds, "gameplay::unpause"));
        EXPECT_NEAR(getGameMusicVolume(), volume, 1e-6);
        EXPECT_FALSE(play->levelTimer.isPaused());
        EXPECT_FLOAT_EQ(play->tint.g, 1.0f);
    }
    // The Pause key toggles on each change of its state.
    key[KEY_PAUSE] = 1;
    // Unlike Space and P, the Pause key acts on each change: the press pauses and the release
    // resumes.
    ticks(1);
    EXPECT_TRUE(play->paused);
    key[KEY_PAUSE] = 0;
    ticks(1);
    EXPECT_FALSE(play->paused);
}

TEST_F(GameplayTest, ASwitchAwayPausesAndPlayStaysPausedOnReturn) {
    // A switch flagged before the level starts must not pause it; only a switch during play does.
    screen.switched = true; // from before the level: ignored
    startPlaying();
    EXPECT_FALSE(play->paused);
    screen.switched = true;
    ticks(1);
    EXPECT_TRUE(play->paused);
    ticks(20);
    EXPECT_TRUE(play->paused);
    tapKey(KEY_SPACE);
    EXPECT_FALSE(play->paused);
}

TEST_F(GameplayTest, ACentreHitWinsAfterTheFallPhaseAndScoresTheTime) {
    struct Case {
        int secondsUsed;
        int timeBonus;
        bool halfStar;
        bool thirdStar;
    } cases[] = {{14, 155, true, true}, {15, 150, true, false}, {23, 110, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.secondsUsed);
        newBoard();
        Circles& board = *boardOwner;
        sounds.heard.clear();
        music.played.clear();
        music.fades.clear();
        board.settings.rotationSpeed = 0.0f;
        startPlaying();
        play->levelTimer.pause();
        ticks(1);
        // Set the level's clock to just before the second to test.
        play->levelTimer.start(45000);
        play->levelTimer.pause();
        clock.advance(0);
        play->levelTimer.resume();
        // The clock is set 300 ms short of the second, for example 13700 ms in the 14 s case, and
        // the shot's 20 ms ticks add the rest.
        clock.advance(std::uint32_t(c.secondsUsed * 1000 - 300));
        ASSERT_GT(shootCentre(), 0);
        EXPECT_TRUE(play->levelTimer.isPaused());
        EXPECT_TRUE(heard(sounds, "gameplay::fall"));
        // The hit fades the music with step 0.01, and the level timer stops at the hit.
        EXPECT_EQ(music.fades, std::vector<float>{0.01f});
        ASSERT_EQ(play->centreEffects.emitters().size(), 2u);
        EXPECT_EQ(play->centreEffects.emitters().front().x, 320);
        EXPECT_EQ(play->centreEffects.emitters().front().y, 61);
        EXPECT_TRUE(play->score.stars[LevelScore::centre]);

        // The centre cell survives 74 ticks after the hit and is gone by the 76th.
        ticks(74); // within the slowdown: the centre stays
        EXPECT_EQ(board.cells()[0].type, CENTER);
        ticks(2);
        EXPECT_EQ(board.cells()[0].type, NO_BALL);
        ticks(100);
        EXPECT_EQ(countHeard(sounds, "gameplay::byte destroyed"), 1);
        EXPECT_FALSE(play->levelComplete);
        // 74 + 2 + 100 = 176 ticks are 3520 ms, and 25 more make 4020 ms, just past the 4000 ms
        // the win waits for.
        ticks(25); // past 4000 ms from the hit
        ASSERT_TRUE(play->levelComplete);
        EXPECT_EQ(music.played.back().first, "level_complete");
        EXPECT_EQ(play->elapsedSeconds, c.secondsUsed);
        EXPECT_EQ(play->score.timeBonus, c.timeBonus);
        EXPECT_EQ(play->score.stars[LevelScore::halfTime], c.halfStar);
        EXPECT_EQ(play->score.stars[LevelScore::thirdTime], c.thirdStar);
        EXPECT_EQ(play->score.completionScore, 25);
        play.reset();
    }
}

TEST_F(GameplayTest, TheTurnSlowsForTheFallAndThenStops) {
    Circles& board = *boardOwner;
    board.settings.uiMode = 2;
    board.settings.rotationSpeed = 0.01f;
    startPlaying();
    ASSERT_GT(shootCentre(), 0);
    float before = board.rotation;
    ticks(1);
    const float firstStep = board.rotation - before;
    EXPECT_GT(firstStep, 0.0f);
    // After the first tick and these 72, the 74th tick's step is still 4/7 of the 0.01 speed. Four
    // ticks later the board has stopped, so ten further ticks move it not at all.
    ticks(72);
    before = board.rotation;
    ticks(1);
    EXPECT_NEAR(board.rotation - before, 0.01f * 4.0f / 7.0f, 0.0003f);
    ticks(4);
    before = board.rotation;
    ticks(10);
    EXPECT_FLOAT_EQ(board.rotation, before);
}

TEST_F(GameplayTest, EveryTenthLevelGoesToTheCheeseRoundAndStillWins) {
    // Index 0 counts as a tenth level too, as does 10.
    for (int index : {10, 0}) {
        SCOPED_TRACE(index);
        newBoard();
        Circles& board = *boardOwner;
        board.settings.index = std::uint16_t(index);
        startPlaying();
        play->mice.caught = 2;
        play->mice.escaped = 1;
        ASSERT_GT(shootCentre(), 0);
        ASSERT_NE(play->cheeseRound, nullptr);
        EXPECT_FALSE(play->fallTimer.isRunning());
        // Entering the cheese round clears the mice and their caught and escaped counts, and stops
        // the fall timer.
        EXPECT_EQ(play->mice.liveMice(), 0);
        EXPECT_EQ(play->mice.caught, 0);
        EXPECT_EQ(play->mice.escaped, 0);
        loseCheeseRound();
        ticks(3);
        EXPECT_TRUE(play->levelComplete);
        play.reset();
    }
}

TEST_F(GameplayTest, AFullBoardLosesAtOnceAndTheFrameRises) {
    startPlaying();
    fillBoard();
    ticks(1);
    EXPECT_EQ(play->lost, 1);
    EXPECT_EQ(play->dialogTitle, "Out of room! Retry?");
    EXPECT_TRUE(play->levelTimer.isPaused());
    EXPECT_EQ(music.played.back(), std::make_pair(std::string("level_lost"), 0.02f));
    // The frame eases from 1000 toward 181 by a thirtieth of the gap each tick: the first tick
    // gives 1000 - 819 / 30 = 972.7.
    EXPECT_NEAR(play->dialogFrame.y, 1000.0f + (181.0f - 1000.0f) / 30.0f, 1e-3);
    const float y = play->dialogFrame.y;
    ticks(1);
    EXPECT_NEAR(play->dialogFrame.y, y + (181.0f - y) / 30.0f, 1e-3);
    // Once lost, nothing flies and nothing loses again.
    mouse_b = 1;
    ticks(5);
    EXPECT_FALSE(play->shooter.flying);
    EXPECT_EQ(play->lost, 1);
    ticks(400);
    // After 400 more ticks the remaining gap has shrunk to under half a pixel.
    EXPECT_NEAR(play->dialogFrame.y, 181.0f, 0.5f);
}

TEST_F(GameplayTest, TimeLosesOnlyAboveTheEasiestDifficultyAndTheCueComesFirst) {
    struct Case {
        bool profile;
        int difficulty;
        bool fullToo;
        bool loses;
    } cases[] = {{false, 1, false, false},
                 {true, 1, false, false},
                 {true, 2, false, true},
                 {true, 2, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.difficulty * 10 + c.fullToo);
        setCurrentProfile(nullptr);
        if (c.profile)
            useProfile(c.difficulty);
        newBoard();
        Circles& board = *boardOwner;
        sounds.heard.clear();
        board.settings.time = 1000;
        startPlaying();
        ticks(50);
        if (c.fullToo)
            fillBoard();
        // With a 1000 ms limit, the 50 ticks after GO make exactly 1000 ms with no loss, and this
        // 51st tick makes 1020 ms, which starts the time-up cue.
        ticks(1);
        if (!c.loses) {
            ticks(100);
            EXPECT_EQ(play->lost, 0);
            EXPECT_EQ(play->timeUpState, 0);
            play.reset();
            continue;
        }
        // The cue comes first: timeUpState turns 1 and the record scratch plays while lost stays
        // 0. The loss follows 75 or 76 ticks later, still under the time-up title even when the
        // board filled.
        EXPECT_EQ(play->timeUpState, 1);
        EXPECT_EQ(play->dialogTitle, "Time up! Retry?");
        EXPECT_TRUE(heard(sounds, "gameplay::record scratch"));
        EXPECT_EQ(play->lost, 0);
        ticks(74);
        EXPECT_EQ(play->lost, 0);
        ticks(2);
        EXPECT_EQ(play->lost, 1);
        EXPECT_EQ(play->dialogTitle, "Time up! Retry?");
        play.reset();
    }
}

TEST_F(GameplayTest, ACentreHitDuringTheTimeUpCueWinsOnce) {
    Circles& board = *boardOwner;
    useProfile(2);
    board.settings.time = 1000;
    startPlaying();
    ticks(51);
    ASSERT_EQ(play->timeUpState, 1);
    ASSERT_GT(shootCentre(), 0);
    // A centre hit during the cue clears timeUpState, so the pending loss never comes and the
    // level is won once, with 1 second on its clock.
    EXPECT_EQ(play->timeUpState, 0);
    ticks(300);
    EXPECT_EQ(play->lost, 0);
    EXPECT_TRUE(play->levelComplete);
    EXPECT_EQ(play->elapsedSeconds, 1);
}

TEST_F(GameplayTest, TheLossDialogChoosesOnReleaseAndSkipOnlyWhenAllowed) {
    struct Case {
        int x;
        int y; // of the release, in design space, once the frame has arrived
        bool pressOutside;
        bool skipAllowed;
        int result; // 0: nothing chosen
    } cases[] = {
        {240, 240, false, false, 1}, {400, 240, false, false, -1}, {320, 300, false, true, -2},
        {320, 300, false, false, 0}, {240, 240, true, false, 1},   {50, 50, false, false, 0},
    };
    LevelListAfterFirst selector(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x * 1000 + c.y);
        // The selector allows skipping, but it is made current only in the case that expects skip.
        currentLevelSelector = c.skipAllowed ? &selector : nullptr;
        newBoard();
        startPlaying();
        fillBoard();
        // 400 ticks let the frame settle at 181 before the buttons are placed.
        ticks(400);
        // The buttons get their places only when the frame is drawn, so the click has to come
        // after a draw.
        play->draw(); // puts the buttons where the frame is
        if (c.pressOutside) {
            pointAt(10, 470, 0);
            pointAt(10, 470, 1);
        } else {
            clickAt(c.x, c.y);
        }
        mouse_x = c.x;
        mouse_y = c.y;
        mouse_b = 0;
        // This tick carries the release, which is what decides the result.
        const LogicResult end = tick();
        // Every case counts one loss, chosen or not, because the board filled.
        EXPECT_EQ(end == LogicResult::endLoop, c.result != 0);
        EXPECT_EQ(play->result(), c.result);
        EXPECT_EQ(play->playStats.lost, 1);
        play.reset();
    }
}

TEST_F(GameplayTest, TheQuitDialogLeavesOrGoesBackToWhatItInterrupted) {
    Circles& board = *boardOwner;
    appliedVolumes = 0;
    // Keeps the old sink so TearDown can restore it, and counts every apply.
    previousSink = setVolumeSink([](const ChosenVolumes&) { ++appliedVolumes; });
    startPlaying();
    tapKey(KEY_ESC);
    EXPECT_TRUE(play->quitDialogOpen);
    EXPECT_FALSE(play->paused);
    // Opening the quit dialog freezes the level timer without setting the pause.
    EXPECT_TRUE(play->levelTimer.isPaused());
    clickAt(400, 240);
    // The release over No at 400 closes the dialog and restarts the level timer.
    pointAt(400, 240, 0); // No
    EXPECT_FALSE(play->quitDialogOpen);
    EXPECT_FALSE(play->levelTimer.isPaused());

    // From a pause, No leaves the pause as it was.
    tapKey(KEY_P);
    ASSERT_TRUE(play->paused);
    tapKey(KEY_ESC);
    ASSERT_TRUE(play->quitDialogOpen);
    clickAt(400, 240);
    pointAt(400, 240, 0);
    EXPECT_FALSE(play->quitDialogOpen);
    // Closing with No from a pause leaves both the pause and the frozen timer as they were.
    EXPECT_TRUE(play->paused);
    EXPECT_TRUE(play->levelTimer.isPaused());

    tapKey(KEY_ESC);
    clickAt(240, 240);
    mouse_b = 0;
    EXPECT_EQ(tick(), LogicResult::endLoop);
    // Yes at 240 ends the loop with result -1 and counts one quit and no loss.
    EXPECT_EQ(play->result(), -1);
    EXPECT_EQ(play->playStats.quit, 1);
    EXPECT_EQ(play->playStats.lost, 0);
    // Without a profile the settings' volumes come back; leaving unfreezes every stopwatch.
    EXPECT_EQ(appliedVolumes, 1);
    play.reset();
    // Leaving also unfreezes the board's reproduction timer, even though it left from a pause.
    EXPECT_FALSE(board.reproductionTimer.isPaused());
}

// Allegro's thread writes the input at any moment of a tick: each case lands its change right
// after every one of a tick's looks at the pointer and the keys in turn, and after the tick.
TEST_F(GameplayTest, AReleaseLandingAnywhereInATickChoosesTheDialogButtonItWasPressedOn) {
    const struct {
        bool timeUp; // else the quit dialog
        int x;       // of the press and the release: over Yes at 240, over No at 400
        bool ends;
        int result;
    } cases[] = {{true, 240, true, resultReplay},
                 {false, 400, false, resultWon},
                 {false, 240, true, resultMenus}};
    for (const auto& c : cases) {
        bool inside = true;
        // Runs with n = 1, 2, … for as long as landAfterLook returns true, landing the release
        // after look n each time, on a new board and a new input seam.
        for (int n = 1; inside; ++n) {
            SCOPED_TRACE(testing::Message() << (c.timeUp ? "Time up! " : "Really quit? ") << c.x
                                            << ", landing after look " << n);
            setCurrentProfile(nullptr);
            newBoard();
            InputApart input;
            if (c.timeUp) {
                useProfile(2);
                boardOwner->settings.time = 1000;
            }
            startPlaying();
            if (c.timeUp) {
                // Up to 200 ticks give the time-up cue time to turn into the loss dialog.
                for (int i = 0; i < 200 && !play->lost; ++i)
                    ticks(1);
                ASSERT_EQ(play->dialogTitle, "Time up! Retry?");
            } else {
                // ESC is pressed and released through the seam over two ticks, which opens the
                // quit dialog.
                input.down[KEY_ESC] = true;
                ticks(1);
                input.down[KEY_ESC] = false;
                ticks(1);
            }
            ASSERT_TRUE(play->lost || play->quitDialogOpen);
            input.x = c.x;
            input.y = 240;
            // One tick with the pointer over the button, then one with the button held, so the
            // press is seen before the release lands.
            ticks(1);
            input.buttons = 1;
            ticks(1);
            LogicResult end = LogicResult::keepRunning;
            inside = landAfterLook(
                input, n, [&] { input.buttons = 0; }, [&] { end = tick(); });
            // When the landing tick did not end the loop, one more tick lets the release be seen.
            if (end != LogicResult::endLoop)
                end = tick();
            EXPECT_EQ(end == LogicResult::endLoop, c.ends);
            if (c.ends)
                EXPECT_EQ(play->result(), c.result);
            else
                EXPECT_FALSE(play->quitDialogOpen);
            play.reset();
        }
    }
}

TEST_F(GameplayTest, AKeyLetGoAnywhereInATickStillCounts) {
    const struct {
        int scancode;
        bool (*done)(const Gameplay&);
    } cases[] = {
        {KEY_SPACE, [](const Gameplay& p) { return p.paused; }},
        {KEY_P, [](const Gameplay& p) { return p.paused; }},
        {KEY_ESC, [](const Gameplay& p) { return p.quitDialogOpen; }},
        {KEY_TAB, [](const Gameplay& p) { return p.shooter.swapping; }},
    };
    for (const auto& c : cases) {
        bool inside = true;
        for (int n = 1; inside; ++n) {
            SCOPED_TRACE(testing::Message()
                         << "key " << c.scancode << ", landing after look " << n);
            newBoard();
            InputApart input;
            startPlaying();
            ASSERT_FALSE(c.done(*play));
            input.down[c.scancode] = true;
            // The key is held through one whole tick, which must not act yet, because these keys
            // act on the release.
            ticks(1);
            ASSERT_FALSE(c.done(*play));
            inside = landAfterLook(
                input, n, [&] { input.down[c.scancode] = false; }, [&] { ticks(1); });
            // When the release landed too late for its tick, one more tick must still pick it up.
            if (!c.done(*play))
                ticks(1);
            EXPECT_TRUE(c.done(*play));
            play.reset();
        }
    }
}

// The shot and the hint take the same look at the button: a press never fires past a hint
// that stays on screen.
TEST_F(GameplayTest, APressLandingAnywhereInATickFiresOnlyAsItHidesTheHint) {
    bool inside = true;
    for (int n = 1; inside; ++n) {
        SCOPED_TRACE(testing::Message() << "landing after look " << n);
        newBoard();
        startPlaying();
        // The hint is forced on screen so the press has to get past it.
        play->hints.state = IdleHintOverlay::plainMouse;
        inside = landAfterLook(
            screen, n, [] { mouse_b = 1; }, [&] { ticks(1); });
        // After the landing tick the shot has flown exactly when the hint went to waiting, and the
        // following tick always gives both.
        EXPECT_EQ(play->shooter.flying, play->hints.state == IdleHintOverlay::waiting);
        ticks(1);
        EXPECT_TRUE(play->shooter.flying);
        EXPECT_EQ(play->hints.state, IdleHintOverlay::waiting);
        mouse_b = 0;
        play.reset();
    }
}

TEST_F(GameplayTest, TheScoreScreenEndsItsTallyOnAClickAndLeavesOnTheNext) {
    struct Case {
        int index;
        bool page;
        std::vector<std::string> queued;
    } cases[] = {{60, true, {"winGame", "restart"}},
                 {120, true, {"winGame", "restart"}},
                 {180, false, {}},
                 {59, true, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        Gui page;
        activeGui = c.page ? &page : nullptr;
        LogCapture log(errorLog);
        newBoard();
        Circles& board = *boardOwner;
        board.settings.index = std::uint16_t(c.index);
        startPlaying();
        ASSERT_GT(shootCentre(), 0);
        // The tenth levels, 60, 120 and 180 here, pass through the cheese round before the score
        // screen.
        if (play->cheeseRound)
            loseCheeseRound();
        for (int i = 0; i < 300 && !play->levelComplete; ++i)
            ticks(1);
        ASSERT_TRUE(play->levelComplete);
        // The first click ends the tally at 17500, and the second leaves with result 0 and one win
        // counted.
        mouse_b = 1;
        ticks(1);
        mouse_b = 0;
        ticks(1);
        EXPECT_TRUE(play->score.done);
        EXPECT_EQ(play->score.tallyClock, 17500);
        mouse_b = 1;
        ticks(1);
        mouse_b = 0;
        EXPECT_EQ(tick(), LogicResult::endLoop);
        EXPECT_EQ(play->result(), 0);
        EXPECT_EQ(play->playStats.won, 1);
        std::vector<std::string> queued;
        for (const auto& action : page.actions) {
            queued.push_back(action.action);
            EXPECT_EQ(action.source, nullptr);
        }
        EXPECT_EQ(queued, c.queued);
        if (!c.page) {
            const auto lines = log.lines();
            EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
                // rfind from position 0 returns 0 only when the line starts with the prefix.
                return l.rfind("Warning, ", 0) == 0;
            }));
        }
        play.reset();
    }
}

TEST_F(GameplayTest, ThePlayRecordWritesEveryFieldAsDigits) {
    start();
    play->score.timeBonus = 155;
    play->score.comboPoints = 12;
    play->score.clearScore = 15;
    play->score.completionScore = 25;
    play->score.stars = {true, false, false, true, true};
    play->playStats.record(PlayStats::wonEnd, play->score);
    // Three seconds pass before the record is taken, so it shows time "3". Every value, numbers
    // included, is written as a quoted string.
    clock.advance(3000);
    EXPECT_EQ(play->playStatsRecord(),
              "\"Play\"{\"level\":\"1\",\"time\":\"3\",\"lost\":\"0\",\"won\":\"1\",\"quit\":\"0\","
              "\"star1\":\"1\",\"star2\":\"0\",\"star3\":\"0\",\"star4\":\"1\",\"star5\":\"1\","
              "\"Time Score\":\"155\",\"Combo Score\":\"12\",\"Clear Score\":\"15\","
              "\"Completion Score\":\"25\"}\n");
}

// The frame drawn onto the recording renderer, with the cue pictures of a small datafile.
class GameplayDrawingTest : public GameplayTest {
protected:
    void SetUp() override {
        GameplayTest::SetUp();
        setCurrentRenderer(&recorder);
        auto objects = ballSpriteObjects();
        const auto one = [](const std::string& name, int w, int h) {
            return datafileFolder(name, {pictureObject("0", w, h, 255, 255, 255)});
        };
        objects.push_back(datafileFolder("HUD", {one("READY", 256, 64), one("GO", 256, 64)}));
        objects.push_back(
            datafileFolder("GAMEPLAY", {one("TIME_UP", 200, 100), one("TARGETTING", 40, 20)}));
        objects.push_back(datafileFolder(
            "SMILEYS", {one("AVERAGE_DEFENSE", 50, 50), one("AVERAGE_OFFENSE", 50, 50)}));
        // PAUSED is added only inside a folder already named MISC among the ball-sprite objects.
        for (DatafileObject& folder : objects)
            if (folder.name == "MISC")
                folder.children.push_back(one("PAUSED", 250, 60));
        writeDatafile(folder / "play.dat", objects);
        gameData.setFileName(folder / "play.dat");
        ASSERT_TRUE(gameData.load());
        loadBallSprites();
    }
    // The base TearDown runs first, which destroys the gameplay before the sprites and data it
    // drew with are freed. The FPS display is reset because one test turns it on.
    void TearDown() override {
        GameplayTest::TearDown();
        freeBallSprites();
        gameData.unloadAll();
        releaseTextureCaches();
        setCurrentRenderer(nullptr);
        settings.fpsDisplay = false;
    }
    // The frame's calls whose picture names contain `part`.
    std::vector<RecordedCall> picturesNamed(const std::string& part) const {
        return ::picturesNamed(recorder, part);
    }
    void frame() {
        // Cue bitmaps are named once for each Gameplay, and only for cues that have a first frame.
        if (play.get() != named) {
            named = play.get();
            const std::pair<Animation*, const char*> cues[] = {{&play->readyImage, "READY"},
                                                               {&play->goImage, "GO"},
                                                               {&play->pausedImage, "PAUSED"},
                                                               {&play->timeUpImage, "TIME_UP"}};
            for (const auto& [animation, name] : cues)
                if (Bitmap* bmp = animation->get_bmp(0))
                    recorder.name(*bmp, name);
        }
        // Clearing first leaves only this frame's calls in the recorder.
        recorder.clear();
        play->draw();
    }
    // Whether the red ball left of the centre was drawn.
    bool boardDrawn() const {
        for (const RecordedCall& call : recorder.callsTo("drawRotated"))
            if (call.numbers[0] == 169 && call.numbers[1] == 61)
                return true;
        return false;
    }
    // Whether the frame filled the whole design screen with this colour.
    bool filledWith(const Color& c) const {
        // Matches only a fill of the whole 640 by 480 screen whose first colour is within 1e-4 on
        // every channel.
        for (const RecordedCall& call : recorder.callsTo("drawGradientRect"))
            if (call.numbers == std::vector<double>{0, 0, 640, 480} &&
                std::abs(call.colours[0].r - c.r) < 1e-4 &&
                std::abs(call.colours[0].g - c.g) < 1e-4 &&
                std::abs(call.colours[0].b - c.b) < 1e-4 &&
                std::abs(call.colours[0].a - c.a) < 1e-4)
                return true;
        return false;
    }

    RecordingRenderer recorder;
    TempFolder folder;
    Gameplay* named = nullptr;
};

TEST_F(GameplayDrawingTest, TheLevelOpensWhiteThenShowsReadyAndAFadingGo) {
    start();
    frame();
    ASSERT_FALSE(recorder.calls.empty());
    EXPECT_EQ(recorder.calls.front().primitive, "beginFrame");
    EXPECT_EQ(recorder.calls.back().primitive, "present");
    EXPECT_TRUE(filledWith(Color(1, 1, 1, 1)));
    ticks(25);
    frame();
    // The white opening is at half alpha 25 ticks in.
    EXPECT_TRUE(filledWith(Color(1, 1, 1, 0.5f)));
    EXPECT_TRUE(picturesNamed("READY").empty());

    struct Sample {
        int tick; // since the start
        bool ready;
        float goAlpha; // negative: no GO
    } samples[] = {{51, true, -1},     {89, true, -1},     {90, false, -1}, {101, false, 1.0f},
                   {125, false, 0.5f}, {160, false, 0.0f}, {251, false, -1}};
    // Starts at 25 because the 25 ticks above have already run.
    int at = 25;
    for (const Sample& s : samples) {
        SCOPED_TRACE(s.tick);
        ticks(s.tick - at);
        at = s.tick;
        frame();
        EXPECT_EQ(picturesNamed("READY").size(), s.ready ? 1u : 0u);
        const auto go = picturesNamed("GO");
        if (s.goAlpha < 0) {
            EXPECT_TRUE(go.empty());
        } else {
            ASSERT_EQ(go.size(), 1u);
            EXPECT_NEAR(go[0].colours[0].a, s.goAlpha, 0.03);
            // GO is 256 wide and centred on 320: 320 - 128 = 192.
            EXPECT_EQ(go[0].numbers[0], 192);
            EXPECT_EQ(go[0].numbers[1], 240);
        }
        EXPECT_FALSE(filledWith(Color(1, 1, 1, 1)));
    }
}

TEST_F(GameplayDrawingTest, PauseHidesTheBoardInBlueAndDarkensTheScene) {
    startPlaying();
    settings.fpsDisplay = true;
    frame();
    EXPECT_TRUE(boardDrawn());
    // With the FPS display on, a playing frame draws one line, and a paused frame draws none.
    EXPECT_EQ(recorder.callsTo("drawLine").size(), 1u);
    tapKey(KEY_SPACE);
    ASSERT_TRUE(play->paused);
    frame();
    EXPECT_FALSE(boardDrawn());
    EXPECT_TRUE(recorder.callsTo("drawLine").empty());
    const auto paused = picturesNamed("PAUSED");
    ASSERT_EQ(paused.size(), 1u);
    // PAUSED is 250 wide and centred: 320 - 125 = 195.
    EXPECT_EQ(paused[0].numbers[0], 195);
    EXPECT_EQ(paused[0].numbers[1], 136);
    EXPECT_TRUE(filledWith(Color(0.5f, 0.5f, 0.25f, 0.25f)));
    // The scene itself went blue before the darkening.
    ticks(1);
    // With the tint set by hand, the paused scene must still draw something in pure blue (0, 0, 1)
    // as its first colour.
    play->tint = Color(0.75f, 0.75f, 0.75f, 1.0f);
    frame();
    bool blue = false;
    for (const RecordedCall& call : recorder.calls)
        if (!call.colours.empty() && call.colours[0].r == 0 && call.colours[0].g == 0 &&
            call.colours[0].b == 1)
            blue = true;
    EXPECT_TRUE(blue);
}

TEST_F(GameplayDrawingTest, TheLossTurnsTheSceneRedAndRaisesAFrameSizedForSkip) {
    for (bool skip : {false, true}) {
        SCOPED_TRACE(skip);
        newBoard();
        LevelListAfterFirst selector(skip);
        currentLevelSelector = &selector;
        startPlaying();
        fillBoard();
        ticks(1);
        frame();
        // The red tint is about half done after 20 ticks and complete by 41, with green at 0 and
        // red at 1.
        EXPECT_NEAR(play->tint.g, 1.0f, 0.05f);
        ticks(20);
        frame();
        EXPECT_NEAR(play->tint.g, 0.5f, 0.05f);
        ticks(21);
        frame();
        EXPECT_FLOAT_EQ(play->tint.g, 0.0f);
        EXPECT_FLOAT_EQ(play->tint.r, 1.0f);
        // Skip adds 60 pixels to the frame, 177 against 117, the same as the 87 - 27 gap between
        // the Retry and skip buttons.
        EXPECT_EQ(play->dialogFrame.h, skip ? 177 : 117);
        EXPECT_EQ(play->yesButton.drawRect.y, int(play->dialogFrame.y) + 27);
        EXPECT_EQ(play->skipButton.drawRect.y, int(play->dialogFrame.y) + 87);
        play.reset();
    }
}

TEST_F(GameplayDrawingTest, TheAimLineShowsOnTheFirstLevelsOnly) {
    struct Case {
        int index;
        int lines;
        float alpha;
    } cases[] = {{1, 1, 0.7f}, {9, 1, 0.3f}, {10, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        newBoard();
        boardOwner->settings.index = std::uint16_t(c.index);
        startPlaying();
        play->cannon.setAim(0.5f);
        frame();
        const auto lines = recorder.callsTo("drawLine");
        ASSERT_EQ(lines.size(), std::size_t(c.lines));
        if (c.lines) {
            // The line runs straight up from 320, 295 to 320, -110 at width 3, clear at its start
            // and at the level's alpha at its end.
            EXPECT_EQ(lines[0].numbers, (std::vector<double>{320, 295, 320, -110, 3}));
            EXPECT_FLOAT_EQ(lines[0].colours[0].a, 0.0f);
            EXPECT_NEAR(lines[0].colours[1].a, c.alpha, 1e-5);
        }
        play.reset();
    }
}

TEST_F(GameplayDrawingTest, TheTargetMarkerBobsJustAboveTheCentreCell) {
    start();
    // A 40x20 marker over the centre at (320, 45).
    EXPECT_EQ(play->targetMarker.x1, 300);
    // A 40-wide marker centred on 320 starts at 300, and x1 equals x2, so its bob is vertical
    // only.
    EXPECT_EQ(play->targetMarker.x2, 300);
    EXPECT_EQ(play->targetMarker.y1, 22);
    EXPECT_EQ(play->targetMarker.y2, 34);
}

TEST_F(GameplayDrawingTest, TheOpponentsFaceChangesWithItsMood) {
    Animation defence("SMILEYS/AVERAGE_DEFENSE/", gameData, true);
    // The two face animations are loaded only to name their first frames, so the recorder can tell
    // the two moods apart.
    Animation offence("SMILEYS/AVERAGE_OFFENSE/", gameData, true);
    ASSERT_NE(defence.get_bmp(0), nullptr);
    ASSERT_NE(offence.get_bmp(0), nullptr);
    recorder.name(*defence.get_bmp(0), "DEFENCE");
    recorder.name(*offence.get_bmp(0), "OFFENCE");
    // Opponent level 2 without the offence flag shows the AVERAGE_DEFENSE face.
    boardOwner->settings.aiLevel = 2;
    boardOwner->offenseFlag = false;
    startPlaying();
    // Past the intro, and far enough into the face's fade-in to be seen.
    ticks(160);
    frame();
    // The first frame makes the face and the second draws it, so the checks read the second frame.
    frame();
    ASSERT_EQ(picturesNamed("DEFENCE").size(), 1u);
    // On the HUD's wood (its top edge at y 303) left of the cannon, clear of the board.
    EXPECT_EQ(picturesNamed("DEFENCE")[0].numbers[0], 164);
    // The face stands at 164, 398, below the wood's top edge at 303.
    EXPECT_EQ(picturesNamed("DEFENCE")[0].numbers[1], 398);
    EXPECT_TRUE(picturesNamed("OFFENCE").empty());

    // The opponent turns to attack: its face follows at the next frame, well before the
    // 20 s a face lasts, and stays the only one.
    boardOwner->offenseFlag = true;
    frame();
    ticks(20);
    frame();
    EXPECT_EQ(play->lastAiName, "AVERAGE_OFFENSE");
    // The mood change replaces the face at once instead of adding a second one, well inside its 20
    // seconds.
    EXPECT_EQ(play->smileys.size(), 1u);
    EXPECT_TRUE(picturesNamed("DEFENCE").empty());
    EXPECT_EQ(picturesNamed("OFFENCE").size(), 1u);
}

TEST_F(GameplayDrawingTest, TheTimeUpCueShowsItsPictureCentred) {
    useProfile(2);
    boardOwner->settings.time = 1000;
    startPlaying();
    ticks(51);
    ASSERT_EQ(play->timeUpState, 1);
    frame();
    const auto cue = picturesNamed("TIME_UP");
    ASSERT_EQ(cue.size(), 1u);
    // The 200 by 100 cue is centred on the 640 by 480 screen: 320 - 100 = 220 and 240 - 50 = 190.
    EXPECT_EQ(cue[0].numbers[0], 220);
    EXPECT_EQ(cue[0].numbers[1], 190);
}

} // namespace
