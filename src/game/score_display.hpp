// The score and combo counters that pop in at the top corners, and the floating points.
// Stand-ins: they keep their values, texts and positions but draw nothing yet.
#pragma once

#include "core/stopwatch.hpp"
#include "media/color.hpp"

#include <memory>
#include <string>
#include <vector>

class ScoreDisplay {
public:
    // A combo display has 3 digits, a score display 5.
    ScoreDisplay(int x, int y, bool combo) : x(x), y(y), combo(combo) {}

    void clear() { shownValue = 0; }
    void show(int value) {
        shownValue = value;
        popTimer.startOrRewind(2000, 250);
    }
    void draw(Color) {}

    int digits() const { return combo ? 3 : 5; }

    int x;
    int y;
    int shownValue = 0;
    bool combo;
    stopwatch popTimer;
};

// The pause screen's score panel at (x, y) with a fixed value.
void drawScorePanel(int x, int y, int value, const Color& color);

// Points rising from where they were scored, for a second.
class ScorePopup {
public:
    static constexpr std::uint32_t lifeMs = 1000;

    ScorePopup(int x, int y, const std::string& text, const Color& color);

    void draw(Color) {}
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
