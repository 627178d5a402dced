/*
 * Draws the HUD's background, side slots, timer pie and lights from gameData animations, and a
 * sprite that swings between two corners over time. Hud::draw tints the left slot by the danger
 * level of the board in play and the right slot by the time fraction t, blinking the channels it
 * dims. BobbingSprite works out its position from the frame clock and the moment its phase was
 * last restarted.
 */
#include "game/hud.hpp"

#include "core/circle_constants.hpp"
#include "core/clock.hpp"
#include "game/board.hpp"
#include "media/data_file.hpp"
#include "media/draw.hpp"

#include <algorithm>
#include <cmath>

namespace {

// With no board in play the danger level counts as 0, so the left slot keeps its plain tint.
int dangerLevel() {
    return boardInPlay ? boardInPlay->dangerLevel : 0;
}

} // namespace

Hud::Hud()
    : background("HUD/BACKGROUND/", gameData, true),
      leftSlot("HUD/SLOT/BACKGROUNDL/", gameData, true),
      rightSlot("HUD/SLOT/BACKGROUNDR/", gameData, true), timer("HUD/SLOT/TIMER/", gameData, true),
      light("HUD/SLOT/LIGHT/", gameData, true) {}

void Hud::drawBackground(const Color& tint) {
    if (const Bitmap* frame = background.currentFrame())
        drawSprite(frame, 0, 303, tint);
}

void Hud::draw(float t, const Color& tint) {
    // A blinking channel changes with every hundredth of the level time.
    const float k = int(100.0f * t) % 2 != 0 ? 0.5f : 1.0f;
    if (const Bitmap* frame = leftSlot.currentFrame()) {
        Color c(tint.r, tint.g, tint.b, tint.a);
        const int danger = dangerLevel();
        // Level 1 blinks only blue, and level 2 blinks green and blue, so red stays steady. Any
        // other level uses the tint as it is.
        if (danger == 1) {
            c.b *= k;
        } else if (danger == 2) {
            c.g *= k;
            c.b *= k;
        } else {
            c = tint;
        }
        drawSprite(frame, 7, 348, c);
    }
    if (const Bitmap* frame = rightSlot.currentFrame()) {
        Color c(tint.r, tint.g, tint.b, tint.a);
        // Below 0.2 green and blue blink; from 0.2 to 0.4 only blue does.
        if (t < 0.2f) {
            c.g *= k;
            c.b *= k;
        } else if (t < 0.4f) {
            c.b *= k;
        } else {
            c = tint;
        }
        drawSprite(frame, 442, 282, c);
    }
    const Bitmap* frame = timer.currentFrame();
    // At t = 0 no pie is drawn. Otherwise it sweeps from angle pi, through a full turn at t = 1.
    if (!frame || t == 0.0f)
        return;
    drawPie(frame, 565, 405, 32, piF, piF + 2.0f * piF * t, tint);
}

void Hud::drawLights(const Color& tint) {
    if (const Bitmap* frame = light.currentFrame()) {
        drawSprite(frame, 11, 341, tint);
        drawSprite(frame, 501, 341, tint);
    }
}

BobbingSprite::BobbingSprite(int x1, int y1, int x2, int y2, const std::string& image,
                             DataFile& file)
    : x1(x1), y1(y1), x2(x2), y2(y2), image(image, file, true) {
    // The swing starts its phase at construction.
    restart();
}

void BobbingSprite::setCorners(int newX1, int newY1, int newX2, int newY2) {
    x1 = newX1;
    y1 = newY1;
    x2 = newX2;
    y2 = newY2;
    // New corners also reset the speed to 1 and restart the phase.
    setSpeed(1.0f);
}

void BobbingSprite::setSpeed(float speed) {
    swingSpeed = speed;
    restart();
}

void BobbingSprite::restart() {
    phaseStart = frameClock.elapsedMilliseconds();
}

std::pair<int, int> BobbingSprite::position() const {
    const int since = int(frameClock.elapsedMilliseconds() - phaseStart);
    // At speed 1 the phase gains pi every 500 ms, so one full swing takes 1000 ms.
    const double phase = double(since) * double(piF) * double(swingSpeed) / 500.0;
    const float s = float(std::sin(phase));
    const int left = std::min(x1, x2);
    const int top = std::min(y1, y2);
    // s runs from -1 to 1, so x moves between left minus the span and left plus the span,
    // truncated toward zero; y works the same way.
    const int x = int(float(std::max(x1, x2) - left) * s) + left;
    const int y = int(s * float(std::max(y1, y2) - top)) + top;
    return {x, y};
}

void BobbingSprite::draw(const Color& tint) {
    if (const Bitmap* frame = image.currentFrame()) {
        const auto [x, y] = position();
        drawSprite(frame, x, y, tint);
    }
}
