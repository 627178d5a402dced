/*
 * Runs one level as a GuiState, one logic call per tick. Until the GO cue ends, logic only
 * advances the cues. After that it reads the pointer and keys once, then runs the loss tests and
 * dialogs, the score tally, the centre's fall and win, pausing, aiming and the quit dialog, in
 * that order. A centre hit starts the slowdown and fall timers (or a cheese bonus round); when
 * they finish the centre is emptied and win runs. The latch fields keep each key as it was last
 * tick, so released sees a key going up. The constructor registers the object in currentGameplay
 * and boardInPlay, and the destructor clears them.
 */
#include "screens/gameplay.hpp"

#include "core/input.hpp"
#include "core/log_channel.hpp"
#include "core/profile.hpp"
#include "game/cheese_bonus_round.hpp"
#include "game/game_sound.hpp"
#include "media/data_file.hpp"
#include "media/draw.hpp"

#include <allegro.h>

#include <algorithm>
#include <cstdlib>

Gameplay* currentGameplay = nullptr;

namespace {

// Effect numbers for addEmitter: the first two start at a centre hit, the third is the ambient
// emitter added by the constructor.
constexpr int firstCentreEffect = 6;
constexpr int secondCentreEffect = 16;
constexpr int ambientEffect = 13;

// The keys a tick of play reads.
struct HeldKeys {
    bool space;
    bool p;
    bool pause;
    bool esc;
    bool tab;
};

// Each key is read from the screen seam once per call.
HeldKeys heldKeysNow() {
    ScreenSeam& seam = screenSeam();
    return HeldKeys{seam.keyHeld(KEY_SPACE), seam.keyHeld(KEY_P), seam.keyHeld(KEY_PAUSE),
                    seam.keyHeld(KEY_ESC), seam.keyHeld(KEY_TAB)};
}

} // namespace

// pauseKeyState starts as the pause key's current state. Any later change of that state toggles
// the pause, so a key already held at the start does nothing.
Gameplay::Gameplay(Circles* board)
    : board(board), background(board->settings.background, gameData, true),
      pausedImage("misc/paused/", gameData, true), readyImage("HUD/READY/", gameData, true),
      goImage("HUD/GO/", gameData, true), timeUpImage("GAMEPLAY/TIME_UP/", gameData, true),
      uiMode(board->settings.uiMode), pauseKeyState(screenSeam().keyHeld(KEY_PAUSE)),
      cursor("gui/cursor/", gameData, true) {
    ScreenSeam& seam = screenSeam();
    pointer = seam.readPointer();
    previousPointer = pointer;
    // Puts the system pointer at the screen centre, the point inputStep measures its offsets from.
    seam.setMousePosition(seam.modeWidth() / 2, seam.modeHeight() / 2);
    lastAiName = aiLevelName(*board);
    placeTargetMarker();
    currentGameplay = this;
    boardInPlay = board;
    playStats.levelId = board->settings.index;
    shooter.pickBalls(*board);
    ambientEffects.addEmitter(ambientEffect, 320, 240);
    // A switch away from before the level must not pause it.
    seam.switchedAway();
    elapsedSeconds = 0;
    score.done = false;
    board->dangerLevel = 0;
    // The timers give READY at 1 s and GO at 2 s. The level timer starts but is paused at once,
    // and cueTick resumes it at GO, so level time counts from GO.
    board->startIntro(1000);
    readyTimer.start(1000);
    goTimer.start(2000);
    introTimer.start(5000);
    setLevelTimerFromLevel();
    levelTimer.pause();
}

Gameplay::~Gameplay() {
    setDrawOffset(0, 0);
    // Clears the globals only while they still name this object, so a newer Gameplay that has
    // registered itself stays registered.
    if (currentGameplay == this) {
        currentGameplay = nullptr;
        boardInPlay = nullptr;
    }
    cheeseRound.reset();
    // Leaving while paused or in the quit dialog must not leave the menus' timers frozen.
    stopwatch::resumeAll();
}

