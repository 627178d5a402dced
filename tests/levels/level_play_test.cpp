// The level designs as the measuring bot plays them: the first world of each set climbs for a
// person, the turning lesson needs its turn, no level falls to its first shot, and a person wins
// nearly every try in its time without sticking, on levels that grow harder through each world.
// Every failure names the seeds it played and the level_bot command that plays its tries again.
#include "game/board.hpp"
#include "support/game_datafile_fixture.hpp"
#include "support/level_bot.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int levelsPerSet = 60;

// A person plays on two seeds that the levels were not fitted to. QUORBEL_PERSON_SEEDS=S,S,...
// plays others in their place, to see that the limits hold on more than these two.
std::vector<unsigned> personSeeds() {
    std::vector<unsigned> seeds;
    if (const char* listed = std::getenv("QUORBEL_PERSON_SEEDS")) {
        std::istringstream fields(listed);
        std::string field;
        while (std::getline(fields, field, ','))
            if (!field.empty())
                seeds.push_back(unsigned(std::strtoul(field.c_str(), nullptr, 10)));
    }
    return seeds.empty() ? std::vector<unsigned>{11, 29} : seeds;
}

// A person's tries, triesPerSeed on each of the person's seeds.
std::vector<BotOptions> personOptions(int triesPerSeed, int difficulty = 1) {
    std::vector<BotOptions> out;
    for (unsigned seed : personSeeds())
        for (int t = 0; t < triesPerSeed; ++t) {
            BotOptions options = BotOptions::person(seed + unsigned(t) * BotOptions::trySpacing);
            options.difficulty = difficulty;
            out.push_back(options);
        }
    return out;
}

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

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t half = values.size() / 2;
    return values.size() % 2 ? values[half] : (values[half - 1] + values[half]) / 2;
}

// The mean of the values less the highest and lowest eighth: a person's few tries that stick
// for minutes, or fall to one lucky pop, do not move it, and unlike a median of a dozen whole
// shots it still tells near levels apart.
double trimmedMean(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t cut = values.size() / 8;
    return std::accumulate(values.begin() + cut, values.end() - cut, 0.0) /
           double(values.size() - 2 * cut);
}

struct PersonTries {
    std::vector<BotRun> runs;

    // What a level asks of a person, ordering levels and setting its limits.
    double typicalShots() const { return trimmedMean(figures(&BotRun::shots)); }
    double medianSeconds() const { return median(figures(&BotRun::seconds)); }

    template <typename Figure> std::vector<double> figures(Figure BotRun::*figure) const {
        std::vector<double> values;
        for (const BotRun& run : runs)
            values.push_back(double(run.*figure));
        return values;
    }
};

class LevelPlayTest : public GameDatafileTest {
protected:
    // The level_bot command that plays these tries of the level again from the seed on.
    std::string replay(const BotOptions& options, int tries, const std::string& seed,
                       const std::string& level) const {
        std::string command = "level_bot --seed " + seed + " " + levelBotArguments(options, tries);
        if (dataPath != QUORBEL_DATAFILE)
            command += " --datafile " + dataPath;
        return command + " --each " + level;
    }

    // The person's seeds and how to play a level's tries on each again, for the checks that
    // pool them: their failures name no single try.
    std::string personReplay(const std::vector<BotOptions>& tries) const {
        const std::vector<unsigned> seeds = personSeeds();
        std::string listed;
        for (unsigned seed : seeds)
            listed += (listed.empty() ? "" : ",") + std::to_string(seed);
        const int perSeed = int(tries.size() / seeds.size());
        return "a person on seeds " + listed + ", each seed S played again by " +
               replay(tries.front(), perSeed, "S", "LEVEL");
    }
};

TEST_F(LevelPlayTest, TheTurningLessonIsWonByTurningAndNotWithoutIt) {
    // A person who has fired this often straight at the board and not got through turns it.
    constexpr int straightShots = 8;
    constexpr int tries = 5;
    const std::string level = levelName(1, 2);
    for (int t = 0; t < tries; ++t) {
        const unsigned seed = 1u + unsigned(t) * BotOptions::trySpacing;
        BotOptions straight;
        straight.seed = seed;
        straight.turns = BotOptions::Turns::never;
        straight.mostShots = straightShots;
        const BotRun unturned = playLevelWithBot(level, *data, straight);
        EXPECT_FALSE(unturned.won)
            << level << " won in " << unturned.shots
            << " shots without a turn: " << replay(straight, 1, std::to_string(seed), level);
        const BotOptions person = BotOptions::person(seed);
        EXPECT_TRUE(playLevelWithBot(level, *data, person).won)
            << level
            << " not won by a person who turns: " << replay(person, 1, std::to_string(seed), level);
    }
}

