// The end-of-level effects of a full board (a pop burst on each of its 1260 pieces and the
// centre firework) through their 100 updates, against a plain loop applying the same kind
// rules to a contiguous array of as many live records, measured in turns in one run.
#include "core/game_random.hpp"
#include "game/board.hpp"
#include "game/particles.hpp"

#include "renderer_turns.hpp"

#include <benchmark/benchmark.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr int updates = 100;

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Every piece back in place, none popping.
void fill(Circles& board) {
    for (int i = 1; i < CirclesBase::cellCount; ++i) {
        board.cells()[i].setType(1 + i % 6);
        board.cells()[i].reset();
    }
}

// One whole run of the effects: every piece popped, the firework started, 100 updates.
// `live` gets the kinds alive after each update, when given.
double runEffects(Circles& board, std::vector<std::vector<std::uint8_t>>* live) {
    ParticleSystem& effects = *board.effects();
    effects.clearEmitters();
    effects.clearParticles();
    fill(board);
    const Clock::time_point start = Clock::now();
    board.popAll();
    effects.addEmitter(effect::firework, 320, 240);
    for (int i = 0; i < updates; ++i) {
        effects.update();
        if (live) {
            live->emplace_back();
            for (const Particle& p : effects.particles())
                if (!p.dead())
                    live->back().push_back(std::uint8_t(p.kindIndex()));
        }
    }
    return secondsSince(start);
}

struct Record {
    float x, y, alpha, width, height, direction, speed, left, total;
    std::uint8_t kind;
};

// The yardstick: the kind rules of the particles the effects hold, on plain records.
double runPlain(const std::vector<std::vector<std::uint8_t>>& live) {
    std::vector<Record> records;
    const Clock::time_point start = Clock::now();
    for (const std::vector<std::uint8_t>& kinds : live) {
        records.resize(kinds.size());
        for (std::size_t i = 0; i < kinds.size(); ++i) {
            Record& r = records[i];
            r.kind = kinds[i];
            r.total = 30;
            r.left = float(1 + i % 29);
        }
        for (Record& r : records) {
            const float share = r.left / r.total;
            const float f =
                r.left < r.total / 2 ? 2 * r.left / r.total : 2 * (r.total - r.left) / r.total;
            switch (r.kind) {
            case 2:
                r.alpha = share;
                r.width += (64 - r.width) / 8;
                r.height += (64 - r.height) / 8;
                break;
            case 7:
                r.direction += 0.03f;
                r.alpha = f;
                r.width = r.height = 16 * share;
                break;
            case 16:
                r.x += std::cos(r.direction) * r.speed;
                r.y += std::sin(r.direction) * r.speed;
                r.speed *= 0.9f;
                r.alpha = share;
                break;
            case 17:
                r.x += std::cos(r.direction) * r.speed;
                r.y += std::sin(r.direction) * r.speed;
                r.alpha = f;
                r.width = r.height = 16 * f + 8;
                break;
            default:
                r.alpha = share;
                break;
            }
            r.left -= 1;
        }
    }
    benchmark::DoNotOptimize(records.data());
    return secondsSince(start);
}

} // namespace

int main(int argc, char** argv) {
    // A run takes about a millisecond: many of them, so that the median rides out the load of
    // a shared machine.
    const int repetitions = repetitionsFrom(argc, argv, 201);
    // Particle pictures are looked up in the datafile, which needs Allegro.
    if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0)
        return 1;
    settings.particleEffects = true;
    gameRandom().looks.seed(1);
    Circles board;

    std::vector<std::vector<std::uint8_t>> live;
    runEffects(board, &live);
    std::size_t recordUpdates = 0;
    for (const auto& kinds : live)
        recordUpdates += kinds.size();

    std::vector<double> effectTimes;
    std::vector<double> plainTimes;
    for (int i = 0; i < repetitions; ++i) {
        effectTimes.push_back(runEffects(board, nullptr));
        plainTimes.push_back(runPlain(live));
    }
    std::printf("%zu particle updates over %d updates, %d slots\n", recordUpdates, updates,
                liveParticleCount);
    std::printf("effects   %8.3f ms (median of %d)\n", median(effectTimes) * 1000, repetitions);
    std::printf("plain     %8.3f ms\n", median(plainTimes) * 1000);
    std::printf("effects over plain: %.2fx (aim: at most 2x)\n",
                median(pairRatios(effectTimes, plainTimes)));
    return 0;
}
