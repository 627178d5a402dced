// What the renderer benchmarks share: the renderers taking turns in every repetition, and the
// median that each figure is quoted as.
#pragma once

#include "core/settings.hpp"
#include "media/data_file.hpp"
#include "media/render/renderer.hpp"

#include <allegro.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

inline const char* rendererTitle(DriverKind kind) {
    return kind == DRIVER_OPENGL ? "OpenGL" : kind == DRIVER_SOFTWARE ? "Software" : "Direct3D";
}

inline double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Each repetition's time over the other's in the same repetition, so a change of machine
// speed between repetitions cancels out.
inline std::vector<double> pairRatios(const std::vector<double>& times,
                                      const std::vector<double>& baseTimes) {
    std::vector<double> ratios;
    for (std::size_t i = 0; i < times.size() && i < baseTimes.size(); ++i)
        ratios.push_back(times[i] / baseTimes[i]);
    return ratios;
}

// The repetitions asked for on the command line, else the default.
inline int repetitionsFrom(int argc, char** argv, int otherwise) {
    return argc > 1 ? std::max(1, std::atoi(argv[1])) : otherwise;
}

constexpr DriverKind benchRenderers[] = {DRIVER_OPENGL, DRIVER_SOFTWARE, DRIVER_DIRECT3D};

// Calls timeOnce(kind, repetition) for each renderer in each repetition, with Allegro started
// afresh and the game's datafile named. The renderers take turns, so a machine that slows
// down or speeds up during the run weighs on all of them alike. False when one failed.
template <typename TimeOnce> bool runRenderersInTurns(int repetitions, TimeOnce timeOnce) {
    settings.fullscreen = false;
    for (int repetition = 0; repetition < repetitions; ++repetition)
        for (DriverKind kind : benchRenderers) {
            if (allegro_init() != 0)
                return false;
            gameData.setFileName(QUORBEL_DATAFILE);
            try {
                timeOnce(kind, repetition);
            } catch (const char* text) {
                std::fprintf(stderr, "%s: %s\n", rendererTitle(kind), text);
                return false;
            }
        }
    return true;
}
