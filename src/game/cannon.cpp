#include "game/cannon.hpp"

#include "media/draw.hpp"

#include <algorithm>
#include <cmath>

Cannon::Cannon() : rotor("CANNON/ROTO/"), base("CANNON/BASE/"), target("CANNON/TARGET/") {}

void Cannon::setAim(float value) {
    if (std::isnan(value))
        return;
    aim = std::clamp(value, 0.0f, 1.0f);
}

void Cannon::draw(const Color& tint) {
    // The rotor is a small gear: it turns eight times for each turn of the board.
    if (Bitmap* frame = rotor.currentFrame())
        drawRotated(frame, 276, 371, 1.0f, 1.0f, 8.0f * rotorAngle, tint);
    if (Bitmap* frame = base.currentFrame())
        drawSprite(frame, 270, 365, tint);
    if (Bitmap* frame = target.currentFrame())
        drawPivoted(frame, pointerX, pointerY, pointerPivotX, pointerPivotY, pointerRotation(),
                    tint);
}
