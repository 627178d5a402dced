// Small helpers for tests of the ball board: pieces by cell index, and sounds heard.
#pragma once

#include "game/board.hpp"
#include "game/game_sound.hpp"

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
