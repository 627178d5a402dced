// The hint that teaches turning the board when the player has not fired for a while: it
// blinks the turning button, then shows sliding arrows while that button is held.
#pragma once

#include "core/stopwatch.hpp"
#include "game/particles.hpp"
#include "media/animation.hpp"
#include "media/color.hpp"

class IdleHintOverlay {
public:
    enum State { waiting = 0, plainMouse = 1, buttonLit = 2, holding = 3, done = 5 };

    IdleHintOverlay();
    IdleHintOverlay(const IdleHintOverlay&) = delete;
    IdleHintOverlay& operator=(const IdleHintOverlay&) = delete;

    // Once per logic tick, with the buttons and Tab as the tick read them: firing hides the
    // hint, turning before it shows restarts the wait.
    void update(int buttons, bool tabHeld);
    // Play went on or stopped: the idle wait starts over.
    void reset();
    // Steps the hint, draws it and reads the turning button; the hint only advances here.
    void draw(const Color& tint);

    int state = waiting;
    ParticleSystem effects;
    stopwatch timer;
    Animation mouse;
    Animation rightButton;
    Animation leftButton;
    Animation good;
    Animation arrowLeft;
    Animation arrowRight;
    Animation swapArrow;
    Animation tabLit;
    Animation tabUnlit;
    Animation press;
    Animation slide;
    // The pointer's x, in the mouse driver's pixels, when the turning button went down.
    int pressX = 0;

private:
    void step();
    void drawState(const Color& tint);
    void readPointer();
    Animation& turningButton();
};
