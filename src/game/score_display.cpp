#include "game/score_display.hpp"

#include "core/circle_constants.hpp"
#include "media/data_file.hpp"
#include "media/draw.hpp"
#include "media/font.hpp"

#include <algorithm>
#include <cmath>

namespace {

// A wheel value above 9 or below 0 shows the digit it wrapped to.
int wrapDigit(double d) {
    return d > 9 ? 0 : d < 0 ? 9 : int(d);
}

} // namespace

RollingCounter::RollingCounter(unsigned wheelCount) : font(defaultFont()), wheels(wheelCount) {}

void RollingCounter::reset() {
    pending = 0;
    committed = 0;
    rollDuration = 0;
}

void RollingCounter::setValue(double v) {
    std::fill(wheels.begin(), wheels.end(), 0.0f);
    // Each wheel keeps what lies in (-1, 9] and hands the tens it shed to the wheel before;
    // the first wheel's carry is dropped. Computed at once rather than ten at a time, so
    // that huge values cannot hang the loop.
    double carry = std::max(0.0, v);
    for (std::size_t i = wheels.size(); i-- > 0 && carry != 0.0;) {
        const double w = double(wheels[i]) + carry;
        const double tens = w > 9.0 ? std::ceil((w - 9.0) / 10.0) : 0.0;
        wheels[i] = float(w - 10.0 * tens);
        carry = tens;
    }
}

void RollingCounter::add(std::int64_t delta, std::uint32_t ms) {
    pending += std::uint32_t(std::max<std::int64_t>(0, delta));
    rollDuration = ms;
    roll.start(ms);
}

void RollingCounter::draw(int x, int y, const Color& tint) {
    if (pending != 0) {
        if (roll.expired()) {
            committed += pending;
            pending = 0;
            setValue(double(committed));
        } else {
            float f = rollDuration ? float(roll.elapsed()) / float(rollDuration) : 0.0f;
            // Eased twice: a fast start that settles softly on the value.
            f = float(std::sin(f * halfPi));
            f = float(std::sin(f * halfPi));
            setValue(double(committed) + double(f) * double(pending));
        }
    }
    const int step = digitWidth();
    for (std::size_t i = 0; i < wheels.size(); ++i)
        drawDigit(x + int(i) * step, y, wheels[i], tint);
}

void RollingCounter::drawDigit(int x, int y, float wheel, const Color& tint) {
    const int h = digitHeight();
    setClipRect(x, y, digitWidth(), h);
    const double below = std::floor(double(wheel));
    const int upper = wrapDigit(std::ceil(double(wheel)));
    const int lower = wrapDigit(below);
    // As the wheel rises the next digit comes in from above.
    const int off = int((double(wheel) - below) * h);
    font->drawGlyph(baseGlyph + upper, x, y + off - h, tint);
    font->drawGlyph(baseGlyph + lower, x, y + off, tint);
    clearClipRect();
}

int RollingCounter::digitWidth() const {
    return font ? font->advance(baseGlyph) : 0;
}

int RollingCounter::digitHeight() const {
    return font ? font->lineHeight() : 0;
}

ScoreDisplay::ScoreDisplay(int x, int y, bool combo)
    : x(x), y(y), counter(combo ? 3 : 5),
      panel(combo ? "HUD/COMBO/" : "HUD/SCORE/", gameData, true) {
    // The HUD digits are glyphs 10 to 19 of the default font.
    counter.baseGlyph = 10;
}

void ScoreDisplay::clear() {
    counter.setValue(0);
    counter.reset();
    shownValue = 0;
}

void ScoreDisplay::show(int value) {
    value = std::max(0, value);
    counter.reset();
    counter.setValue(0);
    counter.add(value, 100);
    // A display shown for a while stays up instead of popping in again.
    popTimer.startOrRewind(2000, 250);
    shownValue = value;
}

void ScoreDisplay::draw(Color tint) {
    if (popTimer.expired())
        return;
    const int e = int(popTimer.elapsed());
    float alpha = 1.0f;
    float offset = 0.0f;
    if (e < 250) {
        alpha = float(e) / 250.0f;
        offset = float(3 * (e / 10) - 75);
    } else if (e > 1750) {
        alpha = float(250 - (e - 1750)) / 250.0f;
        offset = float(e - 1750) / -10.0f;
    }
    tint.a = alpha;
    const int top = y + int(offset);
    if (const Bitmap* frame = panel.currentFrame())
        drawSprite(frame, x, top, tint);
    counter.draw(x + 14, top + 21, tint);
}

namespace {

// Built on first use; freed by the shutdown path, never by a static destructor, which could
// run after the textures it holds are gone.
ScoreDisplay* sharedPanel = nullptr;

} // namespace

void drawScorePanel(int x, int y, int value, const Color& color) {
    if (!sharedPanel)
        sharedPanel = new ScoreDisplay(0, 0, false);
    if (const Bitmap* frame = sharedPanel->panel.currentFrame())
        drawSprite(frame, x, y, color);
    RollingCounter& counter = sharedPanel->counter;
    counter.reset();
    counter.setValue(value);
    counter.draw(x + 14, y + 21, color);
}

void freeScorePanel() {
    delete sharedPanel;
    sharedPanel = nullptr;
}

ScorePopup::ScorePopup(int x, int y, const std::string& text, const Color& color)
    : color(color), x(x), y(y), text(text) {
    timer.start(lifeMs);
}

void ScorePopup::draw(Color tint) {
    const float s = float(timer.elapsed()) / 1000.0f;
    tint.a -= s;
    defaultFont()->drawText(text, x, y - int(50.0f * s), tint * color, 1);
}

void addScorePopup(ScorePopupList& list, int x, int y, const std::string& text) {
    list.push_back(std::make_unique<ScorePopup>(x, y, text, Color(1, 1, 1, 1, false)));
}

void purgeScorePopups(ScorePopupList& list) {
    list.erase(
        std::remove_if(list.begin(), list.end(),
                       [](const std::unique_ptr<ScorePopup>& popup) { return popup->expired(); }),
        list.end());
}

void drawScorePopups(ScorePopupList& list, const Color& color) {
    for (const auto& popup : list)
        popup->draw(color);
}

void deleteScorePopups(ScorePopupList& list) {
    list.clear();
}
