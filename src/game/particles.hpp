// Particle effects. Stub until particles land: effects are started and kept by number, but
// nothing is spawned or drawn yet.
#pragma once

#include "media/color.hpp"

#include <list>
#include <memory>

// Effect types of the catalogue that play starts.
namespace effect {
constexpr int ballPopped = 3;   // each ball of a popped group, or popped beside a bonus
constexpr int launchTrail = 8;  // behind a ball leaving the cannon
constexpr int levelEndPop = 9;  // a piece popped at the end of a level, or dropped loose
constexpr int thrownPit = 14;   // the opponent throws a pit
constexpr int thrownPiece = 15; // the opponent throws anything else
constexpr int mouseHit = 17;    // a mouse shot
constexpr int groupPopped = 99; // once per popped group: its sound
} // namespace effect

// One running effect: a catalogue type at a screen position its owner may move.
struct ParticleEmitter {
    ParticleEmitter(int type, int x, int y) : x(x), y(y), type(type) {}

    bool done = false;
    int tick = 0;
    int x;
    int y;
    int type;
};

class CirclesBase;

class ParticleSystem {
public:
    ParticleSystem() = default;
    ParticleSystem(const ParticleSystem&) = delete;
    ParticleSystem& operator=(const ParticleSystem&) = delete;

    // The system keeps the emitter; the pointer stays valid until the emitter ends.
    ParticleEmitter* addEmitter(int type, int x, int y);
    // One logic step; the stub's effects end at once.
    void update();
    void clearEmitters();
    void clearParticles();
    // Particles flat on the screen, and particles stuck to the turning board.
    void draw(const Color& tint);
    void drawRotating(const CirclesBase& board, const Color& tint);

    const std::list<std::unique_ptr<ParticleEmitter>>& emitters() const { return running; }

private:
    std::list<std::unique_ptr<ParticleEmitter>> running;
};

// Particle slots allocated by every system together, for the frame-rate overlay. The stub
// allocates none, so it stays 0 until particles land.
extern int liveParticleCount;

// Frees the particle pictures cached for the whole run.
void freeParticleImages();
