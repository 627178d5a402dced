// The bonus round after every tenth level. Stand-in until the round lands: it is finished as
// soon as it is built, so the level goes straight on to its win.
#pragma once

#include "media/color.hpp"

class Circles;
class LevelScore;
class MouseManager;

class CheeseBonusRound {
public:
    enum State { waiting = 4, ready = 5, go = 6, playing = 7, won = 8, lost = 9 };

    explicit CheeseBonusRound(int mice) : total(mice) {}

    void releaseMice(MouseManager&, Circles*) {}
    void update(LevelScore*) {}
    bool finished() const { return state == won || state == lost; }
    void draw(const Color&) {}

    int state = won;
    int total;
    int released = 0;
    int escaped = 0;
    int caught = 0;
    int points = 0;
};
