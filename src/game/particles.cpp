#include "game/particles.hpp"

// Stub until particles land: nothing is cached yet.
void freeParticleImages() {}
