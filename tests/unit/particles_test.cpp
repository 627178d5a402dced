// Particles on the fake clock: the kind rules, the effect catalogue, the pool and the drawing.
#include "game/particles.hpp"

#include "core/game_random.hpp"
#include "core/profile.hpp"
#include "core/settings.hpp"
#include "game/board.hpp"
#include "media/animation.hpp"
#include "media/bitmap.hpp"
#include "media/data_file.hpp"
#include "media/render/recording/recording_renderer.hpp"
#include "support/board_helpers.hpp"
#include "support/fake_clock.hpp"
#include "support/temp_folder.hpp"
#include "support/test_datafile.hpp"

#include <allegro.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// Every test starts with no cached particle pictures, the looks stream seeded with 11, effects
// switched on and no profile. TearDown undoes the same and also drops the renderer, the loaded
// game data and the texture caches, so no picture or setting reaches the next test.
class ParticlesTest : public ::testing::Test {
protected:
    // Allegro is installed once for the whole suite, with no system driver, before any test loads
    // a picture.
    static void SetUpTestSuite() { install_allegro(SYSTEM_NONE, &errno, atexit); }
    void SetUp() override {
        freeParticleImages();
        // A fixed seed makes every draw from the looks stream repeat from run to run. The spawn
        // counts and direction sets below rely on that.
        gameRandom().looks.seed(11);
        // Spawning depends on this flag, so it starts on here; the effects-off test turns it off
        // again itself.
        settings.particleEffects = true;
        currentProfile.reset();
    }
    void TearDown() override {
        freeParticleImages();
        currentProfile.reset();
        settings.particleEffects = true;
        // The drawing fixture's recorder is a member that is destroyed with the fixture, so the
        // global renderer is cleared rather than left pointing at it.
        setCurrentRenderer(nullptr);
        gameData.unloadAll();
        releaseTextureCaches();
    }

    // Particles spawned by the last update: their first update took one from their life.
    static int fresh(const ParticleSystem& system) {
        int n = 0;
        for (const Particle& p : system.particles())
            n += !p.dead() && p.lifeLeft + 1 == p.lifeTotal ? 1 : 0;
        return n;
    }

    // Lives as long as each test, so the fake clock is in place throughout.
    FakeClock clock;
};

// One row: a particle of `kind` with life `left` of 20, at (3, 4) from its origin at (0, 0),
// moving along 0 at speed 2, 32 px wide, alpha 0.7; what one update leaves.
struct KindCase {
    // The rule number stored in the particle's kind byte; the additive flag is added apart from
    // it.
    int kind;
    // Life left before the one update; the total is always 20.
    int left;
    // The values expected after the one update.
    float x, y, alpha, size, direction, speed;
    char blend; // 's' sets additive, 'c' clears it, 'u' keeps it
};

