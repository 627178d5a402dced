// The three level sets of the built datafile: every level loads as its number, in its world,
// and the sets climb the way the designs promise.
#include "build_settings.hpp"
#include "game/board.hpp"
#include "media/data_file.hpp"
#include "support/owned_data_file.hpp"

#include <allegro.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Sixty levels per set over six worlds gives the ten levels per world that world(),
// LoadedLevel::world() and worldAverage all hard-code.
constexpr int setCount = 3;
constexpr int levelsPerSet = 60;
constexpr int worldsPerSet = 6;

// Returns the highest ring whose first cell is at or below cell; a cell before firstCellOfRing(1)
// stays in ring 0.
int ringOf(int cell) {
    int ring = 0;
    while (cell >= CirclesBase::firstCellOfRing(ring + 1))
        ++ring;
    return ring;
}

// Pads only numbers below 10: 7 gives "07" and 42 gives "42", matching the level names.
std::string twoDigits(int n) {
    return (n < 10 ? "0" : "") + std::to_string(n);
}

// What a test reads of one loaded level.
struct LoadedLevel {
    std::string name;
    LevelSettings settings;
    std::vector<int> colours;
    std::vector<int> types; // per cell
    // Highest ring holding a cell of type BLACK through YELLOW; stays 0 when the board has none.
    int outermostColourRing = 0;

    // settings.index counts from 1 across all three sets: (index - 1) % 60 is the place within its
    // set and / 10 picks the world, so index 75 gives 74 % 60 = 14, 14 / 10 = 1, world 2.
    int world() const { return (int(settings.index) - 1) % levelsPerSet / 10 + 1; }
    // 2000 / (min + max) is 1000 over the mean of the two reproduction times: min 4000 and max
    // 6000 give 2000 / 10000 = 0.2.
    double throwsPerSecond() const {
        return 2000.0 / (settings.reproductionTimeMin + settings.reproductionTimeMax);
    }
    int count(int type) const { return int(std::count(types.begin(), types.end(), type)); }
    // Counts every type from BANANAS to STRAWBERRY inclusive, so it depends on the bonus types
    // lying together in that order.
    int bonuses() const {
        return int(std::count_if(types.begin(), types.end(),
                                 [](int t) { return t >= BANANAS && t <= STRAWBERRY; }));
    }
};

class LevelSetsTest : public ::testing::Test {
protected:
    // Loads all 180 levels once for the whole suite; the datafile password is set before load() so
    // the datafile is read with it.
    static void SetUpTestSuite() {
        ASSERT_EQ(install_allegro(SYSTEM_NONE, &errno, atexit), 0);
        data = std::make_unique<OwnedDataFile>(QUORBEL_DATAFILE);
        packfile_password(buildSettings::datafilePassword);
        const bool loaded = data->load();
        ASSERT_TRUE(loaded) << QUORBEL_DATAFILE;
        // One board serves every level; settings is reset before each load so no level starts from
        // the previous level's values.
        Circles board;
        for (int s = 1; s <= setCount; ++s) {
            for (int n = 1; n <= levelsPerSet; ++n) {
                LoadedLevel level;
                level.name = "levels/" + std::to_string(s) + "/" + twoDigits(n);
                board.settings = LevelSettings();
                board.loadLevelFromDataFile(level.name, *data);
                level.settings = board.settings;
                level.colours = board.colors;
                for (int i = 0; i < CirclesBase::cellCount; ++i) {
                    const int type = board.cells()[i].type;
                    level.types.push_back(type);
                    if (type >= BLACK && type <= YELLOW)
                        level.outermostColourRing = std::max(level.outermostColourRing, ringOf(i));
                }
                // Levels go in set by set and number by number, so levels[k] is set k / 60 + 1,
                // number k % 60 + 1.
                levels.push_back(level);
            }
        }
    }
    static void TearDownTestSuite() {
        levels.clear();
        data.reset();
    }

    // The levels of one world of one set, in order.
    static std::vector<const LoadedLevel*> world(int set, int w) {
        std::vector<const LoadedLevel*> out;
        // Index (set - 1) * 60 + (w - 1) * 10 + n - 1: set 2, world 3 starts at 60 + 20 = 80.
        for (int n = 1; n <= 10; ++n)
            out.push_back(&levels[std::size_t((set - 1) * levelsPerSet + (w - 1) * 10 + n - 1)]);
        return out;
    }
    template <typename Measure> static double worldAverage(int set, int w, Measure measure) {
        double sum = 0;
        for (const LoadedLevel* level : world(set, w))
            sum += measure(*level);
        return sum / 10;
    }

    static std::unique_ptr<OwnedDataFile> data;
    static std::vector<LoadedLevel> levels;
};

