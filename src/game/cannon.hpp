// The cannon at the bottom middle of the field: a base, a rotor geared to the board and the
// pointer that shows the aim.
#pragma once

#include "media/animation.hpp"
#include "media/color.hpp"

class Bitmap;

class Cannon {
public:
    // The pointer's image turns about this point of its own.
    static constexpr int pointerPivotX = 14;
    static constexpr int pointerPivotY = 122;
    static constexpr int pointerX = 320;
    static constexpr int pointerY = 415;

    Cannon();

    // 0 aims 45 degrees to the left, 0.5 straight up, 1 45 degrees to the right.
    void setAim(float value);
    // The pointer's turn for the aim, in turns clockwise.
    float pointerRotation() const { return 0.25f * aim - 0.125f; }
    void draw(const Color& tint);

    float rotorAngle = 0.0f; // turns, against the board's
    float aim = 0.5f;
    Animation rotor;
    Animation base;
    Animation target;
};
