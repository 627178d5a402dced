// The bottom panel of play and the bobbing target marker. Stand-ins until the HUD lands: they
// keep what they are given and draw nothing.
#pragma once

#include "media/color.hpp"

class Hud {
public:
    void drawBackground(const Color&) {}
    // t: the share of the level time that remains, 0..1.
    void draw(float t, const Color&) { lastFraction = t; }
    void drawLights(const Color&) {}

    float lastFraction = 1.0f;
};

// An image swinging between two points on a sine.
class BobbingSprite {
public:
    explicit BobbingSprite(const char* prefix) : prefix(prefix) {}

    void draw(const Color&) {}

    const char* prefix;
    int x1 = 0;
    int y1 = 0;
    int x2 = 0;
    int y2 = 0;
    float speed = 1.0f;
};
