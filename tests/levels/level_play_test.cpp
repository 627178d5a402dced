// The level designs as the measuring bot plays them: the first world of each set climbs for a
// person, the turning lesson needs its turn, and no level falls to its first shot. The bot's
// seeds are those of `level_bot --seed S --tries N`, so a failure can be played again there.
#include "support/game_datafile_fixture.hpp"
#include "support/level_bot.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int levelsPerSet = 60;
// As level_bot spaces its tries.
constexpr unsigned trySpacing = 7919u;

// Ranks from 1, tied values sharing their mean rank.
std::vector<double> ranks(const std::vector<double>& values) {
    std::vector<std::size_t> order(values.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return values[a] < values[b]; });
    std::vector<double> out(values.size());
    for (std::size_t k = 0; k < order.size();) {
        std::size_t end = k;
        while (end + 1 < order.size() && values[order[end + 1]] == values[order[k]])
            ++end;
        for (std::size_t m = k; m <= end; ++m)
            out[order[m]] = double(k + end) / 2 + 1;
        k = end + 1;
    }
    return out;
}

// The rank correlation of the levels' order with their shots.
double spearmanWithOrder(const std::vector<double>& shots) {
    std::vector<double> order(shots.size());
    std::iota(order.begin(), order.end(), 1.0);
    const std::vector<double> rx = ranks(order);
    const std::vector<double> ry = ranks(shots);
    const double mx = std::accumulate(rx.begin(), rx.end(), 0.0) / double(rx.size());
    const double my = std::accumulate(ry.begin(), ry.end(), 0.0) / double(ry.size());
    double sxy = 0, sxx = 0, syy = 0;
    for (std::size_t k = 0; k < rx.size(); ++k) {
        sxy += (rx[k] - mx) * (ry[k] - my);
        sxx += (rx[k] - mx) * (rx[k] - mx);
        syy += (ry[k] - my) * (ry[k] - my);
    }
    return sxx > 0 && syy > 0 ? sxy / std::sqrt(sxx * syy) : 0.0;
}

using LevelPlayTest = GameDatafileTest;

TEST_F(LevelPlayTest, TheTurningLessonIsWonByTurningAndNotWithoutIt) {
    // A person who has fired this often straight at the board and not got through turns it.
    constexpr int straightShots = 8;
    constexpr int tries = 5;
    const std::string level = levelName(1, 2);
    for (int t = 0; t < tries; ++t) {
        const unsigned seed = 1u + unsigned(t) * trySpacing;
        BotOptions straight;
        straight.seed = seed;
        straight.turns = BotOptions::Turns::never;
        straight.mostShots = straightShots;
        const BotRun unturned = playLevelWithBot(level, *data, straight);
        EXPECT_FALSE(unturned.won)
            << level << " won in " << unturned.shots << " shots without a turn, seed " << seed;
        const BotRun turned = playLevelWithBot(level, *data, BotOptions::person(seed));
        EXPECT_TRUE(turned.won) << level << " not won by a person who turns, seed " << seed;
    }
}

// One set per test, so that the sets play side by side.
class LevelsOfASet : public LevelPlayTest, public ::testing::WithParamInterface<int> {};

TEST_P(LevelsOfASet, TheFirstWorldAsksAPersonForMoreShotsLevelByLevel) {
    constexpr int tries = 16;
    const int set = GetParam();
    std::vector<double> shots;
    std::ostringstream table;
    for (int n = 1; n <= 10; ++n) {
        const std::string level = levelName(set, n);
        int wins = 0;
        double sum = 0;
        for (int t = 0; t < tries; ++t) {
            const BotRun run =
                playLevelWithBot(level, *data, BotOptions::person(1u + unsigned(t) * trySpacing));
            wins += run.won;
            sum += run.shots;
        }
        shots.push_back(sum / tries);
        table << "\n  " << level << ": " << shots.back() << " shots, won " << wins << "/" << tries;
        EXPECT_GT(wins, tries / 2) << level << " is mostly lost by a person";
    }
    SCOPED_TRACE("a person's shots:" + table.str());
    EXPECT_GE(spearmanWithOrder(shots), 0.8) << "set " << set;
    for (std::size_t k = 0; k + 1 < shots.size(); ++k)
        EXPECT_LE(shots[k], 2 * shots[k + 1])
            << levelName(set, int(k) + 1) << " asks " << shots[k]
            << " shots, more than twice the next level's " << shots[k + 1];
}

TEST_P(LevelsOfASet, NoneIsWonWithItsFirstShot) {
    // Seeds 1 to 5 with three tries each, every try on its own: a lane open from the start
    // shows in one of them.
    const int set = GetParam();
    for (int n = 1; n <= levelsPerSet; ++n) {
        const std::string level = levelName(set, n);
        for (unsigned seed = 1; seed <= 5; ++seed)
            for (unsigned t = 0; t < 3; ++t) {
                BotOptions options;
                options.seed = seed + t * trySpacing;
                options.mostShots = 1;
                EXPECT_FALSE(playLevelWithBot(level, *data, options).won)
                    << level << " won with the first shot, seed " << options.seed;
            }
    }
}

INSTANTIATE_TEST_SUITE_P(Sets, LevelsOfASet, ::testing::Values(1, 2, 3));

} // namespace
