// Every level can be won: the measuring bot plays them headless, a few seeded tries each.
#include "support/game_datafile_fixture.hpp"
#include "support/level_bot.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using LevelBotTest = GameDatafileTest;

TEST_F(LevelBotTest, WinsMostTriesOfEveryTeachingLevelWithinItsTime) {
    constexpr int tries = 3;
    for (int n = 1; n <= 10; ++n) {
        const std::string level = levelName(1, n);
        int inTime = 0;
        for (int t = 0; t < tries; ++t) {
            BotOptions options;
            options.seed = 11u + unsigned(t) * 101u;
            options.difficulty = 2; // the level's time limit applies
            const BotRun run = playLevelWithBot(level, *data, options);
            inTime += run.won;
        }
        EXPECT_GT(inTime, tries / 2) << level << ": won " << inTime << " of " << tries;
    }
}

// One set per test, so that the sets play side by side.
class EveryLevelOfASet : public LevelBotTest, public ::testing::WithParamInterface<int> {};

TEST_P(EveryLevelOfASet, IsNotLostInEveryTryAtTheFirstDifficulty) {
    constexpr int tries = 2;
    for (int n = 1; n <= 60; ++n) {
        const std::string level = levelName(GetParam(), n);
        int losses = 0;
        for (int t = 0; t < tries; ++t) {
            BotOptions options;
            options.seed = 3u + unsigned(t) * 977u;
            losses += playLevelWithBot(level, *data, options).lost;
        }
        EXPECT_LT(losses, tries) << level << " was lost in every try";
    }
}

INSTANTIATE_TEST_SUITE_P(Sets, EveryLevelOfASet, ::testing::Values(1, 2, 3));

} // namespace