TEST_F(ParticlesTest, EachKindMovesFadesAndGrowsByItsRule) {
    // share = L/T = 0.25 and the triangle 0.5 with L 5; with L 15 the triangle is 0.5 too,
    // from the falling side.
    const KindCase cases[] = {
        {0, 5, 3, 4, 0.7f, 32, 0, 2, 'u'},        {1, 5, 4, 4, 0.75f, 33, 0, 1, 's'},
        {2, 5, 3, 4, 0.25f, 36, 0, 2, 'c'},       {3, 5, 5, 4, 0.25f, 32, 0, 2, 'c'},
        {4, 5, 5, 4, 0.75f, 32, 0, 2, 's'},       {5, 5, 3, 4, 0.7f, 32, 0, 2, 'u'},
        {6, 5, 4, 4, 0.5f, 33, 0, 1, 'c'},        {7, 5, 3, 4, 0.5f, 4, 0.03f, 2, 's'},
        {7, 15, 3, 4, 0.5f, 12, 0.03f, 2, 's'},   {8, 5, 5, 4, 0.25f, 32, 0, 2, 'c'},
        {9, 5, 3, 4, 0.5f, 32, 0, 2, 's'},        {10, 5, 3, 4, 0.25f, 32, 0.03f, 2, 's'},
        {11, 5, 3, 4, 0.25f, 32, -0.03f, 2, 's'}, {12, 5, 3, 4, 0.25f, 44, 0, 2, 's'},
        {13, 5, 3, 4, 0.25f, 32, 0.03f, 2, 's'},  {14, 5, 3, 4, 0.25f, 32, -0.03f, 2, 's'},
        {15, 5, 3, 4, 0.25f, 28.8f, 0, 2, 's'},   {16, 5, 5, 4, 0.25f, 32, 0, 1.8f, 'c'},
        {17, 5, 5, 4, 0.5f, 16, 0, 2, 's'},       {17, 15, 5, 4, 0.5f, 16, 0, 2, 's'},
        {18, 5, 5, 4, 0.25f, 14, 0, 1.6f, 's'},   {19, 5, 5, 4, 0.25f, 14, 0, 1.6f, 'u'},
        {40, 5, 3, 4, 0.7f, 32, 0, 2, 'u'},
    };
    // Each row runs twice, with the additive flag clear and then set. The 'u' rows must keep
    // whichever state they started with, and the other rows must force theirs. As one row expects,
    // kind 3 moves 2 px along direction 0: x goes from 3 to 5 and y stays at 4.
    for (const KindCase& c : cases) {
        for (bool additiveBefore : {false, true}) {
            SCOPED_TRACE("kind " + std::to_string(c.kind) + " life " + std::to_string(c.left) +
                         (additiveBefore ? " additive" : ""));
            Particle p;
            p.x = 3;
            p.y = 4;
            p.alpha = 0.7f;
            // Life is held in a byte, so it is cast down.
            p.lifeLeft = std::uint8_t(c.left);
            p.lifeTotal = 20;
            p.width = p.height = 32;
            p.speed = 2;
            // The kind byte carries the rule and the additive flag together, so the flag is or-ed
            // onto the rule number.
            p.kind = std::uint8_t(c.kind | (additiveBefore ? Particle::additiveBit : 0));
            p.update();
            EXPECT_NEAR(p.x, c.x, 1e-4);
            EXPECT_NEAR(p.y, c.y, 1e-4);
            EXPECT_NEAR(p.alpha, c.alpha, 1e-4);
            EXPECT_NEAR(p.width, c.size, 1e-4);
            EXPECT_NEAR(p.height, c.size, 1e-4);
            // The tolerance is tighter here because the expected turns are only 0.03 a step, or
            // none.
            EXPECT_NEAR(p.direction, c.direction, 1e-6);
            EXPECT_NEAR(p.speed, c.speed, 1e-4);
            const bool additive = c.blend == 's' || (c.blend == 'u' && additiveBefore);
            EXPECT_EQ(p.additive(), additive);
            // With 5 or 15 updates left, no row's particle dies after one update.
            EXPECT_FALSE(p.dead());
        }
    }
}

TEST_F(ParticlesTest, KindFifteenShrinksToFourAndKindOneStaysOnItsOrigin) {
    Particle small;
    small.kind = 15;
    small.lifeLeft = small.lifeTotal = 10;
    small.width = small.height = 4.2f;
    small.update();
    // The table shows kind 15 shrinking by a factor of 0.9, from 32 to 28.8. From 4.2 that step
    // would give 3.78, but the size is expected to stop at exactly 4.
    EXPECT_FLOAT_EQ(small.width, 4.0f);

    Particle still;
    still.kind = 1;
    still.lifeLeft = still.lifeTotal = 10;
    still.originX = 7;
    still.x = 7;
    still.direction = 1.0f;
    still.speed = 5;
    still.update();
    // Kind 1 puts the particle back on its origin despite speed 5. The y origin was left at its
    // default, so y ends at 0.
    EXPECT_FLOAT_EQ(still.x, 7.0f);
    EXPECT_FLOAT_EQ(still.y, 0.0f);
}