TEST_F(LevelPlayTest, TheBotSwapsTheBallsAtMostOnceAShot) {
    // Tries where the two balls' best shots lie a turn of the board apart: a bot that chose
    // again while its swap was on its way turned the board, found the first ball better there
    // and swapped back, in some tries for good.
    struct Try {
        int set;
        int n;
        unsigned seed;
    };
    const Try tries[] = {{1, 53, 42595}, {2, 40, 42595}, {3, 13, 9919}, {3, 19, 9919}};
    for (const Try& t : tries) {
        BotOptions options = BotOptions::person(t.seed);
        options.mostShots = 2;
        const BotRun run = playLevelWithBot(levelName(t.set, t.n), *data, options);
        EXPECT_LE(run.mostSwapsForAShot, 1)
            << levelName(t.set, t.n) << ": the bot swapped the balls " << run.mostSwapsForAShot
            << " times before one shot, played again by "
            << replay(options, 1, std::to_string(t.seed), levelName(t.set, t.n));
    }
}

// The "try" lines of level_bot's --each output, run as a failure names it ("level_bot ARGS").
std::vector<std::string> levelBotTries(const std::string& command) {
    const std::string arguments = command.substr(command.find(' '));
    FILE* bot = popen((std::string("'") + QUORBEL_LEVEL_BOT + "'" + arguments).c_str(), "r");
    std::vector<std::string> tries;
    char line[512];
    while (bot && std::fgets(line, sizeof line, bot))
        if (std::string(line).rfind("try ", 0) == 0)
            tries.push_back(line);
    EXPECT_TRUE(bot && pclose(bot) == 0) << command;
    return tries;
}

TEST_F(LevelPlayTest, TheCommandAFailureNamesPlaysItsTriesAgain) {
    // Each option changes these tries' ends: one cut at its share of the level's time, one that
    // a slow hand loses to the clock of difficulty 2, a board never turned and cut by its shots.
    struct Case {
        std::string level;
        BotOptions options;
        int tries;
    };
    BotOptions slow = BotOptions::person(11);
    slow.timeLimitFactor = 0.3;
    BotOptions timed = BotOptions::person(13);
    timed.waitSeconds = 8;
    timed.difficulty = 2;
    BotOptions straight;
    straight.seed = 5;
    straight.turns = BotOptions::Turns::never;
    straight.mostShots = 8;
    const Case cases[] = {
        {levelName(1, 9), slow, 2}, {levelName(3, 1), timed, 1}, {levelName(1, 2), straight, 2}};
    for (const Case& c : cases) {
        const std::string command =
            replay(c.options, c.tries, std::to_string(c.options.seed), c.level);
        const std::vector<std::string> replayed = levelBotTries(command);
        ASSERT_EQ(replayed.size(), std::size_t(c.tries)) << command;
        for (int t = 0; t < c.tries; ++t) {
            BotOptions options = c.options;
            options.seed += unsigned(t) * BotOptions::trySpacing;
            const BotRun run = playLevelWithBot(c.level, *data, options);
            // "try NAME SEED OUTCOME SHOTS SECONDS LIMIT"
            std::istringstream fields(replayed[std::size_t(t)]);
            std::string word, name, outcome;
            unsigned seed = 0;
            int shots = -1;
            double seconds = -1;
            fields >> word >> name >> seed >> outcome >> shots >> seconds;
            EXPECT_EQ(name, c.level) << command;
            EXPECT_EQ(seed, options.seed) << command;
            EXPECT_EQ(outcome == "won", run.won) << command << ": " << outcome;
            EXPECT_EQ(outcome == "out-of-room" || outcome == "time-up", run.lost)
                << command << ": " << outcome;
            EXPECT_EQ(shots, run.shots) << command;
            EXPECT_NEAR(seconds, run.seconds, 0.006) << command;
        }
    }
}

// One set per test, so that the sets play side by side.
class LevelsOfASet : public LevelPlayTest, public ::testing::WithParamInterface<int> {};

