/*
 * Tests for the board's opponent, which throws pieces onto free places next to existing pieces.
 * The fixture seeds the play random stream and fixes the throw timer at 100 ms, so each run is
 * repeatable. throwOnce moves the shared fake clock past the timer, calls reproduce and reports
 * the cells marked as changing. shares repeats that and empties each target after every throw, so
 * each throw sees the same board. candidatesByHand recomputes the candidate rule independently so
 * that collectSpawnCandidates can be checked on a random board.
 */
#include "core/game_random.hpp"
#include "game/board.hpp"
#include "support/board_helpers.hpp"
#include "support/fake_clock.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <vector>

namespace {

// True only when b's grid point is exactly one direction offset away from a's, so a cell is never
// adjacent to itself.
bool adjacent(const Circle& a, const Circle& b) {
    for (const GridPoint& d : CirclesBase::directions) {
        if (b.gridX - a.gridX == d.x && b.gridY - a.gridY == d.y)
            return true;
    }
    return false;
}

// The candidate rule worked out cell by cell from grid points alone.
std::vector<std::pair<int, int>> candidatesByHand(CirclesBase& board) {
    // Finds each neighbour by a linear search over grid points, not by index, so it shares no
    // lookup logic with the board. Entries are pushed per source cell and direction in loop order,
    // so a place braced from two sources appears twice.
    const Circle* cells = board.cells();
    std::vector<std::pair<int, int>> found;
    for (int i = 0; i < CirclesBase::cellCount; ++i) {
        // Only a cell with a type above zero can be a source.
        if (cells[i].type <= 0)
            continue;
        for (const GridPoint& d : CirclesBase::directions) {
            const Circle* place = nullptr;
            for (int n = 0; n < CirclesBase::cellCount; ++n) {
                if (cells[n].gridX == cells[i].gridX + d.x &&
                    cells[n].gridY == cells[i].gridY + d.y)
                    place = &cells[n];
            }
            // Skips a direction off the edge of the board, an occupied place, or a place with a
            // change or pop running.
            if (!place || place->type != NO_BALL || place->isAnimating())
                continue;
            bool braced = false;
            // The bracing cell needs only to be non-empty, not positive like the source. It must
            // touch both the source and the free place.
            for (int m = 0; m < CirclesBase::cellCount && !braced; ++m)
                braced = cells[m].type != NO_BALL && adjacent(cells[m], cells[i]) &&
                         adjacent(cells[m], *place);
            if (braced)
                found.push_back({place->gridX, place->gridY});
        }
    }
    return found;
}

// Keeps the board's order and duplicates so both can be compared. Every raw entry must weigh 1,
// because level weighting happens only when a throw picks among the entries.
std::vector<std::pair<int, int>> candidates(CirclesBase& board) {
    std::vector<SpawnCandidate> list;
    board.collectSpawnCandidates(list);
    std::vector<std::pair<int, int>> points;
    for (const SpawnCandidate& entry : list) {
        EXPECT_EQ(entry.weight, 1);
        points.push_back({entry.x, entry.y});
    }
    return points;
}

class OpponentTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Seed 11 makes every throw and timer draw repeatable, and a fixed 100 ms range makes each
        // throw's wait known.
        gameRandom().play.seed(11);
        board.settings.reproductionTimeMin = 100;
        board.settings.reproductionTimeMax = 100;
    }
    // Lets the throw timer run out and asks for a throw; returns the cells a piece now flies
    // into.
    std::vector<int> throwOnce() {
        // One ms past the duration: reaching the duration exactly does not throw, as the timer
        // test shows at 1500 ms.
        clock.advance(board.reproductionTimer.getDuration() + 1);
        board.reproduce();
        std::vector<int> flying;
        for (int i = 0; i < CirclesBase::cellCount; ++i) {
            // The cell a piece flies into keeps its type until the change ends, so changing is the
            // marker.
            if (board.cells()[i].changing)
                flying.push_back(i);
        }
        return flying;
    }
    // How often each cell is thrown to, the board put back after each throw.
    std::map<int, double> shares(int throws) {
        std::map<int, double> counts;
        for (int k = 0; k < throws; ++k) {
            for (int i : throwOnce()) {
                // Each hit adds 1/throws. With one target per throw the shares sum to 1, for
                // example 2000 of 4000 throws to cell 8 gives 0.5.
                counts[i] += 1.0 / throws;
                // Putting the target back keeps the board, and so the candidate list, the same for
                // the next throw.
                board.cells()[i].reset();
            }
        }
        return counts;
    }

    FakeClock clock;
    SoundRecorder sounds;
    Circles board;
};