// What an effect type does, update by update, until its emitter ends.
struct Timeline {
    // The effect type number passed to addEmitter.
    int type;
    // Particles spawned at each update number that spawns any.
    std::map<int, int> spawns;
    // The update that ends the emitter.
    int end;
    // The sound names heard at each update that made any; several in one update are joined into
    // one string.
    std::map<int, std::string> sounds;
};

TEST_F(ParticlesTest, EffectsSpawnAndEndOnTheirTicks) {
    // The type 14 pit spawns one particle on every odd update up to 99, then 15 at once on update
    // 100, its last.
    std::map<int, int> pit;
    for (int update = 1; update < 100; update += 2)
        pit[update] = 1;
    pit[100] = 15;
    // The firework bursts 17 particles on update 31, then one per update through 50, and ends on
    // 51.
    std::map<int, int> firework{{31, 1 + 15 + 1}};
    for (int update = 32; update <= 50; ++update)
        firework[update] = 1;
    // Types 5, 200 and -1 spawn nothing and end on update 11. Type 17 spawns 30 on its first
    // update and ends in that same update.
    const Timeline cases[] = {
        {3, {{1, 1}, {21, 1}}, 21, {}},
        {9, {{21, 1}, {41, 1}, {61, 1}, {81, 1}}, 100, {}},
        {14, pit, 100, {}},
        {15, {{21, 16}}, 21, {{21, "gameplay::ball collision"}}},
        {16, firework, 51, {}},
        {17, {{1, 30}}, 1, {}},
        {99, {}, 22, {{22, "gameplay::ball destroyed"}}},
        {5, {}, 11, {}},
        {200, {}, 11, {}},
        {-1, {}, 11, {}},
    };
    for (const Timeline& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type));
        SoundRecorder sounds;
        ParticleSystem system;
        system.addEmitter(c.type, 100, 100);
        std::map<int, int> spawns;
        std::map<int, std::string> heard;
        int end = 0;
        // The loop stops at the first update that leaves no emitter, or after 300 updates. An
        // emitter that never ends leaves `end` at 0.
        for (int update = 1; update <= 300 && !end; ++update) {
            // Cleared before each update, so each sound is booked to the update that played it.
            sounds.heard.clear();
            system.update();
            if (const int n = fresh(system))
                spawns[update] = n;
            for (const std::string& name : sounds.heard)
                heard[update] += name;
            if (system.emitters().empty())
                end = update;
        }
        EXPECT_EQ(spawns, c.spawns);
        EXPECT_EQ(end, c.end);
        EXPECT_EQ(heard, c.sounds);
    }
}

// Neither the row trail nor the idle effect ever ends by itself. Each spawns exactly one particle
// on each of 300 updates, and only clearEmitters removes them.
TEST_F(ParticlesTest, TrailsAndIdleEffectsRunUntilCleared) {
    ParticleSystem system;
    system.addEmitter(effect::rowTrail, 10, 10);
    system.addEmitter(effect::idle, 320, 240);
    for (int update = 1; update <= 300; ++update) {
        system.update();
        // Two means one new particle from each emitter.
        ASSERT_EQ(fresh(system), 2) << "update " << update;
    }
    EXPECT_EQ(system.emitters().size(), 2u);
    system.clearEmitters();
    EXPECT_TRUE(system.emitters().empty());
}

