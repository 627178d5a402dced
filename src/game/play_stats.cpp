/*
 * Records how one level ended and formats it as one feedback line. The constructor notes the start
 * second, record copies the end and the score's stars and points, and line adds the seconds since
 * construction; before record runs, the header's defaults of 1 and -1 are what get written.
 */
#include "game/play_stats.hpp"

#include "core/clock.hpp"
#include "game/level_score.hpp"

#include <utility>
#include <vector>

PlayStats::PlayStats() : startTime(std::uint32_t(frameClock.elapsedSeconds())) {}

void PlayStats::record(End end, const LevelScore& score) {
    // Exactly one of the three flags ends up 1, replacing the defaults that set all three.
    lost = end == lostEnd;
    won = end == wonEnd;
    quit = end == quitEnd;
    for (std::size_t i = 0; i < stars.size(); ++i)
        stars[i] = score.stars[i];
    timeScore = score.timeBonus;
    comboScore = score.comboPoints;
    clearScore = score.clearScore;
    completionScore = score.completionScore;
}

std::string PlayStats::line() const {
    const std::uint32_t seconds = std::uint32_t(frameClock.elapsedSeconds()) - startTime;
    // Bytes go out as numbers, never as characters.
    std::vector<std::pair<std::string, std::string>> fields = {
        {"level", std::to_string(levelId)},  {"time", std::to_string(seconds)},
        {"lost", std::to_string(int(lost))}, {"won", std::to_string(int(won))},
        {"quit", std::to_string(int(quit))},
    };
    for (std::size_t i = 0; i < stars.size(); ++i)
        fields.emplace_back("star" + std::to_string(i + 1), std::to_string(int(stars[i])));
    fields.emplace_back("Time Score", std::to_string(timeScore));
    fields.emplace_back("Combo Score", std::to_string(comboScore));
    fields.emplace_back("Clear Score", std::to_string(clearScore));
    fields.emplace_back("Completion Score", std::to_string(completionScore));

    // Example: level 7 after 42 seconds gives "Play"{"level":"7","time":"42",...}, with every
    // value quoted and the fields in the order pushed.
    std::string out = "\"Play\"{";
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0)
            out += ',';
        out += '"' + fields[i].first + "\":\"" + fields[i].second + '"';
    }
    return out + "}\n";
}
