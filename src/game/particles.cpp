#include "game/particles.hpp"

#include "core/game_random.hpp"
#include "core/profile.hpp"
#include "core/settings.hpp"
#include "game/board.hpp"
#include "game/game_sound.hpp"
#include "game/gameplay.hpp"
#include "media/animation.hpp"
#include "media/data_file.hpp"
#include "media/draw.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <utility>

int liveParticleCount = 0;

namespace {

constexpr float pi = 3.14159265358979f;
constexpr float twoPi = 2.0f * pi;

using ImageKey = std::pair<std::string, const DataFile*>;

std::map<ImageKey, std::unique_ptr<Animation>>& imageCache() {
    static auto* cache = new std::map<ImageKey, std::unique_ptr<Animation>>;
    return *cache;
}

// The effects name their pictures with literals: found again by the literal's address, so a
// burst of spawns costs no string compares.
std::vector<std::pair<const char*, Animation*>>& literalImages() {
    static auto* images = new std::vector<std::pair<const char*, Animation*>>;
    return *images;
}

Animation* imageFor(const char* name) {
    for (const auto& [literal, image] : literalImages())
        if (literal == name)
            return image;
    Animation* image = particleImage(name, gameData);
    literalImages().emplace_back(name, image);
    return image;
}

bool effectsOn() {
    return currentProfile ? currentProfile->particleEffects : settings.particleEffects;
}

int looks(int n) {
    return gameRandom().looks.rand() % n;
}

// 0.00 to 6.27 radians.
float randomDirection() {
    return float(looks(628)) / 100.0f;
}

// One of the eight rainbow pictures.
const char* rainbow() {
    static const char* const names[] = {
        "particles/rainbow1/", "particles/rainbow2/", "particles/rainbow3/", "particles/rainbow4/",
        "particles/rainbow5/", "particles/rainbow6/", "particles/rainbow7/", "particles/rainbow8/",
    };
    return names[looks(8)];
}

// The frame of the level's world; the first world without a level in play.
int worldFrame(int levelIndex) {
    return (levelIndex - 1) / 10;
}

int currentWorldFrame() {
    return currentGameplay ? worldFrame(currentGameplay->board->settings.index) : 0;
}

// A particle of `kind` at the emitter with the common values; null when refused.
Particle* emit(ParticleSystem& system, const ParticleEmitter& at, const char* image, int kind,
               int life, float size) {
    Particle* p = system.spawn(imageFor(image));
    if (!p)
        return nullptr;
    p->originX = std::int16_t(at.x);
    p->originY = std::int16_t(at.y);
    p->x = float(p->originX);
    p->y = float(p->originY);
    p->alpha = 1.0f;
    p->lifeLeft = p->lifeTotal = std::uint8_t(life);
    p->width = p->height = size;
    p->direction = 0.0f;
    p->speed = 0.0f;
    p->kind = std::uint8_t(kind & Particle::kindMask);
    return p;
}

// The direction is drawn whether or not the particle is refused, so the looks stream runs the
// same with effects off.
Particle* emitAt(ParticleSystem& system, const ParticleEmitter& at, const char* image, int kind,
                 int life, float size, float distance, float direction) {
    Particle* p = emit(system, at, image, kind, life, size);
    if (p) {
        p->x += distance * std::cos(direction);
        p->y += distance * std::sin(direction);
        p->direction = direction;
    }
    return p;
}

// Stops the shared picture on the world's frame: every particle showing it follows.
void theme(Particle* p) {
    if (p)
        p->image->setFrame(std::uint32_t(currentWorldFrame()));
}

// Fifteen puffs flying out from the emitter.
void puffBurst(ParticleSystem& system, const ParticleEmitter& at, float size) {
    for (int i = 0; i < 15; ++i) {
        const float direction = randomDirection();
        const int life = looks(15) + 30;
        const float speed = float(looks(20)) / 10.0f;
        Particle* p = emitAt(system, at, "particles/newpuff/", 16, life, size, 16.0f, direction);
        theme(p);
        if (p)
            p->speed = speed;
    }
}

void wave(ParticleSystem& system, const ParticleEmitter& at) {
    emit(system, at, "particles/wave/", 2, 20, 32.0f);
}

// One rainbow at the origin flying along a random direction.
void rainbowAtOrigin(ParticleSystem& system, const ParticleEmitter& at, int kind, float size,
                     int life, float speed) {
    const char* image = rainbow();
    const float direction = randomDirection();
    if (Particle* p = emit(system, at, image, kind, life, size)) {
        p->direction = direction;
        p->speed = speed;
    }
}

} // namespace

