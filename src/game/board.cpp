/*
 * Holds the board's geometry and its simplest queries. makeBoardLayout grows the cell positions
 * breadth first from the centre over a lattice of grid points, then derives each cell's polar
 * position, its neighbour indices and a slot-to-cell table; boardLayout builds this once and
 * buildGrid copies it into each board's cells. Point lookups go through latticeIndex and that
 * table, while nearest-cell queries scan every cell. Circle carries one cell's piece and animation
 * timers, and CellSet pairs per-cell flags with a lazily sorted list.
 */
#include "game/board.hpp"

#include "core/circle_constants.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

// The lattice of grid points reaches one ring past the outermost, so every neighbour query
// of a board cell lands inside it.
constexpr int latticeReach = 21;
// 43 × 43 slots; columns lie 27 pixels apart and rows 32, as in directions.
constexpr int latticeSide = 2 * latticeReach + 1;
constexpr int columnStep = 27;
constexpr int rowStep = 32;
// The centre cell's grid point.
constexpr GridPoint centrePoint{320, 45};
// A pit shows only once it has landed, so it takes this long to arrive.
constexpr std::uint32_t pitArrivalMs = 2000;
// Squared search radii of the nearest-cell queries, and the box a piece must lie in to touch.
constexpr long long nearLimit = 1280;
// These are squared: 1280 is about 35.8 pixels, 6400 is 80 and 1600 is 40.
constexpr long long wideLimit = 6400;
constexpr long long pieceLimit = 1600;
constexpr int pieceReach = 32;
// The lane test turns the board through these many steps of 1/19 turn, looking for a gap
// this many pixels either side of the centre.
constexpr int laneTurns = 18;
constexpr float laneTurnStep = 0.05263158f;
constexpr int laneHalfWidth = 14;
// A lane answer is reused for this many further calls.
constexpr int laneReuse = 9;

long long squaredDistance(int x1, int y1, int x2, int y2) {
    const long long dx = (long long)x1 - x2;
    const long long dy = (long long)y1 - y2;
    return dx * dx + dy * dy;
}

// The cell nearest to (x, y) among those `accept` lets through, within the squared `limit`;
// on equal distances the later index wins.
template <typename Accept>
Circle* nearestCell(Circle* cells, int count, int x, int y, long long limit, Accept accept) {
    Circle* best = nullptr;
    // Starting at the limit makes it inclusive; null comes back when no accepted cell lies within
    // it.
    long long bestDistance = limit;
    for (int i = 0; i < count; ++i) {
        Circle& cell = cells[i];
        if (!accept(cell))
            continue;
        const long long distance = squaredDistance(cell.gridX, cell.gridY, x, y);
        if (distance <= bestDistance) {
            best = &cell;
            bestDistance = distance;
        }
    }
    return best;
}

// The slot of a grid point on the lattice around the centre; -1 off the lattice or between
// grid points.
int latticeIndex(int x, int y) {
    // Each column shifts its rows by 16 pixels, so that shift is removed before the row is found.
    // Example: (347, 61) gives column 1, dy 61 - 45 - 16 = 0, row 0, slot 22 × 43 + 21 = 967.
    const long long dx = (long long)x - centrePoint.x;
    if (dx % columnStep != 0)
        return -1;
    const long long column = dx / columnStep;
    const long long dy = (long long)y - centrePoint.y - 16 * column;
    if (dy % rowStep != 0)
        return -1;
    const long long row = dy / rowStep;
    if (column < -latticeReach || column > latticeReach || row < -latticeReach ||
        row > latticeReach)
        return -1;
    return int((column + latticeReach) * latticeSide + row + latticeReach);
}

// The angle (radians, y up) and distance in pixels of a grid point from the centre's.
void polarAbout(GridPoint centre, GridPoint p, float& angle, float& radius) {
    const double dx = double(p.x) - centre.x;
    const double dy = double(centre.y) - p.y;
    angle = float(std::atan2(dy, dx));
    radius = float(std::hypot(dx, dy));
}

