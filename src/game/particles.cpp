#include "game/particles.hpp"

#include "core/circle_constants.hpp"
#include "core/game_random.hpp"
#include "core/profile.hpp"
#include "core/settings.hpp"
#include "game/board.hpp"
#include "game/game_sound.hpp"
#include "media/animation.hpp"
#include "media/data_file.hpp"
#include "media/draw.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <utility>

int liveParticleCount = 0;

namespace {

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

// The next N draws of the looks stream, taken under one lock and handed out in order, so a
// burst draws the same numbers as one lock per draw would.
template <int N> class LooksDraws {
public:
    LooksDraws() { gameRandom().looks.rand(values, N); }
    // 0 to n - 1.
    int operator()(int n) { return values[next++] % n; }

private:
    int values[N];
    int next = 0;
};

// A direction drawn in whole hundredths of a radian, 0.00 to 6.27, with its cosine and sine.
struct Heading {
    float radians;
    float cos;
    float sin;
};

constexpr int headingSteps = 628;

using HeadingTable = std::array<std::array<float, 2>, headingSteps>;

// The cosines and sines by the very calls a spawn made before, so every position comes out to
// the last bit as it did. A plain function, not a lambda: the compiler would work a lambda out
// while building, correctly rounded, which the library's values not always are.
HeadingTable makeHeadingTable() {
    HeadingTable made{};
    for (int i = 0; i < headingSteps; ++i) {
        const float radians = float(i) / 100.0f;
        made[std::size_t(i)] = {std::cos(radians), std::sin(radians)};
    }
    return made;
}

Heading heading(int hundredths) {
    static const HeadingTable table = makeHeadingTable();
    const std::array<float, 2>& unit = table[std::size_t(hundredths)];
    return {float(hundredths) / 100.0f, unit[0], unit[1]};
}

template <int N> Heading randomHeading(LooksDraws<N>& draw) {
    return heading(draw(headingSteps));
}

template <int N> float randomDirection(LooksDraws<N>& draw) {
    return float(draw(headingSteps)) / 100.0f;
}

// One of the eight rainbow pictures.
template <int N> const char* rainbow(LooksDraws<N>& draw) {
    static const char* const names[] = {
        "particles/rainbow1/", "particles/rainbow2/", "particles/rainbow3/", "particles/rainbow4/",
        "particles/rainbow5/", "particles/rainbow6/", "particles/rainbow7/", "particles/rainbow8/",
    };
    return names[draw(8)];
}

// The frame of the level's world; the first world without a level in play.
int worldFrame(int levelIndex) {
    return (levelIndex - 1) / 10;
}

int currentWorldFrame() {
    return boardInPlay ? worldFrame(boardInPlay->settings.index) : 0;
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
                 int life, float size, float distance, const Heading& direction) {
    Particle* p = emit(system, at, image, kind, life, size);
    if (p) {
        p->x += distance * direction.cos;
        p->y += distance * direction.sin;
        p->direction = direction.radians;
    }
    return p;
}

// Stops the shared picture on the world's frame: every particle showing it follows.
void theme(Particle* p) {
    if (p)
        p->image->setFrame(std::uint32_t(currentWorldFrame()));
}

// Fifteen puffs flying out from the emitter.
[[gnu::noinline]] void puffBurst(ParticleSystem& system, const ParticleEmitter& at, float size) {
    LooksDraws<15 * 3> draw;
    for (int i = 0; i < 15; ++i) {
        const Heading direction = randomHeading(draw);
        const int life = draw(15) + 30;
        const float speed = float(draw(20)) / 10.0f;
        Particle* p = emitAt(system, at, "particles/newpuff/", 16, life, size, 16.0f, direction);
        theme(p);
        if (p)
            p->speed = speed;
    }
}

[[gnu::noinline]] void wave(ParticleSystem& system, const ParticleEmitter& at) {
    emit(system, at, "particles/wave/", 2, 20, 32.0f);
}

// One rainbow at the origin flying along a random direction; takes two draws.
template <int N>
void rainbowAtOrigin(ParticleSystem& system, const ParticleEmitter& at, LooksDraws<N>& draw,
                     int kind, float size, int life, float speed) {
    const char* image = rainbow(draw);
    const float direction = randomDirection(draw);
    if (Particle* p = emit(system, at, image, kind, life, size)) {
        p->direction = direction;
        p->speed = speed;
    }
}

// The busy ticks of each effect, kept out of line: most ticks of most effects only count, and
// a step of a board full of quiet emitters should cost a compare and an add each.

[[gnu::noinline]] void popGlow(ParticleSystem& system, const ParticleEmitter& at) {
    emit(system, at, "particles/blue/", 4, 21, 48.0f);
}

[[gnu::noinline]] void shardCloud(ParticleSystem& system, const ParticleEmitter& at) {
    LooksDraws<1> draw;
    const float direction = randomDirection(draw);
    if (Particle* p = emit(system, at, "particles/shardcloud/", 12, 30, 64.0f))
        p->direction = direction;
}

[[gnu::noinline]] void launchSpark(ParticleSystem& system, const ParticleEmitter& at) {
    LooksDraws<4> draw;
    const char* image = rainbow(draw);
    const float distance = float(draw(4) + 12);
    const Heading direction = randomHeading(draw);
    const int life = draw(10) + 10;
    emitAt(system, at, image, 7, life, 16.0f, distance, direction);
}

[[gnu::noinline]] void endStar(ParticleSystem& system, const ParticleEmitter& at) {
    LooksDraws<2> draw;
    const float distance = float(draw(20));
    emitAt(system, at, "particles/star/", 7, 20, 8.0f, distance, randomHeading(draw));
}

[[gnu::noinline]] void rowSparks(ParticleSystem& system, const ParticleEmitter& at) {
    LooksDraws<3> draw;
    const Heading near = randomHeading(draw);
    if (Particle* p = emitAt(system, at, "particles/blue/", 15, 20, 48.0f, 3.0f, near))
        p->direction = near.radians + 3.1415f;
    const float distance = float(draw(10) + 10);
    const Heading far = randomHeading(draw);
    if (Particle* p = emitAt(system, at, "particles/blue/", 15, 20, 4.0f, distance, far))
        p->direction = far.radians + 3.1415f;
}

[[gnu::noinline]] void starSparkle(ParticleSystem& system, const ParticleEmitter& at) {
    LooksDraws<2> draw;
    const float distance = float(draw(10) + 10);
    const Heading direction = randomHeading(draw);
    if (Particle* p = emitAt(system, at, "misc/star/lit/", 15, 20, 16.0f, distance, direction))
        p->direction = direction.radians + 3.1415f;
}

[[gnu::noinline]] void titleStar(ParticleSystem& system, const ParticleEmitter& at) {
    LooksDraws<3> draw;
    const int dx = draw(333) - 166;
    const int dy = draw(33) - 16;
    const float direction = randomDirection(draw);
    if (Particle* p = emit(system, at, "particles/star/", 15, 20, 32.0f)) {
        p->x = float(p->originX + dx);
        p->y = float(p->originY + dy);
        p->direction = direction;
    }
}

[[gnu::noinline]] void pitPuff(ParticleSystem& system, const ParticleEmitter& at) {
    LooksDraws<2> draw;
    const float direction = randomDirection(draw);
    const int life = draw(15) + 30;
    const float size = std::trunc(float(at.tick) / 3.5f) + 4.0f;
    Particle* p = emit(system, at, "particles/newpuff/", 16, life, size);
    theme(p);
    if (p) {
        p->direction = direction;
        p->speed = float(at.tick) / 40.0f;
    }
}

[[gnu::noinline]] void pieceLanded(ParticleSystem& system, const ParticleEmitter& at) {
    playGameSound("gameplay::ball collision");
    if (at.tick == 20)
        wave(system, at);
    puffBurst(system, at, 16.0f);
}

[[gnu::noinline]] void fireworkTick(ParticleSystem& system, const ParticleEmitter& at) {
    const int tick = at.tick;
    if (tick == 30) {
        wave(system, at);
        puffBurst(system, at, 32.0f);
    }
    LooksDraws<4> draw;
    const int life = draw(15) + 30;
    const float speed = float(draw(10) + tick * tick / 64) / 30.0f;
    rainbowAtOrigin(system, at, draw, 17, float((50 - tick) / 5 + 8), life, speed);
}

[[gnu::noinline]] void mouseBurst(ParticleSystem& system, const ParticleEmitter& at) {
    LooksDraws<20 * 4 + 10 * 3> draw;
    for (int i = 0; i < 20; ++i) {
        const int life = draw(15) + 30;
        const float speed = float(draw(20)) / 10.0f + 6.0f;
        rainbowAtOrigin(system, at, draw, 18, 32.0f, life, speed);
    }
    for (int i = 0; i < 10; ++i) {
        const float direction = randomDirection(draw);
        const int life = draw(15) + 30;
        const float speed = float(draw(20)) / 10.0f + 3.0f;
        if (Particle* p = emit(system, at, "particles/newpuff/", 19, life, 32.0f)) {
            p->direction = direction;
            p->speed = speed;
        }
    }
}

[[gnu::noinline]] void groupSound() {
    playGameSound("gameplay::ball destroyed");
}

} // namespace

