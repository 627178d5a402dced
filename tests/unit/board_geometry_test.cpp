/*
 * Checks the hexagonal grid of a Circles board: how cells are numbered ring by ring from the
 * centre at (320, 45), and how neighbours, polar values and nearest-cell searches are found. It
 * also covers how ringPosition and boardToScreen place cells under a rotation and scale, and how
 * cell animations, reset and the board summaries behave. ringOfPoint and ringOfIndex work out each
 * cell's ring separately, one from its coordinates and one from its index, so the numbering is
 * checked against both. The fixture's FakeClock keeps thrown pieces still until a test advances
 * it.
 */
#include "game/board.hpp"
#include "support/board_helpers.hpp"
#include "support/fake_clock.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>
#include <utility>

namespace {

constexpr double pi = 3.14159265358979323846;

// Hexagonal distance of a grid point from the centre (320, 45), worked out from the point
// alone: columns are 27 px apart and each column is shifted 16 px down per column.
int ringOfPoint(int x, int y) {
    // q is the column; r removes the column's shift and counts 32-px rows. For cell 13 at (347,
    // -3), q = 1 and r = (-3 - 45 - 16) / 32 = -2, so its ring is max(1, 2, 1) = 2.
    const int q = (x - 320) / 27;
    const int r = (y - 45 - 16 * q) / 32;
    return std::max({std::abs(q), std::abs(r), std::abs(q + r)});
}

// The ring an index belongs to: ring r holds 3r(r-1)+1 .. 3r(r+1).
int ringOfIndex(int index) {
    int ring = 0;
    // Stops at the first ring whose last index, 3r(r+1), reaches the index. Index 7 passes ring 1,
    // whose last index is 6, and stops at ring 2, whose last is 18.
    while (3 * ring * (ring + 1) < index)
        ++ring;
    return ring;
}

class BoardGeometryTest : public ::testing::Test {
protected:
    FakeClock clock;
    Circles board;
};

TEST_F(BoardGeometryTest, NumbersTheCellsRingByRingFromTheCentre) {
    const std::pair<int, GridPoint> known[] = {
        {0, {320, 45}},     {1, {320, 77}},  {2, {347, 61}},  {3, {347, 29}},  {4, {320, 13}},
        {5, {293, 29}},     {6, {293, 61}},  {7, {320, 109}}, {8, {347, 93}},  {9, {293, 93}},
        {10, {374, 77}},    {11, {374, 45}}, {12, {374, 13}}, {13, {347, -3}}, {14, {320, -19}},
        {15, {293, -3}},    {16, {266, 13}}, {17, {266, 45}}, {18, {266, 77}}, {19, {320, 141}},
        {1260, {-220, 365}}};
    for (const auto& [index, point] : known) {
        EXPECT_EQ(board.cells()[index].gridPoint(), point) << "cell " << index;
    }

    std::set<std::pair<int, int>> seen;
    // Every cell must lie on a column, sit in the ring its index gives, use a point no other cell
    // uses, and be found again by cellAt.
    for (int i = 0; i < CirclesBase::cellCount; ++i) {
        const Circle& cell = board.cells()[i];
        ASSERT_EQ((cell.gridX - 320) % 27, 0) << "cell " << i << " off the grid";
        EXPECT_EQ(ringOfPoint(cell.gridX, cell.gridY), ringOfIndex(i)) << "cell " << i;
        EXPECT_TRUE(seen.insert({cell.gridX, cell.gridY}).second) << "cell " << i << " twice";
        EXPECT_EQ(board.cellAt(cell.gridX, cell.gridY), &cell);
    }
    // 468 = 3 * 12 * 13 ends ring 12, so 469 begins ring 13.
    EXPECT_EQ(ringOfIndex(468), 12);
    EXPECT_EQ(ringOfIndex(469), 13);
    EXPECT_EQ(board.cells()[0].type, CENTER);
    // A fresh board holds only the centre piece.
    EXPECT_EQ(board.cells()[1].type, NO_BALL);
}

TEST_F(BoardGeometryTest, NeighboursAreTheCellsOneOffsetAway) {
    // Directions 0 to 5 in screen coordinates: down, down-right, up-right, up, up-left, down-left.
    const int offsets[6][2] = {{0, 32}, {27, 16}, {27, -16}, {0, -32}, {-27, -16}, {-27, 16}};
    int corners = 0;
    for (int i = 0; i < CirclesBase::cellCount; ++i) {
        const Circle& cell = board.cells()[i];
        int count = 0;
        for (int d = 0; d < 6; ++d) {
            const int x = cell.gridX + offsets[d][0];
            const int y = cell.gridY + offsets[d][1];
            const Circle* expected = nullptr;
            // A brute-force search over every cell gives the expected neighbour, or null off the
            // board.
            for (int j = 0; j < CirclesBase::cellCount; ++j) {
                if (board.cells()[j].gridX == x && board.cells()[j].gridY == y)
                    expected = &board.cells()[j];
            }
            // Cells from 1141 onward form the outermost ring, since ring 19 ends at 3 * 19 * 20 =
            // 1140.
            ASSERT_EQ(board.neighbourOf(cell.gridPoint(), d), expected) << i << " dir " << d;
            count += expected != nullptr;
        }
        // The outer ring's six corners have three neighbours, its sides four; all others six.
        if (i < 1141)
            EXPECT_EQ(count, 6) << "cell " << i;
        else
            EXPECT_TRUE(count == 3 || count == 4) << "cell " << i;
        corners += count == 3;
    }
    EXPECT_EQ(corners, 6);
    // cellAt needs an exact grid point: one pixel off, or a column past the outermost ring, finds
    // nothing.
    EXPECT_EQ(board.cellAt(321, 77), nullptr);
    EXPECT_EQ(board.cellAt(320 + 21 * 27, 45), nullptr);
}

TEST_F(BoardGeometryTest, PolarValuesAreMeasuredFromTheCentreWithYUp) {
    for (int i : {1, 2, 11, 14, 500, 1260}) {
        const Circle& cell = board.cells()[i];
        // The y difference is flipped so that angles grow upward.
        EXPECT_NEAR(cell.angle, std::atan2(45.0 - cell.gridY, cell.gridX - 320.0), 1e-5);
        EXPECT_NEAR(cell.radius, std::hypot(cell.gridX - 320.0, cell.gridY - 45.0), 1e-3);
    }
    // Cell 1 lies below the centre at -pi/2, and cell 4 above it at pi/2.
    EXPECT_NEAR(board.cells()[1].angle, -pi / 2, 1e-6);
    EXPECT_NEAR(board.cells()[4].angle, pi / 2, 1e-6);
}

TEST_F(BoardGeometryTest, NearestCellQueriesKeepTheirLimitsAndPreferTheLaterCell) {
    place(board, {{1, RED}, {2, PIT}});
    // (320, 93) lies 16 px from both cell 1 and cell 7.
    EXPECT_EQ(board.indexOf(*board.cellNear(320, 93)), 7);
    EXPECT_EQ(board.indexOf(*board.cellNear(320, 77)), 1);
    // Far from every cell, cellNear finds nothing.
    EXPECT_EQ(board.cellNear(-1000, -1000), nullptr);

    // Cell 1 is taken, so from (320, 80) the nearest empty cell is 7 at 29 px; cell 8 is about 30
    // px away.
    EXPECT_EQ(board.indexOf(*board.nearestEmptyCell(320, 80)), 7);
    EXPECT_EQ(board.indexOf(*board.nearestOccupied(320, 80)), 1);
    // From (340, 60), pit cell 2 at (347, 61) is about 7 px away, nearer than red cell 1.
    EXPECT_EQ(board.indexOf(*board.nearestOccupied(340, 60)), 2);

    // Every cell of a full board taken, the empty search reaches exactly 80 px.
    for (int i = 1; i < CirclesBase::cellCount; ++i)
        board.cells()[i].setType(BLUE);
    board.cells()[19].setType(NO_BALL); // (320, 141)
    // (320, 61) is 80 px from cell 19, and (320, 60) is 81 px, just past the limit.
    EXPECT_EQ(board.indexOf(*board.nearestEmptyCell(320, 61)), 19);
    EXPECT_EQ(board.nearestEmptyCell(320, 60), nullptr);

    // The piece search looks inside a 64x64 box and then within 40 px.
    struct Case {
        int dx, dy;
        bool found;
    } cases[] = {{0, 0, true}, {28, 28, true}, {30, 30, false}, {33, 0, false}, {0, 32, true}};
    // A board with one piece makes cell 1000 the only candidate. (28, 28) is inside the box and
    // 39.6 px away; (30, 30) is inside but 42.4 px away. (33, 0) is only 33 px away but outside
    // the box, and (0, 32) lies on the box's edge and counts.
    CirclesBase lone;
    place(lone, {{1000, GREEN}});
    const Circle& target = lone.cells()[1000];
    for (const Case& c : cases) {
        const Circle ball = ballAt(RED, target.gridX + c.dx, target.gridY + c.dy);
        EXPECT_EQ(lone.nearestPiece(ball) == &target, c.found) << c.dx << "," << c.dy;
    }
}

TEST_F(BoardGeometryTest, RingPositionTurnsTheBoardCounterClockwiseAboutTheDrawingPoint) {
    const int cx = 304, cy = 45;
    for (int index : {1, 8, 100, 1260}) {
        const Circle& cell = board.cells()[index];
        const double theta = std::atan2(45.0 - cell.gridY, cell.gridX - 320.0);
        const double r = std::hypot(cell.gridX - 320.0, cell.gridY - 45.0);
        for (float rotation : {0.0f, 0.25f, 0.5f, -0.3f, 1.75f}) {
            for (float scale : {1.0f, 0.15f}) {
                float x = 0, y = 0;
                // Expected: the polar angle plus the rotation in turns, the radius times the
                // scale, and y flipped back for the screen.
                cell.ringPosition(x, y, cx, cy, rotation, scale);
                const double a = theta + 2 * pi * rotation;
                EXPECT_NEAR(x, cx + r * scale * std::cos(a), 0.01) << index << " " << rotation;
                EXPECT_NEAR(y, cy - r * scale * std::sin(a), 0.01) << index << " " << rotation;
            }
        }
        float x = 0, y = 0;
        cell.ringPosition(x, y, cx, cy, 0.0f, 1.0f);
        // At no turn and full size, the position is just the grid point moved by the drawing
        // point's offset of (-16, 0).
        EXPECT_NEAR(x, cx + cell.gridX - 320, 0.01);
        EXPECT_NEAR(y, cy + cell.gridY - 45, 0.01);
    }

    // The centre, and a piece that has not yet flown 8 px, sit on the drawing point.
    float x = 1, y = 1, x2 = 1, y2 = 1;
    // The centre's radius is 0, so for any rotation and scale both positions land on the drawing
    // point.
    board.cells()[0].ringPosition(x, y, cx, cy, 0.37f, 2.0f, &x2, &y2);
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(304.0f, 45.0f));
    EXPECT_EQ(std::make_pair(x2, y2), std::make_pair(304.0f, 45.0f));

