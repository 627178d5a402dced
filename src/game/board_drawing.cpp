// The board's drawing: the shared sprite sets, one cell with its throw, pop and fall, the whole
// board with its grow-in and pit mask, the mouse hole's owner, and the still board views.
#include "game/board.hpp"

#include "core/circle_constants.hpp"
#include "core/game_random.hpp"
#include "media/bitmap.hpp"
#include "media/data_file.hpp"
#include "media/draw.hpp"
#include "media/render/renderer.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

// Never destroyed: their pictures must not outlive the texture cache at exit. Conf frees them.
std::vector<Animation>& ballSprites = *new std::vector<Animation>;
std::unique_ptr<Animation>& lightingSprite = *new std::unique_ptr<Animation>;
std::unique_ptr<Animation>& reservedSprite = *new std::unique_ptr<Animation>;
bool ballSpritesLoaded = false;
Circle* mouseHoleOwner = nullptr;

namespace {

const char* const ballSpriteFolders[ballSpriteSetCount] = {
    "BALLS/CENTER/",  "BALLS/BLACK/",   "BALLS/BLUE/",       "BALLS/CYAN/",
    "BALLS/GREEN/",   "BALLS/PURPLE/",  "BALLS/RED/",        "BALLS/WHITE/",
    "BALLS/YELLOW/",  "BALLS/ERASE/",   "BALLS/SELECTED/",   "BONUS/PIT/",
    "BONUS/BANANAS/", "BONUS/CHEESE/",  "BONUS/COIN1/",      "BONUS/COIN5/",
    "BONUS/GRAPES/",  "BONUS/PAWICON/", "BONUS/STRAWBERRY/", "GAMEPLAY/MOUSE_HOLE/"};
// The pit set holds one picture per theme, then the mask over the middle of the centre.
constexpr std::uint32_t pitMaskFrame = 6;
// A piece shows this frame of its set; sets of 48 turning frames wrap it round to the first.
constexpr std::uint32_t pieceFrame = 48;
// The still pictures dim the light on a ball.
constexpr float stillLightAlpha = 0.7f;
// A shrinking pop shows the piece whole this long before it shrinks.
constexpr std::uint32_t shrinkHoldMs = 400;
// One frame in this many hands the mouse hole to a pit.
constexpr int holeChance = 1200;
constexpr int half = Circle::size / 2;

// Counts the loads, so a board remakes its pit mask from sets loaded anew.
unsigned spriteGeneration = 0;

// The set of a type; null while the sets are not loaded. Types beyond the sets are a fault.
Animation* spriteSet(int type) {
    if (type < 0 || type >= ballSpriteSetCount)
        throw std::out_of_range("ball type " + std::to_string(type) + " has no sprite set");
    return ballSpritesLoaded ? &ballSprites[std::size_t(type)] : nullptr;
}

Bitmap* lightingFrame() {
    return lightingSprite ? lightingSprite->currentFrame() : nullptr;
}

Color withAlpha(const Color& c, float alpha) {
    Color out = c;
    out.a = alpha;
    return out;
}

bool isColorBall(int type) {
    return type >= BLACK && type <= YELLOW;
}

// Centres a picture smaller than a cell inside it.
int inset(int pictureSize) {
    return (Circle::size - pictureSize) / 2;
}

bool mouseHolePlaying() {
    // Nothing steps the board's hole, so once given it plays until stopped; before the sets
    // load, holding it is playing it.
    return ballSpritesLoaded ? ballSprites[MOUSE_HOLE].isPlaying() : mouseHoleOwner != nullptr;
}

} // namespace

void loadBallSprites() {
    if (ballSpritesLoaded || !currentRenderer())
        return;
    ballSprites.clear();
    ballSprites.reserve(ballSpriteSetCount);
    for (const char* folder : ballSpriteFolders)
        ballSprites.emplace_back(folder, gameData, true);
    lightingSprite = std::make_unique<Animation>("BALLS/LIGHTING/", gameData, true);
    reservedSprite = std::make_unique<Animation>("MISC/RESERVED/", gameData, true);
    ballSpritesLoaded = true;
    ++spriteGeneration;
    // A hole given before the sets existed plays from the start.
    Animation& hole = ballSprites[MOUSE_HOLE];
    if (mouseHoleOwner)
        hole.restart(PLAY_ONCE);
    else
        hole.reset();
}