TEST_F(OpponentTest, CandidatesAreFreePlacesBracedByASecondCell) {
    // Next to cell 1 only 2 and 6 also touch the centre; 1 and 2 together brace 8 from both
    // sides and 3 through the centre.
    place(board, {{1, RED}});
    EXPECT_EQ(candidates(board), (std::vector<std::pair<int, int>>{{347, 61}, {293, 61}}));
    place(board, {{2, PIT}});
    // Entries from cell 1 come first, then those from cell 2. Cell 8 is met from both sources and
    // so is listed twice.
    EXPECT_EQ(candidates(board),
              (std::vector<std::pair<int, int>>{{347, 93}, {293, 61}, {347, 93}, {347, 29}}));

    // A lone piece away from everything braces nothing; a place a piece is flying to is taken.
    Circles lone;
    place(lone, {{300, GREEN}});
    EXPECT_TRUE(candidates(lone).empty());
    // A change on cell 8 makes it animating, so both of its entries drop out.
    board.cells()[8].startChange(400, BLUE);
    EXPECT_EQ(candidates(board), (std::vector<std::pair<int, int>>{{293, 61}, {347, 29}}));

    // Seed 5 gives a mix of three positive types, changing cells, popping cells and empty cells.
    // Cell 0 stays untouched.
    RandomStream rolls(5);
    Circles random;
    for (int i = 1; i < CirclesBase::cellCount; ++i) {
        const int roll = rolls.rand() % 10;
        if (roll < 3)
            random.cells()[i].setType(1 + roll * 7);
        else if (roll == 3)
            random.cells()[i].startChange(400, RED);
        else if (roll == 4)
            random.cells()[i].startPop(400, 1);
    }
    EXPECT_EQ(candidates(random), candidatesByHand(random));
}

TEST_F(OpponentTest, AHoneycombLevelYieldsMoreCandidatesThanCells) {
    // Every third cell left free, each surrounded by six pieces.
    for (int i = 1; i < CirclesBase::cellCount; ++i) {
        const Circle& cell = board.cells()[i];
        // Turns grid points into hex coordinates: 27 px per column from x 320, and 32 px per row
        // with each column shifted 16 px down.
        const int q = (cell.gridX - 320) / 27;
        const int r = (cell.gridY - 45 - 16 * q) / 32;
        // Adding 3 before the second modulo keeps the result non-negative when q - r is negative.
        // For example q = 0 and r = 1 gives ((-1 % 3) + 3) % 3 = 2, so that cell is filled.
        if (((q - r) % 3 + 3) % 3 != 0)
            board.cells()[i].setType(BLUE);
    }
    // Each filled cell meets free places in several directions, so the entries outnumber the
    // cells.
    EXPECT_GT(candidates(board).size(), std::size_t(CirclesBase::cellCount));
    board.settings.aiLevel = 3;
    // A throw still hits one place, and the stored list is not cut down to the cell count.
    EXPECT_EQ(throwOnce().size(), 1u);
    EXPECT_GT(board.spawnCandidates.size(), std::size_t(CirclesBase::cellCount));
}

TEST_F(OpponentTest, ThrowsComeWhenTheTimerRunsOutAndRestartIt) {
    std::istringstream level("v3\nreproductionTimeMin=500\nreproductionTimeMax=1500\n\n" +
                             std::string{char(0), char(6 * 32 + 0)} + // nothing: type 0
                             std::string{char(0), char(1 * 32 + RED)} +
                             std::string{char(1), char((8 * 32 + BLUE) & 0xFF)});
    board.loadLevel(level);
    ASSERT_EQ(board.colors, (std::vector<int>{RED, BLUE}));
    // 1500 ms is exactly the timer range's maximum, and nothing is thrown yet.
    clock.advance(1500);
    board.reproduce();
    EXPECT_TRUE(sounds.heard.empty());
    clock.advance(1);
    board.reproduce();
    ASSERT_EQ(sounds.heard, std::vector<std::string>{"gameplay::mousethrow"});
    int thrown = -1;
    for (int i = 0; i < CirclesBase::cellCount; ++i) {
        if (board.cells()[i].changing)
            thrown = i;
    }
    ASSERT_GE(thrown, 0);
    const Circle& cell = board.cells()[thrown];
    EXPECT_TRUE(cell.nextType == RED || cell.nextType == BLUE);
    EXPECT_EQ(cell.type, NO_BALL);
    // A colour piece flies for 400 ms, and the target stays empty meanwhile.
    EXPECT_EQ(cell.duration, 400u);
    ASSERT_EQ(board.effects()->emitters().size(), 1u);
    const ParticleEmitter& effect = board.effects()->emitters().front();
    EXPECT_EQ(effect.type, 15);
    // The effect is placed 16 px right of and below the target's grid point.
    EXPECT_EQ(effect.x, cell.gridX + 16);
    EXPECT_EQ(effect.y, cell.gridY + 16);
    // The restarted timer is drawn from the level's range: at least 500 and below 1500.
    EXPECT_GE(board.reproductionTimer.getDuration(), 500u);
    EXPECT_LT(board.reproductionTimer.getDuration(), 1500u);
    EXPECT_TRUE(board.reproductionTimer.isRunning());
}

