/*
 * Builds a table from the files in the profiles folder and draws the first eight rows. refresh
 * loads each file in turn into one shared Profile, appends a row for each file that loads, and
 * sorts the rows with compareHighscoreRows. draw only reads the rows.
 */
#include "widgets/local_highscore.hpp"

#include "core/profile.hpp"
#include "media/data_file.hpp"
#include "media/draw.hpp"
#include "media/font.hpp"
#include "widgets/widget_helpers.hpp"

#include <allegro.h>

#include <algorithm>
#include <functional>
#include <memory>

bool compareHighscoreRows(const HighscoreRow& a, const HighscoreRow& b) {
    // A tie on score falls to stars: 500 with 3 stars comes before 500 with 2.
    if (a.score != b.score)
        return a.score > b.score;
    return a.stars > b.stars;
}

namespace widgets {

namespace {

// One profile object loaded in turn with each file while the rows are collected.
Profile& highscoreScanProfile() {
    static Profile scanned;
    return scanned;
}

void addHighscoreRow(std::vector<HighscoreRow>& rows, const std::string& file) {
    Profile& profile = highscoreScanProfile();
    // Not a profile: a ".prefs" file, a folder or a damaged file gives no row.
    if (!profile.load(file))
        return;
    // The name and totals are copied into the row before the shared profile is reloaded with the
    // next file.
    rows.push_back(
        HighscoreRow{profile.name, std::int32_t(profile.totalStars()), profile.totalScore()});
}

} // namespace

LocalHighscore::LocalHighscore() : star("misc/star/lit/", gameData, true) {}

void LocalHighscore::refresh() {
    // The table never takes the pointer.
    hitRect.y = 0;
    hitRect.h = 0;
    forEachProfileFile([this](const std::string& file) { addHighscoreRow(rows, file); });
    std::sort(rows.begin(), rows.end(), compareHighscoreRows);
}

void LocalHighscore::draw(int originX, int originY, const Color& colour) {
    const Font* font = defaultFont();
    const int x = originX + drawRect.x;
    // At most eight rows are drawn, 32 pixels apart.
    const std::size_t shown = std::min<std::size_t>(rows.size(), 8);
    Color faint = colour;
    faint.a *= 0.6f;
    // Stars are drawn pale yellow and scores pale blue, both at 60 percent of the given alpha.
    Color starsColour = faint;
    starsColour.r = 1.0f;
    starsColour.g = 1.0f;
    starsColour.b = 0.8f;
    Color scoreColour = faint;
    scoreColour.r = 0.8f;
    scoreColour.g = 0.8f;
    scoreColour.b = 1.0f;
    for (std::size_t i = 0; i < shown; ++i) {
        const HighscoreRow& row = rows[i];
        const int y = originY + drawRect.y + 32 * int(i);
        if (font)
            font->drawText(row.name, x + 10, y, colour, 0);
        if (Bitmap* frame = star.currentFrame())
            drawSprite(frame, x + 348, y - 3, faint);
        // Without a font only the star icons are drawn.
        if (!font)
            continue;
        font->drawText(std::to_string(row.stars), x + 380, y, starsColour, 0);
        const std::string score = std::to_string(row.score);
        // Scores are right-aligned to the widget's right edge.
        font->drawText(score, x + drawRect.w - font->textWidth(score), y, scoreColour, 0);
    }
}

} // namespace widgets
