/*
 * Plays one level headless: FakeScreen and FakeClock stand in for the display and time, and each
 * 20 ms tick Bot sets Allegro's mouse_x, mouse_b and key[KEY_TAB] before Gameplay::logic reads
 * them. Bot is a per-shot state machine (plan, swap, turn, aim, fire). In plan it waits, then
 * traces 49 aims over the weighed board turns, scores where each ball would end, and picks the
 * best. CellGrid maps board coordinates to cell indices, so a trace checks only nearby cells.
 * playLevelWithBot swaps in a fresh profile and silent listeners for the run, restores them
 * afterwards, and fills a BotRun with the outcome, the time used and the Tab presses per shot.
 */
#include "support/level_bot.hpp"

#include "core/frame_loop.hpp"
#include "core/game_random.hpp"
#include "core/input.hpp"
#include "core/profile.hpp"
#include "game/board.hpp"
#include "game/game_sound.hpp"
#include "media/data_file.hpp"
#include "screens/gameplay.hpp"
#include "support/fake_clock.hpp"
#include "support/fake_screen.hpp"

#include <allegro.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <sstream>
#include <utility>
#include <vector>

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr int screenWidth = 640;
constexpr int screenHeight = 480;
constexpr int tickMs = 20;
// The most the pointer moves in one tick while turning or aiming.
constexpr double aimStep = 60.0;

// Cells by grid point: x = 320 + 27 k, y = 45 + 16 m.
class CellGrid {
public:
    // Each slot starts at -1, meaning no cell; on the grid points x = 320 + 27k, y = 45 + 16m the
    // column and row come out exactly k and m.
    explicit CellGrid(const CirclesBase& board) {
        cells.fill(-1);
        for (int i = 0; i < CirclesBase::cellCount; ++i) {
            const Circle& c = board.cells()[i];
            at(column(c.gridX), row(c.gridY)) = i;
        }
    }
    // Points outside 22 columns or 44 rows either side of the centre have no cell.
    int lookup(int k, int m) const {
        return k < -kSpan || k > kSpan || m < -mSpan || m > mSpan ? -1 : cells[slot(k, m)];
    }
    // Integer division truncates toward zero, so x from 294 to 346 all give column 0; neighbours
    // therefore checks a cell's exact grid point after lookup.
    static int column(int x) { return (x - 320) / 27; }
    static int row(int y) { return (y - 45) / 16; }

private:
    static constexpr int kSpan = 22;
    static constexpr int mSpan = 44;
    // Row-major over columns: the centre (k 0, m 0) is slot 22 × 89 + 44 = 2002 of 4005.
    static std::size_t slot(int k, int m) {
        return std::size_t((k + kSpan) * (2 * mSpan + 1) + (m + mSpan));
    }
    int& at(int k, int m) { return cells[slot(k, m)]; }
    std::array<int, (2 * kSpan + 1) * (2 * mSpan + 1)> cells{};
};

// away: left the area or ran 60 steps untouched; centre or pit: came within 20 px of one; contact:
// touched a ball; mouse: passed within 31 px of a standing mouse.
struct Shot {
    enum Kind { away, centre, pit, contact } kind = away;
    int attach = -1; // the cell the ball settles in
    int group = 0;   // its colour group with the ball
    int bonuses = 0; // bonuses next to it
    bool mouse = false;
};

class Bot {
public:
    // For example, 3 degrees of aim error gives a spread of 0.033 of the aim range, and 2.5 s of
    // waiting gives 125 ticks.
    Bot(Gameplay& play, Circles& board, const BotOptions& options)
        : play(play), board(board), grid(board), hand(options.seed),
          turnsWeighed(options.turns == BotOptions::Turns::every    ? 48
                       : options.turns == BotOptions::Turns::coarse ? 8
                                                                    : 1),
          // The cannon swings a quarter turn from one end of its aim to the other.
          aimSpread(options.aimErrorDegrees / 90.0),
          waitTicks(int(std::lround(options.waitSeconds * 1000 / tickMs))) {}

