#include "app/conf.hpp"
#include "core/frame_loop.hpp"
#include "core/log_channel.hpp"
#include "core/settings.hpp"
#include "support/fake_clock.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <vector>

namespace {

constexpr LogicResult keepRunning = LogicResult::keepRunning;
constexpr LogicResult endLoop = LogicResult::endLoop;

// A state whose draws move the fake clock and whose ticks follow a script.
class ScriptedState : public GuiState {
public:
    explicit ScriptedState(FakeClock& clock) : clock(clock) {}

    void draw() override {
        ++draws;
        if (onDraw)
            onDraw(draws);
    }
    LogicResult logic(StateRunner& runner) override {
        ++ticks;
        tickDraws.push_back(draws);
        return onTick ? onTick(ticks, runner) : keepRunning;
    }
    void setFps(int fps) override { reports.push_back({ticks + 1, fps}); }

    FakeClock& clock;
    std::function<void(int)> onDraw;
    std::function<LogicResult(int, StateRunner&)> onTick;
    int draws = 0;
    int ticks = 0;
    std::vector<int> tickDraws;               // how many draws had happened at each tick
    std::vector<std::pair<int, int>> reports; // {tick it came before, fps}
};

class FrameLoopTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved = settings;
        gameLog.addStream(&log);
    }
    void TearDown() override {
        gameLog.removeStream(&log);
        settings = saved;
        closeButtonPressed = false;
    }
    void run(GuiState& state) {
        StateRunner runner;
        runner.clear();
        runState(runner, state);
    }

    FakeClock clock;
    Settings saved;
    std::ostringstream log;
};

TEST_F(FrameLoopTest, RunsATickOnlyWhenMoreThanTwentyMillisecondsAreDue) {
    ScriptedState state(clock);
    const std::vector<std::uint32_t> steps{20, 1, 19, 1};
    state.onDraw = [&](int draw) { clock.advance(steps[std::size_t(draw - 1)]); };
    state.onTick = [](int tick, StateRunner&) { return tick == 2 ? endLoop : keepRunning; };
    run(state);
    // 20 ms due runs nothing; 21 runs one tick and leaves 1 ms due, so 19 more wait again.
    EXPECT_EQ(state.tickDraws, (std::vector<int>{2, 4}));
    EXPECT_EQ(state.draws, 4);
}

TEST_F(FrameLoopTest, OnlyALogicResultOfOneEndsTheLoop) {
    ScriptedState state(clock);
    // endLoop is 1; other values, named or not, go on.
    const std::vector<LogicResult> results{keepRunning, LogicResult(2), LogicResult(-1), endLoop};
    state.onDraw = [&](int) { clock.advance(21); };
    state.onTick = [&](int tick, StateRunner&) { return results[std::size_t(tick - 1)]; };
    run(state);
    EXPECT_EQ(state.ticks, 4);
    // A state that ended its loop is not drawn again.
    EXPECT_EQ(state.draws, 4);
}

TEST_F(FrameLoopTest, AveragesFramesPerSecondAndReportsOnTheFirstAndEveryFifthTick) {
    settings.averageFps = true;
    ScriptedState state(clock);
    // Three passes of 4, 5 and 16 ms: samples 250, 200 and 62 average to 170 by the
    // running integer mean; afterwards every pass takes 21 ms (sample 47).
    const std::vector<std::uint32_t> steps{4, 5, 16};
    state.onDraw = [&](int draw) { clock.advance(draw <= 3 ? steps[std::size_t(draw - 1)] : 21); };
    state.onTick = [](int tick, StateRunner&) { return tick == 12 ? endLoop : keepRunning; };
    run(state);
    ASSERT_EQ(state.reports.size(), 3u);
    EXPECT_EQ(state.reports[0], std::make_pair(1, 170));
    EXPECT_EQ(state.reports[1], std::make_pair(6, 47));
    EXPECT_EQ(state.reports[2], std::make_pair(11, 47));
}

TEST_F(FrameLoopTest, WithoutAveragingReportsTheLastSampleOnEveryTick) {
    settings.averageFps = false;
    ScriptedState state(clock);
    const std::vector<std::uint32_t> steps{25, 40, 50};
    state.onDraw = [&](int draw) { clock.advance(steps[std::size_t(draw - 1)]); };
    state.onTick = [](int tick, StateRunner&) { return tick == 5 ? endLoop : keepRunning; };
    run(state);
    const std::vector<std::pair<int, int>> expected{{1, 40}, {2, 25}, {3, 25}, {4, 20}, {5, 20}};
    EXPECT_EQ(state.reports, expected);
}