void ParticleEmitter::update(ParticleSystem& system) {
    switch (type) {
    case effect::ballPopped:
        if (tick == 0)
            emit(system, *this, "particles/blue/", 4, 21, 48.0f);
        if (++tick > 19) {
            type = effect::shardCloud;
            tick = 0;
        }
        break;
    case effect::shardCloud: {
        const float direction = randomDirection();
        if (Particle* p = emit(system, *this, "particles/shardcloud/", 12, 30, 64.0f))
            p->direction = direction;
        done = true;
        break;
    }
    case effect::launchTrail:
        if (tick % 3 != 0) {
            const char* image = rainbow();
            const float distance = float(looks(4) + 12);
            const float direction = randomDirection();
            const int life = looks(10) + 10;
            emitAt(system, *this, image, 7, life, 16.0f, distance, direction);
        }
        if (++tick > 99)
            tick = -100;
        break;
    case effect::levelEndPop:
        if (tick == 20) {
            wave(system, *this);
        } else if (tick > 20 && tick % 20 == 0) {
            const float distance = float(looks(20));
            emitAt(system, *this, "particles/star/", 7, 20, 8.0f, distance, randomDirection());
        }
        if (++tick >= 100)
            done = true;
        break;
    case effect::rowTrail: {
        const float near = randomDirection();
        if (Particle* p = emitAt(system, *this, "particles/blue/", 15, 20, 48.0f, 3.0f, near))
            p->direction = near + 3.1415f;
        const float distance = float(looks(10) + 10);
        const float far = randomDirection();
        if (Particle* p = emitAt(system, *this, "particles/blue/", 15, 20, 4.0f, distance, far))
            p->direction = far + 3.1415f;
        break;
    }
    case effect::starSparkle:
        if (tick % 10 == 0) {
            const float distance = float(looks(10) + 10);
            const float direction = randomDirection();
            if (Particle* p =
                    emitAt(system, *this, "misc/star/lit/", 15, 20, 16.0f, distance, direction))
                p->direction = direction + 3.1415f;
        }
        tick = (tick + 1) % 100;
        break;
    case effect::titleStars:
        if (tick % 10 == 0) {
            const int dx = looks(333) - 166;
            const int dy = looks(33) - 16;
            const float direction = randomDirection();
            if (Particle* p = emit(system, *this, "particles/star/", 15, 20, 32.0f)) {
                p->x = float(p->originX + dx);
                p->y = float(p->originY + dy);
                p->direction = direction;
            }
        }
        tick = (tick + 1) % 100;
        break;
    case effect::idle:
        break;
    case effect::thrownPit:
        if (tick % 2 == 0) {
            const float direction = randomDirection();
            const int life = looks(15) + 30;
            const float size = std::trunc(float(tick) / 3.5f) + 4.0f;
            Particle* p = emit(system, *this, "particles/newpuff/", 16, life, size);
            theme(p);
            if (p) {
                p->direction = direction;
                p->speed = float(tick) / 40.0f;
            }
        }
        if (++tick >= 100) {
            puffBurst(system, *this, 16.0f);
            tick = 0;
            done = true;
        }
        break;
    case effect::thrownPiece:
        if (tick >= 20) {
            playGameSound("gameplay::ball collision");
            if (tick == 20)
                wave(system, *this);
            puffBurst(system, *this, 16.0f);
            done = true;
        }
        ++tick;
        break;
    case effect::firework:
        if (tick == 30) {
            wave(system, *this);
            puffBurst(system, *this, 32.0f);
        }
        if (tick >= 30 && tick <= 49) {
            const int life = looks(15) + 30;
            const float speed = float(looks(10) + tick * tick / 64) / 30.0f;
            rainbowAtOrigin(system, *this, 17, float((50 - tick) / 5 + 8), life, speed);
        }
        if (tick >= 50)
            done = true;
        ++tick;
        break;
    case effect::mouseHit:
        for (int i = 0; i < 20; ++i) {
            const int life = looks(15) + 30;
            rainbowAtOrigin(system, *this, 18, 32.0f, life, float(looks(20)) / 10.0f + 6.0f);
        }
        for (int i = 0; i < 10; ++i) {
            const float direction = randomDirection();
            const int life = looks(15) + 30;
            const float speed = float(looks(20)) / 10.0f + 3.0f;
            if (Particle* p = emit(system, *this, "particles/newpuff/", 19, life, 32.0f)) {
                p->direction = direction;
                p->speed = speed;
            }
        }
        done = true;
        break;
    case effect::groupPopped:
        if (tick > 20) {
            playGameSound("gameplay::ball destroyed");
            done = true;
        }
        ++tick;
        break;
    default:
        if (++tick > 10)
            done = true;
        break;
    }
}