TEST_F(ParticlesTest, HandlesFindTheirOwnEmitterWhileOthersStartAndEnd) {
    ParticleSystem system;
    const EmitterHandle sound = system.addEmitter(effect::groupPopped, 1, 1);
    const EmitterHandle trail = system.addEmitter(effect::rowTrail, 2, 2);
    const EmitterHandle thrown = system.addEmitter(effect::thrownPiece, 3, 3);
    // A default handle finds no emitter.
    EXPECT_FALSE(system.emitter(EmitterHandle{}));
    // The thrown piece ends on update 21, and the handle of each emitter behind it must still find
    // that emitter after the list closes up.
    for (int update = 1; update <= 21; ++update)
        system.update();
    // The thrown piece ended and the ones after it moved up.
    EXPECT_FALSE(system.emitter(thrown));
    ASSERT_TRUE(system.emitter(trail));
    EXPECT_EQ(system.emitter(trail)->x, 2);
    const EmitterHandle late = system.addEmitter(effect::idle, 4, 4);
    // The emitter just added is the one newestEmitter returns.
    EXPECT_EQ(system.newestEmitter(), system.emitter(late));
    system.update();
    // By the 22nd update the first emitter has ended too, but the handles of the others still
    // resolve.
    EXPECT_FALSE(system.emitter(sound));
    EXPECT_EQ(system.emitter(trail)->x, 2);
    EXPECT_EQ(system.emitter(late)->x, 4);

    // Ended by its owner, an emitter takes one last step.
    system.emitter(trail)->done = true;
    system.update();
    // The trail marked done still spawns in its last step, alongside the idle effect, which gives
    // two.
    EXPECT_EQ(fresh(system), 2);
    EXPECT_FALSE(system.emitter(trail));
    EXPECT_EQ(system.emitter(late)->x, 4);

    // A handle from before a clear finds none of the emitters started after it.
    system.clearEmitters();
    // After a clear there is no newest emitter.
    EXPECT_FALSE(system.newestEmitter());
    const EmitterHandle afterClear = system.addEmitter(effect::idle, 5, 5);
    // The new emitter may sit where an old one was, yet old handles do not find it.
    EXPECT_FALSE(system.emitter(late));
    EXPECT_FALSE(system.emitter(thrown));
    EXPECT_EQ(system.emitter(afterClear)->x, 5);
}

// The glow from ballPopped spawns on update 1. It shows 1 left after update 20 and is dead after
// update 21: a life of 21 spent over 21 updates, the first of them in the update that spawned it.
TEST_F(ParticlesTest, ALifeOfNGetsNUpdatesTheFirstInItsSpawnUpdate) {
    ParticleSystem system;
    system.addEmitter(effect::ballPopped, 50, 60);
    for (int update = 1; update <= 20; ++update)
        system.update();
    const Particle& glow = system.particles().front();
    EXPECT_FALSE(glow.dead());
    EXPECT_EQ(glow.lifeLeft, 1);
    system.update();
    EXPECT_TRUE(system.particles().front().dead());
    // The shard cloud took the next slot in the same update.
    ASSERT_EQ(system.particles().size(), 2u);
    // The shard cloud was spawned in update 21 with life 30 and has already spent one update,
    // leaving 29.
    EXPECT_EQ(system.particles()[1].lifeLeft, 29);
}

// Where there is a profile, its flag decides whether particles spawn; without one, the setting
// decides. The sounds come on updates 21 and 22 either way.
TEST_F(ParticlesTest, WithEffectsOffNothingSpawnsAndTheSoundsKeepTheirTime) {
    struct Case {
        bool settingOn;
        bool profile;
        bool profileOn;
        bool spawns;
    };
    const Case cases[] = {
        {false, false, false, false},
        {true, false, false, true},
        {true, true, false, false},
        {false, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.settingOn) + std::to_string(c.profile) +
                     std::to_string(c.profileOn));
        settings.particleEffects = c.settingOn;
        currentProfile.reset();
        if (c.profile) {
            currentProfile = std::make_unique<Profile>();
            currentProfile->particleEffects = c.profileOn;
        }
        // A global count of live particles, read before and after so that particles from earlier
        // cases do not matter.
        const int before = liveParticleCount;
        {
            SoundRecorder sounds;
            ParticleSystem system;
            EXPECT_EQ(system.spawn("particles/blue/", gameData) != nullptr, c.spawns);
            // Removes the hand-spawned particle, so the pool holds only what the emitters make.
            system.clearParticles();
            system.addEmitter(effect::thrownPiece, 46, 282);
            system.addEmitter(effect::groupPopped, 0, 0);
            system.addEmitter(effect::mouseHit, 0, 0);
            std::vector<int> soundUpdates;
            for (int update = 1; update <= 30; ++update) {
                const std::size_t heard = sounds.heard.size();
                system.update();
                if (sounds.heard.size() != heard)
                    soundUpdates.push_back(update);
            }
            EXPECT_EQ(soundUpdates, (std::vector<int>{21, 22}));
            EXPECT_EQ(system.particles().empty(), !c.spawns);
            // The global count rises by exactly the size of the pool.
            EXPECT_EQ(liveParticleCount - before, int(system.particles().size()));
        }
        // Destroying the system gives its particles back to the count.
        EXPECT_EQ(liveParticleCount, before);
    }
}

