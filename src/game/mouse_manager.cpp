/*
 * Moves each mouse from its spawn cell and draws it. runTo starts a jump and fixes a heading,
 * update waits out the jump and then walks the mouse by per-frame distances, and placement turns
 * its grid position into a scaled, rotated drawing. MouseManager owns the mice and restarts a
 * random spawn timer on each spawn. Before a spawn is due it opens the hole animation, and each
 * update it removes finished mice, counting them as caught or escaped.
 */
#include "game/mouse_manager.hpp"

#include "core/circle_constants.hpp"
#include "core/game_random.hpp"
#include "core/log_channel.hpp"
#include "game/board.hpp"
#include "game/game_sound.hpp"
#include "media/draw.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Pixels run for each frame of the running pictures: the steps follow the legs.
constexpr std::array<int, GameMouse::maxRunFrames> runDistances = {2, 6, 2, 1, 2, 6, 2, 1};

// The middle of the centre cell, where the hole is.
GridPoint holeCentre(const CirclesBase& board) {
    const Circle& centre = board.cells()[0];
    // Half a cell below the centre cell's grid position.
    return {centre.gridX, centre.gridY + Circle::size / 2};
}

} // namespace

GameMouse::GameMouse(int x, int y)
    : x(float(x)), y(float(y)), fallingAnim("GAMEPLAY/MOUSE_FALLING/"),
      flyingAnim("GAMEPLAY/MOUSE_FLYING/"), killedAnim("GAMEPLAY/MOUSE_KILLED/"),
      runningAnim("GAMEPLAY/MOUSE_RUNNING/"), standingAnim("GAMEPLAY/MOUSE_STANDING/") {
    lifeTimer.start(lifeMs);
}

void GameMouse::runTo(int tx, int ty) {
    moving = true;
    targetX = tx;
    targetY = ty;
    jumpTimer.start(jumpMs);
    // The angle points from the target toward the mouse, so the walk in update, which adds cos and
    // sin of it, carries the mouse away from (tx, ty).
    direction = float(std::atan2(y - float(ty), x - float(tx)));
}

void GameMouse::hit() {
    isHit = true;
    playGameSound("gameplay::mousehit");
    // Dying reuses the life timer, and placement fades the mouse over that span.
    lifeTimer.start(dyingMs);
}

int GameMouse::animState() const {
    if (isHit)
        return killed;
    // A mouse on the ground uses the running pictures; a jumping one flies for the first half of
    // the jump and falls for the second.
    if (!moving)
        return running;
    return jumpTimer.elapsed() < jumpMs / 2 ? flying : falling;
}

void GameMouse::update() {
    if (isHit)
        return;
    if (moving) {
        if (jumpTimer.expired()) {
            // The jump moves the mouse nowhere on the grid; only the walk below changes x and y.
            moving = false;
            // The legs ran in the air: those frames carry the mouse nowhere.
            runningAnim.step();
        }
        return;
    }
    std::uint32_t advanced = 0;
    // Each frame stepped adds the distance of the frame it enters: from runFrame 6 over 3 frames
    // of 8, frames 7, 0 and 1 add 1 + 2 + 6 = 9 px.
    const int shown = int(runningAnim.step(&advanced));
    const int frames = int(runningAnim.frameCount());
    int distance = 0;
    int i = runFrame;
    for (std::uint32_t k = 0; k < advanced; ++k) {
        ++i;
        if (i >= frames) {
            i = 0;
            distance += runDistances[0];
        } else if (i >= maxRunFrames) {
            errorLog << "Mouse Target Frame Buffer Overflow\n";
            break;
        } else {
            distance += runDistances[std::size_t(i)];
        }
    }
    runFrame = shown;
    if (distance != 0) {
        x += std::cos(direction) * float(distance);
        y += std::sin(direction) * float(distance);
    }
}

MouseDrawing GameMouse::placement(const CirclesBase& board, const Color& tint) {
    MouseDrawing place;
    place.color = tint;
    const int state = animState();
    switch (state) {
    case falling:
        place.frame = fallingAnim.currentFrame();
        break;
    case flying:
        place.frame = flyingAnim.currentFrame();
        break;
    case killed: {
        place.frame = killedAnim.currentFrame();
        const std::uint32_t life = lifeTimer.getDuration();
        if (life != 0)
            place.color.a *= 1.0f - float(lifeTimer.elapsed()) / float(life);
        break;
    }
    default:
        // The update steps the legs, in time with the distance run.
        place.frame = runningAnim.currentFrame(true);
        break;
    }
    if (!place.frame)
        return place;

    // p runs 0 to 1 through a jump and is 1 on the ground.
    const float p = moving ? float(jumpTimer.elapsed()) / float(jumpMs) : 1.0f;
    const int mx = int(x);
    const int my = int(y);
    // The scale is 1 at both ends of the jump and peaks at 2.25 halfway, where sin(pi * 0.5) is 1.
    const float h = 1.0f + 1.25f * float(std::sin(pi * p));
    const GridPoint middle = holeCentre(board);
    const float heading =
        float(std::atan2(double(middle.x - mx), double(my - middle.y)) / (2 * pi));
    // The jump carries the mouse out of the hole: at p of its way it is p of its distance out.
    const GridPoint screen = board.boardToScreenScaled({mx, my}, p);
    // The scaled picture is centred on the screen point.
    place.x = screen.x - int(float(place.frame->w) * h / 2);
    place.y = screen.y - int(float(place.frame->h) * h / 2);
    place.scale = h;
    place.rotation = (1.0f - board.rotation) + heading;
    return place;
}

