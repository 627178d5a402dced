// The hint that teaches turning the board when the player has not fired for a while.
// Stand-in until the overlay lands: it counts its updates and resets, and draws nothing.
#pragma once

#include "media/color.hpp"

class IdleHintOverlay {
public:
    void update() { ++updates; }
    // Play went on or stopped: the idle wait starts over.
    void reset() { ++resets; }
    void draw(const Color&) { ++draws; }

    int updates = 0;
    int resets = 0;
    int draws = 0;
};
