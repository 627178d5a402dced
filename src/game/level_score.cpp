#include "game/level_score.hpp"

#include "game/board.hpp"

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