void Particle::update() {
    const float left = float(lifeLeft);
    const float total = float(lifeTotal);
    const float share = total > 0.0f ? left / total : 0.0f;
    // Rises 0 -> 1 over the first half of the life and falls back over the second.
    const float triangle =
        total > 0.0f ? (left < total / 2.0f ? 2.0f * left / total : 2.0f * (total - left) / total)
                     : 0.0f;
    auto move = [this] {
        x += std::cos(direction) * speed;
        y += std::sin(direction) * speed;
    };
    auto fromOrigin = [this] {
        const float dx = x - float(originX);
        const float dy = y - float(originY);
        return std::sqrt(dx * dx + dy * dy);
    };
    auto blend = [this](bool on) {
        kind = std::uint8_t(on ? kind | additiveBit : kind & ~additiveBit);
    };
    switch (kindIndex()) {
    case 1:
        speed = fromOrigin() / 5.0f;
        move();
        alpha = 1.0f - share;
        width += 1.0f;
        height += 1.0f;
        blend(true);
        break;
    case 2:
        alpha = share;
        width += (64.0f - width) / 8.0f;
        height += (64.0f - height) / 8.0f;
        blend(false);
        break;
    case 3:
    case 8:
        move();
        alpha = share;
        blend(false);
        break;
    case 4:
        move();
        alpha = 1.0f - share;
        blend(true);
        break;
    case 6:
        speed = fromOrigin() / 5.0f;
        move();
        alpha = triangle;
        width += 1.0f;
        height += 1.0f;
        blend(false);
        break;
    case 7:
        direction += 0.03f;
        alpha = triangle;
        width = height = 16.0f * share;
        blend(true);
        break;
    case 9:
        alpha = triangle;
        blend(true);
        break;
    case 10:
        direction += 0.03f;
        alpha = triangle / 2.0f;
        blend(true);
        break;
    case 11:
        direction -= 0.03f;
        alpha = triangle / 2.0f;
        blend(true);
        break;
    case 12:
        alpha = share;
        width += (128.0f - width) / 8.0f;
        height += (128.0f - height) / 8.0f;
        blend(true);
        break;
    case 13:
        direction += 0.03f;
        alpha = share;
        blend(true);
        break;
    case 14:
        direction -= 0.03f;
        alpha = share;
        blend(true);
        break;
    case 15:
        alpha = share;
        width = std::max(4.0f, width * 0.9f);
        height = std::max(4.0f, height * 0.9f);
        blend(true);
        break;
    case 16:
        move();
        speed *= 0.9f;
        alpha = share;
        blend(false);
        break;
    case 17:
        move();
        alpha = triangle;
        width = height = 16.0f * triangle + 8.0f;
        blend(true);
        break;
    case 18:
    case 19:
        move();
        speed *= 0.8f;
        alpha = share;
        width = height = 24.0f * share + 8.0f;
        if (kindIndex() == 18)
            blend(true);
        break;
    default:
        // Kinds 0 and 5, and the unused values, leave the particle as it is.
        break;
    }
}

namespace {

Color particleColour(const Color& tint, const Particle& p) {
    return Color(tint.r, tint.g, tint.b, tint.a * p.alpha, p.additive());
}

} // namespace