void freeBallSprites() {
    ballSprites.clear();
    lightingSprite.reset();
    reservedSprite.reset();
    ballSpritesLoaded = false;
    mouseHoleOwner = nullptr;
}

bool startMouseHole(Circle* cell, bool force) {
    if (mouseHoleOwner && mouseHolePlaying() && !force)
        return false;
    mouseHoleOwner = cell;
    if (ballSpritesLoaded)
        ballSprites[MOUSE_HOLE].restart(PLAY_ONCE);
    return true;
}

void stopMouseHole() {
    mouseHoleOwner = nullptr;
    if (ballSpritesLoaded)
        ballSprites[MOUSE_HOLE].reset();
}

int ballTheme(int index) {
    return (index - 1) / 10 % 6 + 1;
}

void drawPlacements(const SpritePlacements& placements) {
    for (const SpritePlacement& p : placements)
        drawRotated(p.frame, p.x, p.y, p.scale, p.scale, p.rotation, p.colour);
}

void composeBall(const Circle& cell, int x, int y, float scale, const Color& tint,
                 SpritePlacements& out) {
    if (cell.type < 1)
        return;
    loadBallSprites();
    Animation* set = spriteSet(cell.type);
    Bitmap* frame = set ? set->get_bmp(0) : nullptr;
    Bitmap* light = lightingFrame();
    if (!frame || !light)
        return;
    out.push_back({frame, double(x), double(y), scale, 0.0f, tint});
    if (isColorBall(cell.type))
        out.push_back(
            {light, double(x), double(y), scale, 0.0f, withAlpha(tint, tint.a * stillLightAlpha)});
}

void drawBall(const Circle& cell, int x, int y, float scale, const Color& tint) {
    static SpritePlacements placements;
    placements.clear();
    composeBall(cell, x, y, scale, tint, placements);
    drawPlacements(placements);
}

void composeCircle(Circle& cell, int cx, int cy, float rotation, int theme, const Color& tint,
                   bool isCentre, float scale, SpritePlacements& out) {
    loadBallSprites();
    const std::uint32_t elapsed = cell.popTimer.elapsed();
    const bool over = cell.popTimer.expired();
    int shown = cell.type;
    float s = scale;

    // A thrown piece swells to twice its size halfway and lands at its own.
    if (cell.changing) {
        shown = cell.nextType;
        float t = cell.duration ? float(cell.changeTimer.elapsed()) / float(cell.duration) : 1.0f;
        t = std::min(t, 1.0f);
        s = 4.0f * (0.5f - (t - 0.5f) * (t - 0.5f));
        if (cell.changeTimer.expired()) {
            cell.changing = false;
            cell.type = cell.nextType;
        }
        // A pit shows only once it has landed.
        if (shown == PIT)
            return;
    }

    if (cell.mode != Circle::stillMode) {
        shown = cell.previousType;
        if (over) {
            cell.mode = Circle::stillMode;
            // The next pop of this cell is not a fall.
            cell.falling = false;
            return;
        }
    }
    if (shown < 1)
        return;
    Animation* set = spriteSet(shown);

    float x = 0;
    float y = 0;
    float x2 = 0;
    float y2 = 0;
    cell.ringPosition(x, y, cx, cy, rotation, 1.0f, &x2, &y2);
    float turned = rotation;
    if (isCentre) {
        turned = 0;
        cell.angle = 0;
        x = float(cx);
        y = float(cy);
    }
    // Each sprite's top faces away from the board's centre. Kept within one turn: renderers
    // that count turns in fixed point lose precision on whole turns they need not draw.
    float spin = (1 - turned) + (1.25f - cell.angle / twoPiF);
    spin -= std::floor(spin);

    if (cell.changing && reservedSprite) {
        if (Bitmap* mark = reservedSprite->currentFrame())
            out.push_back({mark, double(x2), double(y2), 1.0f, spin, tint});
    }
    const float grow = half * (1 - s);
    if (cell.type == PIT) {
        Animation* pits = spriteSet(PIT);
        if (Bitmap* pit = pits ? pits->get_bmp(std::uint32_t(theme - 1)) : nullptr)
            out.push_back({pit, double(x + grow + inset(pit->w)), double(y + grow + inset(pit->h)),
                           s, spin, tint});
    }

    if (!set)
        return;
    Bitmap* frame = set->get_bmp(shown == PIT ? std::uint32_t(theme - 1) : pieceFrame);
    Bitmap* light = lightingFrame();
    if (!frame || !light)
        return;
    const int ox = shown == PIT ? inset(frame->w) : 0;
    const int oy = shown == PIT ? inset(frame->h) : 0;
    const bool lit = shown >= BLACK && shown <= ERASE;

    const bool whole = cell.mode != Circle::shrinkMode || (!cell.falling && elapsed < shrinkHoldMs);
    if (whole) {
        const double px = x + grow + ox;
        const double py = y + grow + oy;
        out.push_back({frame, px, py, s, spin, tint});
        if (lit)
            out.push_back({light, px, py, s, 0.0f, tint});
        return;
    }

    // Shrinking: a fall to nothing, a shrinking pop to a quarter, fading as it goes.
    const float left = float(cell.duration) - float(elapsed);
    const float span = cell.falling ? float(cell.duration) : float(cell.duration) - shrinkHoldMs;
    const float t = span > 0 ? left / span : 0.0f;
    const float k = cell.falling ? t : 0.75f * t + 0.25f;
    Color faded = withAlpha(tint, tint.a * t);
    faded.additive = false;
    const double px = x + half - half * k;
    const double py = y + half - half * k;
    out.push_back({frame, px, py, k, isCentre ? 0.0f : spin, faded});
    if (lit)
        out.push_back({light, px, py, k, 0.0f, withAlpha(tint, tint.a * t)});
}

