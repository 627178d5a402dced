/*
 * Checks the game's seeded random streams: a RandomStream replays the same in-range sequence for a
 * seed, and a batch draw fills exactly what single draws would. It also checks that gameRandom's
 * looks stream can be drawn freely without shifting the play stream. The same holds for the
 * board's spawn and rare choices made from play. The helper draws collects successive single draws
 * for comparison.
 */
#include "core/game_random.hpp"
#include "game/board.hpp"
#include "support/board_helpers.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Returns count successive single draws in order; a count of 0 gives an empty vector.
std::vector<int> draws(RandomStream& stream, int count) {
    std::vector<int> out;
    for (int i = 0; i < count; ++i)
        out.push_back(stream.rand());
    return out;
}

TEST(GameRandomTest, ASeedRepeatsItsSequenceAndDrawsStayInRange) {
    RandomStream stream(7);
    const std::vector<int> first = draws(stream, 1000);
    // Reseeding restarts the sequence, so the second thousand draws must equal the first.
    stream.seed(7);
    EXPECT_EQ(draws(stream, 1000), first);
    stream.seed(8);
    EXPECT_NE(draws(stream, 1000), first);

    // The whole 31-bit range is reached, as `rand() % n` expects of std::rand.
    bool high = false;
    for (int value : first) {
        EXPECT_GE(value, 0);
        EXPECT_LE(value, RandomStream::randMax);
        high = high || value > RandomStream::randMax / 2;
    }
    EXPECT_TRUE(high);
}

// A batch gives what as many single draws would, also across the engine's refill of its
// state every 624 draws, and the draws after it go on from there.
TEST(GameRandomTest, ABatchDrawsWhatSingleDrawsWould) {
    // With one draw already taken, 623 ends exactly where the first 624-draw state runs out. A
    // batch of 700 then crosses one refill, and 1300 (draws 2 to 1301) crosses two, at 624 and
    // 1248.
    for (int count : {0, 1, 2, 45, 623, 700, 1300}) {
        SCOPED_TRACE(count);
        RandomStream single(5);
        RandomStream batched(5);
        // Not starting on a refill.
        single.rand();
        batched.rand();
        // The extra slot, filled with -1, takes the first single draw after the batch, which
        // checks that the stream goes on from where the batch stopped.
        std::vector<int> out(std::size_t(count) + 1, -1);
        batched.rand(out.data(), count);
        out.back() = batched.rand();
        EXPECT_EQ(out, draws(single, count + 1));
    }
}

TEST(GameRandomTest, DrawingLooksLeavesThePlayStreamAlone) {
    GameRandom& random = gameRandom();
    random.play.seed(3);
    random.looks.seed(3);
    const std::vector<int> alone = draws(random.play, 20);

    random.play.seed(3);
    random.looks.seed(3);
    std::vector<int> mixed;
    for (int i = 0; i < 20; ++i) {
        random.looks.rand();
        mixed.push_back(random.play.rand());
        random.looks.rand();
    }
    EXPECT_EQ(mixed, alone);
}

TEST(GameRandomTest, TheBoardsChoicesFollowThePlaySeedWhateverTheLooksDraw) {
    Circles board;
    place(board, {{1, BLACK}, {2, RED}, {3, BLUE}, {4, GREEN}, {5, YELLOW}});
    board.settings.chanceOfFruit = 5;
    board.settings.chanceOfPit = 5;
    // Play is reseeded on every call and only the number of looks draws between choices changes,
    // so equal lists show the choices do not move with the looks stream.
    auto choices = [&](int looksDraws) {
        gameRandom().play.seed(11);
        std::vector<int> picked;
        for (int i = 0; i < 50; ++i) {
            for (int k = 0; k < looksDraws; ++k)
                gameRandom().looks.rand();
            picked.push_back(board.chooseRareType(true, true));
            picked.push_back(board.chooseSpawnType(true, true));
        }
        return picked;
    };
    const std::vector<int> quiet = choices(0);
    EXPECT_EQ(choices(3), quiet);
}

} // namespace
