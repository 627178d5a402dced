#include "core/game_random.hpp"

#include <ctime>

RandomStream::RandomStream(std::uint32_t seed) : engine(seed) {}

void RandomStream::seed(std::uint32_t seed) {
    ScopedLock lock(mutex);
    engine.seed(seed);
}

int RandomStream::rand() {
    ScopedLock lock(mutex);
    // The engine gives 32 bits; the top 31 are the range of std::rand.
    return int(engine() >> 1);
}

void RandomStream::rand(int* out, int count) {
    ScopedLock lock(mutex);
    for (int i = 0; i < count; ++i)
        out[i] = int(engine() >> 1);
}

GameRandom& gameRandom() {
    // Never destroyed: effects may still draw while other globals go away.
    static GameRandom& streams = *[] {
        const auto now = std::uint32_t(std::time(nullptr));
        return new GameRandom{RandomStream(now), RandomStream(now ^ 0x9e3779b9u)};
    }();
    return streams;
}
