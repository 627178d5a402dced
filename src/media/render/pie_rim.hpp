// The rim of a pie as every renderer draws it: a fan about the centre whose rim vertices run
// from the end angle back toward the start a degree at a time, none exactly at the start.
// Angle 0 points down the screen and pi / 2 to the right.
#pragma once

struct PieRim {
    // The first rim vertex's angle, brought near zero so that a degree's step still tells.
    double end = 0.0;
    // Rim vertices; fewer than two draw nothing.
    int steps = 0;

    static constexpr double step = 3.14159265358979323846 / 180.0;
    double angle(int i) const { return end - i * step; }
};

// No rim vertices for an empty sector or an angle that is not finite; a turn or more is the
// whole disc.
PieRim pieRim(float startAngle, float endAngle);
