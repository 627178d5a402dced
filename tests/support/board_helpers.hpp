// Small helpers for tests of the ball board: pieces by cell index, and sounds heard.
#pragma once

#include "game/board.hpp"
#include "game/game_sound.hpp"
#include "game/score_display.hpp"

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

// Puts each {cell index, type} on the board as a level would.
inline void place(CirclesBase& board, std::initializer_list<std::pair<int, int>> pieces) {
    for (const auto& [index, type] : pieces)
        board.cells()[index].setType(type);
}

// The index of the cell at a grid point, -1 when none.
inline int indexAt(CirclesBase& board, int x, int y) {
    const Circle* cell = board.cellAt(x, y);
    return cell ? board.indexOf(*cell) : -1;
}

// The centre and one red ball off the straight shot, so the lane to the centre stays open:
// level 1, 45 seconds, the first look, and an opponent that stays quiet.
inline void placeOpenLane(Circles& board) {
    place(board, {{0, CENTER}});
    board.cellNear(320 - 128, 45)->setType(RED);
    board.colors = {RED};
    board.settings.index = 1;
    board.settings.time = 45000;
    board.settings.uiMode = 1;
    board.settings.reproductionTimeMin = 100000000;
    board.settings.reproductionTimeMax = 100000000;
    board.reproductionTimer.start(100000000);
}

// Empties a loaded level but for its centre and the lane ball of placeOpenLane, and quiets the
// opponent: a shot at the middle wins it as it stands.
inline void emptyButOpenLane(Circles& board) {
    for (int i = 1; i < CirclesBase::cellCount; ++i)
        board.cells()[i].setType(NO_BALL);
    board.cells()[0].setType(CENTER);
    board.cellNear(320 - 128, 45)->setType(RED);
    board.colors = {RED};
    board.settings.reproductionTimeMin = 100000000;
    board.settings.reproductionTimeMax = 100000000;
    board.reproductionTimer.start(100000000);
}

// Pops the first colour ball from the outside in with its group, as a shot would; its cell's
// index, or -1 when the board holds no colour ball.
inline int popOutermostGroup(Circles& board) {
    for (int i = CirclesBase::cellCount - 1; i > 0; --i) {
        Circle& cell = board.cells()[i];
        if (cell.type < BLACK || cell.type > YELLOW)
            continue;
        board.findGroup(cell);
        board.popGroupCells();
        return i;
    }
    return -1;
}

// The points a pop scored, rising from the cell where it was.
inline void addPopupAt(ScorePopupList& popups, Circles& board, int index,
                       const std::string& points) {
    float x = 0;
    float y = 0;
    const Circle& centre = board.cells()[0];
    board.cells()[index].ringPosition(x, y, centre.gridX - 16, centre.gridY, board.rotation, 1.0f);
    addScorePopup(popups, int(x) + 16, int(y), points);
}

// A flying ball of `type` at a grid point.
inline Circle ballAt(int type, int x, int y) {
    Circle ball;
    ball.type = type;
    ball.gridX = x;
    ball.gridY = y;
    return ball;
}

// Records the sounds of play while it lives.
class SoundRecorder {
public:
    SoundRecorder() {
        setGameSoundListener([this](const std::string& name) { heard.push_back(name); });
    }
    ~SoundRecorder() { setGameSoundListener({}); }
    SoundRecorder(const SoundRecorder&) = delete;
    SoundRecorder& operator=(const SoundRecorder&) = delete;

    std::vector<std::string> heard;
};
