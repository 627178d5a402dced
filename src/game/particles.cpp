#include "game/particles.hpp"

int liveParticleCount = 0;

ParticleEmitter* ParticleSystem::addEmitter(int type, int x, int y) {
    running.push_back(std::make_unique<ParticleEmitter>(type, x, y));
    return running.back().get();
}

void ParticleSystem::update() {
    running.clear();
}

void ParticleSystem::clearEmitters() {
    running.clear();
}

void ParticleSystem::clearParticles() {}

// Stubs until particles land: there is nothing to draw yet.
void ParticleSystem::draw(const Color&) {}

void ParticleSystem::drawRotating(const CirclesBase&, const Color&) {}

// Stub until particles land: nothing is cached yet.
void freeParticleImages() {}
