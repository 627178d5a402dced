// The score card of one level, and the animated score screen shown after a win.
#pragma once

#include "game/particles.hpp"
#include "media/animation.hpp"
#include "media/color.hpp"

#include <array>
#include <cstdint>
#include <string>

class LevelScore {
public:
    // The five star flags, in order.
    enum Star { thirdTime, halfTime, bigCombos, combos, centre, starCount };
    static constexpr int rowCount = 5;
    // The tally clock once everything shows in full.
    static constexpr int tallyEnd = 17500;
    // The heading lies wholly on screen; its sparkles rise along the screen's top edge, clear
    // of the lettering, and the rows sit on a dark panel so they read over the moving tile.
    static constexpr int headingX = 64;
    static constexpr int headingY = 0;
    static constexpr int titleStarsY = 2;
    static constexpr int panelX = 24;
    static constexpr int panelY = 108;
    static constexpr int panelWidth = 592;
    static constexpr int panelHeight = 304;

    LevelScore();
    LevelScore(const LevelScore&) = delete;
    LevelScore& operator=(const LevelScore&) = delete;

    int total() const {
        return timeBonus + comboPoints + bonusPoints + clearScore + completionScore;
    }
    // The points of a collected bonus by its type, added to the bonus points.
    int addBonus(int type);
    // A ball caught by the pit that shows the mouse hole.
    int addHoleBonus(bool centreReached);
    // A popped group of n balls.
    int addCombo(int n);
    // The bonus points of a chain of n: ((n / 2) * n) / 2. Nothing in play reports chains yet.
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
        tallyClock = tallyEnd;
        done = true;
    }
    // Formats the screen's values and keeps the level's score and stars in the current
    // profile; without one the profile's totals show as "0".
    void finish(std::uint16_t levelId);
    // The score screen at the tally clock's point.
    void draw(const Color& tint);

    int litStars() const;

    int timeBonus = 0;
    int comboPoints = 0;
    int bonusPoints = 0;
    int clearScore = 0;
    int completionScore = 0;
    int comboCount = 0;
    bool done = false;
    std::array<bool, starCount> stars{};
    ParticleSystem effects;
    // Emitters of `effects`, empty when none.
    std::array<EmitterHandle, rowCount> rowEmitters{};
    std::array<EmitterHandle, starCount> starEmitters{};
    std::array<std::string, rowCount> valueTexts;
    Animation litStar;
    Animation dimStar;
    Animation heading;
    Animation background;
    int frameCounter = 0;
    int tallyClock = 0;

private:
    // Each popped group of n balls adds n - 3 to the margin.
    void testComboStars();
    void drawRow(int row, const Color& tint);
    void drawStars(const Color& tint);
};
