// The bottom panel of play with its slots and level timer, and the bobbing target marker.
#pragma once

#include "media/animation.hpp"
#include "media/color.hpp"

#include <cstdint>
#include <string>
#include <utility>

class DataFile;

class Hud {
public:
    Hud();

    void drawBackground(const Color& tint);
    // t: the share of the level time that remains, 1 at the start and 0 once it ran out.
    // The slots blink as danger and time run short; the timer is a pie of what remains.
    void draw(float t, const Color& tint);
    void drawLights(const Color& tint);

    Animation background;
    Animation leftSlot;
    Animation rightSlot;
    Animation timer;
    Animation light;
};

// An image swinging on a sine between two corners.
class BobbingSprite {
public:
    BobbingSprite(int x1, int y1, int x2, int y2, const std::string& image, DataFile& file);

    // Also sets speed 1 and starts the swing over.
    void setCorners(int x1, int y1, int x2, int y2);
    // Swings per second; starts the swing over.
    void setSpeed(float speed);
    void restart();
    float speed() const { return swingSpeed; }
    std::pair<int, int> position() const;
    void draw(const Color& tint);

    int x1;
    int y1;
    int x2;
    int y2;
    float swingSpeed = 1.0f;
    std::uint32_t phaseStart = 0;
    Animation image;
};