TEST_P(LevelsOfASet, TheFirstWorldAsksAPersonForMoreShotsLevelByLevel) {
    // The first levels ask a shot or so more each: fewer tries a seed blur that step. These
    // levels are short, so sixteen tries cost little.
    const std::vector<BotOptions> personTries = personOptions(16);
    SCOPED_TRACE(personReplay(personTries));
    const int tries = int(personTries.size());
    const int set = GetParam();
    std::vector<double> shots;
    std::ostringstream table;
    for (int n = 1; n <= 10; ++n) {
        const std::string level = levelName(set, n);
        PersonTries played;
        int wins = 0;
        for (const BotOptions& options : personTries) {
            played.runs.push_back(playLevelWithBot(level, *data, options));
            wins += played.runs.back().won;
        }
        shots.push_back(played.typicalShots());
        table << "\n  " << level << ": " << shots.back() << " shots, won " << wins << "/" << tries;
        EXPECT_GT(wins, tries / 2) << level << " is mostly lost by a person";
    }
    SCOPED_TRACE("a person's shots:" + table.str());
    // Middle levels a fraction of a shot apart change places from seed to seed even where a
    // world climbs well.
    EXPECT_GE(spearmanWithOrder(shots), 0.6) << "set " << set;
    // Where a player starts: the first level asks the least of the world.
    const auto easiest = std::min_element(shots.begin() + 1, shots.end());
    EXPECT_LT(shots.front(), *easiest)
        << levelName(set, 1) << " asks " << shots.front() << " shots, "
        << levelName(set, int(easiest - shots.begin()) + 1) << " only " << *easiest;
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
                options.seed = seed + t * BotOptions::trySpacing;
                options.mostShots = 1;
                EXPECT_FALSE(playLevelWithBot(level, *data, options).won)
                    << level << " won with the first shot: "
                    << replay(options, 1, std::to_string(options.seed), level);
            }
    }
}

TEST_P(LevelsOfASet, StartWithTheDangerDisplayNeverRedAndUnlitInTheFirstWorld) {
    // A display lit from the first second warns of nothing.
    const int set = GetParam();
    for (int n = 1; n <= levelsPerSet; ++n) {
        const std::string level = levelName(set, n);
        Circles board;
        board.loadLevelFromDataFile(level, *data);
        board.checkOverflow();
        const bool firstWorld = n <= 10;
        EXPECT_LE(board.dangerLevel, firstWorld ? 0 : 1)
            << level << " starts with the danger display "
            << (board.dangerLevel == 2 ? "red" : "lit");
    }
}

