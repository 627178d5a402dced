// The renderers an end-to-end test starts the real game under, each chosen the way a player's
// settings.txt chooses it: one table for every test that plays the game under each.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>

struct GameRenderer {
    const char* name;
    // The settings line that picks it; OpenGL needs none.
    const char* settingsLine;
    // A start in safe mode, as after a start that died during set-up: the start-up guard it
    // found stays set in the settings when the game ends.
    bool safeMode;

    std::string guardLine() const { return safeMode ? "debugFlag3=1" : "debugFlag3=0"; }
};

inline const GameRenderer gameRenderers[] = {
    {"OpenGL", "", false},
    {"Software", "debugFlag1=1\n", false},
    {"Direct3D", "debugFlag3=1\n", true},
};

inline void PrintTo(const GameRenderer& renderer, std::ostream* out) {
    *out << renderer.name;
}

// A parameterised test's name from its renderer.
inline std::string gameRendererName(const ::testing::TestParamInfo<GameRenderer>& info) {
    return info.param.name;
}
