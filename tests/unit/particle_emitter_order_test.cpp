// Emitters that end make room for new ones: a new one in an old one's place must start afresh, and
// the running ones must keep their start order, which is the order of their random draws.
#include "game/particles.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The running emitters as {type, x, y, tick, done}.
std::vector<std::vector<int>> running(const ParticleSystem& system) {
    std::vector<std::vector<int>> out;
    for (const ParticleEmitter& e : system.emitters())
        out.push_back({e.type, e.x, e.y, e.tick, e.done ? 1 : 0});
    return out;
}

using Rows = std::vector<std::vector<int>>;

// An effect of no catalogue type spawns nothing and ends on its eleventh update.
constexpr int shortEffect = 5;
constexpr int shortLife = 11;

TEST(ParticleEmitterOrderTest, AReusedEmitterStartsAfreshAndTheRestKeepTheirOrder) {
    ParticleSystem system;
    system.addEmitter(effect::idle, 1, 1);
    system.addEmitter(shortEffect, 2, 2);
    system.addEmitter(effect::idle, 3, 3);
    system.addEmitter(shortEffect, 4, 4);
    for (int update = 0; update < shortLife; ++update)
        system.update();
    EXPECT_EQ(running(system), (Rows{{effect::idle, 1, 1, 0, 0}, {effect::idle, 3, 3, 0, 0}}));

    system.addEmitter(shortEffect, 5, 5);
    system.addEmitter(effect::idle, 6, 6);
    EXPECT_EQ(running(system), (Rows{{effect::idle, 1, 1, 0, 0},
                                     {effect::idle, 3, 3, 0, 0},
                                     {shortEffect, 5, 5, 0, 0},
                                     {effect::idle, 6, 6, 0, 0}}));
    for (int update = 1; update < shortLife; ++update)
        system.update();
    EXPECT_EQ(running(system).size(), 4u);
    system.update();
    EXPECT_EQ(
        running(system),
        (Rows{{effect::idle, 1, 1, 0, 0}, {effect::idle, 3, 3, 0, 0}, {effect::idle, 6, 6, 0, 0}}));

    // Clearing makes room the same way.
    system.clearEmitters();
    system.addEmitter(shortEffect, 7, 7);
    EXPECT_EQ(running(system), (Rows{{shortEffect, 7, 7, 0, 0}}));
    for (int update = 1; update < shortLife; ++update)
        system.update();
    EXPECT_EQ(running(system).size(), 1u);
    system.update();
    EXPECT_TRUE(running(system).empty());
}

} // namespace
