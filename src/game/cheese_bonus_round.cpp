/*
 * Runs the cheese bonus round. The constructor makes one looping standing mouse per mouse and
 * starts a 2 s step timer. update moves state from waiting through ready and go to playing, then
 * to won or lost once every mouse is caught or decided, and scores once. releaseMice spawns mice
 * one release at a time and copies the manager's caught and escaped counts, which update then
 * judges. draw shows each state, and finished turns true when the result time runs out. States are
 * compared by order, so waiting, ready, go and playing must keep theirs.
 */
#include "game/cheese_bonus_round.hpp"

#include "core/input.hpp"
#include "core/profile.hpp"
#include "game/game_sound.hpp"
#include "game/level_score.hpp"
#include "game/mouse_manager.hpp"
#include "media/data_file.hpp"
#include "media/draw.hpp"
#include "media/text_printer.hpp"

#include <algorithm>

namespace {

constexpr std::uint32_t releaseMs = 2000;
constexpr std::uint32_t resultMs = 7000;
constexpr std::uint32_t tallyStepMs = 333;
// The tally's panel: a margin of 10 px round the five cells of 47 px from (202, 150).
constexpr int tallyPanelX = 192;
constexpr int tallyPanelY = 140;
// Five cells of 47 plus a 10 px margin each side, less 3: 252 px.
constexpr int tallyPanelWidth = 5 * 47 + 20 - 3;

const char* fireButtonImage() {
    return currentProfile && currentProfile->swapButtons ? "MISC/MOUSE/RMB/" : "MISC/MOUSE/LMB/";
}

// The share of the step stopwatch's time that has passed.
float stepShare(const stopwatch& step) {
    const std::uint32_t duration = step.getDuration();
    return duration ? float(step.elapsed()) / float(duration) : 1.0f;
}

} // namespace

CheeseBonusRound::CheeseBonusRound(int mice)
    : tallyCross("GAMEPLAY/BONUS/TALLYCROSS/", gameData, true),
      readyImage("HUD/READY/", gameData, true), goImage("HUD/GO/", gameData, true),
      button(fireButtonImage(), gameData, true), total(mice) {
    standing.reserve(std::size_t(std::max(0, mice)));
    for (int i = 0; i < mice; ++i) {
        standing.emplace_back("GAMEPLAY/MOUSE_STANDING/", gameData, true);
        standing.back().restartWithRandomDelay(PLAY_LOOP);
    }
    stepTimer.start(2000);
    // The click that starts the round must come after it began.
    clearReleaseFlag();
}

void CheeseBonusRound::releaseMice(MouseManager& mice, Circles* board) {
    if (state == won || state == lost)
        return;
    // Spawning stops once released passes total or no board is given, and the timer is then not
    // restarted.
    if (releaseTimer.state() == -1) {
        released += 1;
        if (released <= total && board) {
            mice.spawn(*board, true);
            releaseTimer.start(releaseMs);
        }
    }
    // update decides on these copies, so it sees the counts from the last releaseMice call.
    caught = mice.caught;
    escaped = mice.escaped;
}

void CheeseBonusRound::update(LevelScore* score) {
    bool advance = stepTimer.state() == -1;
    if (state == waiting)
        advance = checkReleaseFlag();
    // Waiting advances only on the release flag. Ready and go each last 1000 ms of the step timer.
    if (advance && state < playing) {
        state += 1;
        if (state == ready) {
            playGameSound("voc::ready");
            stepTimer.start(1000);
        } else if (state == go) {
            playGameSound("voc::go");
            stepTimer.start(1000);
        } else if (state == playing) {
            // The first mouse comes at the next tick.
            releaseTimer.start(1);
        }
    }
    if (state != playing)
        return;
    // Won is checked first, so all caught wins whatever has escaped. With 5 mice, 3 caught and 2
    // escaped is lost.
    if (caught >= total)
        state = won;
    else if (caught + escaped >= total)
        state = lost;
    else
        return;
    resultTimer.start(resultMs);
    // Reached once: state has left playing, so later calls return early.
    if (score)
        points = score->addCheeseBonus(caught, total);
    tallyTimer.start(tallyStepMs);
    tallyCounter = 0;
}

