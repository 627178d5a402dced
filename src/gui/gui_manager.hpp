// The menu state. Stand-in until the page system lands: the game's name until the window
// closes, with the menu music.
#pragma once

#include "core/frame_loop.hpp"

class GuiManager : public GuiState {
public:
    GuiManager();
    ~GuiManager() override;

    void draw() override;
    LogicResult logic(StateRunner& runner) override;
    void setFps(int fps) override { this->fps = fps; }

private:
    int fps = 0;
};