void drawCircle(Circle& cell, int cx, int cy, float rotation, int theme, const Color& tint,
                bool isCentre, float scale) {
    static SpritePlacements placements;
    placements.clear();
    composeCircle(cell, cx, cy, rotation, theme, tint, isCentre, scale, placements);
    drawPlacements(placements);
}

void composeViewCell(const Circle& cell, int x0, int y0, float rotation, float scale, int theme,
                     const Color& tint, SpritePlacements& out) {
    if (cell.type < 1)
        return;
    loadBallSprites();
    Animation* set = spriteSet(cell.type);
    if (!set)
        return;
    float x = 0;
    float y = 0;
    cell.ringPosition(x, y, x0, y0, rotation, scale);
    Bitmap* frame = nullptr;
    if (cell.type == PIT) {
        frame = set->get_bmp(std::uint32_t(theme - 1));
        if (frame) {
            x += float(inset(frame->w)) * scale;
            y += float(inset(frame->h)) * scale;
        }
    } else {
        frame = set->get_bmp(0);
    }
    Bitmap* light = lightingFrame();
    if (!frame || !light)
        return;
    const double px = double(int(x));
    const double py = double(int(y));
    out.push_back({frame, px, py, scale, 0.0f, tint});
    if (isColorBall(cell.type))
        out.push_back({light, px, py, scale, 0.0f, withAlpha(tint, tint.a * stillLightAlpha)});
}

void drawViewCell(const Circle& cell, int x0, int y0, float rotation, float scale, int theme,
                  const Color& tint) {
    static SpritePlacements placements;
    placements.clear();
    composeViewCell(cell, x0, y0, rotation, scale, theme, tint, placements);
    drawPlacements(placements);
}

void CirclesBase::makePitMaskSprite() {
    if (!ballSpritesLoaded || pitMaskGeneration == spriteGeneration)
        return;
    pitMaskGeneration = spriteGeneration;
    pitMaskSprite.reset();
    Animation& pits = ballSprites[PIT];
    if (pits.frameCount() > pitMaskFrame)
        pitMaskSprite = std::make_shared<Bitmap>(*pits.get_bmp(pitMaskFrame));
}

