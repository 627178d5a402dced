// The mice: they jump out of the hole in the middle of the board, run away from it and are
// either shot or escape. The manager times them, moves, draws and counts them.
#pragma once

#include "core/stopwatch.hpp"
#include "media/animation.hpp"
#include "media/color.hpp"

#include <memory>
#include <vector>

class Bitmap;
class CirclesBase;
class Circles;

// Where a mouse or the hole is drawn: the picture, its top-left corner, size, turn and colour.
struct MouseDrawing {
    Bitmap* frame = nullptr; // null: nothing is drawn
    int x = 0;
    int y = 0;
    float scale = 1.0f;
    float rotation = 0.0f; // turns, clockwise
    Color color;
};

class GameMouse {
public:
    static constexpr std::uint32_t jumpMs = 750;
    static constexpr std::uint32_t lifeMs = 4000;
    static constexpr std::uint32_t dyingMs = 1400;
    // The running pictures pay out distance for at most this many frames.
    static constexpr int maxRunFrames = 8;

    // The animation each state shows.
    enum State { falling = 0, flying = 1, killed = 2, running = 3 };

    GameMouse(int x, int y);
    GameMouse(const GameMouse&) = delete;
    GameMouse& operator=(const GameMouse&) = delete;

    // Jumps out of the hole at (tx, ty) and will run on straight away from it.
    void runTo(int tx, int ty);
    void hit();
    bool finished() { return lifeTimer.expired(); }
    int animState() const;
    // One logic tick.
    void update();
    // Passes over the running frames shown while play stood still, so they are not run.
    void skipFrames() { runningAnim.step(); }

    MouseDrawing placement(const CirclesBase& board, const Color& tint);
    void draw(const CirclesBase& board, const Color& tint);

    float x;
    float y;
    bool moving = false;
    bool isHit = false;
    int targetX = 0;
    int targetY = 0;
    float direction = 0.0f; // radians, y downward
    stopwatch jumpTimer;
    Animation fallingAnim;
    Animation flyingAnim;
    Animation killedAnim;
    Animation runningAnim;
    Animation standingAnim;
    int runFrame = 0;
    stopwatch lifeTimer;
};

class MouseManager {
public:
    MouseManager(int minMs, int maxMs);
    ~MouseManager();
    MouseManager(const MouseManager&) = delete;
    MouseManager& operator=(const MouseManager&) = delete;

    void restartSpawnTimer();
    bool spawnDue() { return spawnTimer.expired(); }
    void spawn(Circles& board, bool force);
    void update();
    // Play goes on after a pause: the mice do not run the frames that passed meanwhile.
    void resume();

    // Where the hole is drawn, when it is.
    MouseDrawing holePlacement(const CirclesBase& board, const Color& tint);
    void draw(bool showHole, const CirclesBase& board, const Color& tint);

    // The first mouse within 15 + r pixels of (x, y), hit or not.
    GameMouse* mouseAt(int x, int y, int r);
    void removeAll() { mice.clear(); }
    int liveMice() const;

    const std::vector<std::unique_ptr<GameMouse>>& all() const { return mice; }

    int caught = 0;
    int escaped = 0;
    int minMs;
    int maxMs;
    Animation hole;
    stopwatch spawnTimer;

private:
    std::vector<std::unique_ptr<GameMouse>> mice;
};
