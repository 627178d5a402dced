// The score card of one level. Stand-in: only the points the shooter adds are kept here; the
// score screen, the time bonuses and the profile record come with the real card.
#pragma once

#include <array>

class LevelScore {
public:
    // The five star flags, in order.
    enum Star { thirdTime, halfTime, bigCombos, combos, centre, starCount };

    int total() const {
        return timeBonus + comboPoints + bonusPoints + clearScore + completionScore;
    }
    // The points of a collected bonus by its type, added to the bonus points.
    int addBonus(int type);
    // A ball caught by the pit that shows the mouse hole.
    int addHoleBonus(bool centreReached);
    // A popped group of n balls.
    int addCombo(int n);

    int timeBonus = 0;
    int comboPoints = 0;
    int bonusPoints = 0;
    int clearScore = 0;
    int completionScore = 0;
    int comboCount = 0;
    bool done = false;
    std::array<bool, starCount> stars{};

private:
    // Each popped group of n balls adds n - 3 to the margin.
    void testComboStars();
};