    // Sets the pointer, buttons and keys for the coming tick.
    void act() {
        // Tab is released every tick, so a swap press lasts exactly one tick.
        key[KEY_TAB] = 0;
        mouse_y = screenHeight / 2;
        // Before the go, or once the level is won or lost, it only lets go of the buttons.
        if (!play.goDone || play.centreWasHit || play.lost) {
            mouse_b = 0;
            return;
        }
        Shooter& shooter = play.shooter;
        const bool ready = !shooter.flying && !shooter.exploding && !shooter.swapping &&
                           shooter.reloadCounter >= 1 && shooter.current > 0;
        // The first tick in flight after a fire closes the shot: it is counted once, and the wait
        // and swap allowance are reset for the next one.
        if (shooter.flying) {
            if (phase == Phase::fire) {
                ++shots;
                waited = false;
                swappedForThisShot = false;
            }
            phase = Phase::plan;
            mouse_b = 0;
            return;
        }
        // Back to plan, so a choice made before a reload or swap finishes is made again on the
        // board as it is then.
        if (!ready) {
            mouse_b = 0;
            phase = Phase::plan;
            return;
        }
        if (phase == Phase::plan) {
            // A player looks a while before each shot, and turns and aims only so fast and
            // so well.
            if (thinking < 0) {
                // 15 to 34 ticks, about 0.3 to 0.7 s.
                const int glance = 15 + int(hand() % 20);
                // A paced player waits once a shot, not again after swapping the balls.
                thinking = waitTicks == 0 ? glance : waited ? 0 : waitTicks;
                waited = true;
            }
            if (thinking > 0) {
                --thinking;
                mouse_b = 0;
                return;
            }
            // -1 means no wait has begun, so the next plan starts a new one.
            thinking = -1;
            choose();
            // Even a perfect bot misses by a normal spread of 0.003 of the aim, about 2 px of
            // pointer travel.
            double miss = wobble(hand);
            if (aimSpread > 0)
                miss += aimSpread * aimError(hand);
            targetAim = std::clamp(targetAim + miss, 0.0, 1.0);
        }
        switch (phase) {
        case Phase::plan:
            break;
        // After the press it plans again, so the choice is redone with the balls swapped.
        case Phase::swap:
            key[KEY_TAB] = 1; // released next tick: the balls change places
            phase = Phase::plan;
            break;
        case Phase::turn: {
            // wrap gives the shorter way round; one full turn of the board is 640 px of drag.
            const double left = wrap(targetRotation - double(board.rotation));
            if (std::abs(left) * screenWidth < 0.5) {
                mouse_b = 0;
                phase = Phase::aim;
                break;
            }
            // The right button held drags the board by the pointer's motion, at most 60 px a tick.
            mouse_b = 2;
            movePointer(int(std::lround(std::clamp(left * screenWidth, -aimStep, aimStep))));
            break;
        }
        case Phase::aim: {
            mouse_b = 0;
            const double left = targetAim - double(play.cannon.aim);
            // A full sweep of the aim from 0 to 1 is 640 px, so a swing takes at most 11 ticks.
            const int step = int(std::lround(std::clamp(left * screenWidth, -aimStep, aimStep)));
            movePointer(step);
            // The button goes down on the same tick as the last move, once less than 1 px remains.
            if (std::abs(left * screenWidth - step) < 1) {
                mouse_b = 1; // fires with this last move
                phase = Phase::fire;
            }
            break;
        }
        // The button stays down until the ball is seen flying.
        case Phase::fire:
            mouse_b = 1;
            break;
        }
    }

    int shots = 0;

private:
    enum class Phase { plan, swap, turn, aim, fire };

    // Maps any turn into [-0.5, 0.5): 0.7 becomes -0.3.
    static double wrap(double turns) { return turns - std::floor(turns + 0.5); }

    void movePointer(int dx) {
        // Play reads the motion from the pointer's offset and puts it back near the edges.
        mouse_x = std::clamp(mouse_x + dx, 0, screenWidth - 1);
    }

