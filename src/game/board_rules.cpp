// What a shot does to the board, the loss at ring 13 and the colour of the player's next ball.
#include "game/board.hpp"

#include "core/circle_constants.hpp"
#include "core/game_random.hpp"
#include "game/game_sound.hpp"

#include <algorithm>
#include <cmath>

namespace {

// Squared distances from a ball to the nearest piece: within the first it touches, within the
// second a pit or the centre catches it.
constexpr long long touchDistance = 677;
constexpr long long catchDistance = 400;
// How long pieces take to leave: a ball sinking into a pit or the centre, a popped group, and
// pieces that drop, are collected or go at the end of a level.
constexpr std::uint32_t fallMs = 600;
constexpr std::uint32_t popMs = 400;
constexpr std::uint32_t dropMs = 1800;
// Each colour weighs this for its first ball when rare colours are favoured, halved per
// further ball down to the floor.
constexpr int rareWeight = 69;
constexpr int rareWeightFloor = 4;
// Rings past the centre where pieces put the player in danger, in more danger, and lose.
constexpr int dangerRing = 6;
constexpr int highDangerRing = 8;
constexpr int overflowRing = 13;

bool isColor(int type) {
    return type >= BLACK && type <= YELLOW;
}
bool isBonus(int type) {
    return type > PIT;
}

long long squaredDistance(const Circle& a, const Circle& b) {
    const long long dx = (long long)a.gridX - b.gridX;
    const long long dy = (long long)a.gridY - b.gridY;
    return dx * dx + dy * dy;
}

void startCellEffect(ParticleSystem& system, int type, const Circle& cell) {
    system.addEmitter(type, cell.gridX + Circle::size / 2, cell.gridY + Circle::size / 2);
}

} // namespace

bool CirclesBase::touchesBall(const Circle& ball) {
    const Circle* nearest = nearestPiece(ball);
    return nearest && nearest->type != CENTER && nearest->type != PIT &&
           squaredDistance(*nearest, ball) < touchDistance;
}

bool Circles::catchBall(Circle& ball, bool* centreReached, Circle** caughtIn) {
    Circle* nearest = nearestPiece(ball);
    if (!nearest || squaredDistance(*nearest, ball) > catchDistance)
        return false;
    if (caughtIn)
        *caughtIn = nearest;
    if (nearest->type == PIT) {
        ball.gridX = nearest->gridX;
        ball.gridY = nearest->gridY;
        nearest->startFall(fallMs, ball.type);
        playGameSound("gameplay::fall");
        return true;
    }
    if (nearest->type == CENTER) {
        if (centreReached)
            *centreReached = true;
        ball.gridX = nearest->gridX;
        ball.gridY = nearest->gridY;
        nearest->startFall(fallMs, ball.type);
        return true;
    }
    return false;
}

int Circles::attachBall(Circle& ball, bool* nearCentre) {
    Circle* empty = nearestEmptyCell(ball.gridX, ball.gridY);
    int groupSize = 0;
    if (empty && ball.type > 0) {
        ball.gridX = empty->gridX;
        ball.gridY = empty->gridY;
        empty->setType(ball.type);
        groupSize = int(findGroup(*empty).size());
    }
    if (nearCentre)
        *nearCentre = empty && indexOf(*empty) < firstCellOfRing(2);
    return groupSize;
}

const CellSet& Circles::findGroup(Circle& start) {
    groupSet.clear();
    boundarySet.clear();
    floodGroup(start);
    return groupSet;
}

void Circles::floodGroup(Circle& start) {
    // The connected region of equal type around the start, walked with a stack of our own.
    pending.clear();
    pending.push_back(indexOf(start));
    while (!pending.empty()) {
        const int index = pending.back();
        pending.pop_back();
        Circle* cell = &cells()[index];
        if (groupSet.contains(cell) || boundarySet.contains(cell))
            continue;
        groupSet.insert(cell);
        for (int d = 0; d < directionCount; ++d) {
            const int next = neighbourIndex(index, d);
            if (next < 0)
                continue;
            Circle* neighbour = &cells()[next];
            if (neighbour->type == cell->type) {
                if (!groupSet.contains(neighbour))
                    pending.push_back(next);
            } else {
                boundarySet.insert(neighbour);
            }
        }
    }
}

int Circles::popGroup(const Circle& ball) {
    if (cellAt(ball.gridX, ball.gridY))
        popGroupCells();
    return 0;
}

int Circles::popGroupCells() {
    const std::uint32_t now = stopwatch::now();
    for (Circle* cell : groupSet) {
        cell->startPop(popMs, Circle::popMode, now);
        startCellEffect(boardEffects, effect::ballPopped, *cell);
    }
    boardEffects.addEmitter(effect::groupPopped, 0, 0);
    return int(groupSet.size());
}

void Circles::blast(Circle& bonus) {
    const int index = indexOf(bonus);
    const std::uint32_t now = stopwatch::now();
    for (int d = 0; d < directionCount; ++d) {
        const int next = neighbourIndex(index, d);
        if (next < 0)
            continue;
        Circle& cell = cells()[next];
        if (cell.type == CENTER)
            continue;
        cell.changing = false;
        cell.startPop(popMs, Circle::popMode, now);
        startCellEffect(boardEffects, effect::ballPopped, cell);
    }
}