    Circle& thrown = board.cells()[469]; // radius about 390 px
    thrown.startChange(400, RED);
    // About 390 * 7 / 400 = 6.8 px flown, under 8, so both positions stay on the drawing point.
    clock.advance(7);
    thrown.ringPosition(x, y, cx, cy, 0.0f, 1.0f, &x2, &y2);
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(304.0f, 45.0f));
    EXPECT_EQ(std::make_pair(x2, y2), std::make_pair(304.0f, 45.0f));
    // At 200 ms of 400, the first position is halfway out and the second is already at the target
    // cell.
    clock.advance(193);
    thrown.ringPosition(x, y, cx, cy, 0.0f, 1.0f, &x2, &y2);
    EXPECT_NEAR(x - cx, (thrown.gridX - 320) / 2.0, 0.01);
    EXPECT_NEAR(y - cy, (thrown.gridY - 45) / 2.0, 0.01);
    EXPECT_NEAR(x2 - cx, thrown.gridX - 320, 0.01);

    // A NaN rotation also falls back to the drawing point.
    board.cells()[5].ringPosition(x, y, cx, cy, std::nanf(""), 1.0f);
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(304.0f, 45.0f));
}

TEST_F(BoardGeometryTest, BoardToScreenTurnsAboutTheMiddleOfTheCentreCell) {
    // (320, 61), the middle of the centre cell, is the turning point, so it maps to itself.
    EXPECT_EQ(board.boardToScreen({320, 61}), (GridPoint{320, 61}));
    struct Case {
        float rotation;
        GridPoint from, to;
    } cases[] = {
        {0.0f, {320, 161}, {320, 161}},
        // A quarter turn counter-clockwise on the screen takes "below" to "right".
        {0.25f, {320, 161}, {420, 61}},
        {0.5f, {320, 161}, {320, -39}},
        {-0.25f, {320, 161}, {220, 61}},
        {1.25f, {420, 61}, {320, -39}},
    };
    // (320, 161) is 100 px below the turning point, and 1.25 turns act like 0.25.
    for (const Case& c : cases) {
        board.rotation = c.rotation;
        const GridPoint got = board.boardToScreen(c.from);
        // Truncation after the float formula may land one pixel short.
        EXPECT_NEAR(got.x, c.to.x, 1) << c.rotation;
        EXPECT_NEAR(got.y, c.to.y, 1) << c.rotation;
    }
    board.rotation = 0.25f;
    // Half scale halves the 100 px to 50 px, to the right of 320.
    const GridPoint half = board.boardToScreenScaled({320, 161}, 0.5f);
    EXPECT_NEAR(half.x, 370, 1);
    EXPECT_NEAR(half.y, 61, 1);
}