    // Where the ball of a shot goes, on the board as it is now; the group and the bonuses
    // are left to `measure`.
    Shot trace(double rotation, double turnPerTick, double aim) const {
        Shot shot;
        // Aim 0 gives 5π/4 and aim 1 gives 3π/4, a quarter turn between them.
        const double theta = (1.0 - aim * 0.25) * 2 * pi - 3 * pi / 4;
        double x = Shooter::restX;
        double y = Shooter::restY;
        for (int step = 1; step <= 60; ++step) {
            x += std::sin(theta) * Shooter::speed;
            y += std::cos(theta) * Shooter::speed;
            if (x < -640 || x > 640 || y < -480 || y > 480)
                return shot;
            // The board's rotation at this step; turnPerTick is 0 when the player turns it.
            const double r = rotation + turnPerTick * step;
            // Rotates the ball's position about the centre (320, 45) back by r turns, so it is
            // compared with cells at their unturned grid points.
            const double phi = std::atan2(x - 320, y - 45);
            const double d = std::hypot(x - 320, y - 45);
            const double psi = (1.0 - r) * 2 * pi + phi;
            const int bx = int(320 + std::sin(psi) * d);
            const int by = int(45 + std::cos(psi) * d);
            for (const auto& m : play.mice.all())
                if (!m->moving && !m->isHit && std::hypot(m->x - bx, m->y - by) < 31)
                    shot.mouse = true;
            // The nearest occupied cell within 40 px (squared 1600), searched over two columns and
            // two rows either side; ties go to the higher index.
            int nearest = -1;
            long long best = 1600;
            nearby(bx, by, 2, 2, [&](int i) {
                const Circle& c = board.cells()[i];
                if (typeOf(i) < 0 || std::abs(c.gridX - bx) > 32 || std::abs(c.gridY - by) > 32)
                    return;
                const long long dd = squared(c.gridX - bx, c.gridY - by);
                if (dd < best || (dd == best && i > nearest)) {
                    best = dd;
                    nearest = i;
                }
            });
            if (nearest < 0)
                continue;
            const int type = typeOf(nearest);
            // Within 20 px of the centre or a pit, the ball ends there.
            if (best <= 400 && (type == CENTER || type == PIT)) {
                shot.kind = type == CENTER ? Shot::centre : Shot::pit;
                return shot;
            }
            // A centre or pit farther than 20 px, or any piece farther than 26 px (squared 676),
            // is passed and the trace goes on.
            if (type == CENTER || type == PIT || best >= 677)
                continue;
            shot.kind = Shot::contact;
            // The ball settles in the nearest empty cell within 80 px; with none, attach stays -1
            // and measure leaves the group at 0.
            long long bestEmpty = 6400;
            nearby(bx, by, 3, 5, [&](int i) {
                const Circle& c = board.cells()[i];
                const long long dd = squared(c.gridX - bx, c.gridY - by);
                if (typeOf(i) == NO_BALL &&
                    (dd < bestEmpty || (dd == bestEmpty && i > shot.attach))) {
                    bestEmpty = dd;
                    shot.attach = i;
                }
            });
            return shot;
        }
        // Still untouched after 60 steps counts as away.
        return shot;
    }

    // Visits every cell within dk columns and dm rows of the point's own slot.
    template <typename Visit> void nearby(int x, int y, int dk, int dm, Visit visit) const {
        const int k0 = CellGrid::column(x);
        const int m0 = CellGrid::row(y);
        for (int k = k0 - dk; k <= k0 + dk; ++k)
            for (int m = m0 - dm; m <= m0 + dm; ++m) {
                const int i = grid.lookup(k, m);
                if (i >= 0)
                    visit(i);
            }
    }

    static long long squared(long long dx, long long dy) { return dx * dx + dy * dy; }

    // A piece on its way counts as landed.
    int typeOf(int i) const {
        const Circle& c = board.cells()[i];
        return c.changing ? c.nextType : c.type;
    }

    std::vector<int> neighbours(int i) const {
        std::vector<int> out;
        const Circle& c = board.cells()[i];
        for (const GridPoint& d : CirclesBase::directions) {
            const int x = c.gridX + d.x;
            const int y = c.gridY + d.y;
            const int n = grid.lookup(CellGrid::column(x), CellGrid::row(y));
            // The exact-point check drops a cell that only shares the slot through truncation.
            if (n >= 0 && board.cells()[n].gridX == x && board.cells()[n].gridY == y)
                out.push_back(n);
        }
        return out;
    }

    // Flood fill from the settling cell over neighbours of the ball's colour; the group counts the
    // ball itself, so one matching neighbour gives 2.
    void measure(Shot& shot, int colour) const {
        shot.group = 0;
        shot.bonuses = 0;
        if (shot.kind != Shot::contact || shot.attach < 0)
            return;
        std::vector<int> pending{shot.attach};
        std::vector<bool> seen(CirclesBase::cellCount, false);
        seen[std::size_t(shot.attach)] = true;
        while (!pending.empty()) {
            const int i = pending.back();
            pending.pop_back();
            ++shot.group;
            for (int n : neighbours(i))
                if (!seen[std::size_t(n)] && typeOf(n) == colour) {
                    seen[std::size_t(n)] = true;
                    pending.push_back(n);
                }
        }
        // Neighbours whose type lies in the range BANANAS to STRAWBERRY count as bonuses.
        for (int n : neighbours(shot.attach))
            if (typeOf(n) >= BANANAS && typeOf(n) <= STRAWBERRY)
                ++shot.bonuses;
    }

    // The last ring, up to 20, whose first cell is at or before this cell.
    static int ringOf(int cell) {
        int ring = 0;
        while (ring < 20 && cell >= CirclesBase::firstCellOfRing(ring + 1))
            ++ring;
        return ring;
    }