// Particles from earlier bursts stay in the pool and are inserted again each time. The set drops
// the repeats, so only new directions grow it.
TEST_F(ParticlesTest, SeededBurstsFlyInManyDirections) {
    ParticleSystem system;
    std::set<float> directions;
    for (int burst = 0; burst < 20; ++burst) {
        system.addEmitter(effect::mouseHit, 300, 200);
        system.update();
        for (const Particle& p : system.particles())
            directions.insert(p.direction);
    }
    EXPECT_GT(directions.size(), 200u);
    for (float direction : directions) {
        EXPECT_GE(direction, 0.0f);
        EXPECT_LE(direction, 6.28f);
    }
}

// A star of the level-end pop takes a distance and then a direction from the looks stream,
// and lies that far along it from the emitter, to the last bit of sin and cos.
TEST_F(ParticlesTest, StarsLieAtTheirDrawnDistanceAndDirection) {
    // Both streams get the same seed, so `same` replays the star's draws in order: a distance
    // first, then a direction.
    gameRandom().looks.seed(29);
    RandomStream same(29);
    ParticleSystem system;
    std::set<int> directions;
    for (int i = 0; i < 3000; ++i) {
        // The emitter is built and stepped directly, not through addEmitter. At tick 40 each step
        // adds exactly one star, so star i lands in slot i.
        ParticleEmitter star(effect::levelEndPop, 100 + i % 400, 50 + i % 300);
        star.tick = 40;
        star.update(system);
        const Particle& p = system.particles()[std::size_t(i)];
        // Distance is 0 to 19 px and direction 0 to 6.27 rad, in hundredths.
        const float distance = float(same.rand() % 20);
        const int hundredths = same.rand() % 628;
        directions.insert(hundredths);
        // Kept from being worked out at build time, and both taken of one value, as the effects
        // take them: the library's sine of a lone call may differ in the last bit.
        volatile float drawn = float(hundredths) / 100.0f;
        const float direction = drawn;
        const float cos = std::cos(direction);
        const float sin = std::sin(direction);
        ASSERT_EQ(p.direction, direction) << i;
        ASSERT_EQ(p.x, float(star.x) + distance * cos) << i;
        ASSERT_EQ(p.y, float(star.y) + distance * sin) << i;
    }
    // Over 3000 stars, more than 600 of the 628 possible hundredths turn up.
    EXPECT_GT(directions.size(), 600u);
    // Nothing drawn beyond the stars' own.
    EXPECT_EQ(gameRandom().looks.rand(), same.rand());
}