TEST_P(LevelsOfASet, APersonWinsEachSteadilyInItsTimeAndHarderLevelByLevel) {
    // A person waits before each shot while the board turns, the opponent throws and the clock
    // runs. Played to the end at difficulty 1; a level that leaves under 4 s a shot, and every
    // tenth, is played again at difficulty 2, where the clock ends play.
    constexpr int mostShotsATry = 160;
    // A level asks a person at most this many shots in a typical try.
    constexpr double mostShots = 90;
    // The clock gives at least the wait a person takes over each shot of a typical try.
    constexpr double leastSecondsPerShot = BotOptions::personWait;
    constexpr double tightSecondsPerShot = 4;
    // A try that takes this many times its level's median has stuck: the way in closed up or
    // the opponent outran the person. A few in a set are bad luck; more are the boards.
    constexpr double stuckOverMedian = 3;
    // On levels that play well this share still ranges from 1% to over 5% of a set's tries
    // between seeds.
    constexpr double mostStuckShare = 0.06;
    constexpr double lateLossOverMedian = 3;
    // Nearly every try is won in time; a level won in under two tries in five has a clock
    // under what a person usually takes.
    constexpr double leastWinsInTime = 0.9;
    constexpr double leastLevelWinsInTime = 0.4;
    // Ten levels of a dozen tries each order loosely even in a world that climbs well.
    constexpr double leastWorldSpearman = 0.4;
    // The last three levels' tries pooled ask more typical shots than all but this many of the
    // set's other levels: one of them may draw an easy board, the three together do not.
    constexpr int mostHarderThanFinales = 6;
    // Six tries on each seed, at difficulty 1 and, where the clock is tight, at difficulty 2:
    // with fewer, a level's median and its share of wins are a matter of luck.
    constexpr int triesPerSeed = 6;
    std::vector<BotOptions> untimed = personOptions(triesPerSeed);
    for (BotOptions& options : untimed) {
        options.timeLimitFactor = 10;
        options.mostShots = mostShotsATry;
    }
    const std::vector<BotOptions> timed = personOptions(triesPerSeed, 2);
    // Traces print innermost first: the tries every level plays, then those of a tight clock.
    SCOPED_TRACE("where the clock is tight, " + personReplay(timed));
    SCOPED_TRACE(personReplay(untimed));
    const int set = GetParam();
    std::vector<PersonTries> levels(levelsPerSet);
    std::vector<std::string> stuck;
    int played = 0;
    int setWinsInTime = 0;
    for (int n = 1; n <= levelsPerSet; ++n) {
        const std::string level = levelName(set, n);
        PersonTries& tries = levels[std::size_t(n - 1)];
        for (const BotOptions& options : untimed)
            tries.runs.push_back(playLevelWithBot(level, *data, options));
        const double shots = tries.typicalShots();
        const double limit = tries.runs.front().timeLimit;
        const double usual = tries.medianSeconds();
        EXPECT_LE(shots, mostShots) << level << " asks a person " << shots << " shots";
        EXPECT_GE(limit, leastSecondsPerShot * shots)
            << level << " gives " << limit << " s for " << shots << " shots";
        int winsInTime = 0;
        for (const BotRun& run : tries.runs) {
            winsInTime += run.won && run.seconds <= limit;
            if (!run.won || run.seconds > stuckOverMedian * usual)
                stuck.push_back(level.substr(level.find('/') + 1));
            EXPECT_FALSE(run.outOfRoom && run.seconds > lateLossOverMedian * usual)
                << level << " lost to a full board after " << run.seconds << " s, a win takes "
                << usual;
        }
        played += int(tries.runs.size());
        const bool tight = limit < tightSecondsPerShot * shots || n % 10 == 0;
        if (tight) {
            winsInTime = 0;
            for (const BotOptions& options : timed)
                winsInTime += playLevelWithBot(level, *data, options).won;
        }
        setWinsInTime += winsInTime;
        EXPECT_GE(winsInTime, leastLevelWinsInTime * double(tries.runs.size()))
            << level << " won by a person in its " << limit << " s in " << winsInTime << " of "
            << tries.runs.size() << " tries" << (tight ? " at difficulty 2" : "");
    }
    EXPECT_GE(setWinsInTime, leastWinsInTime * played)
        << "set " << set << ": a person won " << setWinsInTime << " of " << played
        << " tries in time";
    std::ostringstream stuckList;
    for (const std::string& level : stuck)
        stuckList << " " << level;
    EXPECT_LE(double(stuck.size()), mostStuckShare * played)
        << "set " << set << ": " << stuck.size() << " of " << played << " tries took over "
        << stuckOverMedian << " times their level's median:" << stuckList.str();

    // Within each world a person needs more shots level by level, and each set ends on its
    // hardest levels. A median of a dozen whole shots would order levels by the luck of one or
    // two tries, and the median of the finales' pooled tries falls in the gap between an easy
    // last level and two hard ones: levels and finales alike are weighed by typical shots.
    std::vector<double> typical;
    for (const PersonTries& tries : levels)
        typical.push_back(tries.typicalShots());
    for (int world = 0; world < levelsPerSet / 10; ++world) {
        const std::vector<double> ofWorld(typical.begin() + world * 10,
                                          typical.begin() + world * 10 + 10);
        std::ostringstream table;
        for (double s : ofWorld)
            table << " " << s;
        EXPECT_GE(spearmanWithOrder(ofWorld), leastWorldSpearman)
            << "set " << set << " world " << world + 1 << ", a person's shots:" << table.str();
    }
    PersonTries finales;
    for (auto level = levels.end() - 3; level != levels.end(); ++level)
        finales.runs.insert(finales.runs.end(), level->runs.begin(), level->runs.end());
    const double finaleShots = finales.typicalShots();
    const auto harder = std::count_if(typical.begin(), typical.end() - 3,
                                      [&](double other) { return other > finaleShots; });
    EXPECT_LE(harder, mostHarderThanFinales)
        << "set " << set << " ends on levels that ask " << finaleShots << " shots together, and "
        << harder << " levels of the set ask more";
}

INSTANTIATE_TEST_SUITE_P(Sets, LevelsOfASet, ::testing::Values(1, 2, 3));

} // namespace