// Where each cell lies and which cells touch: the same for every board.
struct BoardLayout {
    std::vector<GridPoint> points;
    // Radians about the centre's grid point, y up, and pixels from it.
    std::vector<float> angles;
    std::vector<float> radii;
    std::vector<std::array<std::int16_t, CirclesBase::directionCount>> neighbours;
    std::vector<std::int16_t> lattice;
};

// Unplaced points map to -1 through cellAt, which is how the growth tells new points from placed
// ones.
BoardLayout makeBoardLayout() {
    constexpr int count = CirclesBase::cellCount;
    BoardLayout layout;
    layout.points.assign(count, GridPoint{Circle::unplaced, Circle::unplaced});
    layout.lattice.assign(std::size_t(latticeSide * latticeSide), -1);
    const auto cellAt = [&layout](GridPoint p) {
        const int slot = latticeIndex(p.x, p.y);
        return slot < 0 ? -1 : int(layout.lattice[std::size_t(slot)]);
    };
    const auto place = [&layout](int index, GridPoint p) {
        layout.points[std::size_t(index)] = p;
        layout.lattice[std::size_t(latticeIndex(p.x, p.y))] = std::int16_t(index);
    };
    const auto step = [](GridPoint p, int d) {
        const GridPoint offset = CirclesBase::directions[std::size_t(d)];
        return GridPoint{p.x + offset.x, p.y + offset.y};
    };

    place(0, centrePoint);
    for (int d = 0; d < CirclesBase::directionCount; ++d)
        place(d + 1, step(centrePoint, d));
    // Grow breadth first, so that the cells come out ring by ring.
    int next = CirclesBase::firstCellOfRing(2);
    // j walks the placed cells in order as the breadth-first queue; the loop stops as soon as
    // every index is filled.
    for (int j = 1; next < count; ++j) {
        for (int d = 0; d < CirclesBase::directionCount && next < count; ++d) {
            const GridPoint p = step(layout.points[std::size_t(j)], d);
            if (cellAt(p) < 0)
                place(next++, p);
        }
    }

    layout.neighbours.assign(count, {});
    layout.angles.assign(count, 0.0f);
    layout.radii.assign(count, 0.0f);
    for (int i = 0; i < count; ++i) {
        const GridPoint p = layout.points[std::size_t(i)];
        for (int d = 0; d < CirclesBase::directionCount; ++d)
            layout.neighbours[std::size_t(i)][std::size_t(d)] = std::int16_t(cellAt(step(p, d)));
        if (i != 0)
            polarAbout(centrePoint, p, layout.angles[std::size_t(i)], layout.radii[std::size_t(i)]);
    }
    return layout;
}

const BoardLayout& boardLayout() {
    // Built once on first use and shared by every board; buildGrid keeps pointers into its
    // vectors.
    static const BoardLayout layout = makeBoardLayout();
    return layout;
}

} // namespace

bool isPlaceableType(int type) {
    // Bit `type` of the mask marks a placeable type; the range check keeps the shift inside the
    // mask and turns away NO_BALL.
    return type >= 0 && type <= 18 && (0x7F9FE >> type & 1) != 0;
}

Circle::Circle() {
    reset();
}

// nextType and previousType are copied from type, so set type first, as buildGrid and
// CirclesBase::reset do.
void Circle::reset() {
    popTimer.stop();
    changeTimer.stop();
    changing = false;
    mode = stillMode;
    falling = false;
    nextType = type;
    previousType = type;
}

void Circle::setType(int newType) {
    type = newType;
    changing = false;
}

void Circle::startPop(std::uint32_t ms, std::uint8_t newMode, std::uint32_t now) {
    popTimer.startAt(now, ms);
    duration = ms;
    mode = newMode;
    // type becomes NO_BALL at once so board queries see the cell empty, while previousType keeps
    // the old piece for the drawing.
    previousType = type;
    type = NO_BALL;
}

