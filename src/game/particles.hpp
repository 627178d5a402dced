// Particle effects: running effects (emitters) that spawn small pooled sprites, each moving,
// fading and growing by the rule of its kind.
#pragma once

#include "media/color.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Animation;
class CirclesBase;
class DataFile;
class ParticleSystem;

// Effect types of the catalogue that play starts.
namespace effect {
constexpr int ballPopped = 3;   // each ball of a popped group, or popped beside a bonus
constexpr int shardCloud = 4;   // second stage of a popped ball
constexpr int launchTrail = 8;  // behind a ball leaving the cannon
constexpr int levelEndPop = 9;  // a piece popped at the end of a level, or dropped loose
constexpr int rowTrail = 10;    // the score screen's row lines
constexpr int starSparkle = 11; // a lit star of the score screen
constexpr int titleStars = 12;  // the score screen's heading
constexpr int idle = 13;        // keeps a system busy without output
constexpr int thrownPit = 14;   // the opponent throws a pit
constexpr int thrownPiece = 15; // the opponent throws anything else; also the hint's puffs
constexpr int firework = 16;    // a ball reached the board centre
constexpr int mouseHit = 17;    // a mouse shot
constexpr int groupPopped = 99; // once per popped group: its sound
} // namespace effect

// One pooled particle.
struct Particle {
    // Bits of the kind byte.
    static constexpr std::uint8_t kindMask = 0x3f;
    static constexpr std::uint8_t additiveBit = 0x40;
    static constexpr std::uint8_t deadBit = 0x80;

    // One step of the particle's kind rule; life is counted down by the system.
    void update();
    void draw(const Color& tint) const;
    // For particles kept in the board's unturned frame: drawn turned with the board, on the
    // picture of the level's world.
    void drawRotating(const CirclesBase& board, const Color& tint) const;

    bool dead() const { return (kind & deadBit) != 0; }
    bool additive() const { return (kind & additiveBit) != 0; }
    int kindIndex() const { return kind & kindMask; }

    std::int16_t originX = 0;
    std::int16_t originY = 0;
    float x = 0.0f;
    float y = 0.0f;
    float alpha = 1.0f;
    std::uint8_t lifeLeft = 0;
    std::uint8_t lifeTotal = 0;
    float width = 0.0f;
    float height = 0.0f;
    // Radians: the way it moves and also how it is turned when drawn.
    float direction = 0.0f;
    float speed = 0.0f;
    std::uint8_t kind = deadBit;
    Animation* image = nullptr;
};

// One running effect: a catalogue type at a screen position its owner may move.
struct ParticleEmitter {
    ParticleEmitter(int type, int x, int y) : x(x), y(y), type(type) {}

    // One step of the effect; may spawn into `system` and set done.
    void update(ParticleSystem& system);

    bool done = false;
    int tick = 0;
    int x;
    int y;
    int type;
};

class ParticleSystem {
public:
    ParticleSystem() = default;
    ~ParticleSystem();
    ParticleSystem(const ParticleSystem&) = delete;
    ParticleSystem& operator=(const ParticleSystem&) = delete;

    // The system keeps the emitter; the pointer stays valid until the emitter ends.
    ParticleEmitter* addEmitter(int type, int x, int y);
    // One logic step: every emitter, then every live particle.
    void update();
    void clearEmitters();
    void clearParticles();
    // Particles flat on the screen, and particles stuck to the turning board.
    void draw(const Color& tint);
    void drawRotating(const CirclesBase& board, const Color& tint);

    // A free slot with the named picture, or null while particle effects are off. The caller
    // sets every other field, the kind byte included. The pointer holds until the next spawn.
    Particle* spawn(const std::string& image, DataFile& file);
    // The same with a picture of the shared cache.
    Particle* spawn(Animation* image);

    const std::vector<std::unique_ptr<ParticleEmitter>>& emitters() const { return running; }
    const std::vector<Particle>& particles() const { return pool; }

private:
    // In start order.
    std::vector<std::unique_ptr<ParticleEmitter>> running;
    // Ended emitters kept for reuse: a board dropping hundreds of pieces starts one each.
    std::vector<std::unique_ptr<ParticleEmitter>> spare;
    // Slots are kept when their particle dies and reused first; the pool only grows.
    std::vector<Particle> pool;
    // No dead slot lies before this one.
    std::size_t firstFree = 0;
};

// Particle slots allocated by every system together (live or dead), for the frame-rate overlay.
extern int liveParticleCount;

// The shared picture of a particle name, loaded on first use and kept for the whole run.
Animation* particleImage(const std::string& name, DataFile& file);
// How many names the cache holds.
std::size_t particleImageCount();
// Frees the particle pictures cached for the whole run.
void freeParticleImages();
