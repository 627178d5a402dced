// The score and combo counters that pop in at the top corners, their odometer wheels, the
// fixed score panel, and the points that float up from where they were scored.
#pragma once

#include "core/stopwatch.hpp"
#include "media/animation.hpp"
#include "media/color.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Font;

// A row of digit wheels, most significant first. A wheel's value lies in (-1, 9]; its
// fraction is how far it has rolled towards the next digit.
class RollingCounter {
public:
    explicit RollingCounter(unsigned wheelCount);

    // Pending, committed value and roll duration to 0; the wheels keep their values.
    void reset();
    // The wheels show v modulo 10 to the power of their count; below 0 counts as 0.
    void setValue(double v);
    // Rolls `delta` more in over `ms`; below 0 counts as 0.
    void add(std::int64_t delta, std::uint32_t ms);
    // Commits a finished roll, then draws the wheels from (x, y) rightward.
    void draw(int x, int y, const Color& tint);
    void drawDigit(int x, int y, float wheel, const Color& tint);
    int digitWidth() const;
    int digitHeight() const;

    Font* font;
    // Digit d is the glyph base + d.
    char baseGlyph = '0';
    std::uint32_t pending = 0;
    std::uint32_t committed = 0;
    std::uint32_t rollDuration = 0;
    stopwatch roll;
    std::vector<float> wheels;
};

class ScoreDisplay {
public:
    // A combo display has 3 wheels, a score display 5.
    ScoreDisplay(int x, int y, bool combo);

    void clear();
    // Rolls from 0 to value in 100 ms and pops the display in, or keeps it shown.
    void show(int value);
    // Nothing once 2000 ms have passed since the last show.
    void draw(Color tint);

    int x;
    int y;
    int shownValue = 0;
    RollingCounter counter;
    stopwatch popTimer;
    Animation panel;
};

// The pause screen's score panel at (x, y) with a fixed value: no roll and no pop.
void drawScorePanel(int x, int y, int value, const Color& color);
// Frees the panel drawScorePanel shares; the shutdown path calls it beside the particle
// pictures, while the pictures' textures can still be let go.
void freeScorePanel();

// Points rising from where they were scored, for a second.
class ScorePopup {
public:
    static constexpr std::uint32_t lifeMs = 1000;

    ScorePopup(int x, int y, const std::string& text, const Color& color);

    // Rises 50 px a second and fades out over its life.
    void draw(Color tint);
    bool expired() { return timer.expired(); }

    Color color;
    int x;
    int y;
    std::string text;
    stopwatch timer;
};

using ScorePopupList = std::vector<std::unique_ptr<ScorePopup>>;

// Appends a popup in opaque white.
void addScorePopup(ScorePopupList& list, int x, int y, const std::string& text);
void purgeScorePopups(ScorePopupList& list);
void drawScorePopups(ScorePopupList& list, const Color& color);
void deleteScorePopups(ScorePopupList& list);
