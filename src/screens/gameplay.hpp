// One level in play, from READY to a win, a loss or a quit; its result tells the menus what
// to do next.
#pragma once

#include "core/frame_loop.hpp"
#include "core/input.hpp"
#include "core/stopwatch.hpp"
#include "game/board.hpp"
#include "game/cannon.hpp"
#include "game/hud.hpp"
#include "game/idle_hint.hpp"
#include "game/level_score.hpp"
#include "game/mouse_manager.hpp"
#include "game/particles.hpp"
#include "game/play_stats.hpp"
#include "game/shooter.hpp"
#include "gui/window_frame.hpp"
#include "media/animation.hpp"
#include "media/color.hpp"
#include "media/data_file.hpp"
#include "media/transition.hpp"
#include "widgets/button.hpp"

#include <initializer_list>
#include <memory>
#include <string>

class CheeseBonusRound;

// What the menus do once a level's loop has ended.
enum GameplayResult { resultWon = 0, resultReplay = 1, resultMenus = -1, resultNextLevel = -2 };

class Gameplay : public GuiState {
public:
    // The board is loaded already and stays the caller's.
    explicit Gameplay(Circles* board);
    ~Gameplay() override;
    Gameplay(const Gameplay&) = delete;
    Gameplay& operator=(const Gameplay&) = delete;

    void draw() override;
    LogicResult logic(StateRunner& runner) override;
    int result() override { return resultValue; }
    void setFps(int value) override { fps = value; }

    std::string playStatsRecord() const { return playStats.line(); }
    // The laser of the first levels, from the cannon toward the aim.
    void drawAimLine();

    // Where the centre cell sits on the screen: the firework and the smileys start there.
    int centreX() const;
    int centreY() const;

    Circles* board;
    MouseManager mice{5000, 15000};
    stopwatch readyTimer;
    bool readyPlayed = false;
    stopwatch goTimer;
    stopwatch introTimer;
    bool goDone = false;
    std::string dialogTitle;
    Animation background;
    Animation pausedImage;
    Animation readyImage;
    Animation goImage;
    Animation timeUpImage;
    Hud hud;
    int fps = 0;
    int pointerOffset = 0;
    int uiMode;
    Cannon cannon;
    BoardView minimap{72, 403, 0.15f};
    Shooter shooter;
    bool tabLatch = false;
    bool pLatch = false;
    bool spaceLatch = false;
    bool escLatch = false;
    bool pauseKeyState;
    bool paused = false;
    bool quitDialogOpen = false;
    int lost = 0;
    // 0 nothing, 1 the time-up cue runs, -1 the level is to be lost.
    int timeUpState = 0;
    float savedMusicVolume = 1.0f;
    bool levelComplete = false;
    int resultValue = resultWon;
    Color tint;
    stopwatch fallTimer;
    stopwatch slowdownTimer;
    bool fallSoundPlayed = false;
    ParticleSystem centreEffects;
    ParticleSystem ambientEffects;
    WindowFrame dialogFrame{0, 0, 0, 0};
    widgets::Button yesButton{0, 0, 0};
    widgets::Button noButton{0, 0, 0};
    widgets::Button skipButton{0, 0, 0};
    Animation cursor;
    stopwatch levelTimer;
    stopwatch redFadeTimer;
    stopwatch timeUpTimer;
    // The pointer as this tick read it, and as the tick before did.
    PointerReading pointer;
    PointerReading previousPointer;
    int elapsedSeconds = 0;
    LevelScore score;
    IdleHintOverlay hints;
    PlayStats playStats;
    TransitionList smileys;
    std::string lastAiName;
    BobbingSprite targetMarker{0, 0, 0, 0, "GAMEPLAY/TARGETTING/", gameData};
    std::unique_ptr<CheeseBonusRound> cheeseRound;
    // Once the centre is hit the level can only be won: the loss tests stop.
    bool centreWasHit = false;

private:
    void cueTick();
    void endOfLevelTests();
    // The loss dialog; true when the player chose and the level ends.
    bool lossDialog(bool& frozen);
    // True when the player leaves the finished score screen.
    bool leaveScoreScreen();
    void quitDialogOpening();
    // True when Yes ends the level.
    bool quitDialog();
    void centreHit();
    void win();
    void inputStep(float rotationSpeed);
    void pauseEverything();
    void resumeEverything();
    // The first of the buttons released over this tick, or null.
    widgets::Button* runDialogButtons(std::initializer_list<widgets::Button*> buttons);
    void applyProfileSettings();
    // Whether the level list lets the loss dialog skip to the next level.
    static bool nextLevelPlayable();
    static bool released(bool latch, bool heldNow) { return latch && !heldNow; }
    void setLevelTimerFromLevel();
    void placeTargetMarker();
};

// The level in play, null between levels.
extern Gameplay* currentGameplay;