void Circle::startChange(std::uint32_t ms, int newType) {
    // A pit always takes pitArrivalMs, whatever ms asks.
    if (newType == PIT)
        ms = pitArrivalMs;
    changeTimer.start(ms);
    duration = ms;
    changing = true;
    nextType = newType;
}

void Circle::startFall(std::uint32_t ms, int fallingType) {
    popTimer.start(ms);
    // falling tells a fall from a pop; previousType holds the falling ball's type, not the cell's.
    mode = shrinkMode;
    duration = ms;
    falling = true;
    previousType = fallingType;
}

bool Circle::ownsMouseHole() const {
    return mouseHoleOwner == this;
}

void Circle::ringPosition(float& x, float& y, int cx, int cy, float rotation, float scale,
                          float* x2, float* y2) const {
    const auto centreAll = [&] {
        x = float(cx);
        y = float(cy);
        if (x2)
            *x2 = float(cx);
        if (y2)
            *y2 = float(cy);
    };
    // A quarter turn is added and sin gives x, cos gives y: at rotation 0 a cell at angle 0 lands
    // at (cx + r, cy) and one at angle π/2 at (cx, cy - r).
    const double a = twoPi * rotation + angle + twoPi / 4;
    double r = radius;
    if (changing && duration != 0)
        r = radius * double(changeTimer.elapsed()) / double(duration);
    if (gridX == cx && gridY == cy) {
        centreAll();
        return;
    }
    // Radii under 8 pixels, as early in a flight, collapse to the centre.
    if (!std::isfinite(rotation) || !std::isfinite(angle) || !std::isfinite(r) || r < 8) {
        centreAll();
        return;
    }
    const double nx = cx + std::sin(a) * r * scale;
    const double ny = cy + std::cos(a) * r * scale;
    const double fx = cx + std::sin(a) * radius * scale;
    const double fy = cy + std::cos(a) * radius * scale;
    if (!std::isfinite(nx) || !std::isfinite(ny) || !std::isfinite(fx) || !std::isfinite(fy)) {
        centreAll();
        return;
    }
    x = float(nx);
    y = float(ny);
    if (x2)
        *x2 = float(fx);
    if (y2)
        *y2 = float(fy);
}

// Reserving count pointers means members never reallocates, since the flags keep duplicates out.
CellSet::CellSet(Circle* first, int count) : first(first), flags(std::size_t(count), Flag::out) {
    members.reserve(std::size_t(count));
}

void CellSet::clear() {
    // Only members' flags are reset, so clearing costs the set's size, not the board's.
    for (Circle* cell : members)
        flags[std::size_t(cell - first)] = Flag::out;
    members.clear();
    sorted = true;
}

CellSet::const_iterator CellSet::begin() const {
    // Sorting waits until a walk begins; the mutable members let this const method sort.
    if (!sorted) {
        std::sort(members.begin(), members.end());
        sorted = true;
    }
    return members.begin();
}

const std::array<GridPoint, CirclesBase::directionCount> CirclesBase::directions = {
    {{0, 32}, {27, 16}, {27, -16}, {0, -32}, {-27, -16}, {-27, 16}}};

CirclesBase::CirclesBase() {
    buildGrid();
}

CirclesBase::~CirclesBase() {
    // Releases the global hole before this board's cells are destroyed.
    releaseMouseHole();
}

void CirclesBase::releaseMouseHole() {
    if (mouseHoleOwner && indexOf(*mouseHoleOwner) >= 0)
        stopMouseHole();
}

void CirclesBase::buildGrid() {
    // The array is made once: the board's cell sets keep pointers into it.
    if (cellArray.empty())
        cellArray = std::vector<Circle>(cellCount);
    const BoardLayout& layout = boardLayout();
    // The shared tables are static, so they outlive every board.
    neighbours = layout.neighbours.data();
    lattice = layout.lattice.data();
    for (int i = 0; i < cellCount; ++i) {
        Circle& cell = cellArray[std::size_t(i)];
        cell.type = i == 0 ? CENTER : NO_BALL;
        cell.gridX = layout.points[std::size_t(i)].x;
        cell.gridY = layout.points[std::size_t(i)].y;
        cell.angle = layout.angles[std::size_t(i)];
        cell.radius = layout.radii[std::size_t(i)];
        cell.reset();
    }
}

