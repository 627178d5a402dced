#include "game/score_display.hpp"

#include <algorithm>

void drawScorePanel(int, int, int, const Color&) {
    // Drawn once the counters have their digit wheels.
}

ScorePopup::ScorePopup(int x, int y, const std::string& text, const Color& color)
    : color(color), x(x), y(y), text(text) {
    timer.start(lifeMs);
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
