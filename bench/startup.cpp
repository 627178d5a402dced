// Start to the first menu frame of the real program under each renderer, as a ratio to one
// load_datafile of the same datafile timed in the same repetition, with and without a display
// that waits 16 ms for the retrace. The end is the first menu tick, which the program logs
// when it finds the quit request sent once the first page has logged its name (at most one
// 20 ms tick after the first menu frame): a request sent sooner ends the start on the loading
// screen instead. Each figure is the median over repetitions in which everything takes turns.
// Run under a display: xvfb-run -a -s "-screen 0 1024x768x24" build/bench/bench_startup [reps]
// [program], the program being the built game unless another build is named.
#include "core/settings.hpp"
#include "build_settings.hpp"
#include "renderer_turns.hpp"
#include "support/game_process.hpp"
#include "support/temp_folder.hpp"

#include <allegro.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

double loadDatafileSeconds() {
    // The pictures as the game keeps them: 32-bit, not turned into another depth on the way.
    set_color_depth(32);
    packfile_password(buildSettings::datafilePassword);
    const Clock::time_point start = Clock::now();
    DATAFILE* data = load_datafile(QUORBEL_DATAFILE);
    const std::chrono::duration<double> spent = Clock::now() - start;
    packfile_password(nullptr);
    if (!data)
        return -1;
    unload_datafile(data);
    return spent.count();
}

bool fileHas(const std::string& path, const std::string& text) {
    return readFile(path).find(text) != std::string::npos;
}

// Polls every half millisecond; false after the limit.
bool waitForText(const std::string& path, const std::string& text, Clock::duration limit) {
    const Clock::time_point deadline = Clock::now() + limit;
    while (!fileHas(path, text)) {
        if (Clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(500us);
    }
    return true;
}

// Seconds from start to the first menu tick; nothing when the program did not get there.
std::optional<double> startUpSeconds(const std::string& program, DriverKind kind, int retraceMs) {
    TempFolder home;
    const std::string folder = home / "Quorbel/";
    std::filesystem::create_directories(folder);
    settings = Settings();
    settings.path = folder + "settings.txt";
    settings.fullscreen = false;
    settings.debugFlag1 = kind == DRIVER_SOFTWARE;
    settings.debugFlag3 = kind == DRIVER_DIRECT3D;
    settings.save();

    const char* display = std::getenv("DISPLAY");
    const Clock::time_point start = Clock::now();
    GameProcess game(program, {},
                     {{"APPDATA", home.path()},
                      {"DISPLAY", display ? display : ""},
                      {"QUORBEL_RETRACE_MS", std::to_string(retraceMs)}});
    const std::string log = folder + "log.txt";
    std::optional<double> seconds;
    if (waitForText(log, "Page: gui/entry", 60s)) {
        game.signal(SIGTERM);
        if (waitForText(log, "Quitting from X close button click", 60s))
            seconds = std::chrono::duration<double>(Clock::now() - start).count();
    }
    if (!game.waitForExit(60s))
        game.signal(SIGKILL);
    return seconds;
}

} // namespace

int main(int argc, char** argv) {
    const int repetitions = repetitionsFrom(argc, argv, 5);
    const std::string program = argc > 2 ? argv[2] : QUORBEL_BINARY;
    if (allegro_init() != 0)
        return 1;
    std::vector<double> loads;
    std::map<std::pair<DriverKind, int>, std::vector<double>> starts;
    for (int repetition = 0; repetition < repetitions; ++repetition) {
        const double load = loadDatafileSeconds();
        if (load < 0) {
            std::fprintf(stderr, "Unable to load %s\n", QUORBEL_DATAFILE);
            return 1;
        }
        loads.push_back(load);
        for (int retraceMs : {0, 16})
            for (DriverKind kind : benchRenderers) {
                const std::optional<double> seconds = startUpSeconds(program, kind, retraceMs);
                if (!seconds) {
                    std::fprintf(stderr, "%s did not reach the menu\n", rendererTitle(kind));
                    return 1;
                }
                starts[{kind, retraceMs}].push_back(*seconds);
            }
    }
    std::printf("load_datafile: %.1f ms (median of %d)\n", median(loads) * 1000, repetitions);
    for (int retraceMs : {0, 16})
        for (DriverKind kind : benchRenderers) {
            const std::vector<double>& times = starts[{kind, retraceMs}];
            std::printf("%s%s: first menu frame at %.1f ms, ratio %.2fx (median of %d "
                        "interleaved repetitions; aim <= %s)\n",
                        rendererTitle(kind), retraceMs ? ", 16 ms retrace" : "",
                        median(times) * 1000, median(pairRatios(times, loads)), repetitions,
                        retraceMs ? "3x" : "2x");
        }
    return 0;
}