bool CheeseBonusRound::finished() {
    return (state == won || state == lost) && resultTimer.expired();
}

void CheeseBonusRound::draw(const Color& tint) {
    const Color white(1, 1, 1, 1);
    switch (state) {
    case waiting: {
        TextPrinter text(320, 40, tint, 1);
        text << "Shoot all 5 mice before they\nget away and earn the cheese.\n";
        // The hint fades in over the last 200 ms of the first two seconds, then stays.
        text.color = Color(1, 0.4f, 0.4f, std::max(0.0f, 10.0f * stepShare(stepTimer) - 9.0f));
        text << "\nHint: Don't forget to spin\nthe battlefield using your\nsecondary mouse "
                "button.";
        if (const Bitmap* frame = button.currentFrame()) {
            drawSprite(frame, 232, 240, white);
            TextPrinter(264, 275, tint, 0) << "to begin.";
        }
        break;
    }
    case ready:
        if (const Bitmap* frame = readyImage.currentFrame())
            drawSprite(frame, 192, 240, tint);
        break;
    case go:
        // Hidden for 200 ms, then full until about 230 ms, fading to 0 at 1000 ms. At 500 ms the
        // fade is 0.65.
        if (stepTimer.elapsed() > 200) {
            if (const Bitmap* frame = goImage.currentFrame()) {
                const float fade = std::min(1.0f, 1.3f - 1.3f * stepShare(stepTimer));
                drawSprite(frame, 192, 240, tint * Color(1, 1, 1, fade));
            }
        }
        break;
    case won:
    case lost: {
        if (state == won)
            TextPrinter(320, 250, white, 1) << "Cheese Bonus, 1000 points!";
        // The tally advances one step per 333 ms, and only while this draws.
        if (tallyTimer.expired()) {
            tallyCounter += 1;
            tallyTimer.start(tallyStepMs);
        }
        const float shade =
            tallyCounter == 0 ? 0.3f * float(tallyTimer.elapsed()) / float(tallyStepMs) : 0.3f;
        fillRect(0, 0, 640, 480, tint * Color(0, 0, 0, shade));
        const int decided = caught + escaped;
        // Cells appear one per step up to the decided count, then marks follow. With 5 decided and
        // a counter of 7, five cells show and the first two are marked. Before that, marked is
        // negative and nothing is marked.
        if (tallyCounter != 0)
            drawTally(std::min(tallyCounter, decided), tallyCounter - decided, tint);
        break;
    }
    default:
        break;
    }
}

void CheeseBonusRound::drawTally(int cells, int marked, const Color& tint) {
    // The tally sits on a dark panel so it reads over any board; every mouse is seen from the
    // front, a caught one crossed out, an escaped one dimmed.
    const int rows = (int(standing.size()) + 4) / 5;
    fillRect(tallyPanelX, tallyPanelY, tallyPanelWidth, 18 + 47 * std::max(1, rows),
             tint * Color(0.06f, 0.03f, 0.02f, 0.75f));
    for (int i = 0; i < cells; ++i) {
        const int x = 202 + 47 * (i % 5);
        const int y = 150 + 47 * (i / 5);
        Animation* mouse = i < int(standing.size()) ? &standing[std::size_t(i)] : nullptr;
        const Bitmap* frame = mouse ? mouse->currentFrame() : nullptr;
        // The first caught cells are crossed out, and the marked ones after them are dimmed.
        if (i < marked && i < caught) {
            if (frame)
                drawSprite(frame, x, y, tint);
            if (const Bitmap* cross = tallyCross.currentFrame())
                drawSprite(cross, x, y + 10, tint);
        } else if (frame) {
            drawSprite(frame, x, y, i < marked ? Color(1, 1, 1, 0.69f) : tint);
        }
    }
}
