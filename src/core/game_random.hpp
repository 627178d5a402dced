// The game's random numbers, in two streams: one for what decides play and one for how things
// look, so that seeding play repeats a game whatever the effects draw.
#pragma once

#include "platform/threads.hpp"

#include <cstdint>
#include <random>

// One seeded sequence, drawn like std::rand so that `rand() % n` keeps its spread.
class RandomStream {
public:
    static constexpr int randMax = 0x7fffffff;

    explicit RandomStream(std::uint32_t seed);
    RandomStream(const RandomStream&) = delete;
    RandomStream& operator=(const RandomStream&) = delete;

    // Starts the sequence again from `seed`.
    void seed(std::uint32_t seed);
    // 0 to randMax.
    int rand();
    // The next `count` draws into `out`, as many rand() calls in a row would give them, for
    // one lock: a burst of effects draws dozens at once.
    void rand(int* out, int count);

private:
    // The loader thread may start animations while the main thread plays.
    Mutex mutex;
    std::mt19937 engine;
};

struct GameRandom {
    // Board rules, the opponent, the mice and the shooter.
    RandomStream play;
    // Animation start frames and particles.
    RandomStream looks;
};

// Seeded from the time on first use, so that each run plays differently; tests seed it.
GameRandom& gameRandom();