// The three spawns fill slots 0, 1 and 2 with lives 1, 5 and 1. One update kills slots 0 and 2, so
// the next spawns take 0, then 2, then the new slot 3. That leaves slot 1 plus three new particles
// live.
TEST_F(ParticlesTest, DeadSlotsAreReusedFirstAndCountedUntilCleared) {
    const int before = liveParticleCount;
    ParticleSystem system;
    auto spawn = [&](int life) {
        Particle* p = system.spawn("particles/blue/", gameData);
        p->kind = 0;
        p->lifeLeft = p->lifeTotal = std::uint8_t(life);
        // The slot index is taken at once from the pool's start; a later spawn may grow the pool
        // and move it.
        return p - system.particles().data();
    };
    EXPECT_EQ(spawn(1), 0);
    EXPECT_EQ(spawn(5), 1);
    EXPECT_EQ(spawn(1), 2);
    system.update();
    EXPECT_EQ(spawn(5), 0);
    EXPECT_EQ(spawn(5), 2);
    EXPECT_EQ(spawn(5), 3);
    EXPECT_EQ(liveParticleCount - before, 4);
    // Clearing empties the pool and takes its particles off the live count, so the next spawn
    // starts again at slot 0.
    system.clearParticles();
    EXPECT_EQ(liveParticleCount, before);
    EXPECT_EQ(spawn(5), 0);
}

TEST_F(ParticlesTest, OnePictureIsCachedPerName) {
    Animation* blue = particleImage("particles/blue/", gameData);
    EXPECT_EQ(particleImage("particles/blue/", gameData), blue);
    EXPECT_NE(particleImage("particles/wave/", gameData), blue);
    EXPECT_EQ(particleImageCount(), 2u);
    ParticleSystem system;
    system.addEmitter(effect::ballPopped, 0, 0);
    system.update();
    // The ballPopped particle uses the picture already cached under that name, so the count stays
    // at 2.
    EXPECT_EQ(system.particles().front().image, blue);
    EXPECT_EQ(particleImageCount(), 2u);
    freeParticleImages();
    EXPECT_EQ(particleImageCount(), 0u);
}

// Drawing needs pictures: a small datafile whose particle pictures have three frames.
class ParticleDrawingTest : public ParticlesTest {
protected:
    void SetUp() override {
        ParticlesTest::SetUp();
        // Each particle picture gets three frames of different colours: BLUE at 16 px and EMPTY at
        // 8 px.
        const auto frames = [](const std::string& name, int size) {
            return datafileFolder(name, {pictureObject("0", size, size, 255, 0, 0),
                                         pictureObject("1", size, size, 0, 255, 0),
                                         pictureObject("2", size, size, 0, 0, 255)});
        };
        writeDatafile(folder / "particles.dat",
                      {datafileFolder("PARTICLES", {frames("BLUE", 16), frames("EMPTY", 8)})});
        gameData.setFileName(folder / "particles.dat");
        ASSERT_TRUE(gameData.load());
        setCurrentRenderer(&recorder);
        image = particleImage("particles/blue/", gameData);
        ASSERT_EQ(image->frameCount(), 3u);
        for (std::uint32_t i = 0; i < 3; ++i)
            recorder.name(*image->get_bmp(i), "blue" + std::to_string(i));
    }
    // A still particle of kind 0 at (x, y), 32 by 16 px, turned by `direction`.
    Particle* place(ParticleSystem& system, float x, float y, float direction) {
        Particle* p = system.spawn("particles/blue/", gameData);
        // Rule 0 with the additive flag: the particle stays still while it is drawn.
        p->kind = Particle::additiveBit;
        p->lifeLeft = p->lifeTotal = 10;
        p->x = x;
        p->y = y;
        p->width = 32;
        p->height = 16;
        p->alpha = 0.5f;
        p->direction = direction;
        return p;
    }

    TempFolder folder;
    RecordingRenderer recorder;
    Animation* image = nullptr;
};