void CirclesBase::compose(const Color& tint, BoardPicture& out) {
    out.clear();
    loadBallSprites();
    makePitMaskSprite();

    // The grow-in at the start of a level: inner rings first.
    bool growing = false;
    float progress = 0;
    if (auto* board = dynamic_cast<Circles*>(this)) {
        if (board->introDuration >= 1 && !board->introTimer.expired()) {
            growing = true;
            progress = float(board->introTimer.elapsed()) / float(board->introDuration);
        }
    }
    if (std::isfinite(rotation))
        rotation -= std::trunc(rotation);

    // Now and then the mouse hole goes to a pit; the choice is a look of the frame, not a
    // step of play, so it leaves play's numbers alone.
    int chosenPit = -1;
    if (gameRandom().looks.rand() % holeChance == 0) {
        int pits = 0;
        for (const Circle& cell : cellArray)
            pits += cell.type == PIT;
        if (pits > 0)
            chosenPit = gameRandom().looks.rand() % pits;
    }

    const Circle& centre = cellArray[0];
    const int cx = centre.gridX - half;
    const int cy = centre.gridY;
    const int theme = ballTheme(settings.index);

    int pitNumber = 0;
    for (int i = 0; i < cellCount; ++i) {
        Circle& cell = cellArray[std::size_t(i)];
        if (cell.type != PIT)
            continue;
        composeCircle(cell, cx, cy, rotation, theme, tint, i == 0, 1.0f, out.pits);
        if (pitNumber++ == chosenPit)
            startMouseHole(&cell, false);
    }

    if ((settings.pitMask & 1) && pitMaskSprite)
        out.pitMask = BoardPicture::Disc{pitMaskSprite.get(), centre.gridX, centre.gridY + half,
                                         settings.holeMaskDiameter / 2, tint};

    const int last = dynamic_cast<Circles*>(this) ? static_cast<Circles*>(this)->lastOccupied : 0;
    for (int i = 0; i < cellCount; ++i) {
        Circle& cell = cellArray[std::size_t(i)];
        if (cell.type == PIT)
            continue;
        const float f = last > 0 ? float(i) / float(last) : 0.0f;
        if (!growing || progress > f) {
            composeCircle(cell, cx, cy, rotation, theme, tint, i == 0, 1.0f, out.pieces);
        } else if (progress <= 0.6f * f) {
            continue;
        } else if (progress <= 0.9f * f) {
            // Fades in while it swells to 1.2 times its size.
            const float s = 1.2f * (progress - 0.6f * f) / (0.3f * f);
            composeCircle(cell, cx, cy, rotation, theme, withAlpha(tint, std::min(s, 1.0f)), i == 0,
                          s, out.pieces);
        } else {
            const float s = 1.0f + 0.2f * (f - progress) / (0.1f * f);
            composeCircle(cell, cx, cy, rotation, theme, withAlpha(tint, 1.0f), i == 0, s,
                          out.pieces);
        }
    }
}

void CirclesBase::draw(const Color& tint) {
    static BoardPicture picture;
    compose(tint, picture);
    drawPlacements(picture.pits);
    if (picture.pitMask) {
        const BoardPicture::Disc& disc = *picture.pitMask;
        drawPie(disc.picture, disc.x, disc.y, disc.radius, 0.0f, twoPiF, disc.colour);
    }
    drawPlacements(picture.pieces);
    if (ParticleSystem* system = effects())
        system->drawRotating(*this, tint);
}

void CirclesBase::drawAllBalls(int offsetX, int offsetY, const Color& tint) {
    for (const Circle& cell : cellArray)
        drawBall(cell, cell.gridX - offsetX, cell.gridY - offsetY, 1.0f, tint);
}

void BoardView::compose(const CirclesBase& board, const Color& tint, SpritePlacements& out) const {
    const int theme = ballTheme(board.settings.index);
    const Circle* cells = board.cells();
    for (int i = 0; i < CirclesBase::cellCount; ++i) {
        if (cells[i].type == PIT)
            composeViewCell(cells[i], x, y, board.rotation, scale, theme, tint, out);
    }
    for (int i = 0; i < CirclesBase::cellCount; ++i) {
        if (cells[i].type != PIT && cells[i].type != NO_BALL)
            composeViewCell(cells[i], x, y, board.rotation, scale, theme, tint, out);
    }
}

void BoardView::draw(const CirclesBase& board, const Color& tint) const {
    static SpritePlacements placements;
    placements.clear();
    compose(board, tint, placements);
    drawPlacements(placements);
}
