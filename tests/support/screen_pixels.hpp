// Reading back what the renderer in use drew, before the frame is presented.
#pragma once

#include "app/conf.hpp"

#include <cstdint>
#include <ostream>
#include <vector>

struct Rgb {
    int r = 0, g = 0, b = 0;
};

inline std::ostream& operator<<(std::ostream& out, const Rgb& c) {
    return out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

// The pixel (x, y) of the mode, y downward: the OpenGL or Direct3D back buffer or the software
// target.
Rgb screenPixel(int x, int y);

// The whole frame as 0xRRGGBB rows, y downward, as screenPixel reads it, also once presented:
// width x height of the mode; empty when there is no frame to read.
std::vector<std::uint32_t> framePixels(int& width, int& height);

// Fills the whole frame with one colour, behind the drawing operations' back.
void paintFrame(const Rgb& colour);

// "OpenGL", "Software" or "Direct3D", for the names of tests run under each renderer.
inline const char* rendererName(DriverKind kind) {
    return kind == DRIVER_OPENGL ? "OpenGL" : kind == DRIVER_SOFTWARE ? "Software" : "Direct3D";
}

// Every component within `tolerance` of the expected one.
bool near(const Rgb& actual, const Rgb& expected, int tolerance = 3);