TEST_F(BoardGeometryTest, CellAnimationsSetTheirTypesAndTimers) {
    Circle& cell = board.cells()[30];
    cell.setType(GREEN);
    // A change to PIT is lengthened to 2000 ms; a change to a ball keeps the duration given.
    cell.startChange(400, PIT);
    EXPECT_EQ(cell.duration, 2000u);
    EXPECT_EQ(cell.changeTimer.getDuration(), 2000u);
    // The old type stays until the change lands, and the new one waits in nextType.
    EXPECT_EQ(cell.type, GREEN);
    EXPECT_EQ(cell.nextType, PIT);
    EXPECT_TRUE(cell.isAnimating());
    cell.startChange(400, RED);
    EXPECT_EQ(cell.duration, 400u);

    cell.reset();
    EXPECT_FALSE(cell.isAnimating());
    // A pop empties the cell and keeps what it held in previousType.
    cell.startPop(400, 1);
    EXPECT_EQ(cell.type, NO_BALL);
    EXPECT_EQ(cell.previousType, GREEN);
    EXPECT_EQ(cell.mode, 1);
    EXPECT_TRUE(cell.isAnimating());

    Circle& pit = board.cells()[31];
    pit.setType(PIT);
    // A fall keeps the pit and remembers the ball falling into it.
    pit.startFall(600, BLUE);
    EXPECT_EQ(pit.type, PIT);
    EXPECT_EQ(pit.previousType, BLUE);
    EXPECT_TRUE(pit.falling);
    EXPECT_EQ(pit.mode, 2);

    // ownsMouseHole follows the global owner, which is cleared afterward so no later test inherits
    // it.
    mouseHoleOwner = &pit;
    EXPECT_TRUE(pit.ownsMouseHole());
    EXPECT_FALSE(cell.ownsMouseHole());
    mouseHoleOwner = nullptr;
}

