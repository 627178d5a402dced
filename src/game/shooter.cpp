#include "game/shooter.hpp"

#include "core/circle_constants.hpp"
#include "core/log_channel.hpp"
#include "game/game_sound.hpp"
#include "game/level_score.hpp"
#include "game/mouse_manager.hpp"

#include <cmath>
#include <string>

namespace {

constexpr int mouseHitPoints = 45;
// A mouse is hit within 15 pixels plus this of the ball.
constexpr int mouseReach = 16;
// The next ball waits below the cannon.
constexpr int nextBallX = 304;
constexpr int nextBallY = 445;

// The pits never come out of the cannon.
int drawShotType(Circles& board, bool weighted) {
    int type;
    do
        type =
            weighted ? board.chooseWeightedType(false, false) : board.chooseSpawnType(false, false);
    while (type == PIT);
    return type;
}

} // namespace

Shooter::Shooter() = default;

Shooter::~Shooter() {
    deleteScorePopups(popups);
}

void Shooter::pickBalls(Circles& board) {
    if (current != none)
        return;
    current = drawShotType(board, true);
    next = drawShotType(board, true);
}

bool Shooter::swapBalls(bool forced) {
    if (!forced && (swapping || flying || reloadCounter < 1))
        return false;
    swapping = true;
    showCurrentWhileSwapping = true;
    swapTimer.start(swapMs);
    return true;
}

bool Shooter::reload(Circles& board) {
    trailEffects.clearEmitters();
    // The new type goes below: the swap moves the waiting ball up into the cannon.
    current = drawShotType(board, false);
    const bool swapped = swapBalls(true);
    showCurrentWhileSwapping = false;
    return swapped;
}

void Shooter::launch() {
    // Nothing to fire while the board gave no colour: a centre ball would win unseen.
    if (flying || reloadCounter < 1 || swapping || current < 1)
        return;
    trailEffects.addEmitter(effect::launchTrail, int(x), int(y + 16));
    playGameSound("gameplay::ball launched");
    flying = true;
    launchAim = aim;
}

void Shooter::endShot(Circles& board) {
    reloadCounter = -reloadDelay;
    flying = false;
    x = restX;
    y = restY;
    reload(board);
}

void Shooter::toBoardFrame(const CirclesBase& board, double x, double y, double& boardX,
                           double& boardY) {
    const Circle& centre = board.cells()[0];
    const double cx = centre.gridX;
    const double cy = centre.gridY;
    const double phi = std::atan2(x - cx, y - cy);
    const double d = std::hypot(x - cx, y - cy);
    const double psi = (1.0 - double(board.rotation)) * 2 * pi + phi;
    boardX = cx + std::sin(psi) * d;
    boardY = cy + std::cos(psi) * d;
}

