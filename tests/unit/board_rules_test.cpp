/*
 * Checks the rules of a Circles board: when a thrown ball is caught by a pit or the centre or only
 * touches a piece, and how an attached ball finds its cell and counts its colour group. It also
 * covers how groups, bonuses, drops and the end of a level empty cells, how overflow sets the
 * danger level and the turn to ease toward, and how the next colour is chosen. The fixture's
 * SoundRecorder lists the sounds played by name, and emitters() snapshots the effect emitters, so
 * each rule's side effects can be seen. Time moves only when a test advances the FakeClock.
 */
#include "core/game_random.hpp"
#include "game/board.hpp"
#include "support/board_helpers.hpp"
#include "support/fake_clock.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

namespace {

class BoardRulesTest : public ::testing::Test {
protected:
    // -1 stands for no cell.
    int index(const Circle* cell) { return cell ? board.indexOf(*cell) : -1; }
    int at(int x, int y) { return indexAt(board, x, y); }
    // The emitters the board has started, as {type, x, y}.
    std::vector<std::vector<int>> emitters() {
        std::vector<std::vector<int>> started;
        for (const auto& emitter : board.effects()->emitters())
            started.push_back({emitter.type, emitter.x, emitter.y});
        return started;
    }

    FakeClock clock;
    SoundRecorder sounds;
    Circles board;
};

TEST_F(BoardRulesTest, CatchAndContactDependOnTheNearestPieceAndItsDistance) {
    // A pit catches from up to 20 px away but not from 21. A ball or coin is touched up to 26 px
    // away but not from 27. The centre catches the way a pit does.
    struct Case {
        int type;      // of the piece at cell 100
        int dx;        // the ball's distance to its right
        bool caught;   // by catchBall
        bool touching; // by touchesBall
    } cases[] = {
        {PIT, 20, true, false},   {PIT, 21, false, false},  {PIT, 25, false, false},
        {RED, 20, false, true},   {RED, 26, false, true},   {RED, 27, false, false},
        {COIN1, 26, false, true}, {CENTER, 5, true, false},
    };
    for (const Case& c : cases) {
        // A fresh board for each case, so an earlier catch cannot affect the next.
        Circles fresh;
        Circle& piece = fresh.cells()[100];
        piece.setType(c.type);
        Circle ball = ballAt(BLUE, piece.gridX + c.dx, piece.gridY);
        bool centre = false;
        Circle* caughtIn = nullptr;
        EXPECT_EQ(fresh.catchBall(ball, &centre, &caughtIn), c.caught) << c.type << "@" << c.dx;
        EXPECT_EQ(fresh.touchesBall(ball), c.touching) << c.type << "@" << c.dx;
        EXPECT_EQ(centre, c.caught && c.type == CENTER);
        // caughtIn names the nearest piece within 20 px, even when it is a ball that catches
        // nothing.
        if (c.dx <= 20) {
            EXPECT_EQ(caughtIn, &piece);
        }
        if (c.caught) {
            // A caught ball is snapped onto the pit, which keeps its type and starts a 600 ms fall
            // with the ball's colour.
            EXPECT_EQ(ball.gridPoint(), piece.gridPoint());
            EXPECT_EQ(piece.type, c.type);
            EXPECT_TRUE(piece.falling);
            EXPECT_EQ(piece.previousType, BLUE);
            EXPECT_EQ(piece.duration, 600u);
        }
    }
    // Only the pit is heard; the centre swallows its ball silently.
    EXPECT_EQ(sounds.heard, std::vector<std::string>{"gameplay::fall"});
}

TEST_F(BoardRulesTest, OnEqualDistancesTheLaterCellDecidesBetweenPitAndBall) {
    const int low = 100;
    // high is the cell straight below low, 32 px down, so a ball 16 px below low is the same
    // distance from both.
    const int high = index(board.neighbourOf(board.cells()[low].gridPoint(), 0));
    ASSERT_GT(high, low);
    const Circle& a = board.cells()[low];
    Circle ball = ballAt(GREEN, a.gridX, a.gridY + 16); // halfway between the two

    place(board, {{low, RED}, {high, PIT}});
    // The pit at the later cell wins and catches the ball.
    EXPECT_TRUE(board.catchBall(ball));

    place(board, {{low, PIT}, {high, RED}});
    // The ball is placed again, since the call before may have moved it.
    ball = ballAt(GREEN, a.gridX, a.gridY + 16);
    // Now the later cell holds a ball, so there is no catch, only contact.
    EXPECT_FALSE(board.catchBall(ball));
    EXPECT_TRUE(board.touchesBall(ball));
}

TEST_F(BoardRulesTest, AttachTakesTheNearestEmptyCellAndCountsItsGroup) {
    // Red at 1 and 2; a red ball arriving near cell 8 touches both.
    place(board, {{1, RED}, {2, RED}, {9, RED}});
    // (350, 96) is nearest to empty cell 8 at (347, 93), where the ball is snapped.
    Circle ball = ballAt(RED, 350, 96);
    bool nearCentre = true;
    EXPECT_EQ(board.attachBall(ball, &nearCentre), 4);
    // Cell 8 lies in the second ring, not next to the centre.
    EXPECT_FALSE(nearCentre);
    EXPECT_EQ(ball.gridPoint(), (GridPoint{347, 93}));
    EXPECT_EQ(board.cells()[8].type, RED);
    std::vector<int> group;
    for (Circle* cell : board.groupSet)
        group.push_back(index(cell));
    EXPECT_EQ(group, (std::vector<int>{1, 2, 8, 9}));
    // The boundary holds the cells next to the group but outside it, here including the centre.
    EXPECT_TRUE(board.boundarySet.contains(&board.cells()[0]));

    // popGroup returns 0 here. Each group cell starts a 400 ms pop in mode 1 and keeps red as its
    // previousType.
    EXPECT_EQ(board.popGroup(ball), 0);
    for (int i : {1, 2, 8, 9}) {
        EXPECT_EQ(board.cells()[i].type, NO_BALL);
        EXPECT_EQ(board.cells()[i].previousType, RED);
        EXPECT_EQ(board.cells()[i].mode, 1);
        EXPECT_EQ(board.cells()[i].duration, 400u);
    }
    // One type-3 emitter for each popped cell, at its grid point plus 16 in both axes and in cell
    // order (cell 1 at (320, 77) gives (336, 93)), then one more emitter.
    EXPECT_EQ(emitters(),
              (std::vector<std::vector<int>>{
                  {3, 336, 93}, {3, 363, 77}, {3, 363, 109}, {3, 309, 109}, {99, 0, 0}}));
}

TEST_F(BoardRulesTest, AttachFailsWithoutAFreeCellOrAColour) {
    // There is no free cell anywhere near, so nothing is attached and the ball keeps its place.
    Circle far = ballAt(RED, -2000, -2000);
    EXPECT_EQ(board.attachBall(far), 0);
    EXPECT_EQ(far.gridPoint(), (GridPoint{-2000, -2000}));

    // A CENTER ball has no colour. Nothing is placed, yet nearCentre is still reported.
    Circle colourless = ballAt(CENTER, 320, 80);
    bool nearCentre = false;
    EXPECT_EQ(board.attachBall(colourless, &nearCentre), 0);
    EXPECT_TRUE(nearCentre); // cell 1 lies in the first ring, even though nothing was placed
    EXPECT_EQ(board.cells()[1].type, NO_BALL);

    // (345, 30) lands in cell 3 at (347, 29), making a group of one next to the centre.
    Circle ball = ballAt(BLUE, 345, 30);
    EXPECT_EQ(board.attachBall(ball, &nearCentre), 1);
    EXPECT_TRUE(nearCentre);
    EXPECT_EQ(board.cells()[3].type, BLUE);
}

TEST_F(BoardRulesTest, GroupsCountPresentTypesOnly) {
    // Three in a row pop; a popping cell and a cell still flying in do not join.
    place(board, {{1, GREEN}, {7, GREEN}});
    Circle ball = ballAt(GREEN, 320, 141); // cell 19, below 7
    // 19, 7 and 1 form a line of three.
    EXPECT_EQ(board.attachBall(ball), 3);

    Circles other;
    place(other, {{1, GREEN}, {7, GREEN}});
    // Cell 7 is empty while it pops, and cell 2 is still changing to green, so it is not yet
    // green.
    other.cells()[7].startPop(400, 1);
    other.cells()[2].startChange(400, GREEN);
    Circle second = ballAt(GREEN, 320, 141);
    // So the ball at 19 counts only itself.
    EXPECT_EQ(other.attachBall(second), 1);
    Circle third = ballAt(GREEN, 293, 93); // cell 9, touching 1 only
    EXPECT_EQ(other.attachBall(third), 2);
    // countGroupByList gives the same count for the group already attached.
    EXPECT_EQ(other.countGroupByList(other.cells()[9]), 2);
}

TEST_F(BoardRulesTest, AGroupPopsWholeAfterABonusBlastEmptiedPartOfIt) {
    place(board, {{1, RED}, {7, RED}, {6, CHEESE}});
    Circle ball = ballAt(RED, 293, 93); // cell 9: touches 1, 7 and the cheese at 6
    // Cell 9's group is 1, 7 and 9.
    ASSERT_EQ(board.attachBall(ball), 3);
    EXPECT_EQ(board.collectBonuses(ball), CHEESE);
    // The cheese blasts its neighbours, including group member 1.
    EXPECT_EQ(board.cells()[1].mode, 1); // blasted by the cheese
    // Cleared so only popGroup's emitters are counted.
    board.effects()->clearEmitters();
    board.popGroup(ball);
    // One emitter for each of the three group cells, including cell 1 even though the blast
    // already emptied it, plus the extra one.
    EXPECT_EQ(emitters().size(), 3u + 1u);
    for (int i : {1, 7, 9})
        EXPECT_EQ(board.cells()[i].mode, 1);
}

TEST_F(BoardRulesTest, BonusesNextToTheBallAreCollectedWithTheirNeighbours) {
    // Two bonuses touching each other and the landed ball at 7: the first found collects the
    // second through the chain; the top level returns the one it met.
    place(board, {{1, COIN1}, {8, CHEESE}, {6, PIT}, {9, BLUE}});
    // Cell 10, next to the cheese, has a red piece flying in.
    board.cells()[10].startChange(400, RED);
    Circle ball = ballAt(BLUE, 320, 109);
    board.attachBall(ball);
    EXPECT_EQ(board.collectBonuses(ball), COIN1);
    // One good sound for each bonus.
    EXPECT_EQ(sounds.heard, (std::vector<std::string>{"gameplay::good", "gameplay::good"}));

    // The two bonuses, their neighbours 6, 9, 2 and 10, and the ball's own cell 7 are all emptied.
    for (int i : {1, 8, 6, 9, 7, 2, 10})
        EXPECT_EQ(board.cells()[i].type, NO_BALL) << "cell " << i;
    EXPECT_EQ(board.cells()[6].previousType, PIT); // a pit next to a bonus goes too
    EXPECT_EQ(board.cells()[6].mode, 1);
    EXPECT_FALSE(board.cells()[10].changing); // a piece flying in is stopped
    EXPECT_EQ(board.cells()[0].type, CENTER);
    EXPECT_EQ(board.cells()[0].mode, 0);
    EXPECT_EQ(board.cells()[19].mode, 0); // two cells away from both bonuses
}

TEST_F(BoardRulesTest, TheLastBonusMetAtTheTopLevelIsReturned) {
    place(board, {{1, COIN1}, {19, GRAPES}});
    Circle ball = ballAt(RED, 320, 109); // cell 7, between the two
    // Cell 7 touches both bonuses, so both are collected, and the grapes, met last, are returned.
    board.attachBall(ball);
    EXPECT_EQ(board.collectBonuses(ball), GRAPES);
    EXPECT_EQ(sounds.heard.size(), 2u);

    Circle lonely = ballAt(RED, 800, 300);
    // With no bonus nearby the result is 0.
    EXPECT_EQ(board.collectBonuses(lonely), 0);
}

TEST_F(BoardRulesTest, OverflowLosesOnlyToAColourBallBeyondRingTwelve) {
    // The index bounds are ring ends: 90 = 3 * 5 * 6 ends ring 5, and 168 = 3 * 7 * 8 ends ring 7.
    // So the danger is 0 up to ring 5, 1 for rings 6 and 7, and 2 from ring 8. Past 468, the end
    // of ring 12, a colour ball loses. Pits, fruit and coins count for nothing.
    struct Case {
        int index, type;
        int danger;
        bool lost;
    } cases[] = {
        {90, RED, 0, false},    {91, RED, 1, false},  {168, RED, 1, false},
        {169, RED, 2, false},   {468, RED, 2, false}, {469, RED, 2, true},
        {1260, BLUE, 2, true},  {469, PIT, 0, false}, {1000, STRAWBERRY, 0, false},
        {700, COIN5, 0, false},
    };
    for (const Case& c : cases) {
        Circles fresh;
        place(fresh, {{c.index, c.type}});
        // The rotation is set so its saving on a loss can be checked.
        fresh.rotation = 0.4f;
        EXPECT_EQ(fresh.checkOverflow(), c.lost) << c.index;
        EXPECT_EQ(fresh.dangerLevel, c.danger) << c.index;
        if (!c.lost)
            continue;
        EXPECT_EQ(fresh.savedRotation, 0.4f);
        // The target turn brings the losing ball straight below the centre.
        float x = 0, y = 0;
        // Placed with the target turn about (320, 45), the losing ball comes out straight below.
        fresh.cells()[c.index].ringPosition(x, y, 320, 45, fresh.targetTurn, 1.0f);
        EXPECT_NEAR(x, 320, 0.01) << c.index;
        EXPECT_GT(y, 45);
    }

    place(board, {{100, RED}, {200, RED}});
    EXPECT_FALSE(board.checkOverflow());
    EXPECT_EQ(board.dangerLevel, 2);
    board.cells()[200].setType(NO_BALL);
    // The danger level follows what is on the board now: only cell 100, in ring 6, remains.
    board.checkOverflow();
    EXPECT_EQ(board.dangerLevel, 1);
}

TEST_F(BoardRulesTest, AfterALossTheBoardEasesTowardTheTargetTurn) {
    board.rotation = 0.0f;
    board.targetTurn = 0.5f;
    // The first step moves 0.01 of a turn toward the target, and 400 more bring it within 0.001.
    board.easeRotation();
    EXPECT_FLOAT_EQ(board.rotation, 0.01f);
    for (int i = 0; i < 400; ++i)
        board.easeRotation();
    EXPECT_NEAR(board.rotation, 0.5f, 1e-3);
}

TEST_F(BoardRulesTest, PopAllTakesEveryPieceButTheCentre) {
    place(board, {{1, RED}, {500, PIT}, {1260, BANANAS}});
    // Every piece, pits and fruit included, starts an 1800 ms pop in mode 2. There is one emitter
    // for each, the first of type 9 at cell 1's point plus 16.
    board.popAll();
    for (int i : {1, 500, 1260}) {
        EXPECT_EQ(board.cells()[i].type, NO_BALL);
        EXPECT_EQ(board.cells()[i].mode, 2);
        EXPECT_EQ(board.cells()[i].duration, 1800u);
    }
    EXPECT_EQ(board.cells()[0].type, CENTER);
    EXPECT_EQ(emitters().size(), 3u);
    EXPECT_EQ(emitters()[0], (std::vector<int>{9, 336, 93}));
}

TEST_F(BoardRulesTest, TheNextBallFollowsTheColourCounts) {
    // With no colour on the board, the choice falls back to CENTER.
    EXPECT_EQ(board.chooseWeightedType(true, true), CENTER);
    EXPECT_EQ(board.countColors(), 0);

    place(board, {{1, BLACK}, {2, RED}, {3, RED}, {4, RED}, {5, PIT}, {6, GRAPES}});
    // Only colours count: black and red, not the pit or the grapes.
    EXPECT_EQ(board.countColors(), 2);
    // Reseeded so the 4000 draws are the same on every run.
    gameRandom().play.seed(7);
    std::map<int, int> drawn;
    for (int i = 0; i < 4000; ++i)
        ++drawn[board.chooseWeightedType(false, false)];
    EXPECT_EQ(drawn.size(), 2u);
    // Red has three of the four colour balls, so it is drawn about three times in four.
    EXPECT_NEAR(drawn[RED] / 4000.0, 0.75, 0.03);
    EXPECT_EQ(board.colorCounts, (std::map<int, int>{{BLACK, 1}, {RED, 3}}));

    // Rare colours favoured: 69 for black's one ball against 18 for red's three.
    drawn.clear();
    for (int i = 0; i < 4000; ++i)
        ++drawn[board.chooseRareType(false, false)];
    EXPECT_NEAR(drawn[BLACK] / 4000.0, 69.0 / 87.0, 0.03);

    // With both chances at 1, a draw with both flags set gives a fruit, and a draw with only the
    // second flag set gives a pit.
    board.settings.chanceOfFruit = 1;
    board.settings.chanceOfPit = 1;
    for (int i = 0; i < 50; ++i) {
        const int type = board.chooseWeightedType(true, true);
        EXPECT_TRUE(type >= BANANAS && type <= STRAWBERRY) << type;
        EXPECT_EQ(board.chooseWeightedType(false, true), PIT);
    }
}

TEST_F(BoardRulesTest, DropUnconnectedFellsWhatHoldsOnToNothing) {
    place(board, {{1, RED}, {19, BLUE}, {1000, GREEN}});
    Circle& island = board.cells()[1000];
    // beside is the island's neighbour in direction 1, so the island is two cells joined to
    // nothing.
    const int beside = index(board.neighbourOf(island.gridPoint(), 1));
    place(board, {{beside, YELLOW}});
    // Cell 7 links 1 and 19 only while a piece is flying into it.
    board.cells()[7].startChange(400, RED);
    // The island's two cells fall in mode 2 over 1800 ms, with one emitter each. Cell 19 stays
    // because the changing cell 7 still links it to cell 1 and so to the centre.
    EXPECT_EQ(board.dropUnconnected(), 2);
    EXPECT_EQ(board.cells()[1000].mode, 2);
    EXPECT_EQ(board.cells()[beside].duration, 1800u);
    EXPECT_EQ(board.cells()[19].type, BLUE);
    EXPECT_EQ(emitters().size(), 2u);

    board.cells()[7].reset();
    // With cell 7 reset, cell 19 holds on to nothing and falls, while cell 1 touches the centre
    // and stays.
    EXPECT_EQ(board.dropUnconnected(), 1);
    EXPECT_EQ(board.cells()[19].type, NO_BALL);
    EXPECT_EQ(board.cells()[1].type, RED);
}

TEST_F(BoardRulesTest, EveryWayOfEmptyingCellsStartsTheirTimersAtTheCurrentReading) {
    // Cells emptied together share one clock reading: it must be the reading of the moment.
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> pieces;
        void (*empty)(Circles&);
        std::vector<int> emptied;
    } cases[] = {
        {"group pop",
         {{1, RED}, {7, RED}},
         [](Circles& b) {
             Circle ball = ballAt(RED, 320, 141); // cell 19, below 7
             ASSERT_EQ(b.attachBall(ball), 3);
             b.popGroup(ball);
         },
         {1, 7, 19}},
        {"bonus blast",
         {{1, COIN1}, {2, BLUE}, {6, GREEN}},
         [](Circles& b) {
             Circle ball = ballAt(RED, 320, 109); // cell 7
             b.attachBall(ball);
             ASSERT_EQ(b.collectBonuses(ball), COIN1);
         },
         {1, 2, 6, 7}},
        {"drop",
         {{1000, GREEN}, {1001, GREEN}},
         [](Circles& b) { b.dropUnconnected(); },
         {1000, 1001}},
        {"level end", {{1, RED}, {500, PIT}}, [](Circles& b) { b.popAll(); }, {1, 500}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Circles fresh;
        for (const auto& [index, type] : c.pieces)
            fresh.cells()[index].setType(type);
        // 1234 ms pass first, so a timer started from zero or from any older reading would not
        // show 150 below.
        clock.advance(1234);
        c.empty(fresh);
        clock.advance(150);
        for (int i : c.emptied) {
            EXPECT_EQ(fresh.cells()[i].type, NO_BALL) << "cell " << i;
            EXPECT_EQ(fresh.cells()[i].popTimer.elapsed(), 150u) << "cell " << i;
        }
    }
}

} // namespace