TEST_F(BoardGeometryTest, ResetEmptiesEveryCellButTheCentreAndEndsTheEffects) {
    place(board, {{1, RED}, {700, PIT}});
    // The centre is emptied so the check below shows that reset puts it back.
    board.cells()[0].setType(NO_BALL);
    board.cells()[5].startChange(400, BLUE);
    board.effects()->addEmitter(3, 0, 0);
    board.reset();
    for (int i = 1; i < CirclesBase::cellCount; ++i) {
        ASSERT_EQ(board.cells()[i].type, NO_BALL);
        ASSERT_FALSE(board.cells()[i].isAnimating());
    }
    EXPECT_EQ(board.cells()[0].type, CENTER);
    EXPECT_TRUE(board.effects()->emitters().empty());
    // Building the grid again keeps the same cells, emptied, for the sets that point at them.
    Circle* before = board.cells();
    place(board, {{1, RED}, {8, RED}});
    board.buildGrid();
    EXPECT_EQ(board.cells(), before);
    EXPECT_EQ(board.cells()[1].type, NO_BALL);
    EXPECT_EQ(board.cells()[1260].gridPoint(), (GridPoint{-220, 365}));
    place(board, {{1, RED}, {8, RED}});
    // Cell 7 touches red cells 1 and 8, so attaching still counts a group of 3 in the rebuilt
    // grid.
    Circle ball = ballAt(RED, 320, 109);
    EXPECT_EQ(board.attachBall(ball), 3);

    CirclesBase plain;
    // A plain CirclesBase has no effects, and its dropUnconnected returns -1.
    EXPECT_EQ(plain.effects(), nullptr);
    EXPECT_EQ(plain.dropUnconnected(), -1);
}