std::unique_ptr<OwnedDataFile> LevelSetsTest::data;
std::vector<LoadedLevel> LevelSetsTest::levels;

TEST_F(LevelSetsTest, EachSetListsItsSixtyLevelsInOrder) {
    for (int s = 1; s <= setCount; ++s) {
        const auto text = data->bytes("levels/set" + std::to_string(s));
        ASSERT_TRUE(text) << "levels/set" << s;
        std::istringstream lines{std::string(*text)};
        std::string line;
        for (int n = 1; n <= levelsPerSet; ++n) {
            ASSERT_TRUE(std::getline(lines, line)) << "set " << s << " ends before " << n;
            EXPECT_EQ(line, "levels/" + std::to_string(s) + "/" + twoDigits(n));
        }
        // Only an extra line with text fails, so a list ending in one empty line passes.
        EXPECT_FALSE(std::getline(lines, line) && !line.empty()) << "set " << s << ": " << line;
    }
}

TEST_F(LevelSetsTest, EveryLevelLoadsAsItsNumberInItsWorld) {
    // insert() reports false in .second for a title already seen, catching duplicate titles across
    // all three sets.
    std::set<std::string> titles;
    for (std::size_t k = 0; k < levels.size(); ++k) {
        const LoadedLevel& level = levels[k];
        SCOPED_TRACE(level.name);
        const LevelSettings& s = level.settings;
        // Fatal, because world() and the checks after it derive everything from index; level k
        // must carry index k + 1.
        ASSERT_EQ(int(s.index), int(k) + 1) << "missing, or numbered wrongly";
        const std::string w = std::to_string(level.world());
        EXPECT_EQ(s.background, "bg/0" + w + "/");
        EXPECT_EQ(s.music, "level_" + w);
        EXPECT_NE(s.title, "Untitled");
        EXPECT_TRUE(titles.insert(s.title).second) << "a second level titled " << s.title;
        EXPECT_GE(level.colours.size(), 2u);
        // The first world's boards start short of the second danger level (ring 8).
        EXPECT_LE(level.outermostColourRing, level.world() == 1 && k < 10 ? 7 : 10);
        EXPECT_GE(s.aiLevel, 0);
        EXPECT_LE(s.aiLevel, 3);
        EXPECT_GT(s.reproductionTimeMin, 0);
        EXPECT_LE(s.reproductionTimeMin, s.reproductionTimeMax);
        // No level asks a person more than 80 shots: at a slow 4 s a shot, 320 s.
        EXPECT_GE(s.time, 45000);
        EXPECT_LE(s.time, 320000);
        // A chance is either 0 or at least its floor; fruit chances 1 to 5 and pit chances 1 to 7
        // fail.
        EXPECT_TRUE(s.chanceOfFruit == 0 || s.chanceOfFruit >= 6) << s.chanceOfFruit;
        EXPECT_TRUE(s.chanceOfPit == 0 || s.chanceOfPit >= 8) << s.chanceOfPit;
        // Only uiMode 2 may turn by itself, between 0.0002 and 0.002; any other mode must be
        // exactly 1 with rotation 0.
        if (s.uiMode == 2) {
            EXPECT_GE(s.rotationSpeed, 0.0002f);
            EXPECT_LE(s.rotationSpeed, 0.002f);
        } else {
            EXPECT_EQ(s.uiMode, 1);
            EXPECT_EQ(s.rotationSpeed, 0.0f) << "turned by the player, so no turning of its own";
        }
    }
}

TEST_F(LevelSetsTest, WithinEachSetNoWorldIsEasierThanTheOneBefore) {
    // The lambdas capture nothing, so each converts to the plain function pointer measure.
    const struct {
        const char* what;
        double (*measure)(const LoadedLevel&);
    } measures[] = {
        {"aiLevel", [](const LoadedLevel& l) { return double(l.settings.aiLevel); }},
        {"throws per second", [](const LoadedLevel& l) { return l.throwsPerSecond(); }},
        {"colours", [](const LoadedLevel& l) { return double(l.colours.size()); }},
    };
    // Per measure: world averages never fall within a set, each set's first world is strictly
    // above the previous set's, and set 3's last world strictly beats set 1's.
    for (const auto& m : measures) {
        for (int s = 1; s <= setCount; ++s) {
            for (int w = 2; w <= worldsPerSet; ++w)
                EXPECT_GE(worldAverage(s, w, m.measure), worldAverage(s, w - 1, m.measure))
                    << m.what << ", set " << s << ", world " << w;
            if (s > 1) { // each set begins above where the one before began
                EXPECT_GT(worldAverage(s, 1, m.measure), worldAverage(s - 1, 1, m.measure))
                    << m.what << ", first world of set " << s;
            }
        }
        // The last world of the last set is the hardest of all.
        EXPECT_GT(worldAverage(3, 6, m.measure), worldAverage(1, 6, m.measure)) << m.what;
    }
    // Within a world the opponent throws no slower from one level to the next.
    for (int s = 1; s <= setCount; ++s) {
        for (int w = 1; w <= worldsPerSet; ++w) {
            const auto levelsOfWorld = world(s, w);
            for (std::size_t k = 1; k < levelsOfWorld.size(); ++k) {
                EXPECT_GE(levelsOfWorld[k]->throwsPerSecond(),
                          levelsOfWorld[k - 1]->throwsPerSecond())
                    << levelsOfWorld[k]->name;
            }
        }
    }
}

