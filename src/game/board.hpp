// The ball board: 1261 cells in 20 hexagonal rings around a fixed centre, numbered ring by ring,
// with the queries and rules of play, the level file and the opponent's throws.
#pragma once

#include "core/stopwatch.hpp"
#include "media/animation.hpp"
#include "media/color.hpp"
#include "game/level_settings.hpp"
#include "game/particles.hpp"

#include <array>
#include <cstdint>
#include <istream>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

class Bitmap;
class DataFile;

// What a cell holds; for 0..19 also the index of its sprite set. An empty cell holds NO_BALL.
enum BallType : int {
    CENTER = 0,
    BLACK,
    BLUE,
    CYAN,
    GREEN,
    PURPLE,
    RED,
    WHITE,
    YELLOW,
    ERASE,
    SELECTED,
    PIT,
    BANANAS,
    CHEESE,
    COIN1,
    COIN5,
    GRAPES,
    PAWICON,
    STRAWBERRY,
    MOUSE_HOLE
};
constexpr int NO_BALL = -1;
// The bonuses run from BANANAS to STRAWBERRY.
constexpr int bonusTypeCount = STRAWBERRY - BANANAS + 1;

// A colour, a pit or a bonus: what a level file may put in a cell.
bool isPlaceableType(int type);

struct GridPoint {
    int x = 0;
    int y = 0;
    bool operator==(const GridPoint& other) const { return x == other.x && y == other.y; }
};

class Circle {
public:
    static constexpr int unplaced = 99999;
    // Values of `mode`: how the old piece leaves the cell.
    static constexpr std::uint8_t stillMode = 0;
    static constexpr std::uint8_t popMode = 1;
    static constexpr std::uint8_t shrinkMode = 2; // pop and shrink, or fall
    // Grid points are the top middle of a cell's sprite, this many pixels square.
    static constexpr int size = 32;

    Circle();

    void reset();
    void setType(int newType);
    // The cell is empty at once; the drawing keeps showing the old piece for `ms`.
    void startPop(std::uint32_t ms, std::uint8_t newMode) {
        startPop(ms, newMode, stopwatch::now());
    }
    // The same with the clock read once for a whole batch of cells.
    void startPop(std::uint32_t ms, std::uint8_t newMode, std::uint32_t now);
    // A piece flies in; the cell keeps its old type until the change ends.
    void startChange(std::uint32_t ms, int newType);
    // A ball sinks into this cell, which keeps its own type.
    void startFall(std::uint32_t ms, int fallingType);
    bool isAnimating() const { return changing || mode != stillMode; }
    bool ownsMouseHole() const;

    // Where the cell lands for a board drawn turned by `rotation` about (cx, cy); a piece in
    // flight sits at the radius it has reached so far. x2, y2: the same at the full radius.
    void ringPosition(float& x, float& y, int cx, int cy, float rotation, float scale,
                      float* x2 = nullptr, float* y2 = nullptr) const;

    GridPoint gridPoint() const { return {gridX, gridY}; }

    int type = NO_BALL;
    int gridX = unplaced;
    int gridY = unplaced;
    float angle = 0.0f;  // radians about the centre's grid point, y up
    float radius = 0.0f; // pixels from the centre's grid point
    int nextType = NO_BALL;
    bool changing = false;
    stopwatch popTimer;
    std::uint32_t duration = 0;
    std::uint8_t mode = stillMode;
    bool falling = false;
    int previousType = NO_BALL;
    stopwatch changeTimer;
};

// The sprite sets of the cell types, shared by every board. They load on the first drawing
// once a renderer exists, so that logic alone never reads the datafile.
constexpr int ballSpriteSetCount = MOUSE_HOLE + 1;
extern std::vector<Animation>& ballSprites;
extern std::unique_ptr<Animation>& lightingSprite;
extern std::unique_ptr<Animation>& reservedSprite;
extern bool ballSpritesLoaded;
// Loads the sets when they are not loaded and a renderer exists.
void loadBallSprites();
// Frees the sets and lets go of the mouse hole; a later drawing loads them again.
void freeBallSprites();

// The pit that shows the mouse hole, or null.
extern Circle* mouseHoleOwner;

// Gives the mouse hole to the pit; refused (false) while another owner's hole animation plays,
// unless forced.
bool startMouseHole(Circle* cell, bool force);
void stopMouseHole();

// The pit picture and the board's effects follow the level's world of ten levels.
int ballTheme(int index);

// One picture as the board's drawing places it: the top-left corner of the unturned, scaled
// picture, and its clockwise turn about its own middle.
struct SpritePlacement {
    const Bitmap* frame = nullptr;
    double x = 0;
    double y = 0;
    float scale = 1.0f;
    float rotation = 0.0f;
    Color colour;
};
using SpritePlacements = std::vector<SpritePlacement>;
void drawPlacements(const SpritePlacements& placements);

// One piece, unturned, with its top-left corner at (x, y): the cannon's balls and the editor.
void composeBall(const Circle& cell, int x, int y, float scale, const Color& tint,
                 SpritePlacements& out);
