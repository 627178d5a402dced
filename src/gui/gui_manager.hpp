// The menu state. Stand-in until the page system lands: the game's name until the window
// closes, with the menu music, and the hidden key sequence that opens the level editor.
#pragma once

#include "core/frame_loop.hpp"

#include <cstddef>
#include <string>
#include <utility>

// Follows typed characters through a fixed sequence; any wrong one starts it over.
class HiddenKeySequence {
public:
    // An empty sequence never completes.
    explicit HiddenKeySequence(std::string sequence) : sequence(std::move(sequence)) {}

    // True when this character completes the sequence, which then starts over.
    bool feed(int character);

private:
    std::string sequence;
    std::size_t step = 0;
};

class GuiManager : public GuiState {
public:
    GuiManager();
    ~GuiManager() override;

    void draw() override;
    LogicResult logic(StateRunner& runner) override;
    void setFps(int fps) override { this->fps = fps; }

private:
    // Runs the level editor in a loop of its own until it ends.
    void runEditor(StateRunner& runner);

    int fps = 0;
    HiddenKeySequence editorKeys;
};