void Gameplay::placeTargetMarker() {
    // The marker bobs just above the centre cell, by the size of its own picture.
    const Bitmap* marker = targetMarker.image.get_bmp(0);
    // With no picture the marker keeps the corners it was built with.
    if (!marker)
        return;
    const int x = centreX() - marker->w / 2;
    // With a 32×20 marker and the centre at (320, 240), x is 304 and the marker bobs between y 217
    // and 229.
    targetMarker.setCorners(x, centreY() - marker->h - 3, x, centreY() - marker->h + 9);
}

int Gameplay::centreX() const {
    return board->cells()[0].gridX;
}

int Gameplay::centreY() const {
    return board->cells()[0].gridY;
}

void Gameplay::setLevelTimerFromLevel() {
    // A level without time runs out at once rather than after a wrapped unsigned.
    levelTimer.start(std::uint32_t(std::max(0, board->settings.time)));
}

LogicResult Gameplay::logic(StateRunner&) {
    // Before GO nothing reads input and no loss test runs.
    if (!goDone) {
        cueTick();
        return LogicResult::keepRunning;
    }

    // One look at the pointer, its buttons and the keys serves the whole tick: Allegro's thread
    // changes them at any moment, and a release between two looks would be seen by neither.
    pointer = screenSeam().readPointer();
    const HeldKeys keys = heldKeysNow();

    // frozen is set during the slowdown, during the fall and in the loss dialog. While it is set,
    // the player can't pause, resume or open the quit dialog.
    bool frozen = false;
    float rotationSpeed = board->settings.rotationSpeed;
    Circle& centre = board->cells()[0];

    // The tests run first so that a loss found this tick opens its dialog in the same tick.
    if (!lost)
        endOfLevelTests();
    if (lost && lossDialog(frozen))
        return LogicResult::endLoop;
    if (levelComplete && !quitDialogOpen)
        score.tick();

    if (!slowdownTimer.expired()) {
        // The speed drops linearly with elapsed time. With 0.02 and 700 ms elapsed it is 0.02 -
        // 700 × 0.02 / 3500 = 0.016.
        rotationSpeed -= float(slowdownTimer.elapsed()) * rotationSpeed / 3500.0f;
        frozen = true;
    } else if (!fallTimer.expired()) {
        rotationSpeed = 0.0f;
        frozen = true;
    }

    // The centre is emptied once the slowdown is over but the fall still runs. fallSoundPlayed
    // keeps the sound to one play.
    if (!fallTimer.expired() && slowdownTimer.expired()) {
        centre.type = NO_BALL;
        if (!fallSoundPlayed) {
            fallSoundPlayed = true;
            playGameSound("gameplay::byte destroyed");
        }
    }

    // win runs once: it sets levelComplete, which stops this test.
    if (fallTimer.expired() && centre.type == NO_BALL && !levelComplete)
        win();
    if (levelComplete && leaveScoreScreen())
        return LogicResult::endLoop;

    if (!paused && !quitDialogOpen) {
        board->updateEffects();
        centreEffects.update();
    }
    hints.update(pointer.buttons, keys.tab);

    // Each tick of the bonus round pops the whole board before the mice are released and the round
    // is updated.
    if (cheeseRound) {
        board->popAll();
        cheeseRound->releaseMice(mice, board);
        cheeseRound->update(&score);
    }

    // The edges are computed once, so the pause branch and the resume branch test the same
    // release.
    const bool spaceReleased = released(spaceLatch, keys.space);
    const bool pReleased = released(pLatch, keys.p);
    const bool pauseKeyNow = keys.pause;
    if (!lost && !paused && !levelComplete && !quitDialogOpen) {
        mice.update();
        // The shooter and the board's growth wait until the fall timer has run out.
        if (fallTimer.expired()) {
            bool hit = false;
            shooter.update(*board, score, &mice, &hit);
            if (!cheeseRound) {
                mice.spawn(*board, false);
                board->reproduce();
                if (hit)
                    centreHit();
            } else if (cheeseRound->finished()) {
                centre.type = NO_BALL;
            }
        }
        // This call is made every tick of play. Elsewhere (the constructor, resume) it is called
        // only to drop a pending switch.
        const bool switchedAway = screenSeam().switchedAway();
        // Pause comes from a switch away, a release of Space or P, or any change of the pause key.
        // The pausing tick skips inputStep.
        if ((switchedAway || spaceReleased || pReleased || pauseKeyNow != pauseKeyState) &&
            !frozen) {
            hints.reset();
            pauseKeyState = pauseKeyNow;
            pauseEverything();
            paused = true;
        } else {
            inputStep(rotationSpeed);
        }
    } else if (spaceReleased || pReleased || pauseKeyNow != pauseKeyState) {
        // pauseKeyState follows the key even when no resume follows, so a toggle made during a
        // dialog or the fall is not acted on later.
        pauseKeyState = pauseKeyNow;
        if (!frozen && !levelComplete && !quitDialogOpen) {
            resumeEverything();
            paused = false;
            hints.reset();
            // A switch away made while paused is dropped here, so it can't pause play again at
            // once.
            screenSeam().switchedAway();
        }
    }

    if (quitDialogOpen) {
        if (quitDialog())
            return LogicResult::endLoop;
    } else if (released(escLatch, keys.esc) && !frozen && !levelComplete) {
        quitDialogOpening();
    }

    if (released(tabLatch, keys.tab))
        shooter.swapBalls(false);
    // Without a colour on the board the cannon has nothing to aim.
    if (shooter.current == 0)
        cannon.setAim(0.5f);

    // The latches are saved last. Each early return ends the loop, so no tick is left with stale
    // latches.
    previousPointer = pointer;
    tabLatch = keys.tab;
    pLatch = keys.p;
    spaceLatch = keys.space;
    escLatch = keys.esc;
    return LogicResult::keepRunning;
}

