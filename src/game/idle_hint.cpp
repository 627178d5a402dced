/*
 * Runs the idle hint as a small state machine timed by one stopwatch. reset puts it in waiting
 * with the profile's delay. When the timer runs out during draw, step throws particles from both
 * sides, then alternates the plain mouse and the lit turning button. readPointer, also called from
 * draw, moves to holding while the turning button is down and to done once the pointer slides more
 * than 60 px from where it went down; done raises the profile's delay and waits again. update
 * resets on firing always, and on turning or Tab only while waiting.
 */
#include "game/idle_hint.hpp"

#include "core/input.hpp"
#include "core/profile.hpp"
#include "media/data_file.hpp"
#include "media/draw.hpp"
#include "media/font.hpp"

#include <allegro.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

// The wait without a profile to ask.
constexpr int defaultDelay = 500;
// The cap for the growing delay: from 500 it steps 2000, 3500, 5000 and then stays at 5000.
constexpr int longestDelay = 5000;

bool swapped() {
    return currentProfile && currentProfile->swapButtons;
}

// Fire is bit 1 unless the profile swaps buttons; turnBit returns the other bit, so the two never
// name the same button.
int fireBit() {
    return swapped() ? 2 : 1;
}

int turnBit() {
    return swapped() ? 1 : 2;
}

// One frame, drawn at both sides of the screen at the same height; nothing is drawn when the
// animation has no frame.
void drawBoth(Animation& image, int leftX, int rightX, int y, const Color& tint) {
    if (const Bitmap* frame = image.currentFrame()) {
        drawSprite(frame, leftX, y, tint);
        drawSprite(frame, rightX, y, tint);
    }
}

} // namespace

IdleHintOverlay::IdleHintOverlay()
    : mouse("MISC/MOUSE/", gameData, true), rightButton("MISC/MOUSE/RMB/", gameData, true),
      leftButton("MISC/MOUSE/LMB/", gameData, true), good("MISC/GOOD/", gameData, true),
      arrowLeft("MISC/ARROW/LEFT/", gameData, true),
      arrowRight("MISC/ARROW/RIGHT/", gameData, true), swapArrow("MISC/SWAPARROW/", gameData, true),
      tabLit("MISC/TAB/LIT/", gameData, true), tabUnlit("MISC/TAB/UNLIT/", gameData, true),
      press("HUD/PRESS/", gameData, true), slide("HUD/SLIDE/", gameData, true) {
    reset();
}

void IdleHintOverlay::reset() {
    state = waiting;
    effects.clearEmitters();
    effects.clearParticles();
    const int delay = currentProfile ? currentProfile->idleHelpDelay : defaultDelay;
    // A negative delay is clamped to 0, so the hint shows at the next draw.
    timer.start(std::uint32_t(std::max(0, delay)));
}

void IdleHintOverlay::update(int buttons, bool tabHeld) {
    if (buttons & fireBit())
        reset();
    // Once the hint shows, turning no longer resets it: turning is how the player follows the
    // hint.
    if (state == waiting && ((buttons & turnBit()) || tabHeld))
        reset();
}

Animation& IdleHintOverlay::turningButton() {
    return swapped() ? leftButton : rightButton;
}

void IdleHintOverlay::draw(const Color& tint) {
    if (key[KEY_F5] && currentProfile)
        defaultFont()->drawText(std::to_string(currentProfile->idleHelpDelay), 100, 100,
                                Color(1, 1, 1, 1), 0);
    // Expiry is checked only here, so the hint never advances on frames that are not drawn.
    if (timer.expired())
        step();
    drawState(tint);
    if (state != waiting) {
        effects.update();
        effects.draw(tint);
    }
    readPointer();
}

void IdleHintOverlay::step() {
    switch (state) {
    case waiting:
        effects.addEmitter(effect::thrownPiece, 46, 282);
        effects.addEmitter(effect::thrownPiece, 604, 282);
        state = plainMouse;
        // The bare mouse stays 1900 ms the first time; after that the two pictures swap every 500
        // ms.
        timer.start(1900);
        break;
    case plainMouse:
        state = buttonLit;
        timer.start(500);
        break;
    case buttonLit:
        state = plainMouse;
        timer.start(500);
        break;
    case holding:
        // Holding only rearms the timer; it is left through readPointer, not here.
        timer.start(400);
        break;
    case done:
        // Each hint the player followed makes the next one come later.
        if (currentProfile)
            currentProfile->idleHelpDelay =
                std::min(longestDelay, currentProfile->idleHelpDelay + 1500);
        reset();
        break;
    default:
        break;
    }
}

void IdleHintOverlay::drawState(const Color& tint) {
    const bool hasPress = press.currentFrame(true) != nullptr;
    switch (state) {
    case plainMouse:
    case buttonLit:
        // plainMouse shows the bare mouse, buttonLit the turning button, at x 10 and 568.
        drawBoth(state == plainMouse ? mouse : turningButton(), 10, 568, 250, tint);
        if (hasPress)
            drawBoth(press, 9, 567, 230, tint);
        break;
    case holding: {
        drawBoth(turningButton(), 10, 568, 250, tint);
        if (hasPress) {
            drawBoth(press, 9, 567, 206, tint);
            drawBoth(slide, 9, 567, 230, tint);
        }
        // The arrows drift 20 px outward and fade in every 400 ms.
        const int p = int(timer.elapsed() % 400);
        const Color faded(tint.r, tint.g, tint.b, tint.a * float(p) / 400.0f);
        if (const Bitmap* frame = arrowLeft.currentFrame())
            drawSprite(frame, 15 - p / 20, 270, faded);
        if (const Bitmap* frame = arrowRight.currentFrame())
            drawSprite(frame, 563 + p / 20, 270, faded);
        break;
    }
    default:
        break;
    }
}

void IdleHintOverlay::readPointer() {
    ScreenSeam& seam = screenSeam();
    // The turning bit is tested against the seam's own button state, not the buttons passed to
    // update.
    const bool down = (seam.mouseButtons() & turnBit()) != 0;
    if (state == plainMouse || state == buttonLit) {
        if (down) {
            pressX = seam.mouseX();
            state = holding;
        }
    } else if (state == holding) {
        if (!down) {
            // After letting go, the lit button shows 800 ms before the blinking resumes.
            timer.start(800);
            state = buttonLit;
        }
        // The slide test follows the release: letting go mid-slide still counts.
        if (std::abs(seam.mouseX() - pressX) > 60) {
            // In 1000 ms step's done case raises the delay and starts the wait over.
            timer.start(1000);
            state = done;
        }
    }
}
