// The opponent in the centre hole: where it throws, what it throws and when.
#include "game/board.hpp"

#include "core/game_random.hpp"
#include "game/game_sound.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

// The weights favour one place by this factor.
constexpr int favouredFactor = 101;
// Above this the level behaves as this one, and its weights are scaled no further.
constexpr int strongestAiLevel = 3;
// A defending opponent weighs a place this, less its position.
constexpr int defenceWeight = 11;
// The cells around the centre that, once all taken, turn the opponent from defence to attack.
constexpr int lastWallCell = 19;
// How long a thrown piece flies to its place.
constexpr std::uint32_t throwMs = 400;
// The cells of the first ring, around the centre.
constexpr int firstRingStart = CirclesBase::firstCellOfRing(1);
constexpr int firstRingSize = CirclesBase::directionCount;

} // namespace

int CirclesBase::chooseSpawnType(bool allowBonus, bool allowPit) {
    RandomStream& random = gameRandom().play;
    if (settings.chanceOfFruit != 0 && allowBonus && random.rand() % settings.chanceOfFruit == 0)
        return BANANAS + random.rand() % bonusTypeCount;
    if (settings.chanceOfPit != 0 && allowPit && random.rand() % settings.chanceOfPit == 0)
        return PIT;
    if (colors.empty())
        return BLACK;
    return colors[std::size_t(random.rand()) % colors.size()];
}

void CirclesBase::collectSpawnCandidates(std::vector<SpawnCandidate>& out) const {
    out.clear();
    const Circle* board = cells();
    for (int i = 0; i < cellCount; ++i) {
        if (board[i].type <= 0)
            continue;
        for (int d = 0; d < directionCount; ++d) {
            const int place = neighbourIndex(i, d);
            if (place < 0 || board[place].type != NO_BALL || board[place].isAnimating())
                continue;
            // The only cells touching both a cell and its neighbour in direction d lie in the
            // two directions beside d.
            const int left = neighbourIndex(i, (d + directionCount - 1) % directionCount);
            const int right = neighbourIndex(i, (d + 1) % directionCount);
            const bool braced = (left >= 0 && board[left].type != NO_BALL) ||
                                (right >= 0 && board[right].type != NO_BALL);
            if (braced)
                out.push_back({board[place].gridX, board[place].gridY, 1});
        }
    }
}

GridPoint CirclesBase::findSpawnPlace() {
    if (!hasColorBall())
        return cells()[firstRingStart + gameRandom().play.rand() % firstRingSize].gridPoint();
    std::vector<SpawnCandidate> places;
    collectSpawnCandidates(places);
    if (places.empty())
        return {0, 0};
    const SpawnCandidate& chosen = places[std::size_t(gameRandom().play.rand()) % places.size()];
    return {chosen.x, chosen.y};
}

void Circles::reproduce() {
    if (!reproductionTimer.expired() || settings.aiLevel == 0)
        return;

    const int level = settings.aiLevel;
    offenseFlag = true;
    if (level >= 2) {
        // Defend while there is a gap around the centre; attack once it is walled in.
        for (int i = 0; i <= lastWallCell; ++i) {
            if (cells()[i].type == NO_BALL)
                offenseFlag = false;
        }
    }

    collectSpawnCandidates(spawnCandidates);
    std::int64_t total = 0;
    int bestWeight = 0;
    SpawnCandidate* favoured = nullptr;
    for (SpawnCandidate& entry : spawnCandidates) {
        int weight = 1;
        if (level > 1) {
            // Where a place lies does not change its weight: every place weighs the same, and
            // the favoured one is settled by coin flips.
            const int position = 0;
            weight = offenseFlag ? position : defenceWeight - position;
            weight *= std::min(level, strongestAiLevel);
            if (weight > bestWeight ||
                (weight == bestWeight && gameRandom().play.rand() % 2 == 1)) {
                favoured = &entry;
                bestWeight = weight;
            }
        }
        entry.weight = std::max(weight, 1);
        total += entry.weight;
    }
    if (total == 0) {
        spawnCandidates.clear();
        for (int i = firstRingStart; i < firstRingStart + firstRingSize; ++i)
            spawnCandidates.push_back({cells()[i].gridX, cells()[i].gridY, 1});
        total = firstRingSize;
    }
    if (favoured) {
        total += std::int64_t(favouredFactor - 1) * favoured->weight;
        favoured->weight *= favouredFactor;
    }
    if (total <= 0)
        return;

    const std::int64_t pick = gameRandom().play.rand() % total;
    std::int64_t sum = 0;
    const SpawnCandidate* chosen = &spawnCandidates.back();
    for (const SpawnCandidate& entry : spawnCandidates) {
        sum += entry.weight;
        if (sum > pick) {
            chosen = &entry;
            break;
        }
    }

    Circle* cell = cellAt(chosen->x, chosen->y);
    if (!cell)
        return;
    const int type = chooseSpawnType(true, true);
    boardEffects.addEmitter(type == PIT ? effect::thrownPit : effect::thrownPiece,
                            cell->gridX + Circle::size / 2, cell->gridY + Circle::size / 2);
    cell->startChange(throwMs, type);
    playGameSound("gameplay::mousethrow");

    const long long low = settings.reproductionTimeMin;
    const long long span = std::llabs((long long)settings.reproductionTimeMax - low);
    startReproductionTimer(span == 0 ? (long long)settings.reproductionTimeMax
                                     : low + gameRandom().play.rand() % span);
}

std::string aiLevelName(const Circles& board) {
    switch (board.settings.aiLevel) {
    case 0:
    case 1:
        return "DUMB";
    case 2:
        return board.offenseFlag ? "AVERAGE_OFFENSE" : "AVERAGE_DEFENSE";
    case 3:
        return board.offenseFlag ? "SMART_OFFENSE" : "SMART_DEFENSE";
    default:
        return "";
    }
}