// The READY sound plays once after 1 s. Once goTimer expires, goDone makes logic stop calling
// this, so GO, the level music and the level timer's resume each happen once.
void Gameplay::cueTick() {
    if (!readyTimer.expired())
        return;
    if (!readyPlayed) {
        readyPlayed = true;
        playGameSound("voc::ready");
    }
    if (goTimer.expired()) {
        goDone = true;
        playGameSound("voc::go");
        playGameMusic(board->settings.music, 1.0f);
        levelTimer.resume();
    }
}

void Gameplay::inputStep(float rotationSpeed) {
    int bits = pointer.buttons;
    // Swaps bits 0 and 1 and keeps the rest: 1 becomes 2, 3 stays 3, 5 becomes 6.
    if (currentProfile && currentProfile->swapButtons)
        bits = (bits & ~3) | ((bits & 1) << 1) | ((bits & 2) >> 1);

    // After a centre hit elapsedSeconds stays at the value centreHit fixed. A run-out 90000 ms
    // level gives 90, and a negative time gives 0.
    if (!centreWasHit) {
        const int time = board->settings.time;
        elapsedSeconds =
            levelTimer.expired() ? std::max(0, time) / 1000 : int(levelTimer.elapsed() / 1000);
    }

    ScreenSeam& seam = screenSeam();
    const int width = seam.modeWidth();
    // offset is the pointer's distance from the screen centre; dx is how far it moved since the
    // last tick.
    const int offset = pointer.x - width / 2;
    const int dx = offset - pointerOffset;
    pointerOffset = offset;
    // At width 640, x below 100 or above 540, or y below 100, puts the pointer back at the centre.
    // pointerOffset returns to 0 to match.
    if (std::abs(offset) > width / 2 - 100 || pointer.y < 100) {
        pointerOffset = 0;
        seam.setMousePosition(width / 2, seam.modeHeight() / 2);
    }
    // Outside the playing state of a bonus round the pointer is still recentred but nothing aims
    // or fires.
    if (cheeseRound && cheeseRound->state != CheeseBonusRound::playing)
        return;

    const float w = float(width);
    // Motion is a fraction of the screen width: 64 px at width 640 is 0.1.
    const float motion = float(dx) / w;
    // Mode 1 aims with the pointer, or rotates the board while bit 1 (after the swap) is held.
    // Mode 2 rotates the board on its own and aims with the pointer. Other modes neither aim nor
    // fire.
    if (uiMode == 1) {
        if (!(bits & 2)) {
            cannon.setAim(cannon.aim + motion);
        } else {
            board->rotation += motion;
            cannon.rotorAngle -= motion;
        }
    } else if (uiMode == 2) {
        board->rotation += rotationSpeed;
        cannon.rotorAngle -= rotationSpeed;
        cannon.setAim(cannon.aim + motion);
    } else {
        return;
    }
    // Held, not edge-triggered: the shooter fires whenever it is ready.
    if (bits & 1) {
        shooter.aim = cannon.aim;
        shooter.launch();
    }
}

