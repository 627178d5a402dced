/*
 * Runs one GUI state until its logic ends the loop or a quit is requested. Drawing happens once
 * per pass, while logic runs in fixed 20 ms ticks to catch up with the clock. A frame rate
 * measured between draws is handed to the state, either as each sample or as an average.
 */
#include "core/frame_loop.hpp"

#include "core/clock.hpp"
#include "core/log_channel.hpp"
#include "core/quit_request.hpp"
#include "core/settings.hpp"
#include "platform/clock.hpp"

#include <cstdint>

namespace {

// 20 ms per logic tick, which is 50 ticks a second.
constexpr std::uint32_t tickMillis = 20;

void restProcessor(int yieldCPU) {
    if (yieldCPU <= 0)
        return;
    if (yieldCPU >= 2)
        platform::rest(1);
    platform::rest(0);
}

} // namespace

void runState(StateRunner& runner, GuiState& state) {
    runner.state = &state;
    bool quit = false;
    std::int64_t passes = 0;
    std::int64_t fps = 0;
    int reportCountdown = 0;
    std::uint32_t lastMicros = frameClock.elapsedMicroseconds();
    std::uint32_t logicMillis = frameClock.elapsedMilliseconds();

    while (!quit) {
        state.draw();

        const std::uint32_t now = frameClock.elapsedMicroseconds();
        if (now != lastMicros) {
            // The rate comes from the time between draws: 20000 µs gives 50 fps. The check above
            // avoids dividing by zero.
            const std::int64_t sample = 1000000u / std::uint32_t(now - lastMicros);
            if (settings.averageFps) {
                ++passes;
                // Running mean, for example with passes 3, fps 40 and sample 50: (2*40+50)/3 = 43.
                fps = ((passes - 1) * fps + sample) / passes;
            } else {
                fps = sample;
            }
            lastMicros = now;
        }

        if (runner.resetTimer) {
            gameLog << "Reseting timer.\n";
            passes = 0;
            runner.resetTimer = false;
            lastMicros = frameClock.elapsedMicroseconds();
            logicMillis = frameClock.elapsedMilliseconds();
        }

        int ticks = 0;
        // The unsigned difference stays correct across the 32-bit wrap; the loop runs while more
        // than one tick is owed.
        while (std::uint32_t(frameClock.elapsedMilliseconds() - logicMillis) > tickMillis &&
               !runner.resetTimer && !quit) {
            // Past the cap, the time still owed is dropped, so a slow machine does not fall
            // further and further behind.
            if (++ticks > maxTicksPerPass) {
                logicMillis = frameClock.elapsedMilliseconds();
                break;
            }
            if (settings.averageFps) {
                // While averaging, the rate is reported on the first tick and then on every fifth,
                // and the average restarts after each report.
                if (--reportCountdown < 0) {
                    state.setFps(int(fps));
                    passes = 0;
                    fps = 0;
                    reportCountdown = 4;
                }
            } else {
                state.setFps(int(fps));
            }
            logicMillis += tickMillis;
            if (state.logic(runner) == LogicResult::endLoop)
                quit = true;
            if (quitRequested()) {
                gameLog << "Quitting from X close button click\n";
                quit = true;
            }
        }

        // yieldCPU 0 never rests, 1 rests with 0 ms, and 2 or more rests 1 ms and then 0 ms.
        restProcessor(settings.yieldCPU);
    }
}
