// A small datafile of board sprites for drawing tests: each set one 32x32 picture of its own
// colour (the light half transparent), the pit set six 24x24 theme pictures and its 32x32 mask, the
// light and the marker.
#pragma once

#include "support/test_datafile.hpp"

#include <string>
#include <vector>

// Sizes of the pit pictures: smaller than a cell, so they are centred in it.
constexpr int testPitSize = 24;

std::vector<DatafileObject> ballSpriteObjects();

// Writes the sprites to `path` and loads them as the game's data; true when loaded.
bool useBallSprites(const std::string& path);
