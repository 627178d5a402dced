/*
 * Gathers a level's score parts and five star flags as play reports events, then plays the score
 * screen from a tally clock that tick raises by 17 per call. Each row's line, typed label and
 * typed value appear as the clock passes that row's times in tallyRows; stars appear after their
 * shownAfter times. Drawing adds particle emitters on demand and keeps their handles so each is
 * made once. finish must run before drawing so the value texts exist; it also stores the highscore
 * and stars in the current profile.
 */
#include "game/level_score.hpp"

#include "core/profile.hpp"
#include "core/settings.hpp"
#include "game/board.hpp"
#include "media/data_file.hpp"
#include "media/draw.hpp"
#include "media/font.hpp"

#include <algorithm>
#include <string>

namespace {

// One row of the tally: the line starts at tally time `lineStart` and runs along y `lineY`,
// in the gap under the row, so its trail of particles stays off the lettering; the label
// types itself from `labelStart`; the value ends at x 550 from `valueStart`.
struct TallyRow {
    const char* label;
    int lineStart;
    int lineY;
    int labelStart;
    int labelY;
    int valueStart;
};

// The labelStart of each row is its lineStart plus 70; values end at x 550 and start typing before
// valueStart, by their width.
constexpr TallyRow tallyRows[LevelScore::rowCount] = {
    {"TIME BONUS", 0, 156, 70, 126, 550},
    {"COMBO BONUS", 200, 201, 270, 171, 750},
    {"COMPLETION BONUS", 400, 246, 470, 216, 950},
    {"TOTAL SCORE", 900, 365, 970, 336, 1450},
    {"ACCUMULATED STARS", 1100, 403, 1170, 376, 1650},
};

struct TallyStar {
    int shownAfter;
    int x;
    int y;
};

// Indexed by the Star enum, in the same order as `stars`: thirdTime, halfTime, bigCombos, combos,
// centre.
constexpr TallyStar tallyStars[LevelScore::starCount] = {
    {400, 370, 124}, {450, 400, 124}, {600, 370, 169}, {650, 400, 169}, {850, 400, 214},
};

// A star's sparkle sits on its picture's middle.
constexpr int sparkleOffset = 16;

// The first `shown` characters of text, with shown limited to 0..its length.
std::string typed(const std::string& text, int shown) {
    // typed("TOTAL", 3) gives "TOT"; a negative count gives an empty string, a count past the end
    // the whole text.
    return text.substr(0, std::size_t(std::clamp(shown, 0, int(text.size()))));
}

} // namespace

LevelScore::LevelScore()
    : litStar("misc/star/lit/", gameData, true), dimStar("misc/star/dim/", gameData, true),
      heading("misc/level complete/", gameData, true),
      background("gui/background/", gameData, true) {
    // The heading's sparkles come from one emitter made here, running for the whole screen.
    effects.addEmitter(effect::titleStars, 320, titleStarsY);
}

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
    // Types not listed give 0 and leave bonusPoints unchanged.
    bonusPoints += points;
    return points;
}

int LevelScore::addHoleBonus(bool centreReached) {
    const int points = centreReached ? 1000 : 200;
    bonusPoints += points;
    return points;
}

int LevelScore::litStars() const {
    return int(std::count(stars.begin(), stars.end(), true));
}

int LevelScore::addCombo(int n) {
    comboPoints += n;
    comboCount += 1;
    testComboStars();
    return n;
}

void LevelScore::testComboStars() {
    // Six groups of 5 give comboPoints 30 and comboCount 6, so the margin is 12 and only the
    // combos star lights; the stars stay lit once set.
    const int margin = comboPoints - 3 * comboCount;
    if (margin > 10)
        stars[combos] = true;
    if (margin > 20)
        stars[bigCombos] = true;
}

int LevelScore::addChain(int n) {
    // Integer division: a chain of 5 gives (2 * 5) / 2 = 5, a chain of 6 gives (3 * 6) / 2 = 9.
    const int points = ((n / 2) * n) / 2;
    bonusPoints += points;
    testComboStars();
    return points;
}

int LevelScore::addCheeseBonus(int caught, int total) {
    // Any uncaught mouse gives 0.
    const int points = caught == total ? 1000 : 0;
    completionScore += points;
    return points;
}

void LevelScore::tick() {
    // At 17 per tick the clock first passes 1750 on tick 103 (1751), and the tally jumps to its
    // end.
    tallyClock += 17;
    // Runs 0..99 and scrolls the background tile once per hundred ticks.
    frameCounter = (frameCounter + 1) % 100;
    effects.update();
    if (tallyClock > 1750)
        skipTally();
}