TEST_F(FrameLoopTest, AveragesVeryCheapFramesWithoutOverflow) {
    settings.averageFps = true;
    ScriptedState state(clock);
    // 25000 passes of one microsecond each: a 32-bit running mean would overflow.
    state.onDraw = [&](int) { clock.advanceMicros(1); };
    state.onTick = [](int, StateRunner&) { return endLoop; };
    run(state);
    ASSERT_EQ(state.reports.size(), 1u);
    EXPECT_EQ(state.reports[0].second, 1000000);
}

TEST_F(FrameLoopTest, APassWithoutMeasurableTimeChangesNothing) {
    settings.averageFps = true;
    ScriptedState state(clock);
    // Only the millisecond reading moves: no pass is measured, and the mean stays 0.
    state.onDraw = [&](int) { clock.millis += 21; };
    state.onTick = [](int, StateRunner&) { return endLoop; };
    run(state);
    ASSERT_EQ(state.reports.size(), 1u);
    EXPECT_EQ(state.reports[0].second, 0);
}

TEST_F(FrameLoopTest, TimerResetAfterANestedLoopSkipsTheMissedTicks) {
    ScriptedState outer(clock);
    ScriptedState inner(clock);
    inner.onDraw = [&](int) { clock.advance(1000); };
    inner.onTick = [](int, StateRunner&) { return endLoop; };
    outer.onDraw = [&](int) { clock.advance(21); };
    outer.onTick = [&](int tick, StateRunner& runner) {
        if (tick == 1) {
            StateRunner nested;
            nested.clear();
            runState(nested, inner);
            runner.requestTimerReset();
        }
        return tick == 2 ? endLoop : keepRunning;
    };
    run(outer);
    // Without the reset the second tick would catch up in the same pass as the first.
    EXPECT_EQ(outer.tickDraws, (std::vector<int>{1, 3}));
    EXPECT_NE(log.str().find("Reseting timer.\n"), std::string::npos);
}

TEST_F(FrameLoopTest, ClosingTheWindowEndsNestedAndOuterLoops) {
    ScriptedState outer(clock);
    ScriptedState inner(clock);
    inner.onDraw = [&](int) { clock.advance(21); };
    inner.onTick = [](int tick, StateRunner&) {
        if (tick == 3)
            onCloseButton();
        return keepRunning;
    };
    outer.onDraw = [&](int) { clock.advance(21); };
    outer.onTick = [&](int, StateRunner& runner) {
        StateRunner nested;
        nested.clear();
        runState(nested, inner);
        runner.requestTimerReset();
        return keepRunning;
    };
    run(outer);
    EXPECT_EQ(inner.ticks, 3);
    EXPECT_EQ(outer.ticks, 1);
    std::size_t lines = 0;
    for (std::size_t at = log.str().find("Quitting from X close button click\n");
         at != std::string::npos; at = log.str().find("Quitting from X close", at + 1))
        ++lines;
    EXPECT_EQ(lines, 2u);
}

TEST_F(FrameLoopTest, RestsTheProcessorAsYieldCpuSays) {
    const std::vector<std::pair<int, std::vector<unsigned>>> cases{
        {-1, {}}, {0, {}}, {1, {0}}, {2, {1, 0}}, {5, {1, 0}}};
    for (const auto& [yield, rests] : cases) {
        settings.yieldCPU = yield;
        clock.rests.clear();
        ScriptedState state(clock);
        state.onDraw = [&](int) { clock.advance(21); };
        state.onTick = [](int, StateRunner&) { return endLoop; };
        run(state);
        EXPECT_EQ(clock.rests, rests) << "yieldCPU " << yield;
    }
}

TEST_F(FrameLoopTest, CatchesUpAtMostFiftyTicksAndThenDropsTheBacklog) {
    ScriptedState state(clock);
    state.onDraw = [&](int draw) { clock.advance(draw == 1 ? 10000 : 21); };
    state.onTick = [](int tick, StateRunner&) { return tick == 53 ? endLoop : keepRunning; };
    run(state);
    EXPECT_EQ(state.tickDraws.front(), 1);
    EXPECT_EQ(state.tickDraws[49], 1);
    // The rest of the ten seconds was dropped: every later pass of 21 ms runs one tick, where
    // a kept backlog would run fifty more.
    EXPECT_EQ(std::vector<int>(state.tickDraws.begin() + 50, state.tickDraws.end()),
              (std::vector<int>{2, 3, 4}));
}

} // namespace
