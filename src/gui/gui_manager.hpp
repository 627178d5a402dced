// The menu state. Stand-in until the page system lands: an empty screen until the window closes.
#pragma once

#include "core/frame_loop.hpp"

class GuiManager : public GuiState {
public:
    GuiManager();
    ~GuiManager() override;

    void draw() override;
    int logic(StateRunner& runner) override;
    void setFps(int fps) override { this->fps = fps; }

private:
    int fps = 0;
};