void CirclesBase::reset() {
    // A replay or a new level starts without the old level's hole.
    releaseMouseHole();
    for (int i = 1; i < cellCount; ++i) {
        cellArray[std::size_t(i)].type = NO_BALL;
        cellArray[std::size_t(i)].reset();
    }
    cellArray[0].type = CENTER;
    cellArray[0].reset();
    // effects() is null on a plain CirclesBase, so only boards that override it clear particles.
    if (ParticleSystem* system = effects()) {
        system->clearEmitters();
        system->clearParticles();
    }
}

Circle* CirclesBase::neighbourOf(GridPoint p, int direction) {
    return cellAt(p.x + directions[std::size_t(direction)].x,
                  p.y + directions[std::size_t(direction)].y);
}

Circle* CirclesBase::cellAt(int x, int y) {
    const int slot = latticeIndex(x, y);
    // Null off the lattice, between grid points, before buildGrid, or on a slot with no cell.
    if (slot < 0 || !lattice || lattice[std::size_t(slot)] < 0)
        return nullptr;
    return &cellArray[std::size_t(lattice[std::size_t(slot)])];
}

Circle* CirclesBase::cellNear(int x, int y) {
    return nearestCell(cells(), cellCount, x, y, nearLimit, [](const Circle&) { return true; });
}

Circle* CirclesBase::nearestEmptyCell(int x, int y) {
    return nearestCell(cells(), cellCount, x, y, wideLimit,
                       [](const Circle& cell) { return cell.type == NO_BALL; });
}

Circle* CirclesBase::nearestPiece(const Circle& ball) {
    return nearestCell(
        cells(), cellCount, ball.gridX, ball.gridY, pieceLimit, [&](const Circle& cell) {
            return cell.type >= 0 && std::llabs((long long)cell.gridX - ball.gridX) <= pieceReach &&
                   std::llabs((long long)cell.gridY - ball.gridY) <= pieceReach;
        });
}

Circle* CirclesBase::nearestOccupied(int x, int y) {
    return nearestCell(cells(), cellCount, x, y, wideLimit,
                       [](const Circle& cell) { return cell.type != NO_BALL; });
}

bool CirclesBase::hasColorBall() const {
    for (int i = 1; i < cellCount; ++i) {
        const int type = cellArray[std::size_t(i)].type;
        if (type >= BLACK && type <= YELLOW)
            return true;
    }
    return false;
}

bool CirclesBase::hasColor(int color) const {
    // Values below 1 never match, so CENTER and NO_BALL answer false.
    if (color < 1)
        return false;
    for (int i = 1; i < cellCount; ++i) {
        if (cellArray[std::size_t(i)].type == color)
            return true;
    }
    return false;
}

bool CirclesBase::firstRingEmpty() const {
    for (int i = firstCellOfRing(1); i < firstCellOfRing(2); ++i) {
        if (cellArray[std::size_t(i)].type != NO_BALL)
            return false;
    }
    return true;
}

int CirclesBase::occupiedWidth() const {
    int widest = Circle::size;
    for (const Circle& cell : cellArray) {
        if (cell.type > 0)
            widest = std::max(widest, std::abs(cell.gridX - cellArray[0].gridX));
    }
    // Example: the farthest piece 81 pixels from the centre's column gives 2 × 81 + 16 = 178.
    return 2 * widest + Circle::size / 2;
}

int CirclesBase::occupiedHeight() const {
    int tallest = Circle::size;
    for (const Circle& cell : cellArray) {
        if (cell.type != NO_BALL)
            tallest = std::max(tallest, std::abs(cell.gridY - cellArray[0].gridY));
    }
    return 2 * tallest + Circle::size / 2;
}