void ParticleEmitter::update(ParticleSystem& system) {
    // A finished board leaves one of these per piece, over a thousand at once: tested before
    // the switch, they spare each one the jump through its table.
    if (type == effect::levelEndPop) [[likely]] {
        if (tick == 20)
            wave(system, *this);
        else if (tick > 20 && tick % 20 == 0)
            endStar(system, *this);
        if (++tick >= 100)
            done = true;
        return;
    }
    switch (type) {
    case effect::ballPopped:
        if (tick == 0)
            popGlow(system, *this);
        if (++tick > 19) {
            type = effect::shardCloud;
            tick = 0;
        }
        break;
    case effect::shardCloud:
        shardCloud(system, *this);
        done = true;
        break;
    case effect::launchTrail:
        if (tick % 3 != 0)
            launchSpark(system, *this);
        if (++tick > 99)
            tick = -100;
        break;
    case effect::rowTrail:
        rowSparks(system, *this);
        break;
    case effect::starSparkle:
        if (tick % 10 == 0)
            starSparkle(system, *this);
        tick = (tick + 1) % 100;
        break;
    case effect::titleStars:
        if (tick % 10 == 0)
            titleStar(system, *this);
        tick = (tick + 1) % 100;
        break;
    case effect::idle:
        break;
    case effect::thrownPit:
        if (tick % 2 == 0)
            pitPuff(system, *this);
        if (++tick >= 100) {
            puffBurst(system, *this, 16.0f);
            tick = 0;
            done = true;
        }
        break;
    case effect::thrownPiece:
        if (tick >= 20) {
            pieceLanded(system, *this);
            done = true;
        }
        ++tick;
        break;
    case effect::firework:
        if (tick >= 30 && tick <= 49)
            fireworkTick(system, *this);
        if (tick >= 50)
            done = true;
        ++tick;
        break;
    case effect::mouseHit:
        mouseBurst(system, *this);
        done = true;
        break;
    case effect::groupPopped:
        if (tick > 20) {
            groupSound();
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
    // Rises 0 -> 1 over the first half of the life and falls back over the second: the lower
    // of the two slopes, which spares a branch that lives of every length would mispredict.
    // Doubling is exact, so twice the share is 2 * left / total to the last bit.
    const float rise = 2.0f * share;
    const float fall = 2.0f * (total - left) / total;
    const float triangle = total > 0.0f ? std::min(rise, fall) : 0.0f;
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
                direction / twoPiF, particleColour(tint, *this));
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
    const float angle = std::atan2(cy - py, px - cx) + twoPiF * turn + piF / 2.0f;
    const float distance = std::hypot(cy - py, px - cx);
    const float turnedX = cx + std::sin(angle) * distance;
    const float turnedY = cy + std::cos(angle) * distance;
    const int left = int(turnedX) - int(width) / 2;
    const int top = int(turnedY) + 16 - int(height) / 2;
    drawRotated(frame, left, top, width / float(current->w), height / float(current->h),
                (direction - twoPiF * turn) / twoPiF, particleColour(tint, *this));
}

ParticleSystem::~ParticleSystem() {
    clearEmitters();
    clearParticles();
}

EmitterHandle ParticleSystem::addEmitter(int type, int x, int y) {
    running.emplace_back(type, x, y);
    running.back().id = ++lastId;
    return EmitterHandle{lastId};
}

ParticleEmitter* ParticleSystem::emitter(EmitterHandle handle) {
    // Ids rise in start order and ending keeps that order, so the array stays sorted by id.
    const auto found =
        std::lower_bound(running.begin(), running.end(), handle.id,
                         [](const ParticleEmitter& e, std::uint64_t id) { return e.id < id; });
    return found != running.end() && found->id == handle.id ? &*found : nullptr;
}

ParticleEmitter* ParticleSystem::newestEmitter() {
    return running.empty() ? nullptr : &running.back();
}

// The emitter steps and the kind rules are folded into the two passes; the busy ticks stay calls.
[[gnu::flatten]] void ParticleSystem::update() {
    // Emitters spawn particles, never emitters, so the array holds still during the pass; the
    // ended ones are closed up behind it in the same pass. An emitter its owner ended still
    // takes this last step.
    ParticleEmitter* const first = running.data();
    const std::size_t count = running.size();
    std::size_t kept = 0;
    for (std::size_t i = 0; i < count; ++i) {
        ParticleEmitter& e = first[i];
        e.update(*this);
        if (e.done)
            continue;
        if (kept != i)
            first[kept] = e;
        ++kept;
    }
    running.erase(running.begin() + std::ptrdiff_t(kept), running.end());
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