TEST_F(BoardGeometryTest, BoardSummariesForTheShooterAndTheThumbnails) {
    EXPECT_FALSE(board.hasColorBall());
    EXPECT_TRUE(board.firstRingEmpty());
    // An empty board reports 80 by 80.
    EXPECT_EQ(board.occupiedWidth(), 80);
    EXPECT_EQ(board.occupiedHeight(), 80);

    place(board, {{1260, PIT}, {14, COIN5}});
    EXPECT_FALSE(board.hasColorBall());
    // Each extent is the farthest distance from the centre, doubled, plus 16. Cell 1260 is 540 px
    // left of 320 and 320 px below 45. Pits and coins count here, though not as colour balls.
    EXPECT_EQ(board.occupiedWidth(), 2 * 540 + 16);
    EXPECT_EQ(board.occupiedHeight(), 2 * 320 + 16);

    place(board, {{3, YELLOW}});
    EXPECT_TRUE(board.hasColorBall());
    EXPECT_TRUE(board.hasColor(YELLOW));
    EXPECT_FALSE(board.hasColor(RED));
    // CENTER does not count as a colour.
    EXPECT_FALSE(board.hasColor(CENTER));
    EXPECT_FALSE(board.firstRingEmpty());
}

TEST_F(BoardGeometryTest, CenterReachableTriesEighteenTurnsAndReusesItsAnswer) {
    // The first call works the answer out and sets laneCounter to 1.
    EXPECT_TRUE(board.centerReachable());
    EXPECT_EQ(board.laneCounter, 1);
    // Blocking every lane changes nothing until the answer has served nine more calls.
    for (int i = 1; i < CirclesBase::cellCount; ++i)
        board.cells()[i].setType(RED);
    for (int call = 2; call <= 10; ++call)
        EXPECT_TRUE(board.centerReachable()) << "call " << call;
    // The eleventh call works it out again, now blocked, and laneCounter becomes -1.
    EXPECT_FALSE(board.centerReachable());
    EXPECT_EQ(board.laneCounter, -1);
    for (int call = 2; call <= 10; ++call)
        EXPECT_FALSE(board.centerReachable()) << "call " << call;

    // A board open only straight below the centre: the present turn, 0, is never tried.
    Circles open;
    // Only the cells straight below the centre stay empty.
    open.rotation = 0.0f;
    for (int i = 1; i < CirclesBase::cellCount; ++i) {
        if (open.cells()[i].gridX != 320 || open.cells()[i].gridY < 45)
            open.cells()[i].setType(BLUE);
    }
    EXPECT_FALSE(open.centerReachable());
    // A failed search leaves the rotation where it was.
    EXPECT_EQ(open.rotation, 0.0f);
}

} // namespace
