// What one level in play came to, for the feedback record of a run.
#pragma once

#include <array>
#include <cstdint>
#include <string>

class LevelScore;

class PlayStats {
public:
    enum End { lostEnd, wonEnd, quitEnd };

    // Starts the clock of the level at the current whole second of frameClock.
    PlayStats();

    // Fills the record for this end: its own byte 1 and the others 0, stars and points copied.
    void record(End end, const LevelScore& score);
    // The feedback line "Play"{...}, with the level's time in whole seconds since it was built.
    std::string line() const;

    std::uint32_t startTime;
    int levelId = -1;
    std::uint8_t lost = 1;
    std::uint8_t won = 1;
    std::uint8_t quit = 1;
    std::array<std::uint8_t, 5> stars{};
    int timeScore = -1;
    int comboScore = -1;
    int clearScore = -1;
    int completionScore = -1;
};