void Gameplay::pauseEverything() {
    playGameSound("gameplay::pause");
    // The volume is saved before it is cut to a quarter, and resumeEverything restores exactly
    // that value.
    savedMusicVolume = getGameMusicVolume();
    setGameMusicVolume(savedMusicVolume * 0.25f);
    // Every stopwatch stops, the level timer among them, so paused time does not count.
    stopwatch::pauseAll();
    tint = Color(0.75f, 0.75f, 0.75f, 1.0f);
}

void Gameplay::resumeEverything() {
    playGameSound("gameplay::unpause");
    setGameMusicVolume(savedMusicVolume);
    stopwatch::resumeAll();
    // The mice pick up where they were instead of running the frames they missed.
    mice.resume();
    tint = Color(1.0f, 1.0f, 1.0f, 1.0f);
}

void Gameplay::centreHit() {
    // The timer stops first, so the seconds taken here are the final elapsed time.
    levelTimer.pause();
    const int time = board->settings.time;
    elapsedSeconds =
        levelTimer.expired() ? std::max(0, time) / 1000 : int(levelTimer.elapsed() / 1000);
    centreWasHit = true;
    // A hit during the time-up cue wins: the cue is dropped.
    timeUpState = 0;
    // Level indexes that are multiples of ten (0 included) get a bonus round and start with no
    // mice and zeroed counts. Other levels get a 4 s fall. Both get the 1.5 s slowdown.
    if (board->settings.index % 10 == 0) {
        cheeseRound = std::make_unique<CheeseBonusRound>(5);
        mice.removeAll();
        mice.caught = 0;
        mice.escaped = 0;
    } else {
        fallTimer.start(4000);
    }
    slowdownTimer.start(1500);
    fadeOutGameMusic(0.01f);
    playGameSound("gameplay::fall");
    centreEffects.clearEmitters();
    centreEffects.addEmitter(firstCentreEffect, centreX(), centreY() + 16);
    centreEffects.addEmitter(secondCentreEffect, centreX(), centreY() + 16);
    score.addClearBonus();
    board->popAll();
}

void Gameplay::win() {
    const int time = board->settings.time;
    playGameMusic("level_complete", 1.0f);
    // Clears the flag that leaveScoreScreen checks, so leaving the score screen needs a new
    // release.
    clearReleaseFlag();
    score.addCompletionBonus();
    score.done = false;
    // The bonus is the time left in ms. For 90000 ms and 30 s taken it is 60000. The half-time
    // star then needs under 45 s and the third-time star under 30 s, so 30 s earns only the first.
    score.addTimeBonus(std::max(0, time - elapsedSeconds * 1000));
    if (elapsedSeconds < time / 2000)
        score.setHalfTimeStar();
    if (elapsedSeconds < time / 3000)
        score.setThirdTimeStar();
    score.finish(board->settings.index);
    levelComplete = true;
    gameLog << "Level " << board->settings.index << " complete.\n";
}
