// Screen states and the one frame loop that runs them: drawing as often as the machine
// allows, logic in fixed 20 ms ticks.
#pragma once

class StateRunner;

// What a state's tick asks of the loop that runs it.
enum class LogicResult : int { keepRunning = 0, endLoop = 1 };

// A screen that runs for a while: the menus, a level in play, the level editor.
class GuiState {
public:
    virtual ~GuiState() = default;
    // Draws one whole frame, beginning and presenting it itself.
    virtual void draw() {}
    // Runs one 20 ms tick.
    virtual LogicResult logic(StateRunner& runner) = 0;
    virtual int result() { return 0; }
    virtual void setFps(int fps) { (void)fps; }
};

// The caller's record of one runState call. A state that runs another state from its own
// tick asks its runner for a timer reset afterwards, so the time spent away is not caught up.
class StateRunner {
public:
    StateRunner() = default;

    void clear() { resetTimer = false; }
    void requestTimerReset() { resetTimer = true; }
    int result() const { return state ? state->result() : 0; }

    bool resetTimer = false;
    GuiState* state = nullptr;
};

// Most logic ticks one pass may catch up; beyond that the backlog is dropped so a slow
// machine still draws.
constexpr int maxTicksPerPass = 50;

void runState(StateRunner& runner, GuiState& state);