void Shooter::fly(Circles& board, LevelScore& card, MouseManager* mice, bool* centreHit) {
    const double theta = (1.0 - double(launchAim) * 0.25) * 2 * pi - 3 * pi / 4;
    y += std::cos(theta) * speed;
    x += std::sin(theta) * speed;

    toBoardFrame(board, x, y, boardX, boardY);
    ball.type = current;
    ball.gridX = int(boardX);
    ball.gridY = int(boardY);

    int points = 0;
    if (mice) {
        // Mice in the air or already dying are flown past.
        GameMouse* mouse = mice->mouseAt(ball.gridX, ball.gridY, mouseReach);
        if (mouse && !mouse->moving && !mouse->isHit) {
            hitEffects.addEmitter(effect::mouseHit, int(mouse->x), int(mouse->y));
            mouse->hit();
            card.bonusPoints += mouseHitPoints;
            scoreCounter.show(card.total());
            points = mouseHitPoints;
        }
    }
    board.computePolar(ball);

    bool missed = false;
    centreReached = false;
    Circle* caughtIn = nullptr;
    if (board.catchBall(ball, &centreReached, &caughtIn)) {
        endShot(board);
        if (caughtIn && caughtIn->ownsMouseHole()) {
            stopMouseHole();
            points += card.addHoleBonus(centreReached);
            scoreCounter.show(card.total());
        }
    } else if (board.touchesBall(ball)) {
        playGameSound("gameplay::ball collision");
        explodeTimer.start(explodeMs);
        const int groupSize = board.attachBall(ball);
        for (int bonus = board.collectBonuses(ball); bonus >= BANANAS && bonus <= STRAWBERRY;
             bonus = board.collectBonuses(ball)) {
            points += card.addBonus(bonus);
            exploding = true;
            scoreCounter.show(card.total());
        }
        if (groupSize < 3) {
            missed = true;
        } else {
            points += card.addCombo(groupSize);
            board.popGroup(ball);
            exploding = true;
            playGameSound("gameplay::ball going to explode");
            scoreCounter.show(card.total());
            comboCounter.clear();
            comboCounter.show(card.comboPoints);
        }
    }

    if (points != 0)
        addScorePopup(popups, int(x), int(y), std::to_string(points));
    if (missed) {
        gameLog << "Position reset.\n";
        // A miss that collected a bonus ends when its explosion does: ending it twice would
        // reload twice and throw away the ball the player saw waiting.
        if (!exploding)
            endShot(board);
    }
    if (centreReached && centreHit)
        *centreHit = true;
    if (flying && (x < -640 || x > 640 || y < -480 || y > 480))
        endShot(board);
}

void Shooter::update(Circles& board, LevelScore& card, MouseManager* mice, bool* centreHit) {
    purgeScorePopups(popups);
    if (current == none)
        pickBalls(board);

    if (exploding) {
        if (explodeTimer.expired()) {
            endShot(board);
            exploding = false;
        }
    } else if (!flying) {
        x = restX;
        y = restY;
    } else {
        fly(board, card, mice, centreHit);
    }

    // The cannon's colour is gone from the board: load one that is still there. A shot in the
    // air reloads when it ends; reloading now as well would throw away the waiting ball.
    if (!flying && !board.hasColor(current) && board.countColors() > 0)
        reload(board);
    if (reloadCounter < 1)
        ++reloadCounter;
    score = card.total();
    if (swapping && swapTimer.expired()) {
        swapping = false;
        std::swap(current, next);
    }
    updateParticles();
}

std::vector<Shooter::BallPlacement> Shooter::ballPlacements() const {
    std::vector<BallPlacement> balls;
    if (current == none)
        return balls;
    if (swapping) {
        // The two balls change places over the swap.
        const int t = int(swapTimer.elapsed() * 46 / swapMs);
        if (showCurrentWhileSwapping)
            balls.push_back({current, nextBallX, restY + t});
        balls.push_back({next, nextBallX, nextBallY - t});
        return balls;
    }
    if (!exploding)
        balls.push_back({current, int(x - 16), int(y)});
    if (next != none && !centreReached)
        balls.push_back({next, nextBallX, nextBallY});
    return balls;
}

void Shooter::draw(const Color& tint, const CirclesBase* board) {
    Circle shown;
    for (const BallPlacement& placement : ballPlacements()) {
        shown.type = placement.type;
        drawBall(shown, placement.x, placement.y, 1.0f, tint);
    }
    trailEffects.draw(tint);
    // A mouse is hit on the turning board: its effect turns with it.
    if (board)
        hitEffects.drawRotating(*board, tint);
    else
        hitEffects.draw(tint);
    scoreCounter.draw(tint);
    comboCounter.draw(tint);
    drawScorePopups(popups, tint);
}

void Shooter::drawCounters(const Color&) {
    drawScorePanel(scoreCounter.x + 244, scoreCounter.y, score, Color(1, 1, 1, 1));
}

void Shooter::updateParticles() {
    if (ParticleEmitter* trail = trailEffects.newestEmitter()) {
        trail->x = int(x);
        trail->y = int(y + 16);
    }
    trailEffects.update();
    hitEffects.update();
}