void drawBall(const Circle& cell, int x, int y, float scale, const Color& tint);

// One cell of a board drawn at (cx, cy) turned by `rotation`, with its throw, pop or fall.
// Composing ends a finished throw and clears a finished pop or fall, as drawing does.
void composeCircle(Circle& cell, int cx, int cy, float rotation, int theme, const Color& tint,
                   bool isCentre, float scale, SpritePlacements& out);
void drawCircle(Circle& cell, int cx, int cy, float rotation, int theme, const Color& tint,
                bool isCentre, float scale);

// One cell of a small still picture of a board: no animations.
void composeViewCell(const Circle& cell, int x0, int y0, float rotation, float scale, int theme,
                     const Color& tint, SpritePlacements& out);
void drawViewCell(const Circle& cell, int x0, int y0, float rotation, float scale, int theme,
                  const Color& tint);

// Cells of one board, a flag per cell for membership and the members walked in index order.
class CellSet {
public:
    using const_iterator = std::vector<Circle*>::const_iterator;

    CellSet(Circle* first, int count);

    bool contains(const Circle* cell) const { return flags[std::size_t(cell - first)] == Flag::in; }
    // False when the cell was already in.
    bool insert(Circle* cell) {
        Flag& flag = flags[std::size_t(cell - first)];
        if (flag == Flag::in)
            return false;
        flag = Flag::in;
        if (!members.empty() && cell < members.back())
            sorted = false;
        members.push_back(cell);
        return true;
    }
    void clear();
    std::size_t size() const { return members.size(); }
    bool empty() const { return members.empty(); }
    const_iterator begin() const;
    const_iterator end() const { return members.end(); }

private:
    Circle* first;
    // Not a character type, so that writing a flag does not force every pointer to be reread.
    enum class Flag : std::uint8_t { out, in };
    std::vector<Flag> flags;
    mutable std::vector<Circle*> members;
    mutable bool sorted = true;
};

// One place the opponent may throw to, entered once per piece it borders.
struct SpawnCandidate {
    int x;
    int y;
    int weight;
};

// What one frame of a board draws, in order: the pits, the disc that masks the middle of the
// centre, every other piece.
struct BoardPicture {
    struct Disc {
        const Bitmap* picture = nullptr;
        int x = 0;
        int y = 0;
        int radius = 0;
        Color colour;
    };
    SpritePlacements pits;
    std::optional<Disc> pitMask;
    SpritePlacements pieces;

    void clear() {
        pits.clear();
        pitMask.reset();
        pieces.clear();
    }
};

class CirclesBase {
public:
    static constexpr int cellCount = 1261;
    static constexpr int directionCount = 6;
    // Cells are numbered ring by ring: ring r (from 1) holds 6r cells.
    static constexpr int firstCellOfRing(int ring) { return 1 + 3 * ring * (ring - 1); }
    // Grid offsets of the six neighbours, in direction order d0..d5.
    static const std::array<GridPoint, directionCount> directions;

    CirclesBase();
    CirclesBase(const CirclesBase&) = delete;
    CirclesBase& operator=(const CirclesBase&) = delete;
    virtual ~CirclesBase();

    virtual int dropUnconnected() { return -1; }
    virtual ParticleSystem* effects() { return nullptr; }

    void buildGrid();
    void reset();

    Circle* cells() { return cellArray.data(); }
    const Circle* cells() const { return cellArray.data(); }
    // The cell's index on this board, or -1 for a cell of no board (a ball in flight).
    int indexOf(const Circle& cell) const {
        const Circle* first = cellArray.data();
        return &cell >= first && &cell < first + cellCount ? int(&cell - first) : -1;
    }
    // The neighbour of the grid point `p` in `direction`, or null past the outer ring.
    Circle* neighbourOf(GridPoint p, int direction);

    Circle* cellAt(int x, int y);
    Circle* cellNear(int x, int y);
    Circle* nearestEmptyCell(int x, int y);
    Circle* nearestPiece(const Circle& ball);
    Circle* nearestOccupied(int x, int y);
    bool touchesBall(const Circle& ball);

    bool hasColorBall() const;
    bool hasColor(int color) const;
    bool firstRingEmpty() const;
    int occupiedWidth() const;
    int occupiedHeight() const;

    void computePolar(Circle& cell) const;
    GridPoint boardToScreen(GridPoint p) const { return boardToScreenScaled(p, 1.0f); }
    GridPoint boardToScreenScaled(GridPoint p, float factor) const;

    // The whole board as one frame shows it. Composing changes what the drawing changes:
    // throws land, finished pops clear, the rotation loses its whole turns, the mouse hole
    // may go to a pit.
    void compose(const Color& tint, BoardPicture& out);
    void draw(const Color& tint);
    // The unturned board without animations, shifted by (-offsetX, -offsetY): the editor.
    void drawAllBalls(int offsetX, int offsetY, const Color& tint);

