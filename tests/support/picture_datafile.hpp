// Small Allegro datafiles made by a test, with Allegro's own "dat" tool.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TestPicture {
    std::string name;
    int w = 8;
    int h = 8;
    // 32-bit colour (r, g, b, a) filling the picture.
    int r = 255, g = 255, b = 255, a = 255;
    // The "TIME" property; none when empty.
    std::string time;
};

// Writes `path` holding the pictures, 32-bit with alpha, under their names. Needs Allegro
// (SYSTEM_NONE will do). Returns false when the tool fails.
bool makeTestDatafile(const std::string& path, const std::vector<TestPicture>& pictures);