TEST_F(OpponentTest, WhatIsThrownFollowsTheLevelsChances) {
    struct Case {
        int fruit, pit;
        std::vector<int> colors;
        int low, high; // the range every throw falls in
    } cases[] = {
        {1, 0, {RED}, BANANAS, STRAWBERRY},
        {0, 1, {RED}, PIT, PIT},
        {0, 0, {GREEN, WHITE}, GREEN, WHITE},
        {0, 0, {}, BLACK, BLACK},
    };
    for (const Case& c : cases) {
        Circles fresh;
        fresh.settings.chanceOfFruit = c.fruit;
        fresh.settings.chanceOfPit = c.pit;
        fresh.colors = c.colors;
        for (int k = 0; k < 40; ++k) {
            const int type = fresh.chooseSpawnType(true, true);
            EXPECT_TRUE(type >= c.low && type <= c.high) << type;
            if (c.colors.size() == 2) {
                EXPECT_TRUE(type == GREEN || type == WHITE) << type;
            }
        }
    }
    // With both flags false, a pit chance of 1 is not used, and the only colour comes back.
    board.settings.chanceOfPit = 1;
    board.colors = {CYAN};
    EXPECT_EQ(board.chooseSpawnType(false, false), CYAN);

    // A pit flies for 2000 ms with its own effect.
    const std::vector<int> flying = throwOnce();
    ASSERT_EQ(flying.size(), 1u);
    // A pit flies for 2000 ms where a colour piece flies for 400 ms, and it uses effect type 14
    // where a colour uses 15.
    EXPECT_EQ(board.cells()[flying[0]].nextType, PIT);
    EXPECT_EQ(board.cells()[flying[0]].duration, 2000u);
    EXPECT_EQ(board.effects()->emitters().front().type, 14);
}

TEST_F(OpponentTest, LevelZeroNeverThrows) {
    board.settings.aiLevel = 0;
    place(board, {{1, RED}, {2, RED}});
    for (int k = 0; k < 20; ++k)
        EXPECT_TRUE(throwOnce().empty());
    EXPECT_TRUE(sounds.heard.empty());
    // At level 0 the timer is not restarted either, so no later throw can come.
    EXPECT_FALSE(board.reproductionTimer.isRunning());
}

TEST_F(OpponentTest, WithNoCandidateTheFirstRingIsTheTarget) {
    for (int k = 0; k < 30; ++k) {
        const std::vector<int> flying = throwOnce();
        ASSERT_EQ(flying.size(), 1u);
        EXPECT_GE(flying[0], 1);
        // On an empty board the targets are only cells 1 to 6, the ring around cell 0.
        EXPECT_LE(flying[0], 6);
        board.cells()[flying[0]].reset();
        const GridPoint spawn = board.findSpawnPlace();
        const int at = indexAt(board, spawn.x, spawn.y);
        EXPECT_TRUE(at >= 1 && at <= 6) << at;
    }
    // Colour balls that brace nothing leave the mice no place at all.
    place(board, {{300, GREEN}});
    // The grid point (0, 0) is what findSpawnPlace returns when there is no place.
    EXPECT_EQ(board.findSpawnPlace(), (GridPoint{0, 0}));
    place(board, {{1, RED}});
    const GridPoint spawn = board.findSpawnPlace();
    const int at = indexAt(board, spawn.x, spawn.y);
    // A ball on cell 1 gives candidates 2 and 6, so the target is one of them.
    EXPECT_TRUE(at == 2 || at == 6) << at;
}

