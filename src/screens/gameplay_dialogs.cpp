// How a level ends: the loss tests and dialog, the quit dialog and leaving the score screen.
#include "screens/gameplay.hpp"

#include "core/input.hpp"
#include "core/log_channel.hpp"
#include "core/profile.hpp"
#include "core/settings.hpp"
#include "game/game_sound.hpp"
#include "gui/gui.hpp"
#include "widgets/level_selector.hpp"

#include <allegro.h>

namespace {

// Every dialog button is 150 by 64, placed with its top-left corner at (x, y).
void setButton(widgets::Button& button, const char* text, int x, int y) {
    button.attributes["text"] = text;
    button.drawRect = Widget::Rect{x, y, 150, 64};
}

// The levels that close a set: winning them leads to the end of the game.
bool closesASet(int index) {
    return index == 60 || index == 120 || index == 180;
}

} // namespace

// False when there is no level selector.
bool Gameplay::nextLevelPlayable() {
    return currentLevelSelector && currentLevelSelector->isLevelPlayable(1);
}

void Gameplay::applyProfileSettings() {
    // Without a profile the settings' own volumes come back, so no pause leaves its quarter.
    if (currentProfile)
        currentProfile->applySettings();
    else
        settings.applyVolumes();
}

widgets::Button* Gameplay::runDialogButtons(std::initializer_list<widgets::Button*> buttons) {
    // Hits use the design coordinates. Motion is judged on the raw coordinates.
    const int px = pointer.designX;
    const int py = pointer.designY;
    const bool moved = pointer.x != previousPointer.x || pointer.y != previousPointer.y;
    // Raw bits: the press and the release alone choose, whichever button is the primary.
    const bool pressed = pointer.buttons != 0 && previousPointer.buttons == 0;
    const bool letGo = pointer.buttons == 0 && previousPointer.buttons != 0;
    widgets::Button* chosen = nullptr;
    for (widgets::Button* button : buttons) {
        const Widget::Rect& r = button->drawRect;
        // The test is strict, so the button's border pixels count as outside.
        const bool inside = r.x < px && px < r.x + r.w && r.y < py && py < r.y + r.h;
        if (!inside) {
            button->onLeave();
            continue;
        }
        if (moved)
            button->onHover();
        // Each inside button gets its own click or release. Only the first one released is
        // returned, but later buttons still receive the event.
        if (pressed) {
            button->onClick();
        } else if (letGo) {
            button->onRelease();
            if (!chosen)
                chosen = button;
        }
    }
    return chosen;
}

void Gameplay::endOfLevelTests() {
    if (centreWasHit)
        return;
    // Time only ends a level above difficulty 1.
    const bool timeCounts = currentProfile && currentProfile->difficulty > 1;
    const bool timeOut = timeCounts && levelTimer.expired();
    // A new loss starts only from state 0. Overflow goes straight to -1; a time-out first runs the
    // 1.5 s cue in state 1.
    if ((board->checkOverflow() || timeOut) && timeUpState == 0) {
        if (timeOut) {
            dialogTitle = "Time up! Retry?";
            timeUpState = 1;
            timeUpTimer.start(1500);
            playGameSound("gameplay::record scratch");
        } else {
            dialogTitle = "Out of room! Retry?";
            if (!levelTimer.expired())
                levelTimer.pause();
            timeUpState = -1;
        }
    }
    // When the cue ends the loss follows, unless a centre hit has reset the state to 0 in the
    // meantime.
    if (timeUpState == 1 && timeUpTimer.expired())
        timeUpState = -1;
    // This runs once per loss, since lost stays set. The frame starts at y 1000 and slides in from
    // there.
    if (!lost && timeUpState == -1) {
        lost = 1;
        dialogFrame.y = 1000.0f;
        setButton(yesButton, "Yes", 167, 208);
        setButton(noButton, "No", 322, 208);
        setButton(skipButton, "Skip", 244, 268);
        redFadeTimer.start(800);
        clearReleaseFlag();
        playGameMusic("level_lost", 0.02f);
    }
}

bool Gameplay::lossDialog(bool& frozen) {
    playStats.record(PlayStats::lostEnd, score);
    frozen = true;
    // Each tick closes a thirtieth of the gap to 181: from 1000 the first tick gives about 972.7.
    dialogFrame.y += (181.0f - dialogFrame.y) / 30.0f;

    widgets::Button* chosen = runDialogButtons({&yesButton, &noButton, &skipButton});
    if (chosen) {
        applyProfileSettings();
        // Yes replays and No returns to the menus. Skip goes to the next level only if it is
        // playable; otherwise the choice is dropped and the dialog stays open.
        if (chosen == &yesButton)
            resultValue = resultReplay;
        else if (chosen == &noButton)
            resultValue = resultMenus;
        else if (nextLevelPlayable())
            resultValue = resultNextLevel;
        else
            chosen = nullptr;
    }
    if (chosen) {
        fadeOutGameMusic(0.01f);
        return true;
    }
    // While the dialog stays open the board's rotation is eased each tick.
    board->easeRotation();
    return false;
}

bool Gameplay::leaveScoreScreen() {
    // The first release while the tally still runs only skips the tally. A release after it is
    // done leaves the screen.
    if (!checkReleaseFlag())
        return false;
    if (!score.done) {
        score.skipTally();
        return false;
    }
    score.done = false;
    applyProfileSettings();
    fadeOutGameMusic(0.01f);
    resultValue = resultWon;
    playStats.record(PlayStats::wonEnd, score);
    // After levels 60, 120 and 180 the menus get a winGame action, then a restart action.
    if (closesASet(board->settings.index)) {
        if (activeGui) {
            activeGui->pushAction("winGame", nullptr);
            activeGui->pushAction("restart", nullptr);
        } else {
            errorLog << "Warning, no menu page to take the end of the game; level "
                     << board->settings.index << " won without it.\n";
        }
    }
    return true;
}

void Gameplay::quitDialogOpening() {
    hints.reset();
    // The quit dialog reuses the Yes and No positions of the loss dialog.
    setButton(yesButton, "Yes", 167, 208);
    setButton(noButton, "No", 322, 208);
    quitDialogOpen = true;
    clearReleaseFlag();
    // The open dialog stops play by itself; the paused flag keeps what the player chose.
    if (!paused)
        pauseEverything();
}

bool Gameplay::quitDialog() {
    widgets::Button* chosen = runDialogButtons({&yesButton, &noButton});
    // No resumes play only if it wasn't paused before the dialog opened, so a pause the player
    // chose stays.
    if (chosen == &noButton) {
        if (!paused) {
            resumeEverything();
            screenSeam().switchedAway();
        }
        quitDialogOpen = false;
        hints.reset();
        return false;
    }
    if (chosen == &yesButton) {
        applyProfileSettings();
        resultValue = resultMenus;
        fadeOutGameMusic(0.01f);
        playStats.record(PlayStats::quitEnd, score);
        return true;
    }
    return false;
}
