// Particle effects. Stub until particles land.
#pragma once

// Frees the particle pictures cached for the whole run.
void freeParticleImages();
