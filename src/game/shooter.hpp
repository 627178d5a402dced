// The launcher: the ball in the cannon and the one waiting below it, the swap, the shot's
// flight in the turning board's frame, and what the shot does when it gets there.
#pragma once

#include "core/stopwatch.hpp"
#include "game/board.hpp"
#include "game/particles.hpp"
#include "game/score_display.hpp"
#include "media/color.hpp"

#include <vector>

class LevelScore;
class MouseManager;

class Shooter {
public:
    static constexpr int none = -2; // no ball picked yet
    static constexpr int restX = 320;
    static constexpr int restY = 399;
    static constexpr double speed = 20.0; // pixels per update
    // A shot that ended holds the next one back for this many updates, plus one.
    static constexpr int reloadDelay = 10;
    static constexpr std::uint32_t swapMs = 150;
    static constexpr std::uint32_t explodeMs = 400;

    // One ball the shooter shows: its type with the top-left corner of its sprite.
    struct BallPlacement {
        int type;
        int x;
        int y;
    };

    Shooter();
    ~Shooter();
    Shooter(const Shooter&) = delete;
    Shooter& operator=(const Shooter&) = delete;

    // The first two balls, by the colours on the board.
    void pickBalls(Circles& board);
    bool swapBalls(bool forced);
    bool reload(Circles& board);
    void launch();
    // One tick; `centreHit` is set when the shot falls into the centre.
    void update(Circles& board, LevelScore& score, MouseManager* mice, bool* centreHit);

    // Where the flying ball is in the board's unturned frame, for a screen point.
    static void toBoardFrame(const CirclesBase& board, double x, double y, double& boardX,
                             double& boardY);
    std::vector<BallPlacement> ballPlacements() const;
    void draw(const Color& tint, const CirclesBase* board);
    void drawCounters(const Color& tint);
    void updateParticles();

    int current = none;
    int next = none;
    float aim = 1.0f;
    int reloadCounter = 1;
    bool showCurrentWhileSwapping = true;
    float launchAim = 0.0f;
    double x = restX;
    double y = restY;
    double boardX = 0.0;
    double boardY = 0.0;
    bool flying = false;
    Circle ball;
    stopwatch explodeTimer;
    bool swapping = false;
    stopwatch swapTimer;
    bool exploding = false;
    bool centreReached = false;
    int score = 0;
    ParticleSystem hitEffects;
    ParticleSystem trailEffects;
    ScoreDisplay scoreCounter{12, 20, false};
    ScoreDisplay comboCounter{540, 20, true};
    ScorePopupList popups;

private:
    void endShot(Circles& board);
    // One step of the flight and what the ball meets there.
    void fly(Circles& board, LevelScore& score, MouseManager* mice, bool* centreHit);
};