TEST_F(LevelSetsTest, TheFirstWorldTeachesOneIdeaAtATime) {
    const auto first = world(1, 1);
    const LevelSettings& one = first[0]->settings;
    EXPECT_EQ(one.aiLevel, 0);
    EXPECT_EQ(first[0]->colours.size(), 2u);
    EXPECT_EQ(one.time, 120000);
    // The straight shot into the centre is closed: the first level asks for pops.
    Circles board;
    int blocking = 0;
    // The empty board is used only for geometry: the cells under (320, 77) down to (320, 205) are
    // found on it, and their types are read from the loaded first level.
    for (int ring = 1; ring <= 5; ++ring) {
        const Circle* below = board.cellAt(320, 45 + 32 * ring);
        ASSERT_NE(below, nullptr);
        blocking += first[0]->types[std::size_t(board.indexOf(*below))] != NO_BALL;
    }
    EXPECT_GT(blocking, 0);
    // Firing, turning and groups come before anything else: no opponent, no bonus, no pit.
    for (std::size_t n = 0; n < 3; ++n) {
        EXPECT_EQ(first[n]->settings.aiLevel, 0) << n + 1;
        EXPECT_EQ(first[n]->bonuses(), 0) << n + 1;
        EXPECT_EQ(first[n]->count(PIT), 0) << n + 1;
    }
    // Level 4 brings the first bonus, level 5 the opponent, level 6 the pit, level 8 a third
    // colour, level 9 a turning board, level 10 the cheese.
    EXPECT_GT(first[3]->bonuses(), 0) << "bonuses";
    EXPECT_EQ(first[3]->settings.aiLevel, 0) << "bonuses before the opponent";
    EXPECT_EQ(first[4]->settings.aiLevel, 1);
    EXPECT_GE(first[4]->settings.reproductionTimeMin, 8000) << "a slow opponent first";
    EXPECT_EQ(first[4]->count(PIT), 0) << "the opponent before the pits";
    EXPECT_GT(first[5]->count(PIT), 0) << "pits";
    EXPECT_GT(first[6]->count(PIT), 0) << "mice come with a pit for their hole";
    for (std::size_t n = 0; n < 7; ++n)
        EXPECT_EQ(first[n]->colours.size(), 2u) << n + 1;
    EXPECT_EQ(first[7]->colours.size(), 3u) << "a third colour";
    for (std::size_t n = 0; n < 8; ++n)
        EXPECT_EQ(first[n]->settings.uiMode, 1) << n + 1;
    EXPECT_EQ(first[8]->settings.uiMode, 2) << "the board turns by itself";
    for (std::size_t n = 0; n < 9; ++n)
        EXPECT_EQ(first[n]->count(CHEESE), 0) << n + 1;
    EXPECT_GT(first[9]->count(CHEESE), 0) << "the cheese last";
}

TEST_F(LevelSetsTest, NoLevelOfAFirstWorldStartsWithTheDangerDisplayLit) {
    for (int s = 1; s <= setCount; ++s)
        for (const LoadedLevel* level : world(s, 1)) {
            Circles board;
            board.loadLevelFromDataFile(level->name, *data);
            // A fresh board per level keeps one load's state out of the next; neither the overflow
            // check nor the danger level may show anything at the start.
            EXPECT_FALSE(board.checkOverflow()) << level->name;
            EXPECT_EQ(board.dangerLevel, 0) << level->name;
        }
}

TEST_F(LevelSetsTest, TheFirstTwoLevelsOfEverySetAreGentle) {
    for (int s = 1; s <= setCount; ++s)
        for (int n = 0; n < 2; ++n) {
            // Levels 1 and 2 of each set are compared with level 10 of that set (index 9): an
            // opponent no stronger and strictly slower throws.
            const LoadedLevel& level = levels[std::size_t((s - 1) * levelsPerSet + n)];
            const LoadedLevel& later = levels[std::size_t((s - 1) * levelsPerSet + 9)];
            EXPECT_LE(level.settings.aiLevel, later.settings.aiLevel) << level.name;
            EXPECT_LT(level.throwsPerSecond(), later.throwsPerSecond()) << level.name;
        }
}

} // namespace
