// A level in play, drawn whole under each renderer, against the same board's own drawing in
// the same run: a busy level (board out to ring 12, a clever opponent, a shot a second, mice
// out). The ratio is the median over rounds in which the two take turns, within repetitions in
// which the renderers take turns.
#include "app/conf.hpp"
#include "core/frame_loop.hpp"
#include "core/settings.hpp"
#include "game/board.hpp"
#include "media/data_file.hpp"
#include "screens/gameplay.hpp"
#include "widgets/elements.hpp"
#include "platform/allegro_gl.hpp"
#include "renderer_turns.hpp"

#include <allegro.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

void finish() {
    if (currentDriverKind() == DRIVER_OPENGL)
        glFinish();
}

void fillToRing12(Circles& board) {
    for (int i = 1; i < CirclesBase::firstCellOfRing(13); ++i)
        board.cells()[i].setType(i % 37 == 0 ? PIT : i % 23 == 0 ? COIN5 : BLACK + i % 8);
    board.settings.aiLevel = 3;
    board.settings.index = 3;
}

struct Timings {
    std::vector<double> frame;
    std::vector<double> board;
};

// The median frame's seconds over a quarter of a second of frames; `between` runs untimed
// before each frame. The median, since on a busy machine one frame in a hundred can be held
// up many times over by other processes, and a mean would be that frame's.
template <typename Draw, typename Between> double secondsPerFrame(Draw draw, Between between) {
    std::vector<double> frames;
    std::chrono::duration<double> spent{};
    do {
        between();
        const Clock::time_point start = Clock::now();
        draw();
        finish();
        const std::chrono::duration<double> frame = Clock::now() - start;
        spent += frame;
        frames.push_back(frame.count());
    } while (spent.count() < 0.25);
    return median(frames);
}

constexpr int roundsPerRepetition = 4;

void timeOnce(DriverKind kind, int repetition, Timings& timings) {
    Conf conf(1, kind);
    Circles board;
    board.loadLevelFromDataFile("levels/1/01", gameData);
    fillToRing12(board);
    Gameplay play(&board);
    // Straight into play: the cues are not what is measured.
    play.readyTimer.start(0);
    play.goTimer.start(0);
    play.introTimer.start(0);
    StateRunner runner;
    int ticks = 0;
    const auto tick = [&] {
        ++ticks;
        mouse_b = ticks % 50 == 0 ? 1 : 0;
        if (ticks % 100 == 1)
            play.mice.spawn(board, true);
        // The board stays busy: nothing ends the level while it is measured.
        play.lost = 0;
        play.timeUpState = 0;
        play.logic(runner);
    };
    for (int i = 0; i < 10; ++i)
        tick();
    const auto wholeFrame = [&] { play.draw(); };
    const auto boardAlone = [&] {
        conf.beginFrame();
        board.draw(Color());
        conf.present();
    };
    // Untimed first frames: the first use of each texture and each way of blending costs a
    // one-off upload or, under Mesa's llvmpipe, a compiled shader, often longer than the
    // quarter second a figure is measured over.
    for (int i = 0; i < 3; ++i) {
        tick();
        wholeFrame();
        boardAlone();
    }
    finish();
    // A few rounds of each in turn, the one going first changing from round to round: a
    // single pair per repetition swung with the load of the machine.
    for (int round = 0; round < roundsPerRepetition; ++round) {
        const bool boardFirst = (repetition + round) % 2 != 0;
        if (boardFirst)
            timings.board.push_back(secondsPerFrame(boardAlone, tick));
        timings.frame.push_back(secondsPerFrame(wholeFrame, tick));
        if (!boardFirst)
            timings.board.push_back(secondsPerFrame(boardAlone, tick));
    }
    mouse_b = 0;
}

} // namespace

int main(int argc, char** argv) {
    // As the program does at start-up: play builds its dialog buttons from the widgets.
    widgets::registerWidgetElements();
    const int repetitions = repetitionsFrom(argc, argv, 5);
    std::map<DriverKind, Timings> timings;
    if (!runRenderersInTurns(repetitions, [&timings](DriverKind kind, int repetition) {
            timeOnce(kind, repetition, timings[kind]);
        }))
        return 1;
    for (DriverKind kind : benchRenderers) {
        const Timings& t = timings[kind];
        const std::vector<double> ratios = pairRatios(t.frame, t.board);
        if (ratios.empty())
            continue;
        std::printf("%s: whole frame %.1f fps, board alone %.1f fps, ratio %.3fx (median of %d "
                    "interleaved rounds; aim <= 2x)\n",
                    rendererTitle(kind), 1.0 / median(t.frame), 1.0 / median(t.board),
                    median(ratios), int(ratios.size()));
    }
    return 0;
}