void GameMouse::draw(const CirclesBase& board, const Color& tint) {
    const MouseDrawing place = placement(board, tint);
    if (place.frame)
        drawRotated(place.frame, place.x, place.y, place.scale, place.scale, place.rotation,
                    place.color);
}

MouseManager::MouseManager(int minMs, int maxMs)
    : minMs(minMs), maxMs(maxMs), hole("GAMEPLAY/MOUSE_HOLE/") {
    restartSpawnTimer();
    hole.reset();
}

MouseManager::~MouseManager() = default;

void MouseManager::restartSpawnTimer() {
    // Equal or inverted bounds give a fixed span of maxMs, with a negative value clamped to 0.
    if (maxMs == minMs || maxMs < minMs) {
        spawnTimer.start(std::uint32_t(std::max(maxMs, 0)));
        return;
    }
    // A span from minMs up to, but not including, maxMs.
    spawnTimer.start(std::uint32_t(minMs + gameRandom().play.rand() % (maxMs - minMs)));
}

void MouseManager::spawn(Circles& board, bool force) {
    if (!force && !spawnTimer.expired())
        return;
    restartSpawnTimer();
    // The mouse starts at the middle of the chosen cell and runs from the hole's centre.
    const GridPoint place = board.findSpawnPlace();
    auto mouse =
        std::make_unique<GameMouse>(place.x + Circle::size / 2, place.y + Circle::size / 2);
    const GridPoint middle = holeCentre(board);
    mouse->runTo(middle.x, middle.y);
    mice.push_back(std::move(mouse));
}

void MouseManager::update() {
    // Open the hole ahead of the next mouse, so that it is wide open as the mouse comes out.
    const int rem = spawnTimer.remaining();
    const int frames = int(hole.frameCount());
    // The hole starts only while stopped and when the remaining spawn time lies between its last
    // frame's duration and its whole length: with 600 ms in all and a last frame of 100, any
    // remaining time above 100 up to 600.
    if (hole.isStopped() && frames > 0 && std::int64_t(hole.totalDuration()) >= rem &&
        std::int64_t(hole.frameDuration(std::uint32_t(frames - 1))) < rem)
        hole.restart(PLAY_ONCE);

    for (auto it = mice.begin(); it != mice.end();) {
        GameMouse& mouse = **it;
        mouse.update();
        if (!mouse.finished()) {
            ++it;
            continue;
        }
        if (mouse.isHit)
            ++caught;
        else
            ++escaped;
        // erase returns the next mouse, so nothing is skipped.
        it = mice.erase(it);
    }
}

void MouseManager::resume() {
    for (const auto& mouse : mice)
        mouse->skipFrames();
}

MouseDrawing MouseManager::holePlacement(const CirclesBase& board, const Color& tint) {
    MouseDrawing place;
    place.color = tint;
    // The hole is drawn only while its animation plays.
    if (!hole.isPlaying())
        return place;
    place.frame = hole.currentFrame();
    if (!place.frame)
        return place;
    const GridPoint middle = holeCentre(board);
    place.x = middle.x - place.frame->w / 2;
    place.y = middle.y - place.frame->h / 2;
    return place;
}

void MouseManager::draw(bool showHole, const CirclesBase& board, const Color& tint) {
    if (showHole) {
        const MouseDrawing place = holePlacement(board, tint);
        if (place.frame)
            drawSprite(place.frame, place.x, place.y, place.color);
    }
    for (const auto& mouse : mice)
        mouse->draw(board, tint);
}

GameMouse* MouseManager::mouseAt(int x, int y, int r) {
    // A strict test within 15 + r px; the first mouse in list order that matches is returned, hit
    // or not.
    const float reach = float(15 + r);
    for (const auto& mouse : mice) {
        const float dx = mouse->x - float(x);
        const float dy = mouse->y - float(y);
        if (dx * dx + dy * dy < reach * reach)
            return mouse.get();
    }
    return nullptr;
}

int MouseManager::liveMice() const {
    // Hit mice still fading out are not counted.
    return int(
        std::count_if(mice.begin(), mice.end(), [](const auto& mouse) { return !mouse->isHit; }));
}
