// The best players among the profiles stored on this machine: name, stars and score of the
// first eight, best score first.
#pragma once

#include "gui/widget.hpp"
#include "media/animation.hpp"

#include <cstdint>
#include <string>
#include <vector>

struct HighscoreRow {
    std::string name;
    std::int32_t stars = 0;
    std::int32_t score = 0;
};

// Higher scores first, then more stars; rows equal in both have no order.
bool compareHighscoreRows(const HighscoreRow& a, const HighscoreRow& b);

namespace widgets {

class LocalHighscore : public Widget {
public:
    LocalHighscore();

    void draw(int originX, int originY, const Color& colour) override;
    // Reads every profile of the profiles folder once per page build.
    void refresh() override;

    Animation star;
    std::vector<HighscoreRow> rows;
};

} // namespace widgets