void LevelScore::finish(std::uint16_t levelId) {
    valueTexts[0] = std::to_string(timeBonus);
    valueTexts[1] = std::to_string(comboPoints);
    valueTexts[2] = std::to_string(clearScore);
    if (!currentProfile) {
        // Without a profile nothing is recorded and the two profile rows read "0".
        valueTexts[3] = valueTexts[4] = "0";
        return;
    }
    currentProfile->setHighscore(levelId, total());
    // The fourth row shows the profile's total over all levels, not this level's total.
    valueTexts[3] = std::to_string(currentProfile->totalScore());
    const int lit = litStars();
    // Stars never drop: a weaker win keeps the level's best.
    if (currentProfile->starCount(levelId) < lit)
        currentProfile->setStars(lit, levelId);
    valueTexts[4] = std::to_string(currentProfile->totalStars());
}

void LevelScore::draw(const Color& tint) {
    if (const Bitmap* tile = background.currentFrame())
        drawTiled(tile, 0, 0, 640, 480, 0.0f, float(frameCounter) / 100.0f, tint, false);
    // Dark enough that the rows read over the busiest background.
    const Color top(0.06f, 0.03f, 0.02f, 0.72f), bottom(0.06f, 0.03f, 0.02f, 0.84f);
    // The panel is drawn before the rows so the lettering sits on top of it.
    drawGradientRect(panelX, panelY, panelWidth, panelHeight, top, top, bottom, bottom);
    for (int row = 0; row < rowCount; ++row)
        drawRow(row, tint);
    drawStars(tint);
    if (const Bitmap* title = heading.currentFrame())
        drawSprite(title, headingX, headingY, tint);
    effects.draw(Color(1, 1, 1, 1));
}

void LevelScore::drawRow(int row, const Color& tint) {
    const TallyRow& r = tallyRows[row];
    const int c = tallyClock;
    const Font& font = *defaultFont();
    EmitterHandle& trail = rowEmitters[std::size_t(row)];
    if (c > r.lineStart) {
        if (settings.particleEffects) {
            // The trail is made once, within the first 640 clock units of its row; while it runs
            // its x follows the clock.
            if (!trail && c < r.lineStart + 640)
                trail = effects.addEmitter(effect::rowTrail, -20, r.lineY);
            else if (ParticleEmitter* running = effects.emitter(trail))
                running->x = c - r.lineStart;
        }
        // The line keeps to the panel; the trail that draws it flies in from the edge.
        const Color line(1, 1, 1, 0.2f);
        // With lineStart 200 and clock 400 the line runs to x 200; it never passes x 616, the
        // panel's right edge.
        const int lineEnd = std::min(c - r.lineStart, panelX + panelWidth);
        if (lineEnd > panelX)
            drawLine(panelX, r.lineY, lineEnd, r.lineY, 3, line, line);
        if (c > r.labelStart)
            font.drawText(typed(r.label, (c - r.labelStart) / 15), 60, r.labelY, tint, 0);
    }
    // After 640 units the trail is told to finish and its handle is cleared; the clock check above
    // keeps it from being made again.
    if (c > r.lineStart + 640 && trail) {
        if (ParticleEmitter* running = effects.emitter(trail))
            running->done = true;
        trail = EmitterHandle{};
    }
    const std::string& value = valueTexts[std::size_t(row)];
    const int w = font.textWidth(value);
    // A value w px wide starts typing w clock units early; with w 30 and valueStart 550 it starts
    // past 520 and shows 2 characters at 550, aligned to end at x 550.
    if (c > r.valueStart - w)
        font.drawText(typed(value, (w + c - r.valueStart) / 15), 550 - w, r.labelY, tint, 0);
}

void LevelScore::drawStars(const Color& tint) {
    const Bitmap* lit = litStar.currentFrame();
    const Bitmap* dim = dimStar.currentFrame();
    // Both pictures are needed; without either, no star is drawn.
    if (!lit || !dim)
        return;
    for (int i = 0; i < starCount; ++i) {
        const TallyStar& star = tallyStars[i];
        if (tallyClock <= star.shownAfter)
            continue;
        const bool on = stars[std::size_t(i)];
        drawSprite(on ? lit : dim, star.x, star.y, tint);
        EmitterHandle& sparkle = starEmitters[std::size_t(i)];
        // Only lit stars sparkle, and each gets one emitter at most.
        if (on && settings.particleEffects && !sparkle)
            sparkle = effects.addEmitter(effect::starSparkle, star.x + sparkleOffset,
                                         star.y + sparkleOffset);
    }
}