void CirclesBase::computePolar(Circle& cell) const {
    polarAbout(cellArray[0].gridPoint(), cell.gridPoint(), cell.angle, cell.radius);
}

GridPoint CirclesBase::boardToScreenScaled(GridPoint p, float factor) const {
    // The board turns about the middle of the centre cell.
    const GridPoint turn{cellArray[0].gridX, cellArray[0].gridY + Circle::size / 2};
    if (p == turn)
        return turn;
    const double dx = double(p.x) - turn.x;
    const double dy = double(p.y) - turn.y;
    // The angle is turned by -rotation turns, the added whole turn changing nothing; with screen y
    // down, positive rotation turns the board counter-clockwise, and factor scales the distance
    // from the turning point.
    const double a = std::atan2(dy, dx) + twoPi * (1.0 - double(rotation));
    const double d = std::hypot(dx, dy) * factor;
    const double x = turn.x + d * std::cos(a);
    const double y = turn.y + d * std::sin(a);
    // A turn that is not a number leaves the point where it was rather than anywhere.
    if (!std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > INT_MAX || std::fabs(y) > INT_MAX)
        return turn;
    // Out-of-range values returned above, so this conversion fits; it truncates toward zero.
    return {int(x), int(y)};
}

void CirclesBase::startReproductionTimer(long long ms) {
    const long long limit = std::numeric_limits<std::uint32_t>::max();
    // Example: -5 starts a 0 ms timer, 5000000000 one of 4294967295 ms.
    reproductionTimer.start(std::uint32_t(std::clamp(ms, 0LL, limit)));
}

// The cell sets point into the base's cell array, built before these members and never
// reallocated.
Circles::Circles()
    : unconnected(cells(), cellCount), groupSet(cells(), cellCount),
      boundarySet(cells(), cellCount), reach(std::size_t(cellCount)) {
    startReproductionTimer(settings.reproductionTimeMax);
}

Circles::~Circles() = default;

void Circles::startIntro(std::uint32_t ms) {
    // lastOccupied ends as the highest occupied index after the centre, or 0.
    lastOccupied = 0;
    for (int i = cellCount - 1; i > 0; --i) {
        if (cells()[i].type != NO_BALL) {
            lastOccupied = i;
            break;
        }
    }
    introDuration = int(std::min<std::uint32_t>(ms, INT_MAX));
    introTimer.start(ms);
}

bool Circles::centerReachable() {
    // 1..9 repeats a true answer and -1..-9 a false one, one step further per call; at 10, -10 or
    // 0 the lane is tested again.
    if (laneCounter >= 1 && laneCounter <= laneReuse) {
        ++laneCounter;
        return true;
    }
    if (laneCounter >= -laneReuse && laneCounter <= -1) {
        --laneCounter;
        return false;
    }
    // boardToScreen reads the member rotation, so each trial sets it and both exits restore it.
    const float kept = rotation;
    const Circle& centre = cells()[0];
    const int left = centre.gridX - laneHalfWidth;
    const int right = centre.gridX + laneHalfWidth;
    // The lane is the 29-pixel strip from gridX - 14 to gridX + 14, at and below the turning
    // point.
    const int top = centre.gridY + Circle::size / 2;
    for (int k = 1; k <= laneTurns; ++k) {
        // Trials are absolute turns k/19, not offsets from the current rotation.
        rotation = float(k) * laneTurnStep;
        bool free = true;
        for (int i = 1; i < cellCount && free; ++i) {
            const Circle& cell = cells()[i];
            if (cell.type == NO_BALL)
                continue;
            const GridPoint image = boardToScreen(cell.gridPoint());
            if (image.x >= left && image.x <= right && image.y >= top)
                free = false;
        }
        if (free) {
            rotation = kept;
            laneCounter = 1;
            return true;
        }
    }
    rotation = kept;
    laneCounter = -1;
    return false;
}
