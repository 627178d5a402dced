// The bonus round after every tenth level: mice run from the board's centre one by one, and
// catching them all earns the cheese.
#pragma once

#include "core/stopwatch.hpp"
#include "media/animation.hpp"
#include "media/color.hpp"

#include <vector>

class Circles;
class LevelScore;
class MouseManager;

class CheeseBonusRound {
public:
    enum State { waiting = 4, ready = 5, go = 6, playing = 7, won = 8, lost = 9 };

    explicit CheeseBonusRound(int mice);
    CheeseBonusRound(const CheeseBonusRound&) = delete;
    CheeseBonusRound& operator=(const CheeseBonusRound&) = delete;

    // Releases the next mouse when it is due and copies the manager's counts.
    void releaseMice(MouseManager& mice, Circles* board);
    // Steps the intro, and decides the round once every mouse is caught or gone.
    void update(LevelScore* score);
    // True 7000 ms after the round was decided.
    bool finished();
    void draw(const Color& tint);
    // The first `cells` mice of the tally, the first `marked` of them as caught or escaped.
    void drawTally(int cells, int marked, const Color& tint);

    int state = waiting;
    stopwatch stepTimer;
    stopwatch tallyTimer;
    stopwatch releaseTimer;
    stopwatch resultTimer;
    // 333 ms reveal steps of the tally so far.
    int tallyCounter = 0;
    // One standing mouse per mouse of the round, each out of step with the others.
    std::vector<Animation> standing;
    Animation tallyCross;
    Animation readyImage;
    Animation goImage;
    // The fire button's picture, for "to begin."
    Animation button;
    int total;
    int released = 0;
    int escaped = 0;
    int caught = 0;
    int points = 0;
};