TEST_F(OpponentTest, LevelOneWeighsEveryEntryAlike) {
    // Entries 8, 6, 8, 3: the place met twice is thrown to twice as often.
    place(board, {{1, RED}, {2, RED}});
    board.settings.aiLevel = 1;
    std::map<int, double> got = shares(4000);
    // Level 1 picks uniformly among entries, so 8 gets 2 of 4 entries (0.5), and 6 and 3 get 0.25
    // each. The tolerance covers 4000 throws.
    EXPECT_NEAR(got[8], 0.5, 0.03);
    EXPECT_NEAR(got[6], 0.25, 0.03);
    EXPECT_NEAR(got[3], 0.25, 0.03);
    EXPECT_EQ(aiLevelName(board), "DUMB");
}

TEST_F(OpponentTest, HigherLevelsFavourOnePlaceSettledByCoinFlips) {
    // All four entries weigh alike; ties go to a later entry on an odd draw, so the last
    // entry (3) is favoured half the time and then weighs 101 against 1 for each other.
    place(board, {{1, RED}, {2, RED}});
    for (int level : {2, 3, 4, INT_MAX}) {
        board.settings.aiLevel = level;
        std::map<int, double> got = shares(4000);
        // Worked shares: 3 favoured (1/2) gives 3 101/104. Either 8 favoured (3/8) gives 8
        // 102/104. 6 favoured (1/8) gives 6 101/104. Each loser keeps 1/104 per entry, so 3 ≈
        // 51/104, 8 ≈ 39.5/104 and 6 ≈ 13.5/104.
        EXPECT_NEAR(got[3], 0.490, 0.03) << level;
        EXPECT_NEAR(got[8], 0.380, 0.03) << level;
        EXPECT_NEAR(got[6], 0.130, 0.03) << level;
    }
}

TEST_F(OpponentTest, TheNameShowsTheLevelAndWhetherItAttacks) {
    struct Case {
        int level;
        bool walledIn;
        const char* name;
    } cases[] = {
        {0, false, "DUMB"},
        {1, false, "DUMB"},
        {2, false, "AVERAGE_DEFENSE"},
        {2, true, "AVERAGE_OFFENSE"},
        {3, false, "SMART_DEFENSE"},
        {3, true, "SMART_OFFENSE"},
        {4, true, ""},
        {-1, false, ""},
    };
    for (const Case& c : cases) {
        Circles fresh;
        fresh.settings.aiLevel = c.level;
        // Cells 1 to 19 filled is "walled in". Freeing cell 19 breaks the wall, and at levels 2
        // and 3 that turns OFFENSE into DEFENSE.
        for (int i = 1; i <= 19; ++i)
            fresh.cells()[i].setType(YELLOW);
        if (!c.walledIn)
            fresh.cells()[19].setType(NO_BALL);
        // The shared clock moves on 3000 ms before each fresh board's reproduce pass.
        clock.advance(3000);
        fresh.reproduce();
        EXPECT_EQ(aiLevelName(fresh), c.name) << c.level;
    }
}

TEST_F(OpponentTest, OddThrowTimesNeverMakeAHugeTimer) {
    place(board, {{1, RED}, {2, RED}});
    struct Case {
        int min, max;
        std::uint32_t low, high; // the timer's range after a throw
    } cases[] = {
        {700, 700, 700, 700},
        {3000, 1000, 3000, 4999},
        {-5000, -1000, 0, 0},
        {-500, 1000, 0, 999},
        {INT_MIN, INT_MAX, 0, std::uint32_t(INT_MAX)},
    };
    for (const Case& c : cases) {
        board.settings.reproductionTimeMin = c.min;
        board.settings.reproductionTimeMax = c.max;
        for (int k = 0; k < 20; ++k) {
            for (int i : throwOnce())
                board.cells()[i].reset();
            EXPECT_GE(board.reproductionTimer.getDuration(), c.low) << c.min << " " << c.max;
            EXPECT_LE(board.reproductionTimer.getDuration(), c.high) << c.min << " " << c.max;
        }
    }
    std::istringstream level("v3\nreproductionTimeMax=-20\n\n");
    board.loadLevel(level);
    // A negative maximum read from a level also leaves the timer at 0.
    EXPECT_EQ(board.reproductionTimer.getDuration(), 0u);
}

} // namespace