    // Level files.
    void loadLevelFromDataFile(const std::string& name, DataFile& data);
    // The same from a file on disk, read byte for byte; a file that cannot be opened counts
    // as a missing level (false).
    bool loadLevelFromFile(const std::string& path);
    void loadLevel(std::istream& in);
    void writeLevel(std::ostream& out) const;
    // Writes beside the file and renames over it; false, with a warning logged, when it cannot.
    [[nodiscard]] bool saveLevel(const std::string& path) const;
    [[nodiscard]] bool saveLevelV2(const std::string& path) const;
    [[nodiscard]] bool saveLevelV1(const std::string& path) const;
    void readCellsV1(std::istream& in);
    void readCellsV2(std::istream& in);
    void readCellsV3(std::istream& in);

    // The opponent's choices, shared with the mice and the shooter.
    int chooseSpawnType(bool allowBonus, bool allowPit);
    GridPoint findSpawnPlace();
    // Free places next to pieces that also touch a second non-empty cell touching that piece.
    void collectSpawnCandidates(std::vector<SpawnCandidate>& out) const;

    LevelSettings settings;
    float rotation = 0.0f; // turns; positive turns the board counter-clockwise
    std::vector<int> colors;
    stopwatch reproductionTimer;
    // Made by the board's drawing on first use, so that logic needs no media.
    std::shared_ptr<Bitmap> pitMaskSprite;

protected:
    int neighbourIndex(int index, int direction) const { return neighbours[index][direction]; }
    // Starts the throw timer with `ms` clamped to the timer's range.
    void startReproductionTimer(long long ms);

private:
    // Lets go of the mouse hole when one of this board's cells holds it.
    void releaseMouseHole();
    void makePitMaskSprite();
    void readLevel(std::istream& in);

    // The sprite sets the pit mask was made from; sets loaded anew need a new mask.
    unsigned pitMaskGeneration = 0;
    std::vector<Circle> cellArray;
    // Shared by every board, as the cells lie the same on each: the neighbours' indices by
    // cell, and the cell index by grid point on the lattice of grid points around the centre.
    const std::array<std::int16_t, directionCount>* neighbours = nullptr;
    const std::int16_t* lattice = nullptr;
};

class Circles : public CirclesBase {
public:
    Circles();
    ~Circles() override;

    int dropUnconnected() override;
    ParticleSystem* effects() override { return &boardEffects; }

    void startIntro(std::uint32_t ms);
    void updateEffects() { boardEffects.update(); }
    // Whether some turn of the board leaves a free lane from the cannon to the centre; an
    // answer is reused for the next nine calls.
    bool centerReachable();

    // The rules of a shot, in the order the shooter asks.
    bool catchBall(Circle& ball, bool* centreReached = nullptr, Circle** caughtIn = nullptr);
    int attachBall(Circle& ball, bool* nearCentre = nullptr);
    const CellSet& findGroup(Circle& start);
    void floodGroup(Circle& cell);
    int popGroup(const Circle& ball);
    int popGroupCells();
    int collectBonuses(const Circle& landed);

    int countColors() const;
    int chooseWeightedType(bool allowBonus, bool allowPit);
    int chooseRareType(bool allowBonus, bool allowPit);
    bool checkOverflow();
    void easeRotation() { rotation += (targetTurn - rotation) / 50.0f; }
    void popAll();
    int countGroupByList(Circle& start);

    // The opponent: one throw when due.
    void reproduce();

    float targetTurn = 0.0f;
    float savedRotation = 0.0f;
    int dangerLevel = 0;
    int introDuration = -1;
    stopwatch introTimer;
    int lastOccupied = 0;
    bool offenseFlag = false;
    int laneCounter = 0;
    std::vector<SpawnCandidate> spawnCandidates;
    CellSet unconnected;
    CellSet groupSet;
    CellSet boundarySet;
    std::vector<Circle*> groupList;
    std::map<int, int> colorCounts;

private:
    int chooseByCounts(bool allowBonus, bool allowPit, bool favourRare);
    void blast(Circle& cell);

    ParticleSystem boardEffects;
    std::vector<int> pending; // cell indices still to visit in a walk over the board
    // Per cell, whether it holds on and whether the walk from the centre has reached it.
    enum class Reach : std::uint8_t { loose, holding, reached };
    std::vector<Reach> reach;
};

// The board of the level in play, null between levels: the HUD shows its danger and the
// particles take its world's pictures. The playing screen sets it.
inline Circles* boardInPlay = nullptr;

// A small still picture of a board: the minimap of play and the level list's thumbnails.
class BoardView {
public:
    BoardView(int x, int y, float scale) : x(x), y(y), scale(scale) {}

    void compose(const CirclesBase& board, const Color& tint, SpritePlacements& out) const;
    void draw(const CirclesBase& board, const Color& tint) const;

    int x;
    int y;
    float scale;
};

// The opponent's name for the player: "DUMB", "AVERAGE_OFFENSE", "SMART_DEFENSE" ...
std::string aiLevelName(const Circles& board);