    // For example, a group of 4 in ring 5 scores 1000 + 200 + 150 = 1350; a lone ball in ring 5
    // scores -40, and a pair there scores 110.
    static double value(const Shot& shot) {
        double v = 0;
        switch (shot.kind) {
        case Shot::centre:
            return 100000;
        case Shot::away:
            v = 30;
            break;
        case Shot::pit:
            v = 60;
            break;
        case Shot::contact: {
            const int ring = ringOf(shot.attach);
            // Without a pop, a ball best builds a pair, close in, where the board stays small.
            v = shot.group >= 3 ? 1000 + 50 * shot.group + (20 - ring) * 10
                                : 150 * (shot.group - 1) - 8 * ring;
            v += 200 * shot.bonuses;
            if (ring >= 13)
                v -= 100000; // that ball would lose the level
            else if (ring >= 11)
                v -= 500;
            break;
        }
        }
        return v + (shot.mouse ? 30 : 0);
    }

    // Picks the next shot: the board's turn (when the player turns it), the aim, or a swap.
    void choose() {
        const Shooter& shooter = play.shooter;
        // When uiMode is 1 the player turns the board; otherwise the board turns itself at its own
        // speed per tick.
        const bool turning = play.uiMode == 1;
        const double now = board.rotation;
        const double selfTurn = turning ? 0.0 : double(board.settings.rotationSpeed);
        double bestMine = -1e18;
        double bestNext = -1e18;
        double bestRotation = now;
        double bestAim = 0.5;
        const int rotations = turning ? turnsWeighed : 1;
        for (int ri = 0; ri < rotations; ++ri) {
            // 49 aims from 0.2 to 0.8, 0.0125 apart.
            for (int ai = -24; ai <= 24; ++ai) {
                const double aim = 0.5 + ai * 0.0125;
                // A board that turns by itself goes on turning while the cannon swings round.
                const double swing =
                    std::ceil(std::abs(aim - play.cannon.aim) * screenWidth / aimStep);
                // With 8 weighed turns, ri / 8 wraps to 0, ±1/8, ±1/4, ±3/8 and -1/2.
                const double r = turning ? now + wrap(ri / double(rotations))
                                         : now + (std::max(swing, 1.0) - 1) * selfTurn;
                Shot mine = trace(r, selfTurn, aim);
                // The path does not depend on the colour, so the same trace is measured again for
                // the waiting ball.
                Shot theirs = mine;
                measure(mine, shooter.current);
                // 40 per full turn of the board and 0.2 per aim step from the middle; a quarter
                // turn at ai 10 costs 12.
                const double cost = std::abs(wrap(r - now)) * 40 + std::abs(ai) * 0.2;
                const double v = value(mine) - cost;
                if (v > bestMine) {
                    bestMine = v;
                    bestRotation = r;
                    bestAim = aim;
                }
                // The waiting ball is weighed only when there is one and its colour differs.
                if (shooter.next > 0 && shooter.next != shooter.current) {
                    measure(theirs, shooter.next);
                    bestNext = std::max(bestNext, value(theirs) - cost);
                }
            }
        }
        // A swap pays only when the waiting ball beats the loaded one by more than 200.
        if (bestNext > bestMine + 200 && !swappedForThisShot) {
            swappedForThisShot = true;
            phase = Phase::swap;
            return;
        }
        targetRotation = bestRotation;
        targetAim = bestAim;
        phase = turning ? Phase::turn : Phase::aim;
    }

    Gameplay& play;
    Circles& board;
    CellGrid grid;
    Phase phase = Phase::plan;
    double targetRotation = 0;
    double targetAim = 0.5;
    // One swap a shot: the choice made while the swap is still on its way sees the old balls.
    bool swappedForThisShot = false;
    // Seeded from the options, so a seed replays the same glances and aim errors.
    std::mt19937 hand;
    std::normal_distribution<double> wobble{0.0, 0.003};
    int turnsWeighed;
    double aimSpread;
    std::normal_distribution<double> aimError{0.0, 1.0};
    int waitTicks;
    // Set once the shot's wait is done; reset only when the ball flies.
    bool waited = false;
    int thinking = -1;
};

} // namespace

BotOptions BotOptions::person(unsigned seed) {
    BotOptions options;
    options.seed = seed;
    options.turns = Turns::coarse;
    options.aimErrorDegrees = 3;
    options.waitSeconds = personWait;
    return options;
}

