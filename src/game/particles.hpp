// Particle effects. Stub until particles land: effects are started and kept by number, but
// nothing is spawned or drawn yet.
#pragma once

#include <list>
#include <memory>

// One running effect: a catalogue type at a screen position its owner may move.
struct ParticleEmitter {
    ParticleEmitter(int type, int x, int y) : x(x), y(y), type(type) {}

    bool done = false;
    int tick = 0;
    int x;
    int y;
    int type;
};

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

    const std::list<std::unique_ptr<ParticleEmitter>>& emitters() const { return running; }

private:
    std::list<std::unique_ptr<ParticleEmitter>> running;
};

// Frees the particle pictures cached for the whole run.
void freeParticleImages();
