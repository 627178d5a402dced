// The score card of one level. Stand-in for the screen: the points, stars, tally clock and
// profile record are kept; the animated score screen draws nothing yet.
#pragma once

#include "media/color.hpp"

#include <array>
#include <cstdint>
#include <string>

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
    // The bonus points of a chain of n: ((n / 2) * n) / 2.
    int addChain(int n);
    // 1000 for a cheese round whose every mouse was caught, added to the completion score.
    int addCheeseBonus(int caught, int total);
    void addTimeBonus(int ms) { timeBonus += ms / 200; }
    void setHalfTimeStar() { stars[halfTime] = true; }
    void setThirdTimeStar() { stars[thirdTime] = true; }
    void addClearBonus() {
        clearScore += 15;
        stars[centre] = true;
    }
    void addCompletionBonus() { completionScore += 25; }

    // One tick of the score screen's tally.
    void tick();
    void skipTally() {
        tallyClock = 17500;
        done = true;
    }
    // Formats the screen's values and keeps the level's score and stars in the current
    // profile; without one only the values are formatted.
    void finish(std::uint16_t levelId);
    void draw(const Color&) {}

    int timeBonus = 0;
    int comboPoints = 0;
    int bonusPoints = 0;
    int clearScore = 0;
    int completionScore = 0;
    int comboCount = 0;
    bool done = false;
    std::array<bool, starCount> stars{};
    std::array<std::string, 5> valueTexts;
    int frameCounter = 0;
    int tallyClock = 0;

private:
    // Each popped group of n balls adds n - 3 to the margin.
    void testComboStars();
};