BotRun playLevelWithBot(const std::string& level, DataFile& data, const BotOptions& options) {
    // A headless run: the pointer moves where play puts it.
    FakeScreen screen;
    screen.install();
    setGameSoundListener([](const std::string&) {});
    GameMusicListener music;
    music.play = [](const std::string&, float) {};
    music.fadeOut = [](float) {};
    setGameMusicListener(&music);
    // Both the game's random source and rand() are seeded, so a seed replays the same level.
    gameRandom().play.seed(options.seed);
    std::srand(options.seed);
    // The player's profile is kept aside and restored after the run.
    std::unique_ptr<Profile> previousProfile = std::move(currentProfile);
    currentProfile = std::make_unique<Profile>();
    currentProfile->difficulty = options.difficulty;
    currentProfile->hideHelp = true;

    BotRun run;
    {
        // The clock, board and gameplay live in this block, so they are destroyed before the
        // profile and listeners are restored.
        FakeClock clock;
        Circles board;
        // A level file that cannot be read is only reported; the board plays as it was left.
        if (options.levelFile.empty())
            board.loadLevelFromDataFile(level, data);
        else if (!board.loadLevelFromFile(options.levelFile))
            std::fprintf(stderr, "Cannot read the level file %s\n", options.levelFile.c_str());
        Gameplay play(&board);
        Bot bot(play, board, options);
        StateRunner runner;
        // Time is in milliseconds: a 120 s level at factor 3 allows 360000 / 20 + 200 = 18200
        // ticks.
        const double limit = std::max(1, board.settings.time) * options.timeLimitFactor;
        const long long mostTicks = 200 + (long long)(limit / tickMs);
        // The level's clock stops at its time; a slow try at difficulty 1 goes on past it.
        long long playedTicks = 0;
        // Counted from the keys and the cannon as the game sees them, not from the bot's plan.
        bool tabDown = false;
        bool flying = false;
        int swapsForThisShot = 0;
        for (long long tick = 0; tick < mostTicks; ++tick) {
            clock.advance(tickMs);
            // Only ticks after the go count toward the time used.
            playedTicks += play.goDone;
            bot.act();
            // A new flight starts a fresh count of Tab presses.
            if (play.shooter.flying && !flying)
                swapsForThisShot = 0;
            flying = play.shooter.flying;
            // Counts presses on Tab's down edge only.
            if (key[KEY_TAB] && !tabDown)
                run.mostSwapsForAShot = std::max(run.mostSwapsForAShot, ++swapsForThisShot);
            tabDown = key[KEY_TAB] != 0;
            const LogicResult result = play.logic(runner);
            if (play.centreWasHit || play.lost || result == LogicResult::endLoop)
                break;
            // Stops only after the last counted shot has landed.
            if (options.mostShots > 0 && bot.shots >= options.mostShots && !play.shooter.flying)
                break;
        }
        run.won = play.centreWasHit;
        run.lost = play.lost != 0 && !run.won;
        // Out of room is recognised by the dialog title's prefix.
        run.outOfRoom = run.lost && play.dialogTitle.rfind("Out of room", 0) == 0;
        run.shots = bot.shots;
        run.seconds = double(playedTicks) * tickMs / 1000.0;
        run.timeLimit = board.settings.time / 1000.0;
    }

    currentProfile = std::move(previousProfile);
    setGameMusicListener(nullptr);
    setGameSoundListener({});
    setScreenSeam(nullptr);
    // Releases the buttons so nothing held carries into the next test.
    mouse_b = 0;
    return run;
}

std::string levelBotArguments(const BotOptions& options, int tries) {
    // Only --person sets an unsteady hand; the rest is said whatever level_bot's defaults.
    const bool person = options.aimErrorDegrees > 0;
    const BotOptions played = person ? BotOptions::person(options.seed) : BotOptions();
    std::ostringstream out;
    out << "--tries " << tries << (person ? " --person" : "");
    // Coarse turning is implied by --person and every turn by the default, so only --no-turning is
    // written.
    if (options.turns == BotOptions::Turns::never)
        out << " --no-turning";
    if (options.waitSeconds != played.waitSeconds)
        out << " --wait " << options.waitSeconds;
    out << " --difficulty " << options.difficulty << " --time-factor " << options.timeLimitFactor;
    if (options.mostShots > 0)
        out << " --most-shots " << options.mostShots;
    return out.str();
}

// Two digits for the level: set 1, level 2 gives "levels/1/02".
std::string levelName(int set, int n) {
    char name[32];
    std::snprintf(name, sizeof name, "levels/%d/%02d", set, n);
    return name;
}