TEST_F(ParticleDrawingTest, DrawsCentredScaledTurnedAndFaded) {
    ParticleSystem system;
    place(system, 100.7f, 50.2f, 3.14159265f);
    place(system, 10, 10, 0)->kind |= Particle::deadBit;
    place(system, 200, 100, 0)->kind = 0;
    // The particle alpha of 0.5 times the tint's 0.8 gives the expected 0.4. The tint's green of
    // 0.5 shows through unchanged.
    system.draw(Color(1, 0.5f, 1, 0.8f));
    const auto calls = recorder.callsTo("drawRotated");
    // The dead particle is skipped, leaving two draws.
    ASSERT_EQ(calls.size(), 2u);
    // From the last slot to the first.
    EXPECT_EQ(calls[0].numbers[0], 184);
    EXPECT_EQ(calls[1].picture, "blue0");
    // 84 and 42 are 100.7 − 16 and 50.2 − 8, with the fraction dropped. The scales are 32 and 16
    // px over the 16 px picture, giving 2 and 1. A turn of π gives 0.5 of a full turn.
    EXPECT_EQ(calls[1].numbers, (std::vector<double>{84, 42, 2, 1, 0.5}));
    EXPECT_FLOAT_EQ(calls[1].colours[0].g, 0.5f);
    EXPECT_FLOAT_EQ(calls[1].colours[0].a, 0.4f);
    EXPECT_TRUE(calls[1].colours[0].additive);
    EXPECT_FALSE(calls[0].colours[0].additive);
}

TEST_F(ParticleDrawingTest, BoardParticlesTurnWithTheBoardOnTheirWorldsFrame) {
    Circles board;
    const Circle& centre = board.cells()[0];
    const int cx = centre.gridX;
    const int cy = centre.gridY;
    struct Case {
        int index;
        float rotation;
        std::string picture;
        double left, top, turn;
    };
    // A particle stored 100 px right of the centre cell's effect position, pointing down.
    const Case cases[] = {
        {1, 0.0f, "blue0", cx + 100.0 - 16, cy + 16.0 - 8, 0.25},
        {0, 0.0f, "blue0", cx + 100.0 - 16, cy + 16.0 - 8, 0.25},
        {25, 0.25f, "blue2", cx - 16.0, cy - 100.0 + 16 - 8, 0.0},
        {41, 0.0f, "blue1", cx + 100.0 - 16, cy + 16.0 - 8, 0.25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        board.settings.index = c.index;
        board.rotation = c.rotation;
        ParticleSystem system;
        place(system, float(cx + 16 + 100), float(cy + 16), 3.14159265f / 2);
        recorder.clear();
        system.drawRotating(board, Color(1, 1, 1, 1));
        const auto calls = recorder.callsTo("drawRotated");
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].picture, c.picture);
        EXPECT_NEAR(calls[0].numbers[0], c.left, 1.0);
        EXPECT_NEAR(calls[0].numbers[1], c.top, 1.0);
        EXPECT_NEAR(calls[0].numbers[4], c.turn, 1e-5);
    }
}

// An empty pool draws nothing. A particle whose picture name is not in the datafile is still
// spawned, but with no frames it draws nothing either, plainly or on the board.
TEST_F(ParticleDrawingTest, PicturesWithoutFramesAndEmptyPoolsDrawNothing) {
    ParticleSystem system;
    system.draw(Color());
    Particle* p = system.spawn("particles/missing/", gameData);
    p->kind = 0;
    p->lifeLeft = p->lifeTotal = 5;
    system.draw(Color());
    Circles board;
    system.drawRotating(board, Color());
    EXPECT_TRUE(recorder.callsTo("drawRotated").empty());
}

TEST_F(ParticleDrawingTest, AThemedSpawnStopsTheSharedPictureOnTheWorldsFrame) {
    // Without a level in play the first world's frame is used.
    ParticleSystem system;
    system.addEmitter(effect::thrownPiece, 10, 10);
    // The cache holds one picture per name, so this is the same animation the thrown piece's spawn
    // uses on update 21.
    Animation* puff = particleImage("particles/newpuff/", gameData);
    for (int update = 0; update < 21; ++update)
        system.update();
    EXPECT_TRUE(puff->isStopped());
    EXPECT_FALSE(image->isStopped());
}

} // namespace
