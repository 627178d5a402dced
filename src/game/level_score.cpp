#include "game/level_score.hpp"

#include "core/profile.hpp"
#include "game/board.hpp"

#include <string>

int LevelScore::addBonus(int type) {
    int points = 0;
    switch (type) {
    case BANANAS:
        points = 15;
        break;
    case CHEESE:
        points = 30;
        break;
    case COIN1:
        points = 10;
        break;
    case COIN5:
        points = 50;
        break;
    case GRAPES:
        points = 14;
        break;
    case PAWICON:
        points = 60;
        break;
    case STRAWBERRY:
        points = 45;
        break;
    default:
        break;
    }
    bonusPoints += points;
    return points;
}

int LevelScore::addHoleBonus(bool centreReached) {
    const int points = centreReached ? 1000 : 200;
    bonusPoints += points;
    return points;
}

int LevelScore::addCombo(int n) {
    comboPoints += n;
    comboCount += 1;
    testComboStars();
    return n;
}

void LevelScore::testComboStars() {
    const int margin = comboPoints - 3 * comboCount;
    if (margin > 10)
        stars[combos] = true;
    if (margin > 20)
        stars[bigCombos] = true;
}

int LevelScore::addChain(int n) {
    const int points = ((n / 2) * n) / 2;
    bonusPoints += points;
    testComboStars();
    return points;
}

int LevelScore::addCheeseBonus(int caught, int total) {
    const int points = caught == total ? 1000 : 0;
    completionScore += points;
    return points;
}

void LevelScore::tick() {
    tallyClock += 17;
    frameCounter = (frameCounter + 1) % 100;
    if (tallyClock > 1750)
        skipTally();
}

void LevelScore::finish(std::uint16_t levelId) {
    valueTexts[0] = std::to_string(timeBonus);
    valueTexts[1] = std::to_string(comboPoints);
    valueTexts[2] = std::to_string(clearScore);
    if (!currentProfile)
        return;
    currentProfile->setHighscore(levelId, total());
    valueTexts[3] = std::to_string(currentProfile->totalScore());
    int lit = 0;
    for (bool star : stars)
        lit += star ? 1 : 0;
    if (currentProfile->starCount(levelId) < lit)
        currentProfile->setStars(lit, levelId);
    valueTexts[4] = std::to_string(currentProfile->totalStars());
}