void Particle::draw(const Color& tint) const {
    const Bitmap* frame = image ? image->currentFrame() : nullptr;
    if (!frame)
        return;
    const int left = int(x) - int(width) / 2;
    const int top = int(y) - int(height) / 2;
    drawRotated(frame, left, top, width / float(frame->w), height / float(frame->h),
                direction / twoPi, particleColour(tint, *this));
}

void Particle::drawRotating(const CirclesBase& board, const Color& tint) const {
    if (!image || image->frameCount() == 0)
        return;
    const Bitmap* current = image->currentFrame();
    const std::uint32_t world = std::uint32_t(std::max(0, worldFrame(board.settings.index)));
    const Bitmap* frame = image->get_bmp(world % image->frameCount());
    if (!frame || !current)
        return;
    const Circle& centre = board.cells()[0];
    const float cx = float(centre.gridX);
    const float cy = float(centre.gridY);
    const float px = x - 16.0f;
    const float py = y - 16.0f;
    const float turn = board.rotation;
    const float angle = std::atan2(cy - py, px - cx) + twoPi * turn + pi / 2.0f;
    const float distance = std::hypot(cy - py, px - cx);
    const float turnedX = cx + std::sin(angle) * distance;
    const float turnedY = cy + std::cos(angle) * distance;
    const int left = int(turnedX) - int(width) / 2;
    const int top = int(turnedY) + 16 - int(height) / 2;
    drawRotated(frame, left, top, width / float(current->w), height / float(current->h),
                (direction - twoPi * turn) / twoPi, particleColour(tint, *this));
}

ParticleSystem::~ParticleSystem() {
    clearEmitters();
    clearParticles();
}

ParticleEmitter* ParticleSystem::addEmitter(int type, int x, int y) {
    if (spare.empty()) {
        running.push_back(std::make_unique<ParticleEmitter>(type, x, y));
    } else {
        running.push_back(std::move(spare.back()));
        spare.pop_back();
        *running.back() = ParticleEmitter(type, x, y);
    }
    return running.back().get();
}

void ParticleSystem::update() {
    for (const auto& emitter : running)
        emitter->update(*this);
    std::size_t kept = 0;
    for (std::size_t i = 0; i < running.size(); ++i) {
        if (running[i]->done)
            spare.push_back(std::move(running[i]));
        else if (kept++ != i)
            running[kept - 1] = std::move(running[i]);
    }
    running.resize(kept);
    for (std::size_t i = 0; i < pool.size(); ++i) {
        Particle& p = pool[i];
        if (p.dead())
            continue;
        p.update();
        if (--p.lifeLeft == 0) {
            p.kind |= Particle::deadBit;
            firstFree = std::min(firstFree, i);
        }
    }
}

void ParticleSystem::clearEmitters() {
    std::move(running.begin(), running.end(), std::back_inserter(spare));
    running.clear();
}

void ParticleSystem::clearParticles() {
    liveParticleCount -= int(pool.size());
    pool.clear();
    firstFree = 0;
}

void ParticleSystem::draw(const Color& tint) {
    for (auto it = pool.rbegin(); it != pool.rend(); ++it)
        if (!it->dead())
            it->draw(tint);
}

void ParticleSystem::drawRotating(const CirclesBase& board, const Color& tint) {
    for (auto it = pool.rbegin(); it != pool.rend(); ++it)
        if (!it->dead())
            it->drawRotating(board, tint);
}

Particle* ParticleSystem::spawn(const std::string& image, DataFile& file) {
    return effectsOn() ? spawn(particleImage(image, file)) : nullptr;
}

Particle* ParticleSystem::spawn(Animation* image) {
    if (!effectsOn())
        return nullptr;
    std::size_t slot = firstFree;
    while (slot < pool.size() && !pool[slot].dead())
        ++slot;
    if (slot == pool.size()) {
        pool.emplace_back();
        ++liveParticleCount;
    }
    firstFree = slot + 1;
    Particle& p = pool[slot];
    p.image = image;
    return &p;
}

Animation* particleImage(const std::string& name, DataFile& file) {
    std::unique_ptr<Animation>& entry = imageCache()[ImageKey(name, &file)];
    if (!entry)
        entry = std::make_unique<Animation>(name, file, true);
    return entry.get();
}

std::size_t particleImageCount() {
    return imageCache().size();
}

void freeParticleImages() {
    literalImages().clear();
    imageCache().clear();
}