int Circles::collectBonuses(const Circle& landed) {
    // The landed piece may be a ball in flight rather than a board cell: find its neighbours by
    // position, and visit them in index order.
    std::array<Circle*, directionCount> around{};
    int found = 0;
    for (int d = 0; d < directionCount; ++d) {
        Circle* cell = neighbourOf(landed.gridPoint(), d);
        if (!cell)
            continue;
        int slot = found++;
        for (; slot > 0 && around[std::size_t(slot - 1)] > cell; --slot)
            around[std::size_t(slot)] = around[std::size_t(slot - 1)];
        around[std::size_t(slot)] = cell;
    }

    int result = 0;
    for (int k = 0; k < found; ++k) {
        Circle& cell = *around[std::size_t(k)];
        if (!isBonus(cell.type))
            continue;
        playGameSound("gameplay::good");
        result = cell.type;
        cell.changing = false;
        cell.startPop(dropMs, Circle::shrinkMode);
        collectBonuses(cell);
        blast(cell);
    }
    return result;
}

int Circles::countColors() const {
    bool seen[YELLOW + 1] = {};
    int count = 0;
    for (int i = 1; i < cellCount; ++i) {
        const int type = cells()[i].type;
        if (isColor(type) && !seen[type]) {
            seen[type] = true;
            ++count;
        }
    }
    return count;
}

int Circles::chooseByCounts(bool allowBonus, bool allowPit, bool favourRare) {
    colorCounts.clear();
    int total = 0;
    for (int i = 1; i < cellCount; ++i) {
        const int type = cells()[i].type;
        if (isColor(type)) {
            ++colorCounts[type];
            ++total;
        }
    }
    if (total == 0)
        return CENTER;
    RandomStream& random = gameRandom().play;
    if (settings.chanceOfFruit != 0 && allowBonus && random.rand() % settings.chanceOfFruit == 0)
        return BANANAS + random.rand() % bonusTypeCount;
    if (settings.chanceOfPit != 0 && allowPit && random.rand() % settings.chanceOfPit == 0)
        return PIT;

    if (favourRare) {
        // Halved rounding up, while above the floor: colours with few balls come up more
        // often.
        total = 0;
        for (auto& [color, count] : colorCounts) {
            int weight = rareWeight;
            for (int n = 1; n < count && weight > rareWeightFloor; ++n)
                weight = (weight + 1) / 2;
            count = weight;
            total += weight;
        }
    }
    const int pick = random.rand() % total;
    int sum = 0;
    for (const auto& [color, count] : colorCounts) {
        sum += count;
        if (sum > pick)
            return color;
    }
    return colorCounts.rbegin()->first;
}

int Circles::chooseWeightedType(bool allowBonus, bool allowPit) {
    return chooseByCounts(allowBonus, allowPit, false);
}

int Circles::chooseRareType(bool allowBonus, bool allowPit) {
    return chooseByCounts(allowBonus, allowPit, true);
}

bool Circles::checkOverflow() {
    dangerLevel = 0;
    for (int i = firstCellOfRing(dangerRing); i < cellCount; ++i) {
        const Circle& cell = cells()[i];
        // Pits, bonuses and empty cells never count against the player.
        if (cell.type < 0 || cell.type > SELECTED)
            continue;
        if (i >= firstCellOfRing(highDangerRing))
            dangerLevel = 2;
        else
            dangerLevel = 1;
        if (i >= firstCellOfRing(overflowRing)) {
            const Circle& centre = cells()[0];
            targetTurn = float(
                std::atan2(double(centre.gridX) - cell.gridX, double(cell.gridY) - centre.gridY) /
                twoPi);
            savedRotation = rotation;
            return true;
        }
    }
    return false;
}

void Circles::popAll() {
    const std::uint32_t now = stopwatch::now();
    for (int i = 1; i < cellCount; ++i) {
        Circle& cell = cells()[i];
        if (cell.type > 0) {
            cell.startPop(dropMs, Circle::shrinkMode, now);
            startCellEffect(boardEffects, effect::levelEndPop, cell);
        }
    }
}

int Circles::countGroupByList(Circle& start) {
    groupList.clear();
    groupList.push_back(&start);
    for (std::size_t k = 0; k < groupList.size(); ++k) {
        const int index = indexOf(*groupList[k]);
        for (int d = 0; d < directionCount; ++d) {
            const int next = neighbourIndex(index, d);
            if (next < 0)
                continue;
            Circle* neighbour = &cells()[next];
            if (neighbour->type == start.type &&
                std::find(groupList.begin(), groupList.end(), neighbour) == groupList.end())
                groupList.push_back(neighbour);
        }
    }
    return int(groupList.size());
}

int Circles::dropUnconnected() {
    // Pieces, and places a piece is flying to, hold on through a chain of such cells to the
    // centre; everything else falls. One pass over the cells first keeps the walk in a small
    // array.
    const Circle* board = cells();
    for (int i = 0; i < cellCount; ++i) {
        const bool holds = board[i].type != NO_BALL || board[i].changing;
        reach[std::size_t(i)] = holds ? Reach::holding : Reach::loose;
    }
    reach[0] = Reach::reached;
    pending.clear();
    pending.push_back(0);
    while (!pending.empty()) {
        const int index = pending.back();
        pending.pop_back();
        for (int d = 0; d < directionCount; ++d) {
            const int next = neighbourIndex(index, d);
            if (next >= 0 && reach[std::size_t(next)] == Reach::holding) {
                reach[std::size_t(next)] = Reach::reached;
                pending.push_back(next);
            }
        }
    }
    // Whatever the walk missed falls, in index order; all of it falls together, so the clock
    // is read once.
    unconnected.clear();
    const std::uint32_t now = stopwatch::now();
    for (int i = 1; i < cellCount; ++i) {
        if (reach[std::size_t(i)] != Reach::holding)
            continue;
        Circle& cell = cells()[i];
        unconnected.insert(&cell);
        cell.startPop(dropMs, Circle::shrinkMode, now);
        startCellEffect(boardEffects, effect::levelEndPop, cell);
    }
    return int(unconnected.size());
}
